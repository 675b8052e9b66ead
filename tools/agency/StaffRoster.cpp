/*
 * Builds the fake agency's roster from two fixed seed tables: every unit gets the same active
 * members, and units whose number starts with '0' or '6' also get the same retirees. Personal
 * numbers, addresses, phones and the derived AC1A fields come from the unit and each member's
 * position. Members rebuilds the seeded list on every call. When a store is attached, it then
 * replays the unit's approved AC6A changes of kinds "2" and "3" in submission order, and finally
 * filters by ID. The free helpers derive sex from an ID, match a 15-character ID to its
 * 18-character form, and look an ID up in the seed tables.
 */
#include "agency/StaffRoster.h"

#include <algorithm>
#include <cstdio>

#include "agency/Dictionary.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {

// One roster entry as raw text; Build turns it into a full StaffMember for a given unit.
struct Seed {
    const char* Idd;
    const char* Name;
    const char* Suffix;     // personal number: unit number + suffix
    const char* Form;       // AAC013 code, empty for some
    const char* Marital;    // AAC017
    const char* Insurance;  // BAEAF1 code
};

// Every unit employs these people; one ID holds two employment records,
// for the roads that pick among several. The names with "退回" have their
// submitted changes refused.
const Seed kActive[] = {
    {"11010119900307651X", "张伟", "0001", "11", "20", "001"},
    {"110101198511204026", "李娜", "0002", "13", "20", "001"},
    {"11010119780615309X", "王强", "0003", "11", "20", "001"},
    {"110101197202283010", "赵军", "0004", "11", "20", "001"},
    {"110101197202283010", "赵军", "0005", "13", "20", "001"},
    {"350102198802140019", "陈刚", "0006", "", "10", "001"},
    {"350102720315121", "刘洋", "0007", "11", "20", "001"},
    {"35010219910730002X", "黄敏", "0008", "", "10", "001"},
    {"350102680920132", "周平", "0009", "", "20", "001"},
    {"350102198309050036", "吴涛", "0010", "11", "20", "002"},
    {"350102198905060513", "孙退回", "0011", "11", "10", "001"},
    {"350102750611143", "徐刚", "0012", "13", "20", "001"},
};

// The retirees of the units whose number begins with "0" or "6".
const Seed kRetired[] = {
    {"350203491001011", "冯国庆", "0101", "", "20", "003"},
    {"350203195603120224", "何秀英", "0102", "11", "20", "003"},
    {"350203520718031", "罗建华", "0103", "11", "20", "003"},
    {"35020319580925042X", "梁淑珍", "0104", "", "20", "003"},
    {"350203195412030533", "宋志明", "0105", "11", "20", "003"},
    {"350203550208064", "郭桂兰", "0106", "", "20", "003"},
    {"350203195005170758", "唐德胜", "0107", "11", "20", "003"},
    {"350203195708290860", "韩玉梅", "0108", "13", "20", "003"},
    {"350203195304110974", "曹退回", "0109", "11", "20", "003"},
    {"350203511122101", "许振华", "0110", "11", "20", "003"},
    {"350203195906061129", "邓美玲", "0111", "", "20", "003"},
};

// The fields an approved change carries into the roster: those the change
// windows leave open.
const char* const kChangeable[] = {"AAC002", "AAC005", "AAC017", "AAC013",
                                   "AAC010", "AAE007", "AAE005", "AAE006"};

// Replaces the first field with that name in place, keeping the field order; a name not yet
// present is appended at the end.
void Set(OrderedFields& fields, const std::string& name, const std::string& value) {
    for (auto& [n, v] : fields)
        if (n == name) {
            v = value;
            return;
        }
    fields.emplace_back(name, value);
}

// "yyyy-MM-dd" of the birth date in the ID.
std::string BirthOf(const std::string& id) {
    // A 15-character ID holds yymmdd at offset 6 and gets "19" prefixed; an 18-character ID holds
    // yyyymmdd. For example, "350102720315121" gives "19720315", which becomes "1972-03-15".
    const std::string digits = id.size() == 15 ? "19" + id.substr(6, 6) : id.substr(6, 8);
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

StaffMember Build(const Seed& s, const std::string& unit, bool retired, int n) {
    StaffMember m{s.Idd, s.Name, unit + s.Suffix, retired, {}};
    const std::string birth = BirthOf(s.Idd);
    // Birth year plus 20, for example 1990 gives "2010". It serves as the work start year and, for
    // retirees, the BAEA78 date.
    const std::string year = std::to_string(std::stoi(birth.substr(0, 4)) + 20);
    const bool yuqing = unit.rfind('6', 0) == 0;
    const RegionOffice office = RegionOfficeOf(unit);
    const std::string& city = office.City;
    const std::string nth = std::to_string(n);
    char phone[16];
    // n runs 1..12 for active members and 101..111 for retirees, so n=7 gives "13800000007" and
    // n=103 gives "13800000103".
    std::snprintf(phone, sizeof phone, "1380000%04d", n);
    // The n%2 and n%3 choices alternate AAC011 and AAC012 by position, so neighbouring members
    // differ.
    m.Fields = {
        {"AAB001", unit},
        {"AAC001", m.PersonalNo},
        {"AAC002", s.Idd},
        {"AAC003", s.Name},
        {"AAC004", SexOf(s.Idd)},
        {"AAC005", "01"},
        {"AAC006", birth},
        {"AAC007", year + "-07-01"},
        {"AAC011", n % 2 ? "21" : "31"},
        {"BAEA78", retired ? year + "-07-01" : "2005-03-01"},
        {"BAEA97", retired ? "35" : "10"},
        {"AAC012", n % 3 ? "001" : "003"},
        {"BAEAF7", "001"},
        {"AAC013", s.Form},
        {"AAC014", "999"},
        {"AAC015", "999"},
        {"AAC020", "999"},
        {"AAC009", "001"},
        {"AAC010", city},
        {"AAE006", city + "人民路" + nth + "号"},
        {"AAE007", yuqing ? "361000" : "350001"},
        {"AAE005", phone},
        {"AAC017", s.Marital},
        {"BAEA74", "SC" + m.PersonalNo},
        {"AAB034", office.Code},
        {"BIAA05", office.Code},
        {"BAEAF1", s.Insurance},
        {"BAEAF2", "1996-01-01"},
        {"BICA01", retired ? "0" : "4500"},
        {"BAEAP1", retired ? "003" : "001"},
        {"BAEAP3", retired ? "003" : "001"},
        {"BAEAP5", retired ? "003" : "001"},
        {"BAEAP7", retired ? "003" : "001"},
        {"AAC008", retired ? "002" : "001"},
        {"AAB033", "003"},
        {"BAEAE2", "0"},
        {"BAEAI3", ""},
        {"BAEAI4", "0"},
        {"BAEAI5", ""},
        {"BAEAI6", "199601"},
    };
    for (const char* f :
         {"BAEAJ0", "BAEAJ1", "BAEAJ2", "BAEAQ1", "BAEAJ3", "BAEAJ4", "BAEAJ5", "BAEAJ6",
          "BAEAJ7", "BAEAJ8", "BAEAJ9", "BAEAK0", "BAEAK1", "BAEAK2", "BAEAX1", "BAEAX2",
          "BAEAX3", "BAEAX4", "BAEAX5", "BAEAX6", "BAEAX7", "BAEAX8", "BAEAX9"})
        m.Fields.emplace_back(f, "0");
    // What the change list carries into a change: the import serial, the
    // initial sequence number, the street and the neighbourhood.
    m.Fields.insert(m.Fields.end(), {{"BAEA85", "DR" + m.PersonalNo},
                                     {"BAEAP9", nth},
                                     {"BAEA92", unit.substr(0, 6) + "1"},
                                     {"BAEA94", unit.substr(0, 6) + "001001"},
                                     {"BAEAQ6", "0"}});
    return m;
}

// Numbering starts at 1 for active members and at 101 for retirees, so phones, addresses and
// BAEAP9 never repeat within one unit. Asking for retirees of a unit without any gives an empty
// list.
std::vector<StaffMember> Seeded(const std::string& unit, StaffGroup group) {
    std::vector<StaffMember> out;
    if (group == StaffGroup::Active) {
        int n = 0;
        for (const Seed& s : kActive) out.push_back(Build(s, unit, false, ++n));
    } else if (HasRetirees(unit)) {
        int n = 100;
        for (const Seed& s : kRetired) out.push_back(Build(s, unit, true, ++n));
    }
    return out;
}

}  // namespace

std::string SexOf(const std::string& id) {
    // The sequence's last digit: the 15th character of an old ID, the 17th
    // of a new one.
    const std::string digits = Trim(id);
    // "11010119900307651X" has '1' at index 16, which is odd, so the result is "1". Lengths other
    // than 15 or 18, or a non-digit at that position, give "9".
    const size_t at = digits.size() == 15 ? 14 : digits.size() == 18 ? 16 : std::string::npos;
    if (at == std::string::npos || digits[at] < '0' || digits[at] > '9') return "9";
    return (digits[at] - '0') % 2 ? "1" : "2";
}

bool HasRetirees(const std::string& unit) {
    const std::string u = Trim(unit);
    // The check runs after trimming, so " 6001" still counts as a unit with retirees.
    return !u.empty() && (u[0] == '0' || u[0] == '6');
}

bool SamePerson(const std::string& rosterId, const std::string& id) {
    const std::string a = UpperAscii(Trim(rosterId));
    const std::string b = UpperAscii(Trim(id));
    // Two IDs that match after trimming and uppercasing are the same person unless both are empty.
    if (a == b) return !a.empty();
    // Only a 15-character roster ID matches an 18-character one: removing the century digits at
    // 6..7 and the final character must give it back. For example, "350102197203151210" reduces to
    // "350102720315121".
    return a.size() == 15 && b.size() == 18 && b.substr(0, 6) + b.substr(8, 9) == a;
}

// Matches only exact seed IDs after trimming and uppercasing; it neither pairs 15- with
// 18-character forms nor sees IDs changed by approved changes.
bool OnAnyRoster(const std::string& id) {
    const std::string upper = UpperAscii(Trim(id));
    const auto holds = [&](const auto& list) {
        return std::any_of(std::begin(list), std::end(list),
                           [&](const Seed& s) { return upper == s.Idd; });
    };
    return holds(kActive) || holds(kRetired);
}

std::vector<StaffMember> StaffRoster::Members(const std::string& unit, StaffGroup group,
                                              const std::string& idd) const {
    const std::string u = Trim(unit);
    // Without a unit the result is empty, even when an ID is given.
    if (u.empty()) return {};
    std::vector<StaffMember> members = Seeded(u, group);
    if (store_) {
        // Approved changes of the unit, in the order they were submitted.
        auto approved = store_->Select("2", [&](const Ac6aDeclaration& d) {
            return d.Status == "0" && d.Field("AAB001") == u;
        });
        for (auto& d : store_->Select("3", [&](const Ac6aDeclaration& d) {
                 return d.Status == "0" && d.Field("AAB001") == u;
             }))
            approved.push_back(std::move(d));
        // stable_sort keeps kind "2" ahead of kind "3" when their SubmittedAt values are equal, so
        // equal-time changes apply in that order.
        std::stable_sort(approved.begin(), approved.end(), [](const auto& a, const auto& b) {
            return a.SubmittedAt < b.SubmittedAt;
        });
        // Each change applies to the member whose personal number equals its AAC001, and a later
        // change overwrites the fields an earlier one set.
        for (const Ac6aDeclaration& d : approved)
            for (StaffMember& m : members) {
                if (m.PersonalNo != d.Field("AAC001")) continue;
                // A batch change carries only some of them.
                for (const char* f : kChangeable)
                    for (const auto& [name, value] : d.Fields)
                        if (name == f) Set(m.Fields, f, value);
                // Idd is refreshed from AAC002 so that the ID filter below sees an ID changed by
                // an approved change.
                m.Idd = FieldOf(m.Fields, "AAC002");
            }
    }
    const std::string wanted = UpperAscii(Trim(idd));
    // The filter compares Idd exactly against the uppercased request, so only IDs stored in
    // uppercase match.
    if (!wanted.empty())
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](const StaffMember& m) { return m.Idd != wanted; }),
                      members.end());
    return members;
}

std::optional<StaffMember> StaffRoster::ByPersonalNo(const std::string& unit, StaffGroup group,
                                                     const std::string& personalNo) const {
    // Goes through Members without an ID, so approved changes count, and returns the first member
    // whose number equals the trimmed personalNo.
    for (StaffMember& m : Members(unit, group))
        if (m.PersonalNo == Trim(personalNo)) return std::move(m);
    return std::nullopt;
}

StaffRoster StaffRosterOf(pwmt::test::FakeAgency& agency) {
    // The roster shares the agency's AC6A store, so it reflects later approvals.
    return StaffRoster(Ac6aStoreOf(agency));
}

std::vector<StaffMember> UnitStaff(const std::string& unit, const std::string& idd) {
    // With no store, this is the seeded roster only; approved changes never appear.
    return StaffRoster().Members(unit, StaffGroup::Active, idd);
}

}  // namespace pwmt::agency
