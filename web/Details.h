#pragma once

#include <string>

#include "document/Inspect.h"

namespace qmv::web {

// What sv4tool info prints for a file, word for word.
std::string DetailsText(const std::string& name, const FileFacts& facts);

} // namespace qmv::web
