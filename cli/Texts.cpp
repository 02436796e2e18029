#include "cli/Texts.h"

namespace qmv::cli {

std::string Shown(const std::string& file) { return file.empty() ? "''" : file; }

} // namespace qmv::cli
