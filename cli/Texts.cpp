#include "cli/Texts.h"

#include <cstdio>

namespace qmv::cli {

std::string Hex32(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

std::string ByteCount(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::string text;
    for (const Conversion& c : Conversions)
        if (c.Chosen(o))
            text += (text.empty() ? "" : ", ") + std::string(c.counted) + " " + std::to_string(r.*c.Count());
    return text;
}

std::string Shown(const std::string& file) { return file.empty() ? "''" : file; }

} // namespace qmv::cli
