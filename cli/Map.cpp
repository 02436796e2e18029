// sv4tool map: a picture of the park map.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/MapPicture.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "description/Conversions.h"
#include "document/ParkMap.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

// The switches of the conversions, as convert's: "--roads", joined.
std::string ConversionSwitches(const char* before, const char* between, const char* beforeLast) {
    std::string text;
    for (size_t i = 0; i < Conversions.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == Conversions.size() ? beforeLast : between) + before + "--" +
                Conversions[i].flag + (before[0] == '[' ? "]" : "");
    return text;
}

bool EndsInPng(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".png";
}

int Map(const Arguments& args) {
    const std::string& file = args.OneFile();
    const std::string out = args.RequiredOutput();
    // The picture is a PNG whatever the name says; a name that says
    // otherwise would mislead whoever opens it.
    if (!EndsInPng(out) && !IsStandardStream(out))
        throw UsageError("the picture is a PNG file: name it OUT.png, not " + out);
    int scale = 4;
    if (const std::string s = args.Value("scale"); !s.empty()) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), scale);
        if (error != std::errc() || end != s.data() + s.size() || scale < kMinPixelsPerTile ||
            scale > kMaxPixelsPerTile)
            throw UsageError("--scale takes a whole number from 1 to " + std::to_string(kMaxPixelsPerTile) + ", not " +
                             s);
    }
    MapView view;
    for (const Conversion& c : Conversions)
        view.chosen.*c.Option() = args.IsSet(c.flag);
    view.after = args.IsSet("after");
    const bool chosen = AnyConversion(view.chosen);
    const OutputPolicy outputs({file}, args.IsSet("force"), false);
    return RunOneFile("map", file, [&](Console& console) {
        outputs.Check(out);
        if (IsStandardStream(out))
            StandardOutputCarriesData();
        MemoryStream stream = ReadInput(file);
        DecodeSavedGame(stream);
        const auto map = ParkMap::FromDecoded(stream.Data(), static_cast<size_t>(stream.Size()));
        if (!map)
            throw FileError("The park map in this file is incomplete; no picture was written");
        stream.Clear();
        const MapImage image = DrawParkMap(*map, view, scale, PixelFormat::RGB);
        const std::vector<uint8_t> png = EncodePng(image);
        const uint64_t namesBefore = WriteOutput(out, png.data(), png.size());
        std::string line = Shown(file) + " -> " + ShownTarget(out) + ": " + std::to_string(image.width) + " x " +
                           std::to_string(image.height) + " pixels";
        if (chosen)
            line += " (" + MapCountsLine(*map, view.chosen) + ")";
        console.Out(line + "\n");
        console.Err(OtherNamesWarning("map", out, namesBefore));
    });
}

std::string Details() {
    std::string t = "One square of N x N pixels per tile (default 4), tile row * 128 + column,\n"
                    "row 0 at the top. A tile takes the colour of the first of these that it holds:\n";
    for (const auto& entry : TileLegend()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", entry.rgb);
        t += "  " + std::string(hex) + "  " + entry.name + "\n";
    }
    char mark[16];
    std::snprintf(mark, sizeof mark, "#%06X", kMarkColour);
    t += "With " + ConversionSwitches("", ", ", " or ") + ":\n"
         "  " + std::string(mark) + "  " + kMarkLegend + "\n"
         "           (the whole square at --scale 1 or 2)\n"
         "With --after, each tile takes the colour of what they leave on it.\n"
         "A file whose park map is incomplete gets no picture (exit code 1).\n";
    return t;
}

std::vector<OptionSpec> Options() {
    std::vector<OptionSpec> options = {
        {{"o", "output"}, "OUT.png", "The PNG file."},
        {{"scale"}, "N", "Pixels per tile side, 1 to " + std::to_string(kMaxPixelsPerTile) + " (default 4)."},
    };
    for (const Conversion& c : Conversions)
        options.push_back({{c.flag}, "", std::string("Marks the tiles that \"") + c.Caption() + "\" changes."});
    options.push_back({{"after"}, "", "Draws the map as the chosen conversions would leave it."});
    options.push_back(ForceOption());
    return options;
}

} // namespace

const CommandEntry& MapCommand() {
    static const std::string arguments =
        "FILE -o OUT.png [--scale N] " + ConversionSwitches("[", " ", " ") + " [--after]";
    static const CommandEntry entry{
        arguments.c_str(),
        "draws the park map as a PNG picture",
        Details(),
        Options(),
        "The saved game to read.",
        Map,
    };
    return entry;
}

} // namespace qmv::cli
