/*
 * Reads the user's languages from the process environment, through std::getenv.
 */
#include "platform/UserLanguage.h"

#include <cstdlib>

#include "platform/Language.h"

namespace qmv {

std::vector<std::string> UserLanguages() {
    return LanguagesFromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace qmv
