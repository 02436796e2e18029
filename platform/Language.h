#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qmv {

// The program's texts in the player's language. The English text is the
// key: where no catalog has a text, the English is shown as it is. The
// catalogs are the gettext PO files in po/, compiled into the program.
//
// Marked texts are gathered by xgettext into po/qmv.pot (build target
// qmv-pot) with these keywords:
//   Tr("text")                  translated at once
//   TrC("context", "text")      the same English with another meaning
//   TrN("one", "many", n)       the form for a count, per the language's rule
//   N_("text"), NC_("c", "t")   marked only, for tables made at compile time;
//                               Tr or TrC translates them where they are shown
// A text given to Format is a C format: %s for each argument, %1$s, %2$s ...
// where a language needs the arguments in another order, %% for a percent.

#define N_(text) text
#define NC_(context, text) text

const char* Tr(const char* text);
const char* TrC(const char* context, const char* text);
const char* TrN(const char* one, const char* many, uint64_t n);

// The language the texts are shown in: "en" or a catalog's code ("de").
std::string CurrentLanguage();
// Sets it to the best of preferences that the program has (see
// ChooseLanguage); returns the one chosen.
std::string SetLanguage(const std::vector<std::string>& preferences);
// "en" and the languages of the compiled catalogs.
std::vector<std::string> AvailableLanguages();
// The first preference the program has a catalog for, else "en". A
// preference may be a locale name or a language tag: "de", "de_AT.UTF-8",
// "de-AT", "fr_FR@euro"; "C" and "POSIX" mean English.
std::string ChooseLanguage(const std::vector<std::string>& preferences);
// The preferences of the environment as gettext reads them: LANGUAGE (a
// colon-separated list) unless the locale is unset, C or POSIX, then the
// first of LC_ALL, LC_MESSAGES, LANG that is set. getenv: a function like
// std::getenv.
std::vector<std::string> LanguagesFromEnvironment(const char* (*getenv)(const char*));
// A language's name in that language ("Deutsch"), for a choice of language.
std::string LanguageName(const std::string& code);

// The language's plural form index for n, by its catalog's Plural-Forms.
unsigned PluralIndex(const std::string& code, uint64_t n);

namespace detail {
std::string FormatText(std::string_view pattern, const std::vector<std::string>& args);
inline std::string FormatArgument(std::string_view text) { return std::string(text); }
inline std::string FormatArgument(const std::string& text) { return text; }
inline std::string FormatArgument(const char* text) { return text; }
template <class N>
    requires std::is_integral_v<N>
std::string FormatArgument(N n) {
    return std::to_string(n);
}
} // namespace detail

// pattern with its %s (or %1$s ...) replaced by the arguments in turn;
// numbers are written in decimal without separators.
template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return detail::FormatText(pattern, {detail::FormatArgument(args)...});
}

// A value made once per language, for descriptions that hold translated
// texts: make() is called the first time each language asks for it. The
// values are kept per type of make, so make must be a lambda of its own:
// two functions of one signature would share one value.
template <class T, class Make>
const T& PerLanguage(Make make) {
    static_assert(!std::is_pointer_v<Make>, "PerLanguage takes a lambda: a function pointer's type is shared");
    static std::mutex lock;
    static std::map<std::string, T> made;
    const std::string language = CurrentLanguage();
    std::lock_guard guard(lock);
    auto found = made.find(language);
    if (found == made.end())
        found = made.emplace(language, make()).first;
    return found->second;
}

} // namespace qmv
