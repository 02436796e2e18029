#include "cli/Texts.h"

#include "platform/FileNames.h"

#include <cstdio>
#include <stdexcept>

namespace qmv::cli {

namespace {

// sv4tool's words, found by the option each conversion sets.
struct Words {
    bool SceneryOptions::*option;
    const char* flag;
    const char* counted;
    const char* key;
    size_t SceneryReport::*count;
};
const Words kWords[] = {
    {&SceneryOptions::MakeRoads, "roads", "roads", "roads", &SceneryReport::Roads},
    {&SceneryOptions::SphinxToHouse, "sphinx", "Sphinx", "sphinx", &SceneryReport::Sphinxes},
    {&SceneryOptions::MineShaftToHouse, "mine-shaft", "mine shafts", "mine_shafts", &SceneryReport::MineShafts},
    {&SceneryOptions::RepairVandalism, "repair", "repairs", "repairs", &SceneryReport::Repairs},
};

} // namespace

const std::vector<Conversion>& Conversions() {
    static const std::vector<Conversion> conversions = [] {
        std::vector<Conversion> all;
        for (const SceneryChoice& choice : SceneryChoices) {
            const Words* words = nullptr;
            for (const Words& w : kWords)
                if (w.option == choice.option)
                    words = &w;
            if (words == nullptr)
                throw std::logic_error(std::string("sv4tool has no flag for \"") + choice.caption + "\"");
            all.push_back({&choice, words->flag, words->counted, words->key, words->count});
        }
        return all;
    }();
    return conversions;
}

SceneryOptions AllConversions() {
    SceneryOptions all;
    for (const SceneryChoice& choice : SceneryChoices)
        all.*choice.option = true;
    return all;
}

std::string Hex32(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", value);
    return buf;
}

std::string ByteCount(uint64_t bytes) { return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes"); }

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::string text;
    for (const Conversion& c : Conversions())
        if (o.*c.choice->option)
            text += (text.empty() ? "" : ", ") + std::string(c.counted) + " " + std::to_string(r.*c.count);
    return text;
}

std::string Shown(const std::string& file) { return file.empty() ? "''" : PrintableName(file); }

} // namespace qmv::cli
