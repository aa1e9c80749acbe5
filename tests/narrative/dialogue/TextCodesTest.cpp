#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>

#include "engine/text/Locale.h"
#include "narrative/dialogue/DialogueMessage.h"
#include "narrative/dialogue/NarrativeTool.h"
#include "narrative/state/NarrativeData.h"
#include "tests/narrative/support/FlowFixture.h"

namespace Yarnwick::testing {
namespace {

using ::testing::Contains;

// A record of its own with a few values, in en-US unless a test says otherwise.
class TextCodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_locale_ = engine::Locale::Current();
        ASSERT_TRUE(engine::Locale::SetCurrent("en-US"));
        NarrativeData::getData = nullptr;
        NarrativeData::Override(std::make_shared<NarrativeData>("codes"));
        data = NarrativeData::Get();
        data->SetCustomInt("gold", 12);
        data->SetCustomInt("debt", INT_MIN);
        data->SetCustomFloat("speed", 1.5f);
        data->SetCustomString("name", "Ann");
    }
    void TearDown() override {
        NarrativeData::Unload();
        ASSERT_TRUE(engine::Locale::SetCurrent(saved_locale_));
    }
    static std::string Replace(std::string_view text) { return NarrativeTool::ReplaceCodes(text); }

    NarrativeData* data = nullptr;
    std::string saved_locale_;
};

TEST_F(TextCodesTest, CodesAndNonCodes) {
    data->SetCustomString("名前", "Hana");
    data->SetCustomInt("Größe", 180);
    data->SetCustomString("cafe\u0301", "open");     // e + combining acute (Mn)
    data->SetCustomString("a\u203Fb", "tie");        // undertie (Pc)
    data->SetCustomString("\u2040x", "tie");         // character tie (Pc)
    data->SetCustomString("\u0663", "three");        // Arabic-Indic digit three (Nd)
    data->SetCustomString("\U00010400", "deseret");  // a letter outside the basic plane
    data->SetCustomString("x\u00B2", "squared");     // ² is a number (No), not a word character
    data->SetCustomString("x\u20DD", "enclosed");    // an enclosing mark (Me) is not one either
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"Gold: [i:gold]", "Gold: 12"},
        {"Gold: [I:gold]", "Gold: 12"},
        {"[i:missing] [f:missing] <[s:missing]>", "0 0 <>"},
        {"[i:debt]", "-2147483648"},
        {"[f:speed] [F:speed]", "1.5 1.5"},
        {"[s:name] and [S:name]", "Ann and Ann"},
        {"[x:gold]|[é:gold]|[_:gold]|[3:gold]", "|||"},                           // another kind: nothing
        {"[i:gold-coins] [ii:gold] [i:gold coins] [igold] [i:] [:gold] [i:gold",  //
         "[i:gold-coins] [ii:gold] [i:gold coins] [igold] [i:] [:gold] [i:gold"},
        {"[i:gold.x] [ i:gold] (i:gold) [i::gold]", "[i:gold.x] [ i:gold] (i:gold) [i::gold]"},
        {"[[i:gold]] [i:[i:gold]]", "[12] [i:12]"},
        {"[s:名前] [i:Größe] [s:cafe\u0301]", "Hana 180 open"},
        {"[s:a\u203Fb] [s:\u2040x] [s:\u0663] [s:\U00010400]", "tie tie three deseret"},
        {"[s:x\u00B2] [s:x\u20DD]", "[s:x\u00B2] [s:x\u20DD]"},
        {"No codes here.", "No codes here."},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Replace(c.text), c.shown) << c.text;
}

TEST_F(TextCodesTest, EachCodeInTurnOverTheTextSoFar) {
    // A value holding a later code of the text is replaced again when that code's turn comes; a code
    // the text never had stays as it came.
    data->SetCustomString("greeting", "[s:name] has [i:gold] [i:other]");
    EXPECT_EQ(Replace("[s:greeting], [s:name]. [i:gold]"), "Ann has 12 [i:other], Ann. 12");
    // One holding an earlier code stays as it came.
    data->SetCustomString("echo", "[i:gold]");
    EXPECT_EQ(Replace("[i:gold] / [s:echo]"), "12 / [i:gold]");
    // Every match is a turn: a value holding its own code grows once per occurrence, and no more.
    data->SetCustomString("self", "<[s:self]>");
    EXPECT_EQ(Replace("[s:self] [s:self]"), "<<[s:self]>> <<[s:self]>>");
    // A repeated code takes one value everywhere; [I:gold] is a code of its own text.
    EXPECT_EQ(Replace("[i:gold][i:gold] [I:gold]"), "1212 12");
}

TEST_F(TextCodesTest, FloatsFollowTheLocale) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* en_us;
        const char* de_de;
    };
    const Case cases[] = {
        {0.5f, "0.5", "0,5"},
        {2.0f, "2", "2"},
        {1.23456789f, "1.234568", "1,234568"},
        {1e-5f, "1E-05", "1E-05"},
        {0.0001f, "0.0001", "0,0001"},
        {1e10f, "1E+10", "1E+10"},
        {12345678.0f, "1.234568E+07", "1,234568E+07"},
        {123456789.0f, "1.234568E+08", "1,234568E+08"},
        {1234567.0f, "1234567", "1234567"},
        {1.4e-45f, "1.401298E-45", "1,401298E-45"},
        {-0.0f, "0", "0"},
        {-2.75f, "-2.75", "-2,75"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN", "NaN"},
    };
    for (const char* locale : {"en-US", "de-DE"}) {
        ASSERT_TRUE(engine::Locale::SetCurrent(locale));
        for (const Case& c : cases) {
            data->SetCustomFloat("v", c.value);
            EXPECT_EQ(Replace("[f:v]"), locale[0] == 'e' ? c.en_us : c.de_de) << locale << " " << c.en_us;
        }
    }
}

TEST_F(TextCodesTest, GetCodeValueOfOneCode) {
    EXPECT_EQ(NarrativeTool::GetCodeValue("[i:gold]"), "12");
    EXPECT_EQ(NarrativeTool::GetCodeValue("[S:name]"), "Ann");
    EXPECT_EQ(NarrativeTool::GetCodeValue("[i:gold:extra]"), "12");  // the id ends at the next colon
    EXPECT_EQ(NarrativeTool::GetCodeValue("(i:gold)"), "12");        // the brackets are only dropped
    EXPECT_EQ(NarrativeTool::GetCodeValue("éi:gold]"), "12");        // characters, not bytes
    EXPECT_EQ(NarrativeTool::GetCodeValue(":i:gold"), "0");          // "i:gol", which is not set
    for (const char* none : {"", "[]", "i:", "[igold]", "[x:gold]", "[ii:gold]", "[:]", "[i]"})
        EXPECT_EQ(NarrativeTool::GetCodeValue(none), "") << none;
}

TEST_F(TextCodesTest, NoRecordReadsDefaults) {
    NarrativeData::Unload();
    ASSERT_EQ(NarrativeData::Get(), nullptr);
    EXPECT_EQ(Replace("[i:gold] [f:speed] <[s:name]>"), "0 0 <>");
}

TEST_F(TextCodesTest, InvalidUtf8IsKeptAndItsValidCodesReplaced) {
    const std::string text = "\xFF[i:gold]\xC3 [s:na\xE9me] [s:name]\xED\xA0\x80";
    EXPECT_EQ(Replace(text),
              "\xFF"
              "12\xC3 [s:na\xE9me] Ann\xED\xA0\x80");
    data->SetCustomString("bad", "\xC0\xAF");  // a stored value goes in as stored
    EXPECT_EQ(Replace("<[s:bad]>"), "<\xC0\xAF>");
}

TEST_F(TextCodesTest, ReplaceCodesIntoSaysWhetherThereWereCodes) {
    std::string out = "kept";
    EXPECT_FALSE(NarrativeTool::ReplaceCodesInto("no codes [i:a-b]", out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(NarrativeTool::ReplaceCodesInto("[s:name]: [i:gold]", out));
    EXPECT_EQ(out, "Ann: 12");
    // The text may be the output itself.
    out = "a long text of [s:name], long enough to live on the heap: [i:gold]";
    EXPECT_TRUE(NarrativeTool::ReplaceCodesInto(out, out));
    EXPECT_EQ(out, "a long text of Ann, long enough to live on the heap: 12");
}

TEST_F(TextCodesTest, DialogueMessageShowsTheValuesAsTheyAreNow) {
    DialogueMessage message;
    message.text = "[s:name] owes [i:gold]";
    EXPECT_EQ(message.GetText(), "Ann owes 12");
    data->SetCustomInt("gold", 3);
    EXPECT_EQ(message.GetText(), "Ann owes 3");
    EXPECT_EQ(message.text, "[s:name] owes [i:gold]");
}

// The history keeps the values as they were when the message started; the trace shows them too.
TEST_F(FlowTest, HistoryAndTraceShowTheReplacedText) {
    Load(kManager + R"(,
        { "name": "Ev", "components": [ { "$type": "NarrativeEvent", "trigger_type": "AtStart" } ],
          "children": [ { "name": "Say", "components": [
              { "$type": "DialogueMessage", "actor": { "asset": "Actors/keeper" }, "text": "[s:who] pays [i:gold]" } ] } ] })");
    NarrativeData* data = NarrativeData::Get();
    ASSERT_NE(data, nullptr);
    data->SetCustomString("who", "Wren");
    data->SetCustomInt("gold", 7);
    run->StepFrames(2);
    ASSERT_NE(manager->GetCurrentMessage(), nullptr);
    data->SetCustomInt("gold", 8);
    ASSERT_EQ(data->dialogue_history->size(), 1u);
    EXPECT_EQ(data->dialogue_history->at(0), DialogueMessageData("keeper", "Keeper", "Wren pays 7"));
    EXPECT_THAT(Take(), Contains("t=0.500 onDialogueMessageStart keeper \"Wren pays 7\""));
    EXPECT_EQ(manager->GetCurrentMessage()->GetText(), "Wren pays 8");
}

}  // namespace
}  // namespace Yarnwick::testing
