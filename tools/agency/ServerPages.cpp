// The local agency's server pages that windows open in a browser: the
// person's yearly contribution statement of the print window, the unit's
// list of sealed files and the form that changes the unit's contact
// details. Their data is the same the agency's actions give.
// Test tooling, not part of PWMT.
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "agency/AgencyRegistry.h"
#include "agency/Dictionary.h"
#include "agency/QueryData.h"
#include "agency/SealedFiles.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;

namespace {

// Text from outside (the address, a form) goes into a page as text only.
std::string Html(const std::string& text) {
    // Escapes the five HTML-special characters, so the result serves both as element text and
    // inside a double-quoted attribute: a<b&"c" becomes a&lt;b&amp;&quot;c&quot;.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// A value of the address or of a form: percent-decoded; a browser sends
// UTF-8, an older page GBK.
std::string QueryValue(const RecordedRequest& request, const std::string& name) {
    // Looks in the address first, then the body, and returns the first pair whose name matches, so
    // an address value wins over a form value of the same name; no match gives an empty text.
    for (const std::string& part : {request.Query, request.Body}) {
        size_t at = 0;
        // The <= lets a trailing empty pair be read; an empty part yields one empty pair and no
        // match.
        while (at <= part.size()) {
            const size_t end = std::min(part.find('&', at), part.size());
            const std::string pair = part.substr(at, end - at);
            const size_t eq = pair.find('=');
            if (eq != std::string::npos && pair.substr(0, eq) == name) {
                const std::string bytes = pwmt::test::FormDecode(pair.substr(eq + 1));
                // Bytes that are not valid UTF-8 are taken as GBK; the result is trimmed.
                return Trim(IsValidUtf8(bytes) ? bytes : GbkToUtf8(bytes));
            }
            at = end + 1;
        }
    }
    return {};
}

// Only the title is escaped here; body goes in as given, so callers escape what they put into it.
Reply Page(const std::string& title, const std::string& body) {
    Reply r;
    r.Body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Html(title) +
             "</title><style>body{font-family:sans-serif;margin:16px}"
             "table{border-collapse:collapse}td,th{border:1px solid #888;padding:3px 8px}"
             "td.n{text-align:right}caption{font-weight:bold;margin:6px}"
             "@media print{.noprint{display:none}}</style></head><body>" +
             body + "</body></html>";
    r.ContentType = "text/html; charset=utf-8";
    return r;
}

// Two decimals with printf rounding, as the agency's other money texts.
std::string Money(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// Local date as "yyyy-MM-dd".
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

// 个人历年缴费明细表: the person's contributions year by year, as the
// contribution query gives them month by month.
Reply YearlyStatement(const RecordedRequest& request) {
    // Upper-cased so a lower-case x check character still matches; idd carries the personal
    // number, not the identity number.
    const std::string id = UpperAscii(QueryValue(request, "sbh"));
    const std::string personalNo = QueryValue(request, "idd");
    // A personal number is the unit's number and four digits.
    const std::string unit =
        personalNo.size() > 4 ? personalNo.substr(0, personalNo.size() - 4) : std::string();
    // For "1008570312" the unit is "100857", whose contributor list is rebuilt to find the person;
    // four characters or fewer give an empty unit and so no people.
    const std::vector<Contributor> people = UnitContributors(unit);
    const Contributor* person = nullptr;
    for (const Contributor& c : people)
        if (c.PersonalNo == personalNo && (id.empty() || UpperAscii(c.Idd) == id)) person = &c;
    const std::string title = "个人历年缴费明细表";
    std::string body = "<h2 style=\"text-align:center\">" + title + "</h2>";
    if (!person) {
        body += "<p>没有找到该人员的缴费记录（公民身份号码：" + Html(id) + "，个人编号：" +
                Html(personalNo) + "）。</p>";
        return Page(title, body);
    }
    struct Year {
        int months = 0;
        double base = 0, unitPart = 0, own = 0, transfer = 0, total = 0;
    };
    std::map<std::string, Year> years;
    // Recomputes the whole unit's records and keeps this person's; the map keys on the year, so
    // rows come out in ascending year.
    for (const Contribution& c : UnitContributions(people, unit)) {
        if (c.Person->PersonalNo != person->PersonalNo) continue;
        Year& y = years[c.Month.substr(0, 4)];
        ++y.months;
        // Base is the same every month, so it is set rather than summed.
        y.base = person->Base;
        // With Base 3000 a full year shows 12 months, unit 5760.00, own 2880.00, transfer 1080.00
        // and total 8640.00.
        y.unitPart += c.UnitAmount;
        y.own += c.PersonAmount;
        y.transfer += c.Transfer;
        y.total += c.Total;
    }
    body += "<p>单位名称：" + Html(AgencyUnitName(unit)) + "　单位编号：" + Html(unit) +
            "</p><p>姓名：" + Html(person->Name) + "　公民身份号码：" + Html(person->Idd) +
            "　个人编号：" + Html(person->PersonalNo) + "</p>";
    body +=
        "<table><tr><th>年度</th><th>缴费月数</th><th>月缴费基数</th><th>单位缴费</th>"
        "<th>个人缴费</th><th>单位划拨部分</th><th>实缴合计</th></tr>";
    // all.base stays 0; the total row leaves that cell empty instead.
    Year all;
    for (const auto& [year, y] : years) {
        body += "<tr><td>" + year + "</td><td class=n>" + std::to_string(y.months) +
                "</td><td class=n>" + Money(y.base) + "</td><td class=n>" + Money(y.unitPart) +
                "</td><td class=n>" + Money(y.own) + "</td><td class=n>" + Money(y.transfer) +
                "</td><td class=n>" + Money(y.total) + "</td></tr>";
        all.months += y.months;
        all.unitPart += y.unitPart;
        all.own += y.own;
        all.transfer += y.transfer;
        all.total += y.total;
    }
    body += "<tr><th>合计</th><td class=n>" + std::to_string(all.months) + "</td><td></td>" +
            "<td class=n>" + Money(all.unitPart) + "</td><td class=n>" + Money(all.own) +
            "</td><td class=n>" + Money(all.transfer) + "</td><td class=n>" + Money(all.total) +
            "</td></tr></table>";
    body += "<p>" + Html(RegionOfficeOf(unit).Name) + "　打印日期：" + Today() + "</p>";
    return Page(title, body);
}

// 盖章文件查询: the unit's sealed files, newest first, each with a link to
// look at it online.
Reply SealedFileList(const RecordedRequest& request) {
    const std::string unit = QueryValue(request, "unit_no");
    const std::string title = "盖章文件查询";
    std::string body = "<h2>" + title + "</h2><p>单位编号：" + Html(unit) + "　单位名称：" +
                       Html(AgencyUnitName(unit)) + "</p>";
    const std::vector<SealedFileEntry> files = SealedFilesOf(unit);
    if (files.empty()) {
        body += "<p>本单位还没有盖章文件。在申报或证明窗口“盖章导出”的文件会列在这里。</p>";
        return Page(title, body);
    }
    body +=
        "<table><caption>盖章文件列表</caption><tr><th>序号</th><th>文件名称</th>"
        "<th>文件</th><th>盖章时间</th><th>操作</th></tr>";
    int n = 0;
    // Reverse making order gives newest first; n numbers the rows as shown, from 1.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        body += "<tr><td class=n>" + std::to_string(++n) + "</td><td>" + Html(it->Title) +
                "</td><td>" + Html(it->Name) + "</td><td>" + Html(it->MadeAt) +
                "</td><td><a href=\"yl_downfile.jsp?t=edc&amp;n=" + Html(it->Name) +
                "\">查看</a></td></tr>";
    body += "</table><p>共有【" + std::to_string(files.size()) + "】个文件。</p>";
    return Page(title, body);
}

struct UnitContact {
    std::string Person, Phone, Mobile, Mail, Address, Post;
};
// Contact details saved through the form, by unit, for the whole process; the mutex guards every
// read and write.
std::mutex g_contactsMutex;
std::map<std::string, UnitContact> g_contacts;

// Returns the saved copy, or a default made from the unit: "100857" has tail "0857", giving phone
// "0591-88000857", mobile "13900000857" and house number 6 from the unit's length. Units starting
// with '6' get postcode 361000.
UnitContact ContactOf(const std::string& unit) {
    std::lock_guard lock(g_contactsMutex);
    auto it = g_contacts.find(unit);
    if (it != g_contacts.end()) return it->second;
    const RegionOffice office = RegionOfficeOf(unit);
    const std::string tail = unit.size() >= 4 ? unit.substr(unit.size() - 4) : unit;
    return {"王会计",
            "0591-8800" + tail,
            "1390000" + tail,
            "hr" + tail + "@example.com",
            office.City + "建设路" + std::to_string(unit.size()) + "号",
            unit.rfind('6', 0) == 0 ? "361000" : "350001"};
}

// 单位联系方式修改: the form with the unit's contact details; saving keeps
// them for the rest of the run.
Reply ContactForm(const RecordedRequest& request) {
    const std::string unit = QueryValue(request, "unit_no");
    const std::string title = "单位联系方式修改";
    UnitContact c = ContactOf(unit);
    std::string note;
    // Saving needs save=1 and a unit. When lxr or lxdh is empty, the form shows the stored or
    // default details again, not the rejected input, with a red note.
    if (QueryValue(request, "save") == "1" && !unit.empty()) {
        c = {QueryValue(request, "lxr"),  QueryValue(request, "lxdh"), QueryValue(request, "sjhm"),
             QueryValue(request, "dzyx"), QueryValue(request, "txdz"), QueryValue(request, "yzbm")};
        if (c.Person.empty() || c.Phone.empty()) {
            note = "<p style=\"color:red\">联系人和联系电话不能为空！</p>";
            c = ContactOf(unit);
        } else {
            // Only a complete entry is stored, replacing any earlier one.
            std::lock_guard lock(g_contactsMutex);
            g_contacts[unit] = c;
            note = "<p style=\"color:green\">单位联系方式已保存。</p>";
        }
    }
    // Every value is escaped into the value attribute; readOnly marks the unit number and name.
    auto row = [](const char* label, const char* name, const std::string& value,
                  bool readOnly = false) {
        return std::string("<tr><th>") + label + "</th><td><input name=\"" + name +
               "\" size=\"40\" value=\"" + Html(value) + "\"" + (readOnly ? " readonly" : "") +
               "></td></tr>";
    };
    // The action keeps unit_no in the address while the fields and save travel in the post body;
    // QueryValue reads both.
    std::string body = "<h2>" + title + "</h2>" + note +
                       "<form method=\"post\" accept-charset=\"UTF-8\" "
                       "action=\"LogonQyxxUpdate.jsp?unit_no=" +
                       Html(unit) + "\"><input type=\"hidden\" name=\"save\" value=\"1\"><table>";
    body += row("单位编号", "dwbh", unit, true);
    body += row("单位名称", "dwmc", AgencyUnitName(unit), true);
    body += row("联系人", "lxr", c.Person);
    body += row("联系电话", "lxdh", c.Phone);
    body += row("手机号码", "sjhm", c.Mobile);
    body += row("电子邮箱", "dzyx", c.Mail);
    body += row("通讯地址", "txdz", c.Address);
    body += row("邮政编码", "yzbm", c.Post);
    body += "</table><p class=noprint><input type=\"submit\" value=\"保存\"></p></form>";
    return Page(title, body);
}

// Routes the three pages; each reads its parameters from the address or the body.
void InstallServerPages(FakeAgency& agency, const RegionServerOptions&) {
    agency.OnPath("/sbsb/lnjfDetail.jsp", YearlyStatement);
    agency.OnPath("/sbsb/edcList.jsp", SealedFileList);
    agency.OnPath("/sbsb/LogonQyxxUpdate.jsp", ContactForm);
}

// Calls RegisterInstaller during static initialization under "server-pages".
const bool registered = RegisterInstaller("server-pages", &InstallServerPages);

}  // namespace

}  // namespace pwmt::agency
