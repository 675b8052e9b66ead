#pragma once
// The session values of a logged-in unit: who is logged in, where, the
// server's date and what the unit is insured for. The main window owns the
// one instance; business windows read it through LoginState() and never
// need the main window's header.
#include <QDate>
#include <QDateTime>
#include <string>

namespace pwmt {

struct TLoginState {
    std::string UnitNo;
    std::string UnitName;
    std::string AreaName;
    std::string RegionCode;
    std::string CaLoggedIn = "0";
    std::string ServerDateText;
    QDateTime ServerDateTime;
    bool HasInjuryInsurance = false;
    bool HasMaternityInsurance = false;
    bool OnlyGssy = false;
    double InjuryBaseMin = 0, InjuryBaseMax = 0;
    double MaternityBaseMin = 0, MaternityBaseMax = 0;
    bool HaveToSgssy = false;
    bool HaveToSgssyJs = false;
    bool HaveSelected = false;
    std::string LoginMsgCode;
    std::string LoginMsgText;
    std::string EdcDq;
    // Year of the posting-breakdown window's last page query (sent with
    // "GET_EDC_DQ"); empty until that window has queried.
    std::string BreakdownYear;
};

// The main window's login state; raises when there is no main window.
TLoginState& LoginState();
// The login state, or nullptr without a main window.
TLoginState* FindLoginState();
// The server date of the login state, "today" for every business window.
QDate ServerDate();
// The server date when there is a login with one, else the local date.
QDate ServerDateOrToday();

}  // namespace pwmt
