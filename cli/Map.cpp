// sv4tool map: a picture of the park map.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/MapPicture.h"
#include "cli/Output.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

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
    if (!EndsInPng(out))
        throw UsageError("the picture is a PNG file: name it OUT.png, not " + out);
    int scale = 4;
    if (const std::string s = args.Value("scale"); !s.empty()) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), scale);
        if (error != std::errc() || end != s.data() + s.size() || scale < 1 || scale > kMaxMapScale)
            throw UsageError("--scale takes a whole number from 1 to " + std::to_string(kMaxMapScale) + ", not " + s);
    }
    const OutputPolicy outputs({file}, args.IsSet("force"), false);
    return RunOneFile("map", file, [&](Console& console) {
        outputs.Check(out);
        MemoryStream stream = ReadInput(file);
        DecodeSavedGame(stream);
        const auto image = RenderMap(stream.Data(), static_cast<size_t>(stream.Size()), scale);
        if (!image)
            throw FileError("The park map in this file is incomplete; no picture was written");
        const std::vector<uint8_t> png = EncodePng(*image);
        WriteOutput(out, png.data(), png.size());
        console.Out(file + " -> " + out + ": " + std::to_string(image->width) + " x " + std::to_string(image->height) +
                    " pixels\n");
    });
}

std::string Details() {
    std::string t = "One square of N x N pixels per tile (default 4), tile row * 128 + column,\n"
                    "row 0 at the top. A tile takes the colour of the first of these that it holds:\n";
    for (const auto& entry : kTileLegend) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "#%06X", entry.rgb);
        t += "  " + std::string(hex) + "  " + entry.name + "\n";
    }
    t += "A file whose park map is incomplete gets no picture (exit code 1).\n";
    return t;
}

} // namespace

const CommandEntry& MapCommand() {
    static const CommandEntry entry{
        "FILE -o OUT.png [--scale N]",
        "draws the park map as a PNG picture",
        Details(),
        {
            {{"o", "output"}, "OUT.png", "The PNG file."},
            {{"scale"}, "N", "Pixels per tile side, 1 to " + std::to_string(kMaxMapScale) + " (default 4)."},
            ForceOption(),
        },
        "The saved game to read.",
        Map,
    };
    return entry;
}

} // namespace qmv::cli
