// The certificate login and the portal as the local agency answers them:
// challenges, signature check against the certificate sent, the data
// dictionary, the login follow-ups, and a few portal and print pages.
#include "agency/LoginActions.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "agency/AgencyRegistry.h"
#include "agency/Dictionary.h"
#include "foundation/TextUtil.h"

namespace pwmt::agency {

namespace {

using pwmt::test::FakeAgency;
using pwmt::test::RecordedRequest;
using pwmt::test::Reply;
using pwmt::test::XmlElement;
using pwmt::test::XmlRecord;
using pwmt::test::XmlReply;

// Decodes base64 after dropping all whitespace, so line-wrapped certificate and signature texts
// are accepted. Empty input, or a length that is not a multiple of four, gives an empty string,
// which VerifyLogin treats as a failure.
std::string UnBase64(const std::string& text) {
    std::string clean;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    if (clean.empty() || clean.size() % 4) return {};
    std::string out(clean.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts three bytes for every full quartet, padding included, so the one or
    // two trailing '=' are subtracted. For example, "QUI=" is counted as 3 bytes with one pad,
    // which leaves the 2 bytes "AB".
    size_t pad = clean.back() == '=' ? (clean[clean.size() - 2] == '=' ? 2 : 1) : 0;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

// The outcome of VerifyLogin. The subject names are filled whenever the certificate parses, even
// when valid is false, so callers test valid first.
struct Certificate {
    bool valid = false;
    std::string commonName;
    std::string serialNumber;  // subject serialNumber: the unit number
};

// Checks the signature of the GBK bytes of the text against the certificate.
Certificate VerifyLogin(const std::string& certBase64, const std::string& text,
                        const std::string& signatureBase64) {
    Certificate result;
    const std::string der = UnBase64(certBase64);
    const std::string sig = UnBase64(signatureBase64);
    // A missing or undecodable certificate or signature returns the default result, with valid
    // false and both names empty.
    if (der.empty() || sig.empty()) return result;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    // d2i_X509 advances the pointer it is given past the parsed bytes, so a separate pointer p is
    // passed and der itself stays untouched.
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return result;
    // The signature is checked over the GBK encoding of the text, not its UTF-8, using SHA-256 and
    // the certificate's public key. Both the init and the verify call must return 1.
    const std::string gbk = Utf8ToGbk(text);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    result.valid =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size()) == 1;
    // The digest context is freed before the name lookups, which need only the certificate.
    EVP_MD_CTX_free(ctx);
    // Reads the first subject entry with the given NID as UTF-8. An absent entry or a failed
    // conversion gives an empty string.
    auto entry = [&](int nid) {
        X509_NAME* name = X509_get_subject_name(cert);
        const int i = X509_NAME_get_index_by_NID(name, nid, -1);
        if (i < 0) return std::string();
        unsigned char* utf8 = nullptr;
        const int n =
            ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
        std::string s = n > 0 ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n))
                              : std::string();
        // ASN1_STRING_to_UTF8 allocates the buffer, and it is released here on both branches.
        OPENSSL_free(utf8);
        return s;
    };
    result.commonName = entry(NID_commonName);
    result.serialNumber = entry(NID_serialNumber);
    // The certificate is freed only after both names have been copied out.
    X509_free(cert);
    return result;
}

// Local time as yyyy-mm-dd hh:mm:ss; its 19 characters fit the 32-byte buffer.
std::string Now() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Splits the text at its first '|': the part before it becomes the page title and the part after
// it the body, as in "首页|<h1>…".
Reply Html(const std::string& body) {
    Reply r;
    r.Body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
             body.substr(0, body.find('|')) + "</title></head><body>" +
             body.substr(body.find('|') + 1) + "</body></html>";
    r.ContentType = "text/html; charset=utf-8";
    return r;
}

// The dictionary: the codes the windows write, with their texts.
Reply SystemStatus() {
    // One SJZD_LIST element per dictionary entry, in the dictionary's own order.
    std::vector<XmlElement> rows;
    for (const DictionaryEntry& e : AgencyDictionary())
        rows.push_back(
            {"SJZD_LIST",
             {{"STATUS_TYPE", e.Type}, {"STATUS_CODE", e.Code}, {"STATUS_DESC", e.Text}}});
    return XmlReply(rows);
}

// Each word gets its own /portal/<word>/index.html home page in InstallLoginActions.
const char* const kRegionWords[] = {"lanjiangsheng", "tangling", "wuchuan", "aobei",  "tingwan",
                                    "yuqing",        "xiyun",    "bushi",   "shabai", "langang"};

// The navigation line shared by the portal pages. Apart from the closing script link, its links
// point at paths that InstallLoginActions registers.
std::string ServiceLinks() {
    return "<p><a href=\"/sbsb/index.jsp?ModalName=SheBao\">养老服务</a> | "
           "<a href=\"/portal/guosui.html?ModalName=Guosui\">国税服务</a> | "
           "<a href=\"/portal/disui.html?ModalName=Disui\">地税服务</a> | "
           "<a href=\"/gssy/index.jsp?ModalName=GSSY&amp;type=dw\">工伤生育申报</a> | "
           "<a href=\"/portal/gongshang.html?ModalName=Gongshang\">工商服务</a> | "
           "<a href=\"/info/\" target=\"_blank\">社保信息（新窗口）</a> | "
           "<a href=\"javascript:window.close()\">关闭本页</a></p>";
}

}  // namespace

void InstallLoginActions(FakeAgency& agency, const RegionServerOptions&) {
    // The challenges handed out and not yet presented. The mutex serializes access from the two
    // handlers that touch the set, and the shared_ptr copies in their captures keep it alive after
    // installation.
    struct State {
        std::mutex mutex;
        std::set<std::string> challenges;
    };
    auto state = std::make_shared<State>();

    agency.OnAction("GET_QORN_GEN_RANDOM", [state](const RecordedRequest&) {
        // Sixteen random bytes become a 32-character uppercase hex challenge, high nibble first,
        // so the byte 0xA7 gives "A7".
        unsigned char bytes[16];
        RAND_bytes(bytes, sizeof bytes);
        static const char hex[] = "0123456789ABCDEF";
        std::string challenge;
        for (unsigned char b : bytes) {
            challenge += hex[b >> 4];
            challenge += hex[b & 15];
        }
        std::lock_guard lock(state->mutex);
        // The challenge is remembered so that LOGIN_BY_CA_KEY can accept it exactly once.
        state->challenges.insert(challenge);
        return XmlReply({{"RANDOM", {{"RANDOM", challenge}}}});
    });

    agency.OnAction("LOGIN_BY_CA_KEY", [state](const RecordedRequest& request) {
        const auto fields = request.Fields();
        auto field = [&](const char* name) {
            auto it = fields.find(name);
            return it == fields.end() ? std::string() : it->second;
        };
        const std::string challenge = field("ORIGIN_DATA");
        bool issued = false;
        {
            std::lock_guard lock(state->mutex);
            // Erasing on lookup makes each challenge single-use. It is consumed even when the
            // signature check below fails, so a retry needs a fresh GET_QORN_GEN_RANDOM. An
            // unknown or empty ORIGIN_DATA fails with 2001.
            issued = state->challenges.erase(challenge) > 0;
        }
        Reply r;
        if (!issued) {
            r.Body = pwmt::test::XmlFailure("2001", "登录随机数无效，请重新登录！");
            return r;
        }
        // The signed text is the challenge itself, checked against the certificate sent in
        // CERT_DATA; a mismatch fails with 2002.
        const Certificate cert = VerifyLogin(field("CERT_DATA"), challenge, field("SIGN_DATA"));
        if (!cert.valid) {
            r.Body = pwmt::test::XmlFailure("2002", "数字签名验证失败，证书与签名不符！");
            return r;
        }
        // A certificate without a subject serialNumber logs in as unit 100000001. Without a common
        // name, the unit's name comes from AgencyUnitName.
        const std::string unitNo = cert.serialNumber.empty() ? "100000001" : cert.serialNumber;
        return XmlReply(
            {{"RESULT_INFO", {{"RESULT_INFO", "SUCCESS"}}},
             {"UNIT_NO", {{"UNIT_NO", unitNo}}},
             {"UNIT_NAME",
              {{"UNIT_NAME", cert.commonName.empty() ? AgencyUnitName(unitNo) : cert.commonName}}},
             {"MSG_CODE", {{"MSG_CODE", "1"}}},
             {"MSG_TEXT", {{"MSG_TEXT", "欢迎使用捷申宝！[br]本地测试环境，数据不会上报。"}}}});
    });

    agency.OnAction("GET_SYSTEM_STATUS", [](const RecordedRequest&) { return SystemStatus(); });
    // Answers with the machine's current local time.
    agency.OnAction("GET_SYSTEN_DATE", [](const RecordedRequest&) {
        return XmlReply({{"SYSDATE", {{"SYSDATE", Now()}}}});
    });
    // This overload of OnAction takes a ready reply in place of a handler.
    agency.OnAction("QUERY_AB5B_FOR_GSSY",
                    XmlReply({{"AB5B_LIST", {{"AAB051", "001"}, {"AAE140", "004"}}},
                              {"AB5B_LIST", {{"AAB051", "001"}, {"AAE140", "005"}}}}));
    agency.OnAction("QUERY_ONLY_FOR_GSSY", XmlReply({{"ONLYGSSY", {{"ONLYGSSY", ""}}}}));
    agency.OnAction(
        "QUERY_JFJS_FOR_GSSY",
        XmlReply({{"JFJS_LIST",
                   {{"GSMIN", "1800"}, {"GSMAX", "9000"}, {"SYMIN", "1800"}, {"SYMAX", "9000"}}}}));
    agency.OnAction("GET_PROPERTIES_VALUE", [](const RecordedRequest& request) {
        const auto fields = request.Fields();
        auto it = fields.find("KEY");
        const std::string key = it == fields.end() ? "" : it->second;
        // Only the key HAVESELECTED answers "true"; any other key, or none at all, answers
        // "false".
        const std::string value = key == "HAVESELECTED" ? "true" : "false";
        return XmlReply({{"VALUE", {{"VALUE", value}}}});
    });
    // The unit prefixes whose breakdown files are sealed: the prepared
    // unit's "100" among them.
    agency.OnAction("GET_EDC_DQ", XmlReply({{"EDC_DQ", {{"EDC_DQ", "100,857"}}}}));
    agency.OnAction("CHECK_NOT_SUBMIT_INFO", XmlReply({{"MSG", {{"MSG", ""}}}}));
    // Server wording of a few message codes; any other code has none, and
    // the windows use their own texts.
    agency.OnAction("GET_MESSAGE", [](const RecordedRequest& request) {
        static const std::map<std::string, std::string> messages = {
            {"YL_OTHER_SM_001",
             "本单位承诺：以上申报内容真实、准确、完整，如有虚假，愿承担相应的法律责任。"},
        };
        const auto fields = request.Fields();
        auto code = fields.find("MSGCODE");
        // A request without MSGCODE gets an empty reply, the same as one with an unknown code.
        if (code == fields.end()) return XmlReply({});
        auto text = messages.find(code->second);
        if (text == messages.end()) return XmlReply({});
        return XmlReply({{"MESSAGE", {{"MESSAGE", text->second}}}});
    });
    agency.OnAction("GET_EDC_FILE_PATH", [](const RecordedRequest& request) {
        const auto fields = request.Fields();
        auto it = fields.find("YEAR");
        const std::string year = it == fields.end() ? "" : it->second;
        // A YEAR of Y gives the path edc/jffj_Y.pdf; a missing or empty YEAR gives an empty path.
        return XmlReply({{"EDC_FILE_PATH",
                          {{"EDC_FILE_PATH", year.empty() ? "" : "edc/jffj_" + year + ".pdf"}}}});
    });

    // Portal pages.
    for (const char* word : kRegionWords)
        agency.OnPath(std::string("/portal/") + word + "/index.html", [](const RecordedRequest&) {
            // Every region word serves the same home page.
            return Html("首页|<h1>捷申宝首页</h1>" + ServiceLinks());
        });
    agency.OnPath("/sbsb/index.jsp", [](const RecordedRequest&) {
        return Html("养老网上服务|<h1>养老网上服务</h1>" + ServiceLinks());
    });
    const std::pair<const char*, const char*> portals[] = {
        {"/portal/gongshang.html", "工商网上服务"},
        {"/portal/guosui.html", "国税网上服务"},
        {"/portal/disui.html", "地税网上服务"},
        {"/portal/zhifu.html", "证书费用网上支付"},
        {"/portal/zhengshu.html", "CA证书服务"},
        {"/portal/youju.html", "企业电子邮局"},
        {"/portal/dwxx.html", "单位信息查询"},
        {"/gssy/index.jsp", "工伤生育申报"},
        {"/info/", "社保信息"},
    };
    for (const auto& [path, title] : portals) {
        // The title is copied into a std::string because Html's argument is built with operator+,
        // which needs a std::string on its left.
        const std::string t = title;
        agency.OnPath(path, [t](const RecordedRequest&) {
            return Html(t + "|<h1>" + t + "</h1>" + ServiceLinks());
        });
    }
    const std::pair<const char*, const char*> prints[] = {
        {"/sbsb/sbjsxprint2.jsp", "记账分解告知书"},
        {"/sbsb/sbqrxprint.jsp", "记账分解确认书"},
        {"/sbsb/showJffj.jsp", "个人账户记账分解盖章信息"},
    };
    // Print pages carry no service links, only a close link.
    for (const auto& [path, title] : prints) {
        const std::string t = title;
        agency.OnPath(path, [t](const RecordedRequest&) {
            return Html(
                t + "|<h1>" + t +
                "</h1><p>本地测试页面。</p><p><a href=\"javascript:window.close()\">关闭</a></p>");
        });
    }
}

// Runs during static initialization and registers the installer under "login".
static bool registered = RegisterInstaller("login", &InstallLoginActions);

}  // namespace pwmt::agency
