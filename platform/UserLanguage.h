#pragma once

#include <string>
#include <vector>

namespace qmv {

// The languages the user asked for, best first, for SetLanguage. On Linux
// the environment as gettext reads it (LanguagesFromEnvironment). On
// Windows the user's display language, unless LANGUAGE (a colon-separated
// list, as on Linux) chooses others before it.
std::vector<std::string> UserLanguages();

} // namespace qmv
