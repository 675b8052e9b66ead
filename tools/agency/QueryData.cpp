#include "QueryData.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "SharedWindowActions.h"
#include "TextUtil.h"

namespace pwmt::agency {

namespace {
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char* const kGiven[] = {"建国", "秀英", "桂兰", "德华", "玉珍", "志强", "淑芬"};

std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}
}  // namespace

std::string WithCheckCharacter(const std::string& digits17) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (size_t i = 0; i < 17 && i < digits17.size(); ++i) sum += (digits17[i] - '0') * weights[i];
    return digits17 + checks[sum % 11];
}

std::vector<Retiree> UnitRetirees(const std::string& unit) {
    std::vector<Retiree> out;
    if (unit.empty()) return out;
    for (int i = 0; i < kRetireeCount; ++i) {
        const int year = 1950 + i % 12;
        const int month = 1 + i % 12;
        const int day = 1 + i % 28;
        const bool male = i % 2 == 0;
        // The sequence digit's parity is the sex.
        const std::string digits =
            "110101" + std::to_string(year) + Two(month) + Two(day) + Two(i) + (male ? "1" : "2");
        Retiree r;
        r.Idd = WithCheckCharacter(digits);
        r.Name = std::string(kSurnames[i % 10]) + kGiven[i % 7] + (i >= 10 ? Two(i) : "");
        const std::string personalNo = unit + "R" + Two(i);
        r.Row = {{"AAB004", "棠陵测试单位"},
                 {"AAB001", unit},
                 {"AAC003", r.Name},
                 {"AAC001", personalNo},
                 {"AAC002", r.Idd},
                 {"AAC004", male ? "1" : "2"},
                 {"AAC006", std::to_string(year) + "-" + Two(month) + "-" + Two(day)},
                 {"AAC007", std::to_string(year + 20) + "-07-01"},
                 {"BAEA37", std::to_string(year + (male ? 60 : 50)) + Two(month)},
                 {"BIEA44", std::to_string(year + (male ? 60 : 50)) + Two(month % 12 + 1)},
                 {"AIC161", "1"},
                 {"BAEAN0", "1"},
                 {"AAC020", "1"},
                 {"AAC014", "1"},
                 {"AAC015", "1"},
                 {"BAEA16", ""},
                 {"BIDA31", std::to_string(2800 + i * 37) + ".00"},
                 {"AIC142_1", std::to_string(100 + i) + ".00"},
                 {"BIAA47", "棠陵市社保中心"},
                 {"AAE005", "0731-8800" + Two(i) + "00"},
                 {"AAE006", "棠陵市人民路" + std::to_string(i + 1) + "号"},
                 {"BIAA04", "857101"},
                 {"AAE007", "410000"},
                 {"AAE116", "1"},
                 {"AAE16", "正常发放"}};
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<WageStatistic> YearStatistics(const std::vector<Contributor>& people, int year) {
    std::vector<WageStatistic> out;
    const std::vector<int> years = ContributionYears();
    if (std::find(years.begin(), years.end(), year) == years.end()) return out;
    for (size_t i = 0; i < people.size(); ++i) {
        const Contributor& p = people[i];
        WageStatistic s;
        s.Person = &p;
        s.Normal = p.Base * 12;
        const bool policy = i % 7 == 3, other = i % 11 == 5;
        s.Policy = policy ? p.Base * 2 : 0;
        s.Other = other ? p.Base : 0;
        s.Row = {{"AAC002", p.Idd},
                 {"AAC003", p.Name},
                 {"AAB121", Money(s.Normal)},
                 {"BAEAG8", "12"},
                 {"AAB121_Z", Money(s.Policy)},
                 {"BAEAG8_Z", policy ? "2" : "0"},
                 {"AAB121_Q", Money(s.Other)},
                 {"BAEAG8_Q", other ? "1" : "0"}};
        out.push_back(std::move(s));
    }
    return out;
}

bool IdInList(const std::string& filter, const std::string& id) {
    bool any = false;
    std::stringstream list(filter);
    for (std::string wanted; std::getline(list, wanted, ',');) {
        if (Trim(wanted).empty()) continue;
        any = true;
        if (UpperAscii(Trim(wanted)) == UpperAscii(id)) return true;
    }
    return !any;
}

std::string Money(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

std::vector<Contributor> UnitContributors(const std::string& unit) {
    std::vector<Contributor> out;
    if (unit.empty()) return out;
    for (const StaffMember& m : UnitStaff(unit)) out.push_back({m.Idd, m.Name, m.PersonalNo, 0});
    for (int i = 0; static_cast<int>(out.size()) < kContributorCount; ++i) {
        const std::string digits = "110102" + std::to_string(1970 + i % 25) + Two(1 + i % 12) +
                                   Two(1 + i % 28) + Two(i) + (i % 2 == 0 ? "3" : "4");
        out.push_back({WithCheckCharacter(digits),
                       std::string(kSurnames[(i + 3) % 10]) + "职工" + Two(i), unit + "C" + Two(i),
                       0});
    }
    for (size_t i = 0; i < out.size(); ++i) out[i].Base = 3000 + 50.0 * static_cast<double>(i);
    return out;
}

std::vector<int> ContributionYears() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    return {year - 1, year};
}

std::vector<Contribution> UnitContributions(const std::vector<Contributor>& people,
                                            const std::string& unit) {
    std::vector<Contribution> out;
    int serial = 0;
    for (int year : ContributionYears()) {
        for (int month = 1; month <= 12; ++month) {
            const std::string ym = std::to_string(year) + Two(month);
            for (const Contributor& p : people) {
                Contribution c;
                c.Person = &p;
                c.Month = ym;
                c.UnitAmount = p.Base * 0.16;
                c.PersonAmount = p.Base * 0.08;
                c.Total = c.UnitAmount + c.PersonAmount;
                c.Transfer = p.Base * 0.03;
                ++serial;
                c.Row = {{"BAEAH2", "SF" + std::to_string(100000 + serial)},
                         {"BAEA85", "LS" + std::to_string(200000 + serial)},
                         {"AAB034", "857100"},
                         {"AAC001", p.PersonalNo},
                         {"AAC002", p.Idd},
                         {"AAC003", p.Name},
                         {"AAB001", unit},
                         {"BIEA60", "200801"},
                         {"AAB080", ym},
                         {"AAE140", "110"},
                         {"AAE143", "1"},
                         {"BAC014", ym},
                         {"BAC015", ym},
                         {"BAEAG8", "1"},
                         {"BAEB01", "0"},
                         {"BAEB02", "0"},
                         {"BAEB03", ""},
                         {"AAB122", Money(p.Base)},
                         {"AAB121", Money(p.Base)},
                         {"AAA042", "0.16"},
                         {"AAA041", "0.08"},
                         {"BAEAH4", Money(c.UnitAmount)},
                         {"BAEAH5", Money(c.PersonAmount)},
                         {"BAEB04", "0.03"},
                         {"AKC082", Money(c.Transfer)},
                         {"BAEAH3", Money(c.Total)},
                         {"BAEBA2", "1"}};
                out.push_back(std::move(c));
            }
        }
    }
    return out;
}

}  // namespace pwmt::agency
