#include "platform/UserLanguage.h"

#include "platform/Win32Api.h"

#include <cstdlib>
#include <cstring>

#include "platform/Language.h"
#include "platform/Win32Text.h"

namespace qmv {

namespace {

// The display language as a locale name ("de-DE"); empty when Windows
// gives none.
std::string DisplayLanguage() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (::LCIDToLocaleName(MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) > 0)
        return Utf8FromWide(name);
    if (::GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0)
        return Utf8FromWide(name);
    return {};
}

// The environment as LanguagesFromEnvironment reads it, with the display
// language in place of the locale variables: Windows keeps its locale in
// the user's settings, and a LANG left by a Unix-like shell is not it.
const char* WindowsEnvironment(const char* name) {
    static const std::string display = DisplayLanguage();
    if (std::strcmp(name, "LANG") == 0)
        return display.empty() ? nullptr : display.c_str();
    if (std::strcmp(name, "LC_ALL") == 0 || std::strcmp(name, "LC_MESSAGES") == 0)
        return nullptr;
    return std::getenv(name);
}

} // namespace

std::vector<std::string> UserLanguages() { return LanguagesFromEnvironment(WindowsEnvironment); }

} // namespace qmv
