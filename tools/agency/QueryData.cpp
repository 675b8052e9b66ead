/*
 * Makes up the query data of the local agency for one unit: retirees, contributors, their monthly
 * contribution records and yearly wage statistics, each carried as an XmlRecord of field codes.
 * UnitContributors gives the people that UnitContributions and YearStatistics expand. Both of
 * those store pointers into the caller's contributor vector, so that vector must stay alive and
 * unchanged while their results are used. Made-up people get identity numbers built from their
 * index and finished by WithCheckCharacter, so the same unit and roster give the same people each
 * run. ContributionYears ties the records to the clock: last year and this year.
 */
#include "agency/QueryData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "agency/Dictionary.h"
#include "agency/SharedWindowActions.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {
// Name pools for made-up retirees, picked by k % 10 and k % 7; UnitContributors reuses the
// surnames with its own offset.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char* const kGiven[] = {"建国", "秀英", "桂兰", "德华", "玉珍", "志强", "淑芬"};

// Zero-padded two digits of n modulo 100: 7 gives "07", 123 gives "23".
std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}
}  // namespace

// Weights each of the first 17 characters as a digit, takes the sum modulo 11 and appends the
// check character at that index. Example: sixteen zeros then 1 sum to 1 × 2 = 2, so "9" is
// appended. A shorter input is summed over the characters it has and still gets a character
// appended.
std::string WithCheckCharacter(const std::string& digits17) {
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (size_t i = 0; i < 17 && i < digits17.size(); ++i) sum += (digits17[i] - '0') * weights[i];
    return digits17 + checks[sum % 11];
}

std::vector<Retiree> UnitRetirees(const std::string& unit, const StaffRoster& roster) {
    std::vector<Retiree> out;
    if (unit.empty()) return out;
    const bool yuqing = unit.rfind('6', 0) == 0;
    const RegionOffice office = RegionOfficeOf(unit);
    const std::string& city = office.City;
    const std::string unitName = AgencyUnitName(unit);
    // Builds one IC10A_LIST record; birth must be "yyyy-MM-dd", read as year at 0–3 and month at
    // 5–6. Retirement is 60 years on for sex "1", else 50, as yyyyMM: born 1951-02-14 female gives
    // "200102", and BIEA44 takes the next month, "200103". i = 2 gives BIDA31 "2874.00" and
    // AIC142_1 "102.00"; AAC020, AAC014 and AAC015 are "004" when i divides by 3, 4 and 2.
    auto row = [&](const std::string& id, const std::string& name, const std::string& personalNo,
                   const std::string& sex, const std::string& birth, const std::string& work,
                   int i) {
        const int year = std::atoi(birth.substr(0, 4).c_str());
        const std::string month = birth.substr(5, 2);
        const bool male = sex == "1";
        const std::string retiredIn = std::to_string(year + (male ? 60 : 50)) + month;
        const int m = std::atoi(month.c_str());
        return pwmt::test::XmlRecord{{"AAB004", unitName},
                                     {"AAB001", unit},
                                     {"AAC003", name},
                                     {"AAC001", personalNo},
                                     {"AAC002", id},
                                     {"AAC004", sex},
                                     {"AAC006", birth},
                                     {"AAC007", work},
                                     {"BAEA37", retiredIn},
                                     {"BIEA44", retiredIn.substr(0, 4) + Two(m % 12 + 1)},
                                     {"AIC161", "1"},
                                     {"BAEAN0", "1"},
                                     {"AAC020", i % 3 ? "999" : "004"},
                                     {"AAC014", i % 4 ? "999" : "004"},
                                     {"AAC015", i % 2 ? "999" : "004"},
                                     {"BAEA16", ""},
                                     {"BIDA31", std::to_string(2800 + i * 37) + ".00"},
                                     {"AIC142_1", std::to_string(100 + i) + ".00"},
                                     {"BIAA47", city + "社保中心"},
                                     {"AAE005", office.DialingCode + "-8800" + Two(i) + "00"},
                                     {"AAE006", city + "人民路" + std::to_string(i + 1) + "号"},
                                     {"BIAA04", office.Code.substr(0, 5) + "1"},
                                     {"AAE007", yuqing ? "361000" : "410000"},
                                     {"AAE116", "1"},
                                     {"AAE16", "正常发放"}};
    };
    // The retirees of the unit's roster first, as the retiree changes know
    // them, then people retired before the roster was kept.
    int i = 0;
    // i runs on across both loops, so made-up rows continue the numbering after the roster's
    // retirees.
    for (const StaffMember& m : roster.Members(unit, StaffGroup::Retired)) {
        out.push_back({m.Idd, m.Name,
                       row(m.Idd, m.Name, m.PersonalNo, FieldOf(m.Fields, "AAC004"),
                           FieldOf(m.Fields, "AAC006"), FieldOf(m.Fields, "AAC007"), i)});
        ++i;
    }
    // Tops the list up to kRetireeCount; a roster with that many retirees or more gets no made-up
    // ones and is not cut. k = 13 gives birth 1951-02-14, female, digits 11010119510214132 and a
    // name from kSurnames[3] and kGiven[6] plus "13".
    for (int k = 0; static_cast<int>(out.size()) < kRetireeCount; ++k, ++i) {
        const int year = 1950 + k % 12;
        const int month = 1 + k % 12;
        const int day = 1 + k % 28;
        const bool male = k % 2 == 0;
        // The sequence digit's parity is the sex.
        const std::string digits =
            "110101" + std::to_string(year) + Two(month) + Two(day) + Two(k) + (male ? "1" : "2");
        const std::string id = WithCheckCharacter(digits);
        const std::string name =
            std::string(kSurnames[k % 10]) + kGiven[k % 7] + (k >= 10 ? Two(k) : "");
        out.push_back({id, name,
                       row(id, name, unit + "02" + Two(k), male ? "1" : "2",
                           std::to_string(year) + "-" + Two(month) + "-" + Two(day),
                           std::to_string(year + 20) + "-07-01", i)});
    }
    return out;
}

// Only a year from ContributionYears gets rows. Each person has 12 months at Base; i % 7 == 3 adds
// two months of policy wages and i % 11 == 5 one month of other wages. Example: index 3 with Base
// 3150 gives Normal 37800.00 and Policy 6300.00.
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

// Splits on commas, skips blank entries and compares trimmed entries ignoring ASCII case: "a1, B2"
// holds "b2". When every entry is blank, as with "" or " , ", every ID passes.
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

// Two decimals with printf rounding: 2874 gives "2874.00".
std::string Money(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// UnitStaff entries are deduplicated by Idd, so a person's first entry wins. Made-up people then
// fill up to kContributorCount; more staff than that are kept.
std::vector<Contributor> UnitContributors(const std::string& unit) {
    std::vector<Contributor> out;
    if (unit.empty()) return out;
    // Each person once, under the number of their first employment.
    for (const StaffMember& m : UnitStaff(unit))
        if (std::none_of(out.begin(), out.end(),
                         [&](const Contributor& c) { return c.Idd == m.Idd; }))
            out.push_back({m.Idd, m.Name, m.PersonalNo, 0});
    // Then the people who left the unit during the year: they contributed
    // for the months they were employed, under the unit's own numbers.
    for (int i = 0; static_cast<int>(out.size()) < kContributorCount; ++i) {
        // 17 digits: "110102", a year 1970–1994, month, day, two digits of i, then 3 for even i or
        // 4 for odd; i = 0 gives 11010219700101003.
        const std::string digits = "110102" + std::to_string(1970 + i % 25) + Two(1 + i % 12) +
                                   Two(1 + i % 28) + Two(i) + (i % 2 == 0 ? "3" : "4");
        static const char* const kFirst[] = {"文", "国", "春", "海", "玉", "志", "雪"};
        static const char* const kSecond[] = {"明", "华", "平", "安", "静", "丽", "伟"};
        const std::string name =
            std::string(kSurnames[(i + 3) % 10]) + kFirst[i % 7] + kSecond[i / 7 % 7];
        out.push_back({WithCheckCharacter(digits), name, unit + "03" + Two(i), 0});
    }
    // Bases go by final position once the list is complete: 3000 for the first, 5950 for the
    // sixtieth.
    for (size_t i = 0; i < out.size(); ++i) out[i].Base = 3000 + 50.0 * static_cast<double>(i);
    return out;
}

// Local year Y gives {Y - 1, Y}.
std::vector<int> ContributionYears() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    return {year - 1, year};
}

// Gives 24 records per person, ordered by month, then by person in people order, including this
// year's months still to come. Base 3000 gives unit 480.00, person 240.00, total 720.00 and
// transfer 90.00.
std::vector<Contribution> UnitContributions(const std::vector<Contributor>& people,
                                            const std::string& unit) {
    std::vector<Contribution> out;
    const RegionOffice office = RegionOfficeOf(unit);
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
                // serial counts across the whole call, so the first record gets "SF100001" and
                // "LS200001"; each call restarts at 1.
                ++serial;
                c.Row = {{"BAEAH2", "SF" + std::to_string(100000 + serial)},
                         {"BAEA85", "LS" + std::to_string(200000 + serial)},
                         {"AAB034", office.Code},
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
