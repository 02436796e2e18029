/*
 * Tests the language layer. FormatText fills "%s" and numbered "%N$s" placeholders with string
 * arguments, and it throws std::logic_error when a pattern does not fit its arguments.
 * ChooseLanguage reduces locale preferences to a language the program has, or gives "en".
 * LanguagesFromEnvironment builds that preference list from variables read through an injected
 * getenv, and SetLanguage then sets what Tr, TrC and TrN return. Expected results depend on
 * AvailableLanguages, so each case falls back to "en" where a language is absent. The environment
 * cases share one global map that FakeGetenv reads, so each case replaces the whole map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Language.h"

namespace qmv {
namespace {

// Numbered placeholders can reorder or repeat arguments, surplus arguments are ignored, and "%%"
// writes a single percent sign.
TEST(Format, PutsTheArgumentsWhereThePatternSays) {
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {"Saved to %s.", {"/tmp/a b.SV4"}, "Saved to /tmp/a b.SV4."},
        {"%s, %s: %s.", {"Park.SV4", "1.2 KB", "sound saved game"}, "Park.SV4, 1.2 KB: sound saved game."},
        {"%2$s %1$s", {"first", "second"}, "second first"},
        {"%1$s and %1$s", {"one"}, "one and one"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%%s", {}, "%s"},
        {"no placeholder", {}, "no placeholder"},
        {"unused %s", {"a", "b"}, "unused a"},
        // An argument is put in as it is: its own "%" is not read again.
        {"%s", {"50%s %%"}, "50%s %%"},
        {"", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::FormatText(c.pattern, c.args), c.text) << c.pattern;
}

// Format turns each argument, signed, unsigned or string, into decimal text before filling the
// pattern; the uint64_t case checks that 2^64-1 keeps all twenty digits.
TEST(Format, WritesNumbersInDecimal) {
    EXPECT_EQ(Format("%s path tiles", 464), "464 path tiles");
    EXPECT_EQ(Format("%s", uint64_t(18446744073709551615u)), "18446744073709551615");
    EXPECT_EQ(Format("%s", size_t(0)), "0");
    EXPECT_EQ(Format("%s %s", -3, std::string("x")), "-3 x");
    EXPECT_EQ(Format("Row %1$s, column %2$s", 7, 128), "Row 7, column 128");
}

// Each pattern gets that many "x" arguments; too few arguments, a conversion other than s, a lone
// or trailing "%", an index past the count and an unfinished "%1$" must each throw.
TEST(Format, APatternThatDoesNotFitItsArgumentsThrows) {
    struct Case {
        const char* pattern;
        size_t args;
    } cases[] = {
        {"%s and %s", 1}, {"%d", 1}, {"%", 0}, {"text %", 1}, {"%3$s", 2}, {"%1$d", 1}, {"%1$", 1}, {"%s", 0},
    };
    for (const Case& c : cases)
        EXPECT_THROW(detail::FormatText(c.pattern, std::vector<std::string>(c.args, "x")), std::logic_error)
            << c.pattern;
}

// Reads AvailableLanguages on every call, so the expectations follow whatever languages this build
// has.
bool Have(const std::string& code) {
    const std::vector<std::string> available = AvailableLanguages();
    return std::find(available.begin(), available.end(), code) != available.end();
}

// What a preference for code gives: code where the program has it.
std::string Expected(const std::string& code) { return Have(code) ? code : "en"; }

// A preference is cut to its language, ignoring case, region, codeset and "@" modifier, so
// "nl_BE.ISO-8859-1@euro" gives "nl"; "C", "POSIX", "C.UTF-8" and an English locale end the search
// at "en" instead of being skipped, so {"C", "de"} gives "en".
TEST(ChooseLanguage, TakesTheFirstPreferenceTheProgramHas) {
    ASSERT_TRUE(Have("en"));
    struct Case {
        std::vector<std::string> preferences;
        std::string language;
    } cases[] = {
        {{}, "en"},
        {{"de"}, Expected("de")},
        {{"de_AT.UTF-8"}, Expected("de")},
        {{"de-AT"}, Expected("de")},
        {{"DE_de"}, Expected("de")},
        {{"fr_FR@euro"}, Expected("fr")},
        {{"nl_BE.ISO-8859-1@euro"}, Expected("nl")},
        {{"tlh", "xx_YY", "it_CH"}, Expected("it")},
        {{"pt_BR", "es_MX.UTF-8", "fr"}, Have("es") ? "es" : Expected("fr")},
        {{"en_GB.UTF-8", "de"}, "en"},
        {{"C", "de"}, "en"},
        {{"POSIX"}, "en"},
        {{"C.UTF-8"}, "en"},
        {{"tlh"}, "en"},
        {{""}, "en"},
    };
    for (const Case& c : cases) {
        // Brackets each preference so a failure message shows the list, empty entries included.
        std::string shown;
        for (const std::string& p : c.preferences)
            shown += "[" + p + "]";
        EXPECT_EQ(ChooseLanguage(c.preferences), c.language) << shown;
    }
}

// Shared by FakeGetenv and the test below; whatever the last case assigned stays until it is
// cleared.
std::map<std::string, std::string> environment;

// Stands in for getenv: an absent name gives nullptr, and the pointer is valid only until
// environment is next assigned.
const char* FakeGetenv(const char* name) {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
}

// LANGUAGE counts only when LC_ALL, LC_MESSAGES or LANG (first non-empty wins) names a locale
// other than C or POSIX; its colon-separated entries then come before that locale.
TEST(LanguagesFromEnvironment, ReadsTheVariablesAsGettextDoes) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        std::vector<std::string> preferences;
    } cases[] = {
        {"nothing set", {}, {}},
        {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
        {"LANGUAGE is a list before the locale",
         {{"LANGUAGE", "fr:de_AT"}, {"LANG", "nl_NL.UTF-8"}},
         {"fr", "de_AT", "nl_NL.UTF-8"}},
        {"empty entries of LANGUAGE are skipped", {{"LANGUAGE", ":es::it:"}, {"LANG", "de_DE"}}, {"es", "it", "de_DE"}},
        {"LC_ALL over LC_MESSAGES and LANG",
         {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE.UTF-8"}},
         {"fr_FR.UTF-8"}},
        {"LC_MESSAGES over LANG", {{"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, {"es_ES"}},
        {"an empty variable counts as unset", {{"LC_ALL", ""}, {"LANG", "it_IT"}}, {"it_IT"}},
        {"C ignores LANGUAGE", {{"LANGUAGE", "de"}, {"LC_ALL", "C"}, {"LANG", "fr_FR"}}, {"C"}},
        {"POSIX ignores LANGUAGE", {{"LANGUAGE", "de"}, {"LANG", "POSIX"}}, {"POSIX"}},
        {"an unset locale ignores LANGUAGE", {{"LANGUAGE", "de:fr"}}, {}},
    };
    for (const Case& c : cases) {
        environment = c.variables;
        EXPECT_EQ(LanguagesFromEnvironment(FakeGetenv), c.preferences) << c.what;
    }

    // And the language they give.
    struct Chosen {
        std::map<std::string, std::string> variables;
        std::string language;
    } chosen[] = {
        {{{"LANGUAGE", "xx:de"}, {"LANG", "fr_FR.UTF-8"}}, Have("de") ? "de" : Expected("fr")},
        {{{"LANGUAGE", "de"}, {"LC_ALL", "C"}}, "en"},
        {{{"LANGUAGE", "de"}}, "en"},
        {{{"LANG", "de_AT.UTF-8"}}, Expected("de")},
        {{{"LANG", "tlh_XX"}}, "en"},
    };
    // "xx" from LANGUAGE is unknown and skipped, so "de" wins when present, otherwise LANG's
    // locale gives "fr" or "en".
    for (const Chosen& c : chosen) {
        environment = c.variables;
        EXPECT_EQ(ChooseLanguage(LanguagesFromEnvironment(FakeGetenv)), c.language);
    }
    // Empties the global map for anything that runs after this test.
    environment.clear();
}

// SetLanguage returns the code ChooseLanguage picks, "en" for "tlh"; in English TrN takes the
// singular only for a count of 1, so 0 takes the plural.
TEST(SetLanguage, SetsWhatChooseLanguageChoosesAndEnglishTranslatesToItself) {
    EXPECT_EQ(SetLanguage({"tlh"}), "en");
    EXPECT_EQ(CurrentLanguage(), "en");
    EXPECT_STREQ(Tr("Open a file"), "Open a file");
    EXPECT_STREQ(TrC("verdict", "OK"), "OK");
    EXPECT_STREQ(TrN("%s path tile", "%s path tiles", 1), "%s path tile");
    EXPECT_STREQ(TrN("%s path tile", "%s path tiles", 0), "%s path tiles");
    EXPECT_STREQ(TrN("%s path tile", "%s path tiles", 2), "%s path tiles");
    for (const std::string& code : AvailableLanguages()) {
        EXPECT_EQ(SetLanguage({code}), code);
        EXPECT_EQ(CurrentLanguage(), code);
    }
    // Restores English so later tests see untranslated text.
    SetLanguage({"en"});
}

} // namespace
} // namespace qmv
