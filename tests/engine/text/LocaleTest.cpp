/*
 * Checks how a locale name is chosen from environment values, brought into a hyphenated canonical
 * form and made current for the process. Setting a name moves the decimal separator, the ICU
 * locale and a version value along with it, and a rejected name leaves them alone. The name tests
 * call functions that only compute a result, so they need no fixture, while the tests that switch
 * the locale use one that restores it.
 */
#include "engine/text/Locale.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include <unicode/coll.h>

namespace engine {
namespace {

// Tests set the process's locale; each leaves it as it found it.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Locale::Current(); }
    // Relies on Current returning a name that SetCurrent accepts again.
    void TearDown() override { ASSERT_TRUE(Locale::SetCurrent(saved_)); }
    std::string saved_;
};

// The first value that is neither null nor empty decides, even when it is unusable: "?" gives
// en-US and does not fall through to de_DE. Codeset and modifier are dropped, so
// "sr_RS.UTF-8@latin" becomes sr-RS.
TEST(LocaleNameTest, EnvironmentTable) {
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* name;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en-US"},
        {nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {"", "", "de_DE.UTF-8", "de-DE"},  // empty counts as unset
        {"fr_CH.UTF-8", "it_IT", "de_DE", "fr-CH"},
        {nullptr, "it_IT.ISO-8859-1", "de_DE", "it-IT"},
        {"C", nullptr, "de_DE.UTF-8", "en-US"},  // the first one set decides
        {nullptr, nullptr, "POSIX", "en-US"},
        {nullptr, nullptr, "C.UTF-8", "en-US"},
        {nullptr, nullptr, "de_DE@euro", "de-DE"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", "sr-RS"},
        {nullptr, nullptr, "pt", "pt"},
        {nullptr, nullptr, "de-AT", "de-AT"},
        {nullptr, nullptr, "zh_Hant_TW", "zh-Hant-TW"},
        {nullptr, nullptr, "not a locale!", "en-US"},
        {"?", nullptr, "de_DE.UTF-8", "en-US"},
    };
    // Null pointers are printed as "-", since streaming a null char pointer is undefined.
    for (const Case& c : cases) {
        EXPECT_EQ(Locale::NameFromEnvironment(c.lc_all, c.lc_messages, c.lang), c.name)
            << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(LocaleNameTest, CanonicalNamesAndNonNames) {
    EXPECT_EQ(Locale::Canonical("de-de"), "de-DE");
    EXPECT_EQ(Locale::Canonical("EN_us"), "en-US");
    EXPECT_EQ(Locale::Canonical("en-US-u-nu-arab"), "en-US-u-nu-arab");
    // ".UTF-8" and "@euro" have nothing before the suffix, so no language is left to name.
    for (const char* bad : {"", ".UTF-8", "@euro", "x", "123", "de--DE", "de DE", "garbage!!"})
        EXPECT_EQ(Locale::Canonical(bad), std::nullopt) << bad;
}

TEST_F(LocaleTest, SetCurrentChangesNameSeparatorAndIcuLocaleTogether) {
    ASSERT_TRUE(Locale::SetCurrent("de_DE.UTF-8"));
    EXPECT_EQ(Locale::Current(), "de-DE");
    EXPECT_EQ(Locale::DecimalSeparator(), ",");
    EXPECT_STREQ(Locale::Icu().getLanguage(), "de");
    EXPECT_STREQ(Locale::Icu().getCountry(), "DE");
    // Versions are only compared with each other; their actual values don't matter here.
    const auto version = Locale::Version();

    ASSERT_TRUE(Locale::SetCurrent("en-US"));
    EXPECT_EQ(Locale::DecimalSeparator(), ".");
    EXPECT_STREQ(Locale::Icu().getLanguage(), "en");
    EXPECT_NE(Locale::Version(), version);

    // A name that is none changes nothing.
    const auto before = Locale::Version();
    EXPECT_FALSE(Locale::SetCurrent("not a locale!"));
    EXPECT_EQ(Locale::Current(), "en-US");
    EXPECT_EQ(Locale::Version(), before);
}

TEST_F(LocaleTest, SeparatorIsTheOneForTheDigitsZeroToNine) {
    // Arabic and Persian write their own digits with U+066B; numbers here use 0-9.
    for (const char* name : {"ar-EG", "fa-IR", "en-US-u-nu-arab"}) {
        // The third name is English but asks for Arabic digits through its nu extension, so the
        // separator can't be taken from the locale's chosen digits.
        ASSERT_TRUE(Locale::SetCurrent(name));
        EXPECT_EQ(Locale::DecimalSeparator(), ".") << name;
    }
    ASSERT_TRUE(Locale::SetCurrent("fr-CH"));
    EXPECT_EQ(Locale::DecimalSeparator(), ",");
    // A locale ICU has no data for falls back to the root: a point.
    ASSERT_TRUE(Locale::SetCurrent("zz-ZZ"));
    // The name is kept as given even though its data falls back.
    EXPECT_EQ(Locale::Current(), "zz-ZZ");
    EXPECT_EQ(Locale::DecimalSeparator(), ".");
}

TEST_F(LocaleTest, SetFromEnvironmentReadsTheVariables) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // An optional keeps an unset variable apart from an empty one. The text is copied because
    // later setenv calls may invalidate what getenv returned.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i)
        if (const char* v = getenv(names[i])) saved[i] = v;
    unsetenv("LC_ALL");
    // Set but empty, so it must be skipped and LANG decides.
    setenv("LC_MESSAGES", "", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    Locale::SetFromEnvironment();
    EXPECT_EQ(Locale::Current(), "de-DE");
    EXPECT_EQ(Locale::DecimalSeparator(), ",");
    // LANG still says German, so en-US shows that LC_ALL comes first.
    setenv("LC_ALL", "C", 1);
    Locale::SetFromEnvironment();
    EXPECT_EQ(Locale::Current(), "en-US");
    // The fixture restores the locale but not the environment, so the variables are put back here.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST_F(LocaleTest, IcuServicesTakeTheLocale) {
    ASSERT_TRUE(Locale::SetCurrent("de-DE"));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(Locale::Icu(), status));
    // Fatal, because the collator may be null after a failure and is dereferenced next.
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // Both results differ from code point order. Ä counts as a variant of A, so f before p in the
    // third letter decides, though U+00C4 lies after "a". For the zebras only case differs, and
    // lowercase sorts first, though "Z" has the smaller code.
    EXPECT_EQ(collator->compare(icu::UnicodeString::fromUTF8("Äpfel"), icu::UnicodeString::fromUTF8("apple")),
              UCOL_LESS);
    EXPECT_EQ(collator->compare(icu::UnicodeString::fromUTF8("zebra"), icu::UnicodeString::fromUTF8("Zebra")),
              UCOL_LESS);
}

}  // namespace
}  // namespace engine
