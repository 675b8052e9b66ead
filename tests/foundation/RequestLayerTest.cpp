/*
 * Drives TUtilHttp against a FakeAgency and checks how the POST is built: form encoding, field
 * order, headers, and table payloads. It checks how replies become table lists in plain and nested
 * modes. It also checks how each failure becomes an exception code, a user message and a log line:
 * HTTP status, refused socket, untrusted TLS, foreign redirect, lost or unreadable reply, and
 * reader bounds. Most tests use the RequestLayer fixture, whose agency, home folder and scripted
 * user come from AgencyTest. Tests that change the transfer limits put the previous ones back
 * before they end.
 */
#include <gtest/gtest.h>

#include "foundation/Clock.h"
#include "foundation/Registry.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilHttp.h"
#include "support/AgencyTest.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
// Adds nothing to AgencyTest; agency, home, user, Log() and Failure() all come from there.
class RequestLayer : public AgencyTest {};
}  // namespace

TEST_F(RequestLayer, BodyBytesFollowTheFormEncoding) {
    agency.OnAction("X", XmlReply({}));
    // The pairs are flattened name, value, name, value. Non-ASCII text becomes percent-escaped
    // bytes and a space becomes '+'. Every character other than letters and digits is escaped,
    // including '_', '-', '.', '*', '~', '+' and '/'.
    TUtilHttp::SendAndParse("X", {"NAME", "姓名 A_1", "REMARK", "a=b", "SIGN", "-._*~+/"}, rtPlain);
    EXPECT_EQ(agency.LastRequest().Body,
              "action=X&NAME=%D0%D5%C3%FB+A%5F1&REMARK=a%3Db&SIGN=%2D%2E%5F%2A%7E%2B%2F");
}

TEST_F(RequestLayer, RepeatedNameKeepsItsFirstPlaceAndTheLaterValue) {
    agency.OnAction("X", XmlReply({}));
    // "A" keeps the slot of its first appearance but takes the value "2". An empty value still
    // sends "B=".
    TUtilHttp::SendAndParse("X", {"A", " 1 ", "B", "", "A", "2"}, rtPlain);
    EXPECT_EQ(agency.LastRequest().Body, "action=X&A=2&B=");
}

TEST_F(RequestLayer, TablePayloadSendsEveryRecordInOrder) {
    agency.OnAction("UPLOAD", XmlReply({}));
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>();
    for (auto [a, b] : {std::pair{"1", "null"}, std::pair{"3", "4"}}) {
        auto r = std::make_unique<TDataRecord>();
        r->SetValue("A", a);
        r->SetValue("B", b);
        table->AddRecord(std::move(r));
    }
    payload.AddTable(std::move(table));
    // Each record contributes its fields in order, so repeated names are expected here. The value
    // "null" goes out as an empty value ("B=").
    TUtilHttp::SendAndParseList("UPLOAD", payload, rtPlain);
    EXPECT_EQ(agency.LastRequest().Body, "action=UPLOAD&A=1&B=&A=3&B=4");
}

TEST_F(RequestLayer, ActionOnlyAndTheHeaderSet) {
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({}));
    TUtilHttp::SendAndParseAction("GET_SYSTEM_STATUS", rtPlain);
    RecordedRequest r = agency.LastRequest();
    EXPECT_EQ(r.Body, "action=GET%5FSYSTEM%5FSTATUS");
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Version, "HTTP/1.0");
    EXPECT_EQ(r.Path, FakeAgency::EndpointPath());
    EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("content-encoding"), "GBK");
    EXPECT_EQ(r.Header("content-language"), "GBK");
    EXPECT_EQ(r.Header("accept"), "text/html, */*");
    EXPECT_EQ(r.Header("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(r.Header("connection"), "keep-alive");
    // 28 is the encoded body's length: "action=" is 7 characters and "GET%5FSYSTEM%5FSTATUS" is
    // 21, giving 28.
    EXPECT_EQ(r.Header("content-length"), "28");
    // No Expect header may be sent, so the body goes out with the headers and no wait for a
    // continue reply.
    EXPECT_FALSE(r.HasHeader("expect"));
}

TEST_F(RequestLayer, RepliesComeBackAsTablesInBothModes) {
    agency.OnAction("QUERY_AC6C", XmlReply({{"AC6C", {{"AAC003", "李四"}, {"ADDR", "x"}}},
                                            {"TOTAL_PAGE", {{"TOTAL_PAGE", "3"}}}}));
    auto list = TUtilHttp::SendAndParse("QUERY_AC6C", {"AAB001", "4401"}, rtNested);
    ASSERT_NE(list->FindTable("AC6C"), nullptr);
    EXPECT_EQ(list->FindTable("AC6C")->GetRecord(0)->GetValue("AAC003"), "李四");
    EXPECT_EQ(list->FindTable("TOTAL_PAGE")->GetRecord(0)->GetValue("TOTAL_PAGE"), "3");

    Reply nested;
    nested.Body =
        "<?xml version=\"1.0\" "
        "encoding=\"UTF-8\"?><root><s>SUCCESS</s><T><ADDR><P>1</P></ADDR></T></root>";
    agency.OnAction("N", nested);
    // In nested mode a child element inside a field becomes its own field, named "Item_" plus the
    // child's tag, so <ADDR><P> yields "Item_P".
    EXPECT_EQ(TUtilHttp::SendAndParseAction("N", rtNested)
                  ->FindTable("T")
                  ->GetRecord(0)
                  ->GetValue("Item_P"),
              "1");
    // In plain mode the same reply flattens the field's inner markup to its text, so ADDR reads
    // "1".
    EXPECT_EQ(
        TUtilHttp::SendAndParseAction("N", rtPlain)->FindTable("T")->GetRecord(0)->GetValue("ADDR"),
        "1");
}

TEST_F(RequestLayer, HttpStatusesMapToCodes) {
    struct Case {
        int status;
        const char* code;
    } cases[] = {{404, "0003"}, {505, "0004"}, {500, "1001"}};
    for (const auto& c : cases) {
        Reply r;
        r.Status = c.status;
        agency.OnAction("X", r);
        // Every case shows the same connection message to the user; only the code and the log line
        // differ.
        auto e = Failure([] { TUtilHttp::SendAndParseAction("X", rtPlain); });
        EXPECT_EQ(e.Message(), "连接服务器错误！");
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_NE(
            Log().find(std::string("TASCUtilHttp TASCUtilHttp.UnitCommonFunc.SendAndParseTxt [") +
                       c.code + "] "),
            std::string::npos);
    }
    // The busy indicator must be balanced after each failure, with no level left raised.
    EXPECT_EQ(user.BusyDepth(), 0);
}

TEST_F(RequestLayer, RefusedConnectionHasNoCodeAndLogs0001) {
    // Points the settings at a port nothing listens on, so the connect itself is refused.
    home.WriteSettings("http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort()) + "/x");
    auto e = Failure([] { TUtilHttp::SendAndParse("X", {"A", "1"}, rtPlain); });
    EXPECT_EQ(e.Message(), "连接服务器错误！");
    // A refused connection carries an empty code even though the log records 0001 with socket
    // error 10061.
    EXPECT_EQ(e.Code(), "");
    EXPECT_NE(
        Log().find("[10:00:00] TASCUtilHttp TASCUtilHttp.UnitCommonFunc.SendAndParseTxt [0001] "
                   "Exception:ESocketError Msg:Socket Error # 10061"),
        std::string::npos)
        << Log();
    EXPECT_EQ(user.BusyDepth(), 0);
    // At least two busy changes show the indicator was raised and then lowered around the failed
    // request.
    EXPECT_GE(user.BusyChanges(), 2);
}

TEST_F(RequestLayer, ServerFailureKeepsTheServersMessageAndCode) {
    // ErrorCode.dat maps each "ASC-" code to a local text. The log line's bracket shows that
    // mapping, while the user sees the server's own message.
    home.Write("Sys/ErrorCode.dat", "ASC-0001:连接被拒绝\r\nASC-0456:人员已存在\r\n");
    Reply withMessage;
    withMessage.Body = XmlFailure("0456", "该人员已经存在");
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", withMessage);
    auto e = Failure([] {
        TUtilHttp::SendAndParse("RECEIVE_ADD_EMPLOYEE_INFO_NEW", {"AAC002", "1"}, rtPlain);
    });
    // The thrown class is ESendAndParseXMLException, while the log names EResultXMLException as
    // the cause.
    EXPECT_STREQ(e.ClassName(), "ESendAndParseXMLException");
    EXPECT_EQ(e.Message(), "该人员已经存在");
    EXPECT_EQ(e.Code(), "0456");
    EXPECT_NE(
        Log().find("TASCUtilHttp TASCUtilHttp.UnitCommonFunc.SendAndParseTxt [ASC-0456:人员已存在] "
                   "Exception:EResultXMLException Msg:该人员已经存在\r\n"),
        std::string::npos)
        << Log();

    Reply noMessage;
    noMessage.Body =
        "<?xml version=\"1.0\" "
        "encoding=\"GBK\"?><root><status>FAILED</status><errorcode>0456</errorcode></root>";
    agency.OnAction("Y", noMessage);
    auto e2 = Failure([] { TUtilHttp::SendAndParseAction("Y", rtNested); });
    // Never an empty box: the general text under the server's code.
    EXPECT_EQ(e2.Message(), "ASC-0456:未知错误");
    EXPECT_EQ(e2.Code(), "0456");

    Reply bare;
    bare.Body = "<?xml version=\"1.0\" encoding=\"GBK\"?><root><status>FAILED</status></root>";
    agency.OnAction("Z", bare);
    auto e3 = Failure([] { TUtilHttp::SendAndParseAction("Z", rtPlain); });
    // With neither message nor code, the message falls back to code 1001 while Code() stays empty.
    EXPECT_EQ(e3.Message(), "ASC-1001:未知错误");
    EXPECT_EQ(e3.Code(), "");
}

TEST_F(RequestLayer, TransportFailuresShowTheConnectionMessageAndLogTheDetail) {
    // A TLS agency whose certificate nobody vouches for.
    FakeAgency tls{FakeAgency::UseTls{}};
    home.WriteSettings(tls.EndpointUrl());
    tls.OnAction("X", XmlReply({}));
    auto e = Failure([] { TUtilHttp::SendAndParseAction("X", rtPlain); });
    EXPECT_EQ(e.Message(), "连接服务器错误！");
    EXPECT_EQ(e.Code(), "1001");
    // The handshake fails before any request is recorded, so nothing reached the agency.
    EXPECT_TRUE(tls.Requests().empty());
    EXPECT_NE(Log().find("TASCUtilHttp TASCUtilHttp.UnitCommonFunc.SendAndParseTxt [1001] "
                         "Exception:EHttpClientError Msg:SSL certificate problem"),
              std::string::npos)
        << Log();
}

TEST_F(RequestLayer, APostIsRedirectedOnlyToItsOwnServer) {
    FakeAgency other;
    const std::string port = std::to_string(agency.Port());
    struct Case {
        std::string location;
        bool followed;
    } cases[] = {
        {agency.BaseUrl() + "/target", true},
        {"HTTP://127.0.0.1:" + port + "/target", true},   // the same server, written otherwise
        {"http://localhost:" + port + "/target", false},  // another host name
        {other.BaseUrl() + "/target", false},             // another port
        {"http://127.0.0.2:" + port + "/target", false},  // another host
    };
    for (auto* a : {&agency, &other}) {
        // Both servers answer /target, so a wrongly followed redirect would succeed and fail the
        // test.
        a->OnPath("/target", [](const RecordedRequest&) {
            return XmlReply({{"T", {{"F", "moved"}}}});
        });
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        agency.ClearRequests();
        other.ClearRequests();
        agency.OnAction("SAVE", [&](const RecordedRequest&) {
            Reply r;
            // 307 keeps the method, so a followed redirect must re-post the same body.
            r.Status = 307;
            r.Headers.push_back({"Location", c.location});
            return r;
        });
        if (c.followed) {
            auto list = TUtilHttp::SendAndParse("SAVE", {"textSignData", "c2ln"}, rtPlain);
            EXPECT_EQ(list->FindTable("T")->GetRecord(0)->GetValue("F"), "moved");
            EXPECT_EQ(agency.LastRequest().Path, "/target");
            // The re-posted body still carries the original field.
            EXPECT_EQ(agency.LastRequest().Fields()["textSignData"], "c2ln");
        } else {
            auto e = Failure([] {
                TUtilHttp::SendAndParse("SAVE", {"textSignData", "c2ln"}, rtPlain);
            });
            EXPECT_EQ(e.Message(), "连接服务器错误！");
            EXPECT_EQ(e.Code(), "1001");
            // Only the original POST reached the agency, and the other server saw nothing.
            EXPECT_EQ(agency.Requests().size(), 1u);
            EXPECT_TRUE(other.Requests().empty());
        }
    }
}

// A request that went out and got no readable answer is told apart from
// one that never reached the server or that the server refused: the first
// may have been carried out. A window's logged request keeps it so.
TEST_F(RequestLayer, ARequestWhoseAnswerIsLostIsToldApart) {
    TransferLimits limits;
    // A short stall timeout keeps the silent and cut-off cases from holding up the test.
    limits.StallTimeoutMs = 500;
    const TransferLimits old = GetTransferLimits();
    SetTransferLimits(limits);
    Reply garbage;
    garbage.Body = "\x01\x02<RESULT";
    Reply silent = XmlReply({});
    // StallAfter 0 sends nothing at all. StallAfter 100 sends the first 100 bytes of a roughly 4
    // KB reply and then stops.
    silent.StallAfter = 0;
    Reply cut;
    cut.Body = XmlDocument("SUCCESS", {{"DATA", {{"A", std::string(4000, 'a')}}}});
    cut.StallAfter = 100;
    Reply refused;
    refused.Body = XmlFailure("9001", "数据库忙，请稍后再试");
    Reply status;
    status.Status = 500;
    struct Case {
        const char* name;
        Reply reply;
        // lost marks a reply that may have been carried out without a readable answer. code is the
        // Code() of whichever exception was thrown.
        bool lost;
        const char* code;
    } cases[] = {
        {"garbled answer", garbage, true, "0021"}, {"no answer", silent, true, ""},
        {"answer cut short", cut, true, ""},       {"server refused", refused, false, "9001"},
        {"error status", status, false, "1001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agency.OnAction("X", c.reply);
        // Each reply is tried both directly and through SendLogged, which takes a window name;
        // both paths must tell the cases apart the same way.
        for (bool logged : {false, true}) {
            bool lost = false;
            // Starting at "?" makes a request that throws nothing fail the code check.
            std::string code = "?";
            try {
                if (logged)
                    SendLogged("TForm_Test", "X", {"A", "1"}, rtPlain);
                else
                    TUtilHttp::SendAndParse("X", {"A", "1"}, rtPlain);
            } catch (const EReplyLostException& e) {
                lost = true;
                code = e.Code();
            } catch (const EASCException& e) {
                code = e.Code();
            }
            EXPECT_EQ(lost, c.lost) << logged;
            EXPECT_EQ(code, c.code) << logged;
        }
    }
    // Restoring the limits here keeps the closed-port check below on the normal timeouts.
    SetTransferLimits(old);
    // Nothing listens: the request never left.
    home.WriteSettings("http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort()) + "/x");
    bool lost = false, failed = false;
    try {
        TUtilHttp::SendAndParse("X", {}, rtPlain);
    } catch (const EReplyLostException&) {
        lost = true;
    } catch (const ESendAndParseXMLException&) {
        failed = true;
    }
    // A request that never connected is a plain failure, not a lost reply.
    EXPECT_TRUE(failed);
    EXPECT_FALSE(lost);
}

TEST_F(RequestLayer, UnreadableReplyCarries0021AndIsLoggedOnce) {
    Reply html;
    html.Body = "<html><body>Service Unavailable";
    html.ContentType = "text/html";
    agency.OnAction("X", html);
    auto e = Failure([] { TUtilHttp::SendAndParseAction("X", rtPlain); });
    // An HTML page is unreadable as a reply and gets code 0021 with a non-empty message.
    EXPECT_EQ(e.Code(), "0021");
    EXPECT_FALSE(e.Message().empty());
    const std::string log = Log();
    EXPECT_NE(log.find("TParseXMLData TParseXMLData.ParseXMLX"), std::string::npos);
    // The parser logs the failure, and SendAndParseTxt must not log it a second time.
    EXPECT_EQ(log.find("SendAndParseTxt"), std::string::npos) << log;
}

// A reply nested far deeper, or split into far more tables, than any the
// agency sends is refused as unreadable: the program neither overflows its
// stack nor spends time and memory out of proportion to the reply's bytes.
TEST_F(RequestLayer, RepliesPastTheReadersBoundsAreRefusedAsUnreadable) {
    // Builds a reply whose single field wraps "deep" in the given number of nested <e> elements.
    const auto nestedReply = [](int levels) {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><s>SUCCESS</s><T><F>";
        for (int i = 0; i < levels; ++i) body += "<e>";
        body += "deep";
        for (int i = 0; i < levels; ++i) body += "</e>";
        return body + "</F></T></root>";
    };
    // Builds a reply with the given number of tables, T0 to Tn-1, each holding one field F whose
    // value is its index.
    const auto tablesReply = [](int tables) {
        std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><s>SUCCESS</s>";
        for (int i = 0; i < tables; ++i) {
            const std::string name = "T" + std::to_string(i);
            body += "<" + name + "><F>" + std::to_string(i) + "</F></" + name + ">";
        }
        return body + "</root>";
    };
    struct Case {
        const char* what;
        std::string body;
        bool refused;
        // When read: the last table's field in the plain and the nested mode, and its value.
        const char* plainField;
        const char* nestedField;
        const char* value;
    } cases[] = {
        {"200 levels", nestedReply(200), false, "F", "Item_e", "deep"},
        {"100,000 levels", nestedReply(100000), true, "", "", ""},
        {"500 tables", tablesReply(500), false, "F", "F", "499"},
        {"100,000 tables", tablesReply(100000), true, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply reply;
        reply.Body = c.body;
        agency.OnAction("DEEP", reply);
        for (int type : {rtPlain, rtNested}) {
            if (!c.refused) {
                auto list = TUtilHttp::SendAndParseAction("DEEP", type);
                // The last table in the list is the one the expected field and value refer to.
                ASSERT_GE(list->Count(), 1);
                EXPECT_EQ(list->GetTable(list->Count() - 1)
                              ->GetRecord(0)
                              ->GetValue(type == rtPlain ? c.plainField : c.nestedField),
                          c.value);
                continue;
            }
            auto e = Failure([&] { TUtilHttp::SendAndParseAction("DEEP", type); });
            EXPECT_EQ(e.Code(), "0021");
            // Both oversized replies are refused with the same user message and code as any
            // unreadable reply.
            EXPECT_EQ(e.Message(), "服务器返回的数据无法识别（0021），请稍后再试。");
        }
    }
    const std::string log = Log();
    // Each bound leaves its own reason in the log: one for depth, one for table count.
    EXPECT_NE(log.find("The reply nests deeper than"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("The reply holds more than"), std::string::npos) << log.substr(0, 2000);
}

// The reply is read as it arrives: one that declares a document type is
// refused at once, without waiting for the rest (here the server never
// sends it), and the request ends with the unreadable reply's message.
TEST_F(RequestLayer, AReplyIsRefusedAsSoonAsItsBytesShowIt) {
    // The document type declares an entity of 100,000 characters, which the body then references
    // 3,000 times.
    std::string body = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!DOCTYPE root [<!ENTITY x \"" +
                       std::string(100000, 'A') +
                       "\">]>\n<root><status>SUCCESS</status><AC6C_LIST><AAC003>";
    for (int i = 0; i < 3000; ++i) body += "&x;";
    body += "</AAC003></AC6C_LIST></root>";
    Reply hostile;
    hostile.Body = body;
    // 105,000 bytes covers the XML header and the whole declaration. The refusal must therefore
    // come from bytes already received, not from the end of the reply or a stall.
    hostile.StallAfter = 105000;  // the declaration whole, then nothing more
    agency.OnAction("QUERY_AC6C", hostile);
    auto e = Failure([] { TUtilHttp::SendAndParseAction("QUERY_AC6C", rtNested); });
    EXPECT_EQ(e.Code(), "0021");
    EXPECT_EQ(e.Message(), "服务器返回的数据无法识别（0021），请稍后再试。");
    EXPECT_NE(Log().find("The reply declares a document type"), std::string::npos) << Log();
}

TEST_F(RequestLayer, ChangedHttpSvrIsUsedByTheNextRequest) {
    FakeAgency other;
    agency.OnAction("X", XmlReply({}));
    other.OnAction("X", XmlReply({}));
    TUtilHttp::SendAndParseAction("X", rtPlain);
    // The settings are read again for each request, so the second request goes to the other
    // agency.
    home.WriteSettings(other.EndpointUrl());
    TUtilHttp::SendAndParseAction("X", rtPlain);
    EXPECT_EQ(agency.Requests().size(), 1u);
    EXPECT_EQ(other.Requests().size(), 1u);
}

TEST_F(RequestLayer, CookiesAreSentBackAndRedirectsFollowed) {
    Reply login = XmlReply({});
    // The login reply sets a session cookie with a Path attribute.
    login.Headers.push_back({"Set-Cookie", "JSESSIONID=abc123; Path=/"});
    agency.OnAction("LOGIN_BY_CA_KEY", login);
    agency.OnAction("NEXT", XmlReply({{"T", {{"F", "v"}}}}));
    TUtilHttp::SendAndParseAction("LOGIN_BY_CA_KEY", rtLogin);
    TUtilHttp::SendAndParseAction("NEXT", rtPlain);
    // Only the name=value pair is sent back, without the attributes.
    EXPECT_EQ(agency.LastRequest().Header("cookie"), "JSESSIONID=abc123");

    agency.OnPath("/moved", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 307;
        // The /moved path answers 307 to the real endpoint on the same server, so the redirect is
        // followed and the reply read.
        r.Headers.push_back({"Location", agency.EndpointUrl()});
        return r;
    });
    home.WriteSettings(agency.BaseUrl() + "/moved");
    auto list = TUtilHttp::SendAndParseAction("NEXT", rtPlain);
    EXPECT_EQ(list->FindTable("T")->GetRecord(0)->GetValue("F"), "v");
}

TEST_F(RequestLayer, MissingSettingFileFailsTheRequestAfterTheBox) {
    std::filesystem::remove(home.File("Sys/Setting.ini"));
    // The user must be shown a box naming the deleted settings file before the request fails.
    user.ExpectMessage("被删除,无法获取连接地址!");
    auto e = Failure([] { TUtilHttp::SendAndParseAction("X", rtPlain); });
    // Without an address nothing can be reached: the connection message.
    EXPECT_EQ(e.Message(), "连接服务器错误！");
    // With no address the request fails like a connection error, code 1001, and the busy indicator
    // is still lowered.
    EXPECT_EQ(e.Code(), "1001");
    EXPECT_EQ(user.BusyDepth(), 0);
}

TEST(SocketErrorToCode, Table) {
    struct Case {
        int n;
        const char* code;
    } cases[] = {{10061, "0001"}, {10060, "0002"}, {10065, "0003"}, {404, "0003"},
                 {505, "0004"},   {10054, "1001"}, {500, "1001"}};
    for (const auto& c : cases) EXPECT_EQ(TUtilHttp::SocketErrorToCode(c.n), c.code) << c.n;
}

TEST(FormLines, JoiningAndLineEncoding) {
    EXPECT_EQ(
        JoinFormLines({EncodeFormLine("action=X"), EncodeFormLine("A=1"), EncodeFormLine("B=")}),
        "action=X&A=1&B=");
    // Joining trims surrounding spaces and the CR LF from each line.
    EXPECT_EQ(JoinFormLines({"  action=X \r\n"}), "action=X");
    // A line with no '=' becomes a value with an empty name.
    EXPECT_EQ(EncodeFormLine("no equals sign"), "=no+equals+sign");
    // Only the first '=' splits the name from the value; later ones are escaped in the value.
    EXPECT_EQ(EncodeFormLine("REMARK=a=b"), "REMARK=a%3Db");
}

TEST(Proxy, TakenFromTheInternetSettingsAtCreation) {
    TempProgramFolder home;
    ScriptedPrompter user;
    Registry reg;
    ASSERT_TRUE(
        reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));

    TDMHttp none;
    // The proxy is read from the registry when the module is created, so each case below builds a
    // new TDMHttp after changing the values.
    none.DataModuleCreate();  // a fresh profile: no proxy, no box
    EXPECT_EQ(none.Proxy().Host, "");

    reg.WriteInteger("ProxyEnable", 1);
    reg.WriteString("ProxyServer", " proxy.example:8080 ");
    reg.WriteString("ProxyUsrID", " clerk ");
    reg.WriteString("ProxyUsrPwd", "s3cret ");
    TDMHttp withProxy;
    withProxy.DataModuleCreate();
    ProxySettings p = withProxy.Proxy();
    // The server string and user name are trimmed, the port is taken after the colon, and the
    // password keeps its trailing space.
    EXPECT_EQ(p.Host, "proxy.example");
    EXPECT_EQ(p.Port, 8080);
    EXPECT_TRUE(p.BasicAuthentication);
    EXPECT_EQ(p.UserName, "clerk");
    EXPECT_EQ(p.Password, "s3cret ");
    // The password never reaches the registry file.
    EXPECT_EQ(ReadFileBytes(Registry::StoreFile()).find("s3cret"), std::string::npos);

    reg.WriteString("ProxyServer", "nocolon");
    TDMHttp noColon;
    noColon.DataModuleCreate();
    // A server with no colon gives no proxy at all: empty host and port 0.
    EXPECT_EQ(noColon.Proxy().Host, "");
    EXPECT_EQ(noColon.Proxy().Port, 0);

    reg.WriteString("ProxyServer", "host:abc");
    TDMHttp badPort;
    badPort.DataModuleCreate();
    EXPECT_EQ(badPort.Proxy().Host, "host");
    // A port that is not a number gives port 0 but keeps the host.
    EXPECT_EQ(badPort.Proxy().Port, 0);

    reg.WriteInteger("ProxyEnable", 0);
    // With ProxyEnable set to 0 the other values are ignored.
    TDMHttp disabled;
    disabled.DataModuleCreate();
    EXPECT_EQ(disabled.Proxy().Host, "");
}

TEST(Proxy, RequestsGoThroughTheProxyWithBasicAuthentication) {
    TempProgramFolder home;
    ScriptedPrompter user;
    // The fake agency acts as the proxy, so the request line carries the full address and the
    // ".invalid" host is never looked up.
    FakeAgency proxy;  // plays the proxy: it receives the absolute address
    proxy.OnPath("http://agency.invalid" + std::string(FakeAgency::EndpointPath()),
                 [](const RecordedRequest&) { return XmlReply({}); });
    home.WriteSettings("http://agency.invalid" + std::string(FakeAgency::EndpointPath()));
    TDMHttp http;
    http.SetProxy({"127.0.0.1", proxy.Port(), true, "clerk", "pw"});
    http.PostRequest({"action=X"}, 0);
    RecordedRequest r = proxy.LastRequest();
    EXPECT_EQ(r.Header("proxy-connection"), "keep-alive");
    // BasicAuthentication is on in the settings passed to SetProxy, so the user name and password
    // travel in the proxy-authorization header.
    EXPECT_EQ(r.Header("proxy-authorization"), "Basic Y2xlcms6cHc=");
    EXPECT_EQ(r.Body, "action=X");
    EXPECT_EQ(r.Path, "http://agency.invalid" + std::string(FakeAgency::EndpointPath()));
}

TEST_F(RequestLayer, LargeUploadsReachTheAgencyWhole) {
    agency.OnAction("UPLOAD", XmlReply({}));
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>();
    // 40 records of 72 fields each push the body past 64 KiB, so a send cut short at a buffer
    // boundary would show.
    for (int r = 0; r < 40; ++r) {
        auto rec = std::make_unique<TDataRecord>();
        for (int f = 0; f < 72; ++f)
            rec->SetValue("F" + std::to_string(f), "广州市 " + std::to_string(r));
        table->AddRecord(std::move(rec));
    }
    payload.AddTable(std::move(table));
    TUtilHttp::SendAndParseList("UPLOAD", payload, rtPlain);
    const RecordedRequest r = agency.LastRequest();
    EXPECT_GT(r.Body.size(), 64u * 1024);
    EXPECT_EQ(r.Header("content-length"), std::to_string(r.Body.size()));
    // The expected tail is field F71 of the last record, 39, so it proves the body arrived whole.
    const std::string tail = "&F71=%B9%E3%D6%DD%CA%D0+39";
    EXPECT_EQ(r.Body.substr(r.Body.size() - tail.size()), tail);
}

// A reply the transfer stops (over its cap, broken off, stalled) after the
// reader has built many megabytes of records leaves nothing of them held:
// the memory goes back to the system, and the request fails.
TEST_F(RequestLayer, ARepliesRecordsAreGivenBackWhenTheTransferStops) {
    std::vector<XmlElement> rows;
    for (int i = 0; i < 40000; ++i)
        rows.push_back({"AC01",
                        {{"AAC001", std::to_string(100000 + i)},
                         {"AAC003", "张三李四王五"},
                         {"AAE013", std::string(60, 'r')}}});
    const std::string body = XmlDocument("SUCCESS", rows);
    // Each failing case stops the transfer at 90% of the body, after most records are built.
    const size_t most = body.size() * 9 / 10;
    Reply whole;
    whole.Body = body;
    Reply cut = whole;
    cut.BreakAfter = most;
    Reply stalled = whole;
    stalled.StallAfter = most;
    // Without an announced length the cap is met only as the reply flows
    // (one announced past the cap is refused before anything is read).
    Reply unannounced = whole;
    // Endless sends no length, so the cap can only be hit while the body flows.
    unannounced.Endless = true;
    struct Case {
        const char* what;
        Reply reply;
        std::uint64_t cap;
    } cases[] = {
        {"over the cap", unannounced, most},
        {"broken off", cut, std::uint64_t{256} << 20},
        {"stalled", stalled, std::uint64_t{256} << 20},
    };
    const TransferLimits old = GetTransferLimits();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferLimits limits = old;
        limits.StallTimeoutMs = 500;
        limits.MaxReplyBytes = c.cap;
        SetTransferLimits(limits);
        agency.OnAction("QUERY", c.reply);
        // BytesGivenBack is read before and after, so the check measures only this request's
        // release.
        const std::uint64_t before = TParseXMLData::BytesGivenBack();
        EXPECT_THROW(TUtilHttp::SendAndParseAction("QUERY", rtNested), EASCException);
        // The reader had built more than 8 MB of records by then.
        EXPECT_GT(TParseXMLData::BytesGivenBack() - before, std::uint64_t{8} << 20);
    }
    // The whole reply below must run under the original limits.
    SetTransferLimits(old);
    // Read whole, the same reply hands its records out.
    agency.OnAction("QUERY", whole);
    auto list = TUtilHttp::SendAndParseAction("QUERY", rtNested);
    // Read whole under the original limits, all 40,000 rows come back in table AC01.
    EXPECT_EQ(list->FindTable("AC01")->Count(), 40000);
}
