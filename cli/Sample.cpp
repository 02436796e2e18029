// sv4tool sample: a synthetic saved game to try things on.

#include <charconv>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "sample/SamplePark.h"

namespace qmv::cli {

namespace {

int Sample(const Arguments& args) {
    if (!args.Files().empty())
        throw UsageError("sample takes no input file; name the output with -o FILE");
    const std::string out = args.RequiredOutput();
    uint32_t seed = 1;
    if (const std::string s = args.Value("seed"); !s.empty()) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), seed);
        if (error != std::errc() || end != s.data() + s.size())
            throw UsageError("--seed takes a whole number from 0 to 4294967295, not " + s);
    }
    const OutputPolicy outputs({}, args.IsSet("force"), false);
    return RunOneFile("sample", out, [&](Console& console) {
        outputs.Check(out);
        const sample::SavedGameBuilder park = sample::BuildSamplePark(seed);
        const std::vector<uint8_t> decoded = park.Decoded();
        const SceneryReport r = SurveyScenery(decoded.data(), decoded.size(), kAllConversions);
        const std::vector<uint8_t> coded = park.Encoded(out);
        WriteOutput(out, coded.data(), coded.size());
        console.Out(out + ": sample park, seed " + std::to_string(seed) + ", " + ByteCount(coded.size()) +
                    "; the conversions would change " + Counts(r, kAllConversions) + "\n");
    });
}

const char* const kDetails = R"(Writes a synthetic saved game with a complete map that holds elements for all
four conversions, to try sv4tool and the desktop program without the game.
The same seed (default 1) always gives the same file; the trailer follows
the extension of FILE.
)";

} // namespace

const CommandEntry& SampleCommand() {
    static const CommandEntry entry{
        "[--seed N] -o FILE",
        "writes a synthetic saved game to try things on",
        kDetails,
        {
            {{"o", "output"}, "FILE", "The saved game to write."},
            {{"seed"}, "N", "Where things stand in the park (default 1)."},
            ForceOption(),
        },
        nullptr,
        Sample,
    };
    return entry;
}

} // namespace qmv::cli
