#include "cli/Texts.h"

#include "platform/FileNames.h"

namespace qmv::cli {

std::string Shown(const std::string& file) { return file.empty() ? "''" : PrintableName(file); }

} // namespace qmv::cli
