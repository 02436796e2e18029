#include "cli/Texts.h"

#include <cstdio>
#include <vector>

namespace qmv::cli {

std::string Hex32(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

std::string ByteCount(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::vector<std::string> parts;
    if (o.MakeRoads)
        parts.push_back("roads " + std::to_string(r.Roads));
    if (o.SphinxToHouse)
        parts.push_back("Sphinx " + std::to_string(r.Sphinxes));
    if (o.MineShaftToHouse)
        parts.push_back("mine shafts " + std::to_string(r.MineShafts));
    if (o.RepairVandalism)
        parts.push_back("repairs " + std::to_string(r.Repairs));
    std::string text;
    for (const auto& p : parts)
        text += (text.empty() ? "" : ", ") + p;
    return text;
}

std::string Shown(const std::string& file) { return file.empty() ? "''" : file; }

} // namespace qmv::cli
