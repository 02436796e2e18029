#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Catalogs.h"
#include "platform/Language.h"

namespace qmv {
namespace {

// Rules as catalogs write them (spaces removed), with the form each takes
// for the counts that tell their branches apart.
TEST(PluralRule, GivesEachLanguagesForm) {
    struct Case {
        const char* rule;
        uint64_t n;
        unsigned form;
    };
    const Case cases[] = {
        {"(n!=1)", 0, 1},
        {"(n!=1)", 1, 0},
        {"(n!=1)", 2, 1},
        {"(n>1)", 0, 0},
        {"(n>1)", 1, 0},
        {"(n>1)", 2, 1},
        {"0", 7, 0},
        // Three forms by the last digits.
        {"(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)", 1, 0},
        {"(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)", 22, 1},
        {"(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)", 12, 2},
        {"(n==1?0:n%10>=2&&n%10<=4&&(n%100<10||n%100>=20)?1:2)", 5, 2},
        // Nested conditionals, right to left.
        {"n==1?0:n==2?1:(n>2&&n<7)?2:(n>6&&n<11)?3:4", 2, 1},
        {"n==1?0:n==2?1:(n>2&&n<7)?2:(n>6&&n<11)?3:4", 6, 2},
        {"n==1?0:n==2?1:(n>2&&n<7)?2:(n>6&&n<11)?3:4", 10, 3},
        {"n==1?0:n==2?1:(n>2&&n<7)?2:(n>6&&n<11)?3:4", 11, 4},
        // "<=" and "!" are not "<" and "!=".
        {"!(n<=1)", 1, 0},
        {"!(n<=1)", 2, 1},
        {"n%100==1?0:n%100==2?1:n%100==3||n%100==4?2:3", 104, 2},
        {"n%100==1?0:n%100==2?1:n%100==3||n%100==4?2:3", 4000000000000, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::PluralForm(c.rule, c.n), c.form) << c.rule << " for " << c.n;
}

TEST(PluralRule, RefusesWhatItCannotRead) {
    for (const char* rule : {"", "(n!=1", "n?1", "n%0", "n=1", "m!=1", "(n!=1))"})
        EXPECT_THROW(detail::PluralForm(rule, 3), std::logic_error) << rule;
}

// Every compiled catalog: chosen by its code and by a locale name, with its
// own name, its plural rule, and English back afterwards.
TEST(Catalogs, TranslateOnceChosen) {
    for (const std::string& code : AvailableLanguages()) {
        if (code == "en")
            continue;
        ASSERT_EQ(SetLanguage({code + "_XX.UTF-8"}), code);
        EXPECT_EQ(CurrentLanguage(), code);
        EXPECT_NE(LanguageName(code), "English") << code;
        EXPECT_NE(LanguageName(code), code);
        // Neither an empty text nor an unknown one is translated.
        EXPECT_STREQ(Tr(""), "");
        EXPECT_STREQ(Tr("a text no catalog has"), "a text no catalog has");
        EXPECT_STREQ(TrN("no such one", "no such many", 1), "no such one");
        EXPECT_STREQ(TrN("no such one", "no such many", 2), "no such many");
        EXPECT_LT(PluralIndex(code, 2), 6u);
        SetLanguage({"C"});
        EXPECT_EQ(CurrentLanguage(), "en");
    }
    EXPECT_EQ(LanguageName("en"), "English");
}

} // namespace
} // namespace qmv
