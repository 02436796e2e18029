#include "platform/Language.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace qmv {

namespace {

std::atomic<const char*> current{"en"};

} // namespace

const char* Tr(const char* text) { return text; }

const char* TrC(const char*, const char* text) { return text; }

const char* TrN(const char* one, const char* many, uint64_t n) { return n == 1 ? one : many; }

std::string CurrentLanguage() { return current.load(); }

std::vector<std::string> AvailableLanguages() { return {"en"}; }

std::string ChooseLanguage(const std::vector<std::string>& preferences) {
    const std::vector<std::string> available = AvailableLanguages();
    for (const std::string& preference : preferences) {
        std::string code = preference.substr(0, preference.find_first_of("_-.@"));
        std::transform(code.begin(), code.end(), code.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (code == "c" || code == "posix")
            return "en";
        if (std::find(available.begin(), available.end(), code) != available.end())
            return code;
    }
    return "en";
}

std::string SetLanguage(const std::vector<std::string>& preferences) {
    const std::string chosen = ChooseLanguage(preferences);
    for (const char* code : {"en"})
        if (chosen == code)
            current = code;
    return chosen;
}

std::vector<std::string> LanguagesFromEnvironment(const char* (*getenv)(const char*)) {
    auto value = [&](const char* name) -> std::string {
        const char* v = getenv(name);
        return v ? v : "";
    };
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (locale = value(name); !locale.empty())
            break;
    std::vector<std::string> preferences;
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        const std::string list = value("LANGUAGE");
        for (size_t at = 0; at <= list.size();) {
            const size_t end = std::min(list.find(':', at), list.size());
            if (end > at)
                preferences.push_back(list.substr(at, end - at));
            at = end + 1;
        }
    }
    if (!locale.empty())
        preferences.push_back(locale);
    return preferences;
}

std::string LanguageName(const std::string& code) { return code == "en" ? "English" : code; }

unsigned PluralIndex(const std::string&, uint64_t n) { return n == 1 ? 0 : 1; }

namespace detail {

std::string FormatText(std::string_view pattern, const std::vector<std::string>& args) {
    std::string text;
    size_t next = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            text += pattern[at];
            continue;
        }
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            text += '%';
            ++at;
            continue;
        }
        size_t index = next++;
        size_t end = at + 1;
        if (end + 2 < pattern.size() && pattern[end] >= '1' && pattern[end] <= '9' && pattern[end + 1] == '$') {
            index = size_t(pattern[end] - '1');
            end += 2;
        }
        if (end >= pattern.size() || pattern[end] != 's' || index >= args.size())
            throw std::logic_error("a text's format does not fit its arguments: " + std::string(pattern));
        text += args[index];
        at = end;
    }
    return text;
}

} // namespace detail

} // namespace qmv
