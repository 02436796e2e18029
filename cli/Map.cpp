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
#include "platform/Language.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

// The switches of the conversions, as convert's: "[--roads] [--sphinx] ...".
std::string OptionalSwitches() {
    std::string text;
    for (const Conversion& c : Conversions)
        text += std::string(text.empty() ? "" : " ") + "[--" + c.flag + "]";
    return text;
}

// "--roads, --sphinx, --mine-shaft or --repair".
std::string EitherSwitch() {
    std::string text;
    for (size_t i = 0; i + 1 < Conversions.size(); ++i)
        text += std::string(i == 0 ? "" : ", ") + "--" + Conversions[i].flag;
    // TRANSLATORS: the last of a list: "--roads, --sphinx, --mine-shaft or
    // --repair".
    return Format(Tr("%1$s or %2$s"), text, std::string("--") + Conversions.back().flag);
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
        // TRANSLATORS: %s is the name given; OUT.png as the usage line says it.
        throw UsageError(Format(Tr("the picture is a PNG file: name it OUT.png, not %s"), out));
    int scale = 4;
    if (const std::string s = args.Value("scale"); !s.empty()) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), scale);
        if (error != std::errc() || end != s.data() + s.size() || scale < kMinPixelsPerTile ||
            scale > kMaxPixelsPerTile)
            // TRANSLATORS: %1$s is the largest scale, %2$s the value given.
            throw UsageError(Format(Tr("--scale takes a whole number from 1 to %1$s, not %2$s"), kMaxPixelsPerTile, s));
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
            throw FileError(Tr("The park map in this file is incomplete; no picture was written"));
        stream.Clear();
        const MapImage image = DrawParkMap(*map, view, scale, PixelFormat::RGB);
        const std::vector<uint8_t> png = EncodePng(image);
        const uint64_t namesBefore = WriteOutput(out, png.data(), png.size());
        // TRANSLATORS: %1$s is the input, %2$s the picture, %3$s x %4$s its
        // width and height.
        const std::string line =
            Format(chosen ? Tr("%1$s -> %2$s: %3$s x %4$s pixels (%5$s)") : Tr("%1$s -> %2$s: %3$s x %4$s pixels"),
                   Shown(file), ShownTarget(out), image.width, image.height,
                   chosen ? MapCountsLine(*map, view.chosen) : std::string());
        console.Out(line + "\n");
        console.Err(OtherNamesWarning("map", out, namesBefore));
    });
}

std::string Details() {
    // TRANSLATORS: the colours follow, one a line; N as in --scale N.
    std::string t = Tr("One square of N x N pixels per tile (default 4), tile row * 128 + column,\n"
                       "row 0 at the top. A tile takes the colour of the first of these that it holds:\n");
    for (const auto& entry : TileLegend()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", entry.rgb);
        t += "  " + std::string(hex) + "  " + Tr(entry.name) + "\n";
    }
    char mark[16];
    std::snprintf(mark, sizeof mark, "#%06X", kMarkColour);
    // TRANSLATORS: %s is the conversions' options ("--roads, --sphinx,
    // --mine-shaft or --repair"); the colour of their mark follows.
    t += Format(Tr("With %s:"), EitherSwitch()) + "\n";
    t += "  " + std::string(mark) + "  " + MarkLegend() + "\n";
    // TRANSLATORS: below the mark's colour, under its words.
    t += std::string("           ") + Tr("(the whole square at --scale 1 or 2)") + "\n";
    t += Tr("With --after, each tile takes the colour of what they leave on it.\n"
            "A file whose park map is incomplete gets no picture (exit code 1).\n");
    return t;
}

// What the usage line names after "sv4tool map [options]", kept for the
// entry of each language.
const std::string& UsageArguments() {
    return PerLanguage<std::string>([] {
        // TRANSLATORS: FILE, OUT.png and N as the help's arguments and
        // options name them; %s is the conversions' options, which stay as
        // they are.
        return Format(Tr("FILE -o OUT.png [--scale N] %s [--after]"), OptionalSwitches());
    });
}

std::vector<OptionSpec> Options() {
    std::vector<OptionSpec> options = {
        // TRANSLATORS: the value's name in "-o <OUT.png>".
        {{"o", "output"}, Tr("OUT.png"), Tr("The PNG file.")},
        {{"scale"},
         Tr("N"),
         // TRANSLATORS: %s is the largest scale.
         Format(Tr("Pixels per tile side, 1 to %s (default 4)."), kMaxPixelsPerTile)},
    };
    for (const Conversion& c : Conversions)
        options.push_back({{c.flag},
                           "",
                           // TRANSLATORS: %s is a check box of the Edit Scenery dialog, as it says it.
                           Format(Tr("Marks the tiles that \"%s\" changes."), c.Caption())});
    options.push_back({{"after"}, "", Tr("Draws the map as the chosen conversions would leave it.")});
    options.push_back(ForceOption());
    return options;
}

} // namespace

const CommandEntry& MapCommand() {
    return PerLanguage<CommandEntry>([] {
        return CommandEntry{
            UsageArguments().c_str(),
            Tr("draws the park map as a PNG picture"),
            Details(),
            Options(),
            Tr("The saved game to read."),
            Map,
        };
    });
}

} // namespace qmv::cli
