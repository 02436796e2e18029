// sv4tool sample: a synthetic saved game to try things on.

#include <charconv>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "platform/Language.h"
#include "sample/SamplePark.h"

namespace qmv::cli {

namespace {

int Sample(const Arguments& args) {
    if (!args.Files().empty())
        throw UsageError(Tr("sample takes no input file; name the output with -o FILE"));
    const std::string out = args.RequiredOutput();
    uint32_t seed = 1;
    if (const std::string s = args.Value("seed"); !s.empty()) {
        const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), seed);
        if (error != std::errc() || end != s.data() + s.size())
            // TRANSLATORS: %s is the value given.
            throw UsageError(Format(Tr("--seed takes a whole number from 0 to 4294967295, not %s"), s));
    }
    const OutputPolicy outputs({}, args.IsSet("force"), false);
    return RunOneFile("sample", out, [&](Console& console) {
        outputs.Check(out);
        if (IsStandardStream(out))
            StandardOutputCarriesData();
        const sample::SavedGameBuilder park = sample::BuildSamplePark(seed);
        const std::vector<uint8_t> decoded = park.Decoded();
        const SceneryReport r = SurveyScenery(decoded.data(), decoded.size(), kAllConversions);
        const std::vector<uint8_t> coded = park.Encoded(out);
        const uint64_t namesBefore = WriteOutput(out, coded.data(), coded.size());
        // TRANSLATORS: %1$s is the file, %2$s the seed, %3$s its size
        // ("143620 bytes"), %4$s the counts ("roads 464, Sphinx 1").
        console.Out(Format(Tr("%1$s: sample park, seed %2$s, %3$s; the conversions would change %4$s"),
                           ShownTarget(out), seed, ByteCount(coded.size()), Counts(r, kAllConversions)) +
                    "\n");
        console.Err(OtherNamesWarning("sample", out, namesBefore));
    });
}

const char* const kDetails = N_(R"(Writes a synthetic saved game with a complete map that holds elements for all
four conversions, to try sv4tool and the desktop program without the game.
The same seed (default 1) always gives the same file; the trailer follows
the extension of FILE.
)");

} // namespace

const CommandEntry& SampleCommand() {
    return PerLanguage<CommandEntry>([] {
        return CommandEntry{
            // TRANSLATORS: N and FILE as the help's options name them; the
            // options stay as they are.
            Tr("[--seed N] -o FILE"),
            Tr("writes a synthetic saved game to try things on"),
            Tr(kDetails),
            {
                {{"o", "output"}, Tr("FILE"), Tr("The saved game to write.")},
                // TRANSLATORS: the value's name in "--seed <N>", a number.
                {{"seed"}, Tr("N"), Tr("Where things stand in the park (default 1).")},
                ForceOption(),
            },
            nullptr,
            Sample,
        };
    });
}

} // namespace qmv::cli
