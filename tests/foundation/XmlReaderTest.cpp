/*
 * Tests the reply reader TParseXMLData from end to end. Each test builds a reply as a string and
 * reads it in one of three ways: through ParseXML, where a field with inner elements keeps the
 * first inner text; through ParseXMLX, where those inner elements become Item_ fields; or through
 * the streaming road of Begin, Feed and End. It then checks the returned table list, or the
 * exception and the day's error log. The fixture pins the clock, so every log entry is stamped
 * [10:00:00] and written to one known file in a temporary program folder, which Log reads back.
 * Unreadable or refused replies are expected to raise EParseXMLException with code 0021 and the
 * single clerk sentence kUnreadable, while the detail goes only to the log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/Clock.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitParseXMLData.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;
using pwmt::test::TempProgramFolder;
using pwmt::test::XmlDocument;

namespace {
// What the clerk is shown for any reply that cannot be read; the detail goes to the log.
const std::string kUnreadable = "服务器返回的数据无法识别（0021），请稍后再试。";

// Wraps a fragment in an XML declaration and the root element the reader requires. The encoding
// argument only sets the declared name and converts nothing, so the fragment's bytes must already
// be in that encoding.
std::string Doc(const std::string& inner, const std::string& encoding = "UTF-8") {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><root>" + inner + "</root>";
}

// One reader serves every case in a test, so each test also checks that a new ParseXML or
// ParseXMLX call starts from nothing left by the previous reply.
class XmlReader : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time keeps the log file's name and the [10:00:00] stamps that several tests
        // search for the same on every run.
        SetClockForTesting([] { return LocalDateTime{2024, 3, 1, 10, 0, 0}; });
    }
    // Clears the pinned clock set in SetUp by passing an empty function, so tests in other suites
    // do not see the fixed time.
    void TearDown() override { SetClockForTesting({}); }
    // Returns an empty string while nothing has been logged, so tests can call find on it without
    // a failing read; the file name carries the pinned day and must change together with SetUp.
    std::string Log() {
        auto p = home.File("Err20240301log.txt");
        return std::filesystem::exists(p) ? home.Read("Err20240301log.txt") : "";
    }
    // The program folder the reader logs into; ServerFailure writes Sys/ErrorCode.dat here to give
    // a code its text in the log line.
    TempProgramFolder home;
    // Shared by every case of a test, as opposed to the per-reader objects made in the leak and
    // thread tests further down.
    TParseXMLData reader;
};
}  // namespace

// A success status with no records yields a list object with zero tables, not a null pointer, so
// callers may call Count straight away.
TEST_F(XmlReader, StatusOnlyGivesAnEmptyList) {
    auto list = reader.ParseXML(Doc("<status>SUCCESS</status>"));
    EXPECT_EQ(list->Count(), 0);
}

// Tables follow runs of equal record names, not names: the sequence A, A, B, A gives three tables,
// A with 2 records, B with 1 and A with 1.
TEST_F(XmlReader, RecordsOfOneNameInARowFormOneTable) {
    auto list = reader.ParseXML(Doc(
        "<status>SUCCESS</status><A><F>1</F></A><A><F>2</F></A><B><F>3</F></B><A><F>4</F></A>"));
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetName(0), "A");
    EXPECT_EQ(list->GetTable(0)->Count(), 2);
    EXPECT_EQ(list->GetName(1), "B");
    EXPECT_EQ(list->GetName(2), "A");
    EXPECT_EQ(list->GetTable(2)->Count(), 1);
    // The expected "4" comes only from the last run, so FindTable("A") must return the last table
    // of that name rather than the first.
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("F"), "4");
}

// F1 is empty and dropped, leaving A with one field; E has only empty fields, so the record is
// dropped and, having no records, table E never appears.
TEST_F(XmlReader, EmptyElementsAreSkippedAndEmptyRecordsDropped) {
    auto list =
        reader.ParseXML(Doc("<status>SUCCESS</status><A><F1/><F2>v</F2></A><E><X></X><Y/></E>"));
    ASSERT_EQ(list->Count(), 1);
    const TDataRecord* r = list->FindTable("A")->GetRecord(0);
    EXPECT_EQ(r->Count(), 1);
    EXPECT_EQ(r->GetValue("F2"), "v");
    EXPECT_EQ(list->FindTable("E"), nullptr);
}

// The newlines and indentation between elements must not become fields or values in either mode.
TEST_F(XmlReader, NestedFieldsPlainAndNestedMode) {
    const std::string doc =
        Doc("<status>SUCCESS</status>\n  <R>\n    <ADDR><P>1</P><Q>2</Q></ADDR>\n    <N> x </N>\n  "
            "</R>\n");
    auto plain = reader.ParseXML(doc);
    const TDataRecord* p = plain->FindTable("R")->GetRecord(0);
    ASSERT_EQ(p->Count(), 2);
    // In plain mode a field with inner elements takes the text of its first inner element, here
    // P's "1", and drops Q.
    EXPECT_EQ(p->GetValue("ADDR"), "1");
    // The blanks around " x " are trimmed in both modes.
    EXPECT_EQ(p->GetValue("N"), "x");

    // In nested mode ADDR gives way to one Item_ field per inner element, in ADDR's place, so the
    // record has three fields with Item_P first.
    auto nested = reader.ParseXMLX(doc);
    const TDataRecord* n = nested->FindTable("R")->GetRecord(0);
    ASSERT_EQ(n->Count(), 3);
    EXPECT_EQ(n->GetName(0), "Item_P");
    EXPECT_EQ(n->GetValue("Item_P"), "1");
    EXPECT_EQ(n->GetValue("Item_Q"), "2");
    EXPECT_EQ(n->GetValue("N"), "x");
}

// The literal text NULL is kept as the field's stored Value, while GetValue reports it as an empty
// string; FindByName shows the raw text.
TEST_F(XmlReader, NullValueIsStoredAsRead) {
    auto list = reader.ParseXML(Doc("<status>SUCCESS</status><A><F>NULL</F></A>"));
    const TDataRecord* r = list->FindTable("A")->GetRecord(0);
    EXPECT_EQ(r->FindByName("F")->Value, "NULL");
    EXPECT_EQ(r->GetValue("F"), "");
}

// For each declared encoding XmlDocument builds the reply, and the values read back must equal the
// same UTF-8 strings in every round.
TEST_F(XmlReader, GbkAndUtf8DeclaredDocumentsReadTheSame) {
    for (const char* enc : {"GBK", "UTF-8", "gb2312"}) {
        auto list = reader.ParseXML(
            XmlDocument("SUCCESS", {{"AC01", {{"AAC003", "张三"}, {"AAB004", "某某单位"}}}}, enc));
        const TDataRecord* r = list->FindTable("AC01")->GetRecord(0);
        EXPECT_EQ(r->GetValue("AAC003"), "张三") << enc;
        EXPECT_EQ(r->GetValue("AAB004"), "某某单位") << enc;
    }
    // The declaration's blanks and quotes as XML allows them.
    auto list = reader.ParseXML(
        "<?xml\r\n version = '1.0'\tencoding = 'gbk' ?><root><status>SUCCESS</status><A><F>"
        "\xD5\xC5</F></A></root>");
    // A declaration spread over CRLF and a tab, with blanks around '=', single quotes and a
    // lower-case name, still selects GBK, so the two raw bytes read as 张.
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("F"), "张");
}

// A status word meaning failure, in any letter case, raises EResultXMLException rather than the
// 0021 error; its code and message come from errorcode and errmsg, and either one missing gives an
// empty string.
TEST_F(XmlReader, ServerFailureRaisesWithCodeAndMessageAndIsLogged) {
    home.Write("Sys/ErrorCode.dat", "ASC-0123:服务器说不行\r\n");
    struct Case {
        std::string inner;
        std::string code;
        std::string message;
    } cases[] = {
        {"<status>fail</status><errorcode>0123</errorcode><errmsg>X</errmsg>", "0123", "X"},
        {"<status>FAILED</status><errorcode>0123</errorcode>", "0123", ""},
        {"<status>Fail</status><errmsg>only a message</errmsg>", "", "only a message"},
    };
    for (const auto& c : cases) {
        try {
            reader.ParseXMLX(Doc(c.inner));
            ADD_FAILURE() << "no exception for " << c.inner;
        } catch (const EResultXMLException& e) {
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The log line carries the time, class, method (ParseXMLX, since every case goes through it),
    // the code's text from ErrorCode.dat in brackets, the exception class and the message, then
    // CRLF; only the first case's entry is checked.
    EXPECT_NE(Log().find("[10:00:00] TParseXMLData TParseXMLData.ParseXMLX [ASC-0123:服务器说不行] "
                         "Exception:EResultXMLException Msg:X\r\n"),
              std::string::npos)
        << Log();
}

// Each body here fails before any status is judged, and every one gives the same 0021 code and
// sentence, whatever the cause.
TEST_F(XmlReader, UnreadableRepliesRaise0021) {
    const std::string cases[] = {
        "not xml at all",
        Doc("<status>SUCCESS</status><A><F>1</F>"),  // not well-formed
        Doc(""),                                     // no status element
        Doc("<status/>"),                            // status without text
        Doc("<status>FAILED</status><errorcode/>"),  // error code without text
        "",
    };
    for (const auto& body : cases) {
        try {
            reader.ParseXML(body);
            ADD_FAILURE() << "no exception for " << body;
        } catch (const EParseXMLException& e) {
            EXPECT_EQ(e.Code(), "0021");
            EXPECT_EQ(e.Message(), kUnreadable);
        }
    }
    // Nested field whose inner element has no text.
    EXPECT_THROW(reader.ParseXMLX(Doc("<status>SUCCESS</status><R><ADDR><P>1</P><Q/></ADDR></R>")),
                 EParseXMLException);
    // When the cause has no code of its own, the bracket shows ASC-1001 and the log names the
    // internal EXmlReadError class instead of the clerk's exception.
    EXPECT_NE(
        Log().find(
            "TParseXMLData TParseXMLData.ParseXMLX [ASC-1001:未知错误] Exception:EXmlReadError"),
        std::string::npos)
        << Log();
}

// Comments vanish, &amp; and the CDATA part join into one text, and H's value is its inner
// element's text, because blanks around that element are not text.
TEST_F(XmlReader, CommentsEntitiesAndCdataAsTheParserGivesThem) {
    auto list = reader.ParseXML(
        Doc("<!-- head --><status><!-- s -->SUCCESS</status>"
            "<A><F><!-- c -->abc</F><G>a&amp;b<![CDATA[<x>]]></G><H> <I>in</I> </H></A>"));
    const TDataRecord* r = list->FindTable("A")->GetRecord(0);
    EXPECT_EQ(r->GetValue("F"), "abc");
    EXPECT_EQ(r->GetValue("G"), "a&b<x>");
    EXPECT_EQ(r->GetValue("H"), "in");  // white space around the inner element does not count
}

// Field names are matched without regard to letter case: <f> replaces F's value, but the field
// keeps its first place and its first spelling, so the record still has two fields.
TEST_F(XmlReader, RepeatedFieldInARecordKeepsItsPlaceAndTakesTheLaterValue) {
    auto list = reader.ParseXML(Doc("<status>SUCCESS</status><A><F>1</F><G>2</G><f>3</f></A>"));
    const TDataRecord* r = list->FindTable("A")->GetRecord(0);
    ASSERT_EQ(r->Count(), 2);
    EXPECT_EQ(r->GetName(0), "F");
    EXPECT_EQ(r->GetValue("F"), "3");
}

// The status word is trimmed and compared without regard to letter case. SUCCESS is a success and
// failed is a server failure; any other word, or a non-reply page, is unreadable.
TEST_F(XmlReader, OnlyTheAgencysStatusWordsCount) {
    // Trimmed, any letter case: success.
    for (const char* status : {"SUCCESS", " success ", "\r\n\tSuccess\r\n"}) {
        auto list =
            reader.ParseXML(Doc(std::string("<status>") + status + "</status><A><F>1</F></A>"));
        EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("F"), "1") << status;
    }
    EXPECT_THROW(reader.ParseXML(Doc("<status> failed </status>")), EResultXMLException);

    // Anything else is not a success, however well-formed: a proxy's error
    // page, a maintenance page, another server's status word.
    const std::string cases[] = {
        "<html><body>502 Bad Gateway</body></html>",
        "<?xml "
        "version=\"1.0\"?><html><head><title>系统维护</title></head><body>系统维护中</body></html>",
        Doc("<status>ERROR</status><A><F>1</F></A>"),
        Doc("<status>OK</status>"),
        Doc("<status>SUCCESSFUL</status>"),
    };
    // Each body goes through both modes, so every refusal here is logged twice.
    for (const std::string& body : cases) {
        for (bool nested : {false, true}) {
            try {
                nested ? reader.ParseXMLX(body) : reader.ParseXML(body);
                ADD_FAILURE() << "taken as a success: " << body;
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
                EXPECT_EQ(e.Message(), kUnreadable);
            }
        }
    }
    // The log shows what came instead, on one line per failure.
    const std::string log = Log();
    // The entry names the document element that came instead of root and appends the start of the
    // reply after "Reply: ".
    EXPECT_NE(log.find("The reply's document element is \"html\", not \"root\" Reply: "
                       "<html><body>502 Bad Gateway</body></html>"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<title>系统维护</title>"), std::string::npos) << log;
    EXPECT_NE(log.find("Unexpected reply status \"SUCCESSFUL\""), std::string::npos) << log;
    // Counts CRLF line ends and [10:00:00] stamps in the whole log: five bodies in two modes give
    // ten unreadable entries, plus one for " failed ".
    size_t lines = 0, entries = 0;
    for (size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 1))
        ++lines;
    for (size_t at = log.find("[10:00:00] "); at != std::string::npos;
         at = log.find("[10:00:00] ", at + 1))
        ++entries;
    EXPECT_EQ(lines, 11u);  // ten unreadable replies and the failure
    // Equal counts mean every entry ends in exactly one CRLF, so no logged reply text spills onto
    // further lines.
    EXPECT_EQ(entries, lines);
}

// The page is converted to GBK bytes, so the log must both decode it back to UTF-8 and cut it
// short.
TEST_F(XmlReader, TheLoggedStartOfAReplyIsBoundedAndReadable) {
    // A long GBK page: the log gets its start, converted, not the whole page.
    const std::string page = Utf8ToGbk("<?xml version=\"1.0\" encoding=\"GBK\"?><html><body>" +
                                       std::string(2000, 'x') + "服务暂停</body></html>");
    EXPECT_THROW(reader.ParseXML(page), EParseXMLException);
    const std::string log = Log();
    EXPECT_TRUE(IsValidUtf8(log));
    EXPECT_NE(log.find("Reply: <?xml version=\"1.0\" encoding=\"GBK\"?><html><body>xxx"),
              std::string::npos)
        << log;
    // 服务暂停 sits after 2000 'x' characters, so finding it would mean the page was logged past its
    // bound; the whole log stays under 1000 bytes.
    EXPECT_EQ(log.find("服务暂停"), std::string::npos);
    EXPECT_LT(log.size(), 1000u);
}

// Each round builds one record of 40000 distinct fields F0 to F39999, followed by a narrow second
// record.
TEST_F(XmlReader, ARecordOfFortyThousandFieldsIsReadWhole) {
    // Wide records take the hashed road; the rules stay those of SetValue.
    std::string inner = "<status>SUCCESS</status><R>";
    for (int i = 0; i < 40000; ++i)
        inner +=
            "<F" + std::to_string(i) + ">" + std::to_string(i) + "</F" + std::to_string(i) + ">";
    // <f7> matches F7 without regard to case and replaces its value in place at index 7; " last "
    // is trimmed; the second record holds only G.
    inner += "<f7>again</f7><F39999> last </F39999></R><R><G>narrow</G></R>";
    for (bool nested : {false, true}) {
        auto list = nested ? reader.ParseXMLX(Doc(inner)) : reader.ParseXML(Doc(inner));
        const TDataTable* table = list->FindTable("R");
        ASSERT_EQ(table->Count(), 2);
        const TDataRecord* r = table->GetRecord(0);
        ASSERT_EQ(r->Count(), 40000);
        EXPECT_EQ(r->GetName(7), "F7");
        EXPECT_EQ(r->GetValue("F7"), "again");
        // Looking up f39999 in lower case must hit F39999, so the wide record's lookup follows the
        // same case rule as a narrow one.
        EXPECT_EQ(r->GetValue("f39999"), "last");
        EXPECT_EQ(r->GetValue("F20000"), "20000");
        EXPECT_EQ(r->GetName(39999), "F39999");
        EXPECT_EQ(table->GetRecord(1)->Count(), 1);  // the next record starts afresh
        // An absent field gives "", which shows the wide record's name lookup does not carry over
        // into the next record.
        EXPECT_EQ(table->GetRecord(1)->GetValue("F1"), "");
    }
}

// Records of one table differ in which fields are empty, in order and in the
// letter case of names; each record reads as its own elements say, and a
// change to one record shows in no other.
TEST_F(XmlReader, RecordsOfATableKeepTheirOwnFields) {
    // Record 1 drops its empty F2, record 2 drops F3, record 3 lists F3 first and spells f1 in
    // lower case; each must keep its own order and spelling.
    const std::string doc =
        Doc("<status>SUCCESS</status>"
            "<A><F1>1</F1><F2/><F3>3</F3></A>"
            "<A><F1>4</F1><F2>5</F2><F3></F3></A>"
            "<A><F3>6</F3><f1>7</f1><F4>8</F4></A>"
            "<A><F1>9</F1><F2>10</F2><F3>11</F3></A>"
            "<B><F1>b</F1></B>");
    for (bool nested : {false, true}) {
        SCOPED_TRACE(nested);
        auto list = nested ? reader.ParseXMLX(doc) : reader.ParseXML(doc);
        const TDataTable* a = list->FindTable("A");
        ASSERT_EQ(a->Count(), 4);
        const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
            {{"F1", "1"}, {"F3", "3"}},
            {{"F1", "4"}, {"F2", "5"}},
            {{"F3", "6"}, {"f1", "7"}, {"F4", "8"}},
            {{"F1", "9"}, {"F2", "10"}, {"F3", "11"}},
        };
        // Walks every record and compares each field's name and value, at its index, with the
        // expected list.
        for (int r = 0; r < 4; ++r) {
            const TDataRecord& rec = *a->GetRecord(r);
            const auto& e = expected[static_cast<size_t>(r)];
            ASSERT_EQ(rec.Count(), static_cast<int>(e.size())) << r;
            for (int f = 0; f < rec.Count(); ++f) {
                EXPECT_EQ(rec.GetName(f), e[static_cast<size_t>(f)].first) << r;
                EXPECT_EQ(rec.GetValue(e[static_cast<size_t>(f)].first),
                          e[static_cast<size_t>(f)].second)
                    << r;
            }
        }
        EXPECT_EQ(a->GetRecord(0)->GetValue("F2"), "");
        // Record 2 spells the field f1, yet asking for F1 finds it because lookup ignores letter
        // case.
        EXPECT_EQ(a->GetRecord(2)->GetValue("F1"), "7");

        // Adds F4 to record 1 and changes its F1 through the spelling f1.
        a->GetRecord(1)->SetValue("F4", "added");
        a->GetRecord(1)->SetValue("f1", "changed");
        EXPECT_EQ(a->GetRecord(1)->GetValue("F4"), "added");
        // Record 0 must not gain F4 or see the changed F1, and record 3 keeps three fields, so the
        // records of one table share no field list.
        EXPECT_EQ(a->GetRecord(0)->GetValue("F4"), "");
        EXPECT_EQ(a->GetRecord(0)->GetValue("F1"), "1");
        EXPECT_EQ(a->GetRecord(3)->Count(), 3);
        EXPECT_EQ(a->GetRecord(2)->GetValue("F4"), "8");
        EXPECT_EQ(list->FindTable("B")->GetRecord(0)->GetValue("F1"), "b");
    }
}

namespace {
// A GBK-declared reply of `count` AC01 records; record `odd` (1-based) holds
// `name` as raw bytes.
std::string GbkReply(int count, int odd, const std::string& name) {
    // The declaration names GBK and is followed by a newline, which the log tests later expect to
    // see escaped as \n.
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root><status>SUCCESS</status>";
    for (int i = 1; i <= count; ++i) {
        xml += "<AC01><AAC001>" + std::to_string(i) + "</AAC001><AAC003>";
        // Ordinary records get 张三 converted to GBK, while record odd gets name's bytes
        // unconverted, so a test can plant any byte sequence in one record.
        xml += i == odd ? name : Utf8ToGbk("张三");
        xml += "</AAC003></AC01>";
    }
    return xml + "</root>";
}
}  // namespace

// 100 records with the four-byte form in record 50, which is index 49 below, read the same in both
// modes.
TEST_F(XmlReader, AGbkReplyReadsItsGb18030CharactersWhole) {
    // U+3400 as the agency sends it: four bytes, outside GBK.
    const std::string reply = GbkReply(100, 50, "\xC1\xF5\x81\x39\xEE\x39");
    for (bool nested : {false, true}) {
        auto list = nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
        const TDataTable* t = list->FindTable("AC01");
        ASSERT_EQ(t->Count(), 100);
        EXPECT_EQ(t->GetRecord(49)->GetValue("AAC003"), "刘㐀");
        // Record 100's number is checked so that a decode that stopped early after the planted
        // character would show.
        EXPECT_EQ(t->GetRecord(99)->GetValue("AAC001"), "100");
    }
    // Declared in any letter case, as GB2312 or GB18030; GBK's one-byte euro sign.
    for (const char* enc : {"gbk", "GB2312", "GB18030", "cp936"}) {
        const std::string doc =
            "<?xml version=\"1.0\" encoding=\"" + std::string(enc) +
            "\"?><root><status>SUCCESS</status><A><F>\xFE\x9F\x80</F></A></root>";
        EXPECT_EQ(reader.ParseXML(doc)->FindTable("A")->GetRecord(0)->GetValue("F"), "䶮€") << enc;
    }
}

// None of these may become a success, and each must raise the 0021 error in both modes.
TEST_F(XmlReader, AReplyThatDoesNotDecodeIsNeverASuccess) {
    struct Case {
        const char* what;
        std::string reply;
        std::string told;  // in the log
    } cases[] = {
        // Record 50 of 100 holds a lead byte before '<'.
        {"a lone lead byte", GbkReply(100, 50, "\xC1\xF5\xD5"), "D5 3C 2F 41"},
        {"bytes that are no character", GbkReply(3, 2, "\xFF\xFE\x80\x81"), "FF FE 80 81"},
        {"a character cut at the end",
         "<?xml version=\"1.0\" encoding=\"GBK\"?><root><status>SUCCESS</status></root>\n\x81\x39",
         "81 39"},
        {"not UTF-8 as declared",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status><A><F>"
         "\xD5\xC5</F></A></root>",
         ""},
        {"not GBK as undeclared", "<root><status>SUCCESS</status><A><F>\xD5\xC5</F></A></root>",
         ""},
        // An instruction of another name declares nothing, whatever it holds.
        {"GBK named outside a declaration",
         "<?xmlFail version=\"1.0\" encoding=\"GBK\"?><root><status>SUCCESS</status><A><F>"
         "\xD5\xC5</F></A></root>",
         ""},
        {"GBK named inside another value",
         "<?xml version=\"encoding='GBK'\"?><root><status>SUCCESS</status><A><F>\xD5\xC5</F></A>"
         "</root>",
         ""},
        {"an encoding the parser converts itself",
         "<?xml version=\"1.0\" encoding=\"Big5\"?><root><status>SUCCESS</status><A><F>\xFF\xFF"
         "</F></A></root>",
         "input conversion failed"},
    };
    // "not UTF-8 as declared" and "not GBK as undeclared" show that bytes are read as UTF-8 unless
    // a real declaration says otherwise; an instruction named xmlFail, or encoding text inside the
    // version value, declares nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool nested : {false, true}) {
            try {
                nested ? reader.ParseXMLX(c.reply) : reader.ParseXML(c.reply);
                ADD_FAILURE() << "taken as a success";
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
                EXPECT_EQ(e.Message(), kUnreadable);
                // Only cases with a told text check the log: the four bytes from the failing
                // offset, or the parser's own message for Big5, which the parser converts itself.
                if (!c.told.empty()) {
                    EXPECT_NE(Log().find(c.told), std::string::npos) << Log();
                }
            }
        }
    }
    const std::string log = Log();
    // The replies held broken bytes, yet the log as a whole must stay valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(log));
    // Each failure is logged with where it happened and the start of the reply.
    EXPECT_NE(log.find("no GB18030 character (D5 3C 2F 41) Reply: <?xml version=\"1.0\" "
                       "encoding=\"GBK\"?>\\n<root><status>SUCCESS</status><AC01>"),
              std::string::npos)
        << log;
}

// The document element must be root, in any letter case; html, reply and roots are refused even
// when they hold a SUCCESS status.
TEST_F(XmlReader, OnlyTheAgencysDocumentElementIsAReply) {
    for (const char* root : {"root", "ROOT", "Root"}) {
        const std::string doc = std::string("<?xml version=\"1.0\"?><") + root +
                                "><status>SUCCESS</status><A><F>1</F></A></" + root + ">";
        EXPECT_EQ(reader.ParseXML(doc)->FindTable("A")->GetRecord(0)->GetValue("F"), "1") << root;
    }
    const std::string pages[] = {
        "<html><status>SUCCESS</status><A><F>1</F></A></html>",
        "<?xml version=\"1.0\"?><html><head><title>SUCCESS</title></head><body/></html>",
        "<?xml version=\"1.0\" encoding=\"GBK\"?><reply><status>SUCCESS</status></reply>",
        "<roots><status>SUCCESS</status></roots>",
    };
    for (const std::string& page : pages) {
        for (bool nested : {false, true}) {
            try {
                nested ? reader.ParseXMLX(page) : reader.ParseXML(page);
                ADD_FAILURE() << "taken as a success: " << page;
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
                EXPECT_EQ(e.Message(), kUnreadable);
            }
        }
    }
    // The log names the element found, here "reply", next to the "root" that was wanted.
    EXPECT_NE(Log().find("document element is \"reply\", not \"root\""), std::string::npos);
}

namespace {
// The reply of many references to one large internal entity: declared in the
// document type, named `times` times in one field of a list record.
std::string EntityReply(size_t entityChars, int times) {
    // With the defaults used below, 100000 characters referenced 3000 times would expand to
    // 300,000,000 characters, so the refusal must come before any expansion.
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!DOCTYPE root [<!ENTITY x \"" +
                      std::string(entityChars, 'A') +
                      "\">]>\n<root><status>SUCCESS</status><AC6C_LIST><AAC002>110101199003074514"
                      "</AAC002><AAC003>";
    for (int i = 0; i < times; ++i) xml += "&x;";
    return xml + "</AAC003></AC6C_LIST></root>";
}

// The same reply through the reader, fed whole and fed in pieces of `piece` bytes.
std::unique_ptr<TDataTableList> ReadInPieces(TParseXMLData& reader, const std::string& reply,
                                             bool nested, size_t piece) {
    // Begin(nested) starts a fresh reply, each Feed takes the next slice, with substr shortening
    // the last one, and End returns the list or throws.
    reader.Begin(nested);
    for (size_t at = 0; at < reply.size(); at += piece)
        reader.Feed(std::string_view(reply).substr(at, piece));
    return reader.End();
}

// Reserves the whole result first, so building multi-megabyte test texts does not reallocate for
// each copy.
std::string Repeat(const std::string& text, size_t times) {
    std::string s;
    s.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) s += text;
    return s;
}
}  // namespace

// A reply that declares a document type is refused before anything in it is
// expanded or defaulted; the words in a comment or a text are only text.
TEST_F(XmlReader, AReplyThatDeclaresADocumentTypeIsRefused) {
    // Every case declares a document type, except the last, which uses an entity no one declared;
    // all must fail the same way.
    struct Case {
        const char* what;
        std::string reply;
    } cases[] = {
        {"the entity named 3,000 times", EntityReply(100000, 3000)},
        {"a small entity", EntityReply(10, 1)},
        {"a document type alone",
         "<?xml version=\"1.0\"?><!DOCTYPE root><root><status>SUCCESS</status></root>"},
        {"an external document type",
         "<!DOCTYPE root SYSTEM \"http://127.0.0.1:1/x.dtd\"><root><status>SUCCESS</status>"
         "</root>"},
        {"a default attribute",
         "<!DOCTYPE root [<!ATTLIST A a CDATA \"d\">]><root><status>SUCCESS</status><A><F>1</F>"
         "</A></root>"},
        {"an element declaration",
         "<!DOCTYPE root [<!ELEMENT root ANY>]><root><status>SUCCESS</status></root>"},
        {"a parameter entity",
         "<!DOCTYPE root [<!ENTITY % p \"<!ENTITY x 'y'>\"> %p;]><root><status>SUCCESS</status>"
         "<A><F>&x;</F></A></root>"},
        {"an undeclared entity", Doc("<status>SUCCESS</status><A><F>&x;</F></A>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool nested : {false, true}) {
            try {
                nested ? reader.ParseXMLX(c.reply) : reader.ParseXML(c.reply);
                ADD_FAILURE() << "taken as a success";
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
                EXPECT_EQ(e.Message(), kUnreadable);
            }
        }
    }
    // The entry gives the reason and the start of the reply with its newline escaped; on failure
    // only the first 2000 bytes are printed, since the log holds long replies.
    EXPECT_NE(Log().find("The reply declares a document type Reply: <?xml version=\"1.0\" "
                         "encoding=\"GBK\"?>\\n<!DOCTYPE root [<!ENTITY x \"AAAA"),
              std::string::npos)
        << Log().substr(0, 2000);

    // DOCTYPE inside a comment, a CDATA part or escaped text is plain text: F keeps the CDATA
    // literally, and G's &amp;x; reads as &x; without becoming an entity reference.
    auto list = reader.ParseXML(
        Doc("<!-- <!DOCTYPE root [<!ENTITY x \"y\">]> --><status>SUCCESS</status>"
            "<A><F><![CDATA[<!DOCTYPE root>]]></F><G>&lt;!DOCTYPE&gt; &amp;x;</G></A>"));
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("F"), "<!DOCTYPE root>");
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("G"), "<!DOCTYPE> &x;");
}

// Names and attributes a reply may use, far past any the agency sends: a
// reply past them is refused as it is met.
TEST_F(XmlReader, NamesAndAttributesPastTheBudgetAreRefused) {
    // Each record uses a field name of its own. The budget of 50000 distinct names covers the
    // whole reply, so 45,000 plus the few fixed names pass while 60,000 fail part way through.
    const auto ownNames = [](int records, const char* prefix) {
        std::string inner = "<status>SUCCESS</status>";
        for (int i = 0; i < records; ++i) {
            const std::string n = prefix + std::to_string(i);
            inner += "<R><" + n + ">1</" + n + "></R>";
        }
        return Doc(inner);
    };
    // One R start tag with count attributes of valueBytes bytes each, then a second R with one
    // field, so a read reply has exactly two R records.
    const auto attributes = [](int count, size_t valueBytes) {
        std::string tag = "<R";
        for (int i = 0; i < count; ++i)
            tag += " a" + std::to_string(i) + "=\"" + std::string(valueBytes, 'v') + "\"";
        return Doc("<status>SUCCESS</status>" + tag + "><F>1</F></R><R><F>2</F></R>");
    };
    // Attribute names count toward the same distinct-name budget as element names, even though
    // attributes never become fields.
    const auto attributeNames = [](int records) {
        std::string inner = "<status>SUCCESS</status>";
        for (int i = 0; i < records; ++i)
            inner += "<R a" + std::to_string(i) + "=\"\"><F>" + std::to_string(i) + "</F></R>";
        return Doc(inner);
    };
    struct Case {
        const char* what;
        std::string reply;
        const char* told;  // in the log when refused; nullptr: read
    } cases[] = {
        {"a field name of its own in each of 45,000 records", ownNames(45000, "F"), nullptr},
        {"a field name of its own in each of 60,000 records", ownNames(60000, "F"),
         "The reply uses more than 50000 distinct names"},
        {"an attribute name of its own on each of 60,000 records", attributeNames(60000),
         "The reply uses more than 50000 distinct names"},
        {"256 attributes on a record", attributes(256, 1), nullptr},
        {"257 attributes on a record", attributes(257, 1), "has more than 256 attributes"},
        {"300,000 attributes on a record", attributes(300000, 1),
         "A start tag of the reply is longer than 16384 bytes"},
        {"a start tag of 200 KB", attributes(1, 200000),
         "A start tag of the reply is longer than 16384 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool nested : {false, true}) {
            // Replies meant to be read must give at least two R records, and the second must hold
            // only F, showing that attributes never become fields.
            if (!c.told) {
                auto list = nested ? reader.ParseXMLX(c.reply) : reader.ParseXML(c.reply);
                EXPECT_GE(list->FindTable("R")->Count(), 2);
                EXPECT_EQ(list->FindTable("R")->GetRecord(1)->Count(), 1);
                continue;
            }
            try {
                nested ? reader.ParseXMLX(c.reply) : reader.ParseXML(c.reply);
                ADD_FAILURE() << "taken as a success";
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
            }
            // Each refused case must leave its own reason in the log, which tells a name or
            // attribute budget apart from the start-tag bound.
            EXPECT_NE(Log().find(c.told), std::string::npos);
        }
    }
}

// A field holds at most what a cell holds (32,767 characters, counted as a
// cell counts them); a longer text is refused as it arrives.
TEST_F(XmlReader, AFieldLongerThanACellIsRefused) {
    // U+20000 counts as two units, as a cell counts it, so 16,384 of them make 32,768 units and
    // exceed the limit of 32,767.
    const std::string astral = "\xF0\xA0\x80\x80";  // U+20000: two units
    struct Case {
        const char* what;
        std::string inner;
        bool read;
    } cases[] = {
        {"32,767 letters", "<A><F>" + std::string(32767, 'x') + "</F></A>", true},
        {"32,767 letters among blanks", "<A><F> \n" + std::string(32767, 'x') + "\n </F></A>",
         true},
        {"32,767 Chinese characters", "<A><F>" + Repeat("张", 32767) + "</F></A>", true},
        {"32,768 letters", "<A><F>" + std::string(32768, 'x') + "</F></A>", false},
        {"16,384 characters of two units", "<A><F>" + Repeat(astral, 16384) + "</F></A>", false},
        {"a long text in the plain mode's unread place",
         "<A><F>x<G/>" + std::string(70000, 'y') + "</F></A>", false},
        {"a long value made of short texts",
         "<A><F><G><K>" + Repeat(std::string(20000, 'z') + "<!-- -->", 2) + "</K></G></F></A>",
         false},
        {"one megabyte of a name", "<A><F>" + std::string(1 << 20, 'n') + "</F></A>", false},
    };
    // Each field counts characters, not bytes: 32,767 Chinese characters take 98,301 bytes and
    // still fit, and blanks around the letters are trimmed before counting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two "70000" cases fall under the 65536-character bound on any one text, even in
        // plain mode, where the text after <G/> would be dropped; the two 20,000-character texts
        // fail because their joined value exceeds a cell.
        const std::string reply = Doc("<status>SUCCESS</status>" + c.inner);
        for (bool nested : {false, true}) {
            if (c.read) {
                auto list = nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
                EXPECT_EQ(CharCount(list->FindTable("A")->GetRecord(0)->GetValue("F")), 32767);
                continue;
            }
            try {
                nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
                ADD_FAILURE() << "taken as a success";
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
            }
        }
    }
    // The letter-count case logs both the limit and the count reached, here 32768.
    EXPECT_NE(Log().find("Field \"F\" is longer than 32767 characters (32768)"), std::string::npos);
    EXPECT_NE(Log().find("A text of the reply is longer than 65536 characters"), std::string::npos);
}

// The records a reply makes take memory in proportion to its bytes: a reply
// whose shape would take far more (hundreds of thousands of one-letter
// records) is refused once past its budget, not read to the end.
TEST_F(XmlReader, RecordsTakeMemoryInProportionToTheReply) {
    // Each record is 15 bytes, so the reply is 6,000,000 bytes, yet 400,000 tiny records would
    // cost far more memory than that; the reader must stop once its memory budget is passed.
    const std::string tiny = Doc("<status>SUCCESS</status>" + Repeat("<a><b>1</b></a>", 400000));
    try {
        reader.ParseXML(tiny);
        ADD_FAILURE() << "taken as a success";
    } catch (const EParseXMLException& e) {
        EXPECT_EQ(e.Code(), "0021");
    }
    EXPECT_NE(Log().find("The reply's records take"), std::string::npos) << Log();
}

// Fed as it arrives, in pieces of any size (a GB18030 character or the
// declaration cut between two), a reply reads as when fed whole; a refused
// one fails at the piece that shows it, and a reply cut short never reads.
TEST_F(XmlReader, AReplyFedInPiecesReadsAsWhole) {
    // Pieces of 1, 3 and 7 bytes cut the declaration and the four-byte form in record 77, index 76
    // below, at every possible place.
    const std::string reply = GbkReply(200, 77, "\xC1\xF5\x81\x39\xEE\x39");
    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, reply.size()}) {
        SCOPED_TRACE(piece);
        for (bool nested : {false, true}) {
            auto list = ReadInPieces(reader, reply, nested, piece);
            const TDataTable* t = list->FindTable("AC01");
            ASSERT_EQ(t->Count(), 200);
            EXPECT_EQ(t->GetRecord(76)->GetValue("AAC003"), "刘㐀");
            EXPECT_EQ(t->GetRecord(199)->GetValue("AAC001"), "200");
        }
    }
    // The document type is refused at the piece that declares it.
    const std::string hostile = EntityReply(100000, 3000);
    // The entity's 100000-character value runs past 8192 bytes, so the first two pieces hold only
    // part of the document type and are expected not to throw.
    reader.Begin(false);
    reader.Feed(std::string_view(hostile).substr(0, 4096));
    reader.Feed(std::string_view(hostile).substr(4096, 4096));
    // The refusal may come from the third Feed or from End; either way it must be
    // EParseXMLException with code 0021.
    try {
        reader.Feed(std::string_view(hostile).substr(8192));
        // A parser that stops only at a later piece is still refused at the end.
        reader.End();
        ADD_FAILURE() << "taken as a success";
    } catch (const EParseXMLException& e) {
        EXPECT_EQ(e.Code(), "0021");
    }
    // A reply cut short anywhere is never read as a shorter success.
    for (size_t cut : {size_t{3}, size_t{40}, reply.size() / 2, reply.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(ReadInPieces(reader, reply.substr(0, cut), false, 1000), EParseXMLException);
    }
}

// A start tag is held to one bound in bytes (up to its ">"), whether the
// transfer brought it in one piece or cut it anywhere.
TEST_F(XmlReader, AStartTagIsBoundTheSameHoweverTheReplyIsCut) {
    // "<R a=\"" + value + "\"" is 7 bytes besides the value, then ">".
    const auto reply = [](size_t tagBytes, const char* element) {
        const std::string tag =
            std::string("<") + element + " a=\"" + std::string(tagBytes - 7, 'v') + "\">";
        // For element F the field's tag sits inside an opened R record, so the same bound is
        // checked on a field's start tag as well as a record's.
        const std::string inner = std::string(element) == "R"
                                      ? tag + "<F>ok</F></R><R><F>2</F></R>"
                                      : "<R>" + tag + "ok</F></R><R><F>2</F></R>";
        return Doc("<status>SUCCESS</status>" + inner);
    };
    struct Case {
        const char* what;
        size_t tagBytes;
        const char* element;
        bool read;
    } cases[] = {
        {"a record's tag of 12 KB", 12 * 1024, "R", true},
        {"a record's tag of exactly the bound", 16384, "R", true},
        {"a record's tag one byte past the bound", 16385, "R", false},
        {"a record's tag of 41 KB", 41 * 1024, "R", false},
        {"a field's tag of exactly the bound", 16384, "F", true},
        {"a field's tag of 41 KB", 41 * 1024, "F", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = reply(c.tagBytes, c.element);
        // Piece sizes of 16 K and 16 K + 7 put a piece boundary just before or after the bound, so
        // a bound counted only within one piece would be caught.
        for (size_t piece : {size_t{1000}, size_t{4096}, size_t{16 * 1024}, size_t{16 * 1024 + 7},
                             size_t{64 * 1024}, text.size()}) {
            SCOPED_TRACE(piece);
            if (c.read) {
                // Only plain mode goes through the streaming road here; the expected value "ok"
                // comes from the first R's field.
                auto list = ReadInPieces(reader, text, false, piece);
                ASSERT_EQ(list->FindTable("R")->Count(), 2);
                EXPECT_EQ(list->FindTable("R")->GetRecord(0)->GetValue("F"), "ok");
                continue;
            }
            try {
                ReadInPieces(reader, text, false, piece);
                ADD_FAILURE() << "taken as a success";
            } catch (const EParseXMLException& e) {
                EXPECT_EQ(e.Code(), "0021");
            }
        }
    }
    EXPECT_NE(Log().find("A start tag of the reply is longer than 16384 bytes"), std::string::npos);
}

// A comment or processing instruction inside a field's text is dropped and
// the text read whole: never a part of it handed out as the value.
TEST_F(XmlReader, CommentsAndInstructionsInsideATextKeepItWhole) {
    // Each case puts a comment or instruction between parts of one text; the value must be the
    // parts joined, trimmed only at its ends.
    struct Case {
        const char* what;
        std::string record;
        const char* field;  // read in both modes
        std::string value;
    } cases[] = {
        {"a comment between two characters", "<A><NAME>张<!-- x -->三</NAME></A>", "NAME", "张三"},
        {"an instruction inside a number", "<A><ID>110101<?pi x?>199003071234</ID></A>", "ID",
         "110101199003071234"},
        {"several of both", "<A><F>a<!--1-->b<?p q?>c<!--2--></F></A>", "F", "abc"},
        {"blanks on both sides", "<A><F> <!-- c --> 值 <?p?> </F></A>", "F", "值"},
        {"a comment first", "<A><F><!-- c -->abc</F></A>", "F", "abc"},
        {"a CDATA part after a comment", "<A><F>x<!-- c --><![CDATA[<y>]]></F></A>", "F", "x<y>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool nested : {false, true}) {
            const std::string reply = Doc("<status>SUCCESS</status>" + c.record);
            auto list = nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
            const TDataRecord* r = list->FindTable("A")->GetRecord(0);
            EXPECT_EQ(r->Count(), 1) << nested;
            EXPECT_EQ(r->GetValue(c.field), c.value) << nested;
        }
    }
    // The inner elements of a field: each text whole, in both modes.
    auto list = reader.ParseXMLX(
        Doc("<status>SUCCESS</status><A><ADDR><P>1<!--c-->2</P><Q>3<?p?>4</Q></ADDR></A>"));
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("Item_P"), "12");
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("Item_Q"), "34");
    // In plain mode ADDR takes the first inner element's text, joined the same way, which gives
    // "12".
    list = reader.ParseXML(Doc("<status>SUCCESS</status><A><ADDR><P>1<!--c-->2</P></ADDR></A>"));
    EXPECT_EQ(list->FindTable("A")->GetRecord(0)->GetValue("ADDR"), "12");
    // Read whole, a text split by a comment is held to a cell's length.
    const std::string half(20000, 'x');
    for (bool nested : {false, true}) {
        const std::string reply =
            Doc("<status>SUCCESS</status><A><F>" + half + "<!-- -->" + half + "</F></A>");
        try {
            nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
            ADD_FAILURE() << "a field of 40,000 characters read";
        } catch (const EParseXMLException& e) {
            EXPECT_EQ(e.Code(), "0021");
        }
    }
}

// A reply that ends without a list leaves nothing behind in the reader: what
// was built of it is dropped, and memory a large one took given back.
TEST_F(XmlReader, AReplyThatEndsWithoutAListLeavesNothingHeld) {
    // 40000 records of three fields make a reply large enough that the records built from it pass
    // 8 MiB.
    std::string records;
    for (int i = 0; i < 40000; ++i)
        records += "<A><F1>" + std::to_string(i) + "</F1><F2>" + std::string(40, 'n') +
                   "</F2><F3>张三李四王五</F3></A>";
    const std::string reply = Doc("<status>SUCCESS</status>" + records);
    // Only the first nine tenths are fed, so the reply never ends and End is never reached.
    const std::string_view begun = std::string_view(reply).substr(0, reply.size() * 9 / 10);
    // Four ways a reply can end without a list: Abandon, a fresh Begin, a refused Feed, and
    // destroying the reader.
    enum class End { Abandoned, BegunAgain, Refused, Destroyed };
    for (End end : {End::Abandoned, End::BegunAgain, End::Refused, End::Destroyed}) {
        SCOPED_TRACE(static_cast<int>(end));
        // BytesGivenBack is shared by every reader and only grows, so each round compares the
        // difference rather than the value.
        const std::uint64_t givenBefore = TParseXMLData::BytesGivenBack();
        auto own = std::make_unique<TParseXMLData>();
        own->Begin(false);
        own->Feed(begun);
        const std::uint64_t held = own->HeldBytes();
        EXPECT_GT(held, std::uint64_t{8} << 20);  // the records read so far
        switch (end) {
            case End::Abandoned: own->Abandon(); break;
            case End::BegunAgain: own->Begin(true); break;
            // Feeding a document type mid-reply must throw and, in throwing, release the records
            // built so far.
            case End::Refused: EXPECT_THROW(own->Feed("<!DOCTYPE x>"), EParseXMLException); break;
            case End::Destroyed: own.reset(); break;
        }
        // After Destroyed the pointer is null, so only the other three rounds can ask how much the
        // reader still holds.
        if (own) {
            EXPECT_LT(own->HeldBytes(), std::uint64_t{1} << 20);
        }
        EXPECT_GT(TParseXMLData::BytesGivenBack() - givenBefore, std::uint64_t{8} << 20);
    }
    // A reply read to its end hands its records out and keeps nothing.
    auto list = reader.ParseXML(reply);
    EXPECT_EQ(list->FindTable("A")->Count(), 40000);
    EXPECT_EQ(reader.HeldBytes(), 0u);
}

// Workers read replies while the window thread does: readers on four threads
// at once read what one reads alone.
TEST_F(XmlReader, ReadersOnFourThreadsReadAsOneDoes) {
    // Record 41, index 40 below, holds the four-byte form, so each thread also checks GB18030
    // decoding under contention.
    const std::string reply = GbkReply(300, 41, "\xC1\xF5\x81\x39\xEE\x39");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread owns its reader and switches between the two modes each round, so both modes
        // run on different threads at the same time.
        threads.emplace_back([&, t] {
            TParseXMLData own;
            for (int round = 0; round < 10; ++round) {
                auto list = (t + round) % 2 ? own.ParseXMLX(reply) : own.ParseXML(reply);
                const TDataTable* table = list->FindTable("AC01");
                // Mismatches are counted in an atomic rather than asserted inside the thread, and
                // checked after every thread has joined.
                if (!table || table->Count() != 300 ||
                    table->GetRecord(40)->GetValue("AAC003") != "刘㐀" ||
                    table->GetRecord(299)->GetValue("AAC001") != "300")
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
