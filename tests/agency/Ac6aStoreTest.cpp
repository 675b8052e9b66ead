// The local agency's person declaration store: serials, the status road with
// its decision, and signed uploads in both shapes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include "agency/Ac6aStore.h"
#include "foundation/TextUtil.h"

using namespace pwmt;
using namespace pwmt::agency;

namespace {

// Builds one declaration's fields in order. BAEA86 is the kind that Select and Declared filter by.
// BAEBA6 is left empty, and the store fills it with the serial that Add returns.
OrderedFields Person(const std::string& id, const std::string& name,
                     const std::string& kind = "1") {
    return {{"BAEA86", kind}, {"BAEA88", "2"},  {"AAB001", "100200300"},
            {"AAC002", id},   {"AAC003", name}, {"BAEBA6", ""}};
}

TEST(Ac6aStore, SerialsStatusesAndTheDecisionAfterSubmission) {
    // A zero decision delay makes each submission decided at once, so the statuses read after
    // Submit below are already final.
    Ac6aStore store(std::chrono::milliseconds(0));
    const std::string a = store.Add(Person("110101200001010011", "甲"));
    const std::string b = store.Add(Person("110101200001010022", "乙退回"));
    const std::string c = store.Add(Person("110101200001010033", "丙", "2"));
    EXPECT_NE(a, b);
    EXPECT_EQ(store.Find(a)->Field("BAEBA6"), a);
    // a and b were added with kind "1" and c with kind "2", so the counts are two and one.
    EXPECT_EQ(store.Select("1").size(), 2u);
    EXPECT_EQ(store.Select("2").size(), 1u);
    EXPECT_TRUE(store.Declared("1", "110101200001010011"));
    // Declared looks only at the given kind, so c, declared under kind "2", is not found under
    // "1".
    EXPECT_FALSE(store.Declared("1", "110101200001010033"));

    // Unsubmitted: may be changed; the kind stays.
    EXPECT_EQ(store.Update(a, Person("110101200001010011", "甲甲")), std::nullopt);
    EXPECT_EQ(store.Find(a)->Field("AAC003"), "甲甲");
    // The same record with its kind changed from "2" to "1" is refused: Update returns a message
    // instead of nullopt.
    EXPECT_TRUE(store.Update(c, Person("110101200001010033", "丙", "1")).has_value());

    ASSERT_EQ(store.Submit(a), std::nullopt);
    ASSERT_EQ(store.Submit(b), std::nullopt);
    // A second submission of the same serial is refused.
    EXPECT_TRUE(store.Submit(a).has_value());
    // Decided at once with no delay: approved, or refused for a "退回" name.
    EXPECT_EQ(store.Find(a)->Status, "0");
    // The refused declaration gets status "1", its BAEA88 is also set to "1", and it carries a
    // reason.
    EXPECT_EQ(store.Find(b)->Status, "1");
    EXPECT_EQ(store.Find(b)->Field("BAEA88"), "1");
    EXPECT_FALSE(store.Find(b)->Reason.empty());
    EXPECT_FALSE(store.Declared("1", "110101200001010022"));  // refused: may be declared again
    EXPECT_EQ(*store.Remove(a), "已提交或已审核的记录不能删除！");
    EXPECT_EQ(*store.Update(a, Person("110101200001010011", "甲")),
              "已提交或已审核的记录不能修改！");
    // c was never submitted, so its removal succeeds and no kind "2" record is left.
    EXPECT_EQ(store.Remove(c), std::nullopt);
    EXPECT_TRUE(store.Select("2").empty());
}

TEST(Ac6aStore, SubmittedWaitsForItsDecision) {
    // With the default delay the decision is still pending right after Submit, so the status stays
    // "3".
    Ac6aStore store;  // ten seconds
    const std::string a = store.Add(Person("110101200001010011", "甲"));
    ASSERT_EQ(store.Submit(a), std::nullopt);
    EXPECT_EQ(store.Find(a)->Status, "3");
}

// Encodes one "&name=value" form pair. The value is converted to GBK, alphanumeric bytes are kept
// as they are, and every other byte becomes an upper-case %XX escape. For example, "03" stays "03"
// and a space becomes "%20".
std::string Pair(const std::string& name, const std::string& utf8) {
    std::string out = "&" + name + "=";
    for (unsigned char c : Utf8ToGbk(utf8)) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
}

TEST(Ac6aStore, SignedUploadsInBothShapes) {
    // The origin text keeps a leading and a trailing space, so the check at 400 shows the parser
    // keeps the raw bytes untrimmed.
    const std::string signature = Pair("XXLX", "03") + Pair("textCert", "C") +
                                  Pair("textOriginData", " 签名 ") + Pair("textSignData", "S") +
                                  Pair("SignDate", "2026年03月05日");
    const std::string one = Pair("BAEA86", "1") + Pair("AAC002", "1") + Pair("AAC003", "甲");
    const std::string two = Pair("BAEA86", "1") + Pair("AAC002", "2") + Pair("AAC003", "乙");
    // A single save: data, then signature; a batch: signature, then data.
    for (const std::string& body :
         {"action=X" + one + signature, "action=X" + signature + one + two}) {
        // The two bodies differ only in whether the signature pairs come before or after the data
        // pairs. The parser must find the same signature and the same first record in both.
        const SignedUploadBody upload = ParseSignedUpload(body);
        ASSERT_TRUE(upload.HasSignature);
        EXPECT_EQ(FieldOf(upload.Signature, "XXLX"), "03");
        EXPECT_EQ(upload.OriginRaw, Utf8ToGbk(" 签名 "));  // as sent, for the signature check
        ASSERT_GE(upload.Data.size(), 1u);
        // The first record holds exactly the three pairs of one: BAEA86, AAC002 and AAC003.
        EXPECT_EQ(upload.Data[0].size(), 3u);
        EXPECT_EQ(FieldOf(upload.Data[0], "AAC003"), "甲");
        if (upload.Data.size() > 1) {
            EXPECT_EQ(FieldOf(upload.Data[1], "AAC002"), "2");
        }
    }
    // Only the batch body carries two data records, so its parse yields both of them.
    EXPECT_EQ(ParseSignedUpload("action=X" + signature + one + two).Data.size(), 2u);
    // No signature, or one that does not verify: refused.
    EXPECT_TRUE(CheckSignedUpload(ParseSignedUpload("action=X" + one), "03").has_value());
    // CheckSignedUpload returns a refusal text, not nullopt, both when the body has no signature
    // and when it has one with these values.
    EXPECT_TRUE(
        CheckSignedUpload(ParseSignedUpload("action=X" + one + signature), "03").has_value());
}

}  // namespace
