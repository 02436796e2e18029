// sv4tool decode: the decoded data of a file.

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "document/Inspect.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

int Decode(const Arguments& args) {
    const std::string& file = args.OneFile();
    const std::string out = args.RequiredOutput();
    const OutputPolicy outputs({file}, args.IsSet("force"), false);
    return RunOneFile("decode", file, [&](Console& console) {
        outputs.Check(out);
        if (IsStandardStream(out))
            StandardOutputCarriesData();
        MemoryStream stream = ReadInput(file);
        const bool matched = TrailerMatch(stream.Data(), static_cast<size_t>(stream.Size())) != Addend::None;
        DecodeSavedGame(stream);
        const uint64_t namesBefore = WriteOutput(out, stream);
        if (!matched)
            console.Err("sv4tool decode: warning: " + Shown(file) +
                        ": the trailer matches none of the three addends; it may not be a saved game\n");
        console.Out(Shown(file) + " -> " + ShownTarget(out) + ": " + ByteCount(static_cast<uint64_t>(stream.Size())) +
                    " decoded\n");
        console.Err(OtherNamesWarning("decode", out, namesBefore));
    });
}

const char* const kDetails = R"(Writes the decoded data of any file, as the decoder accepts anything. When the
trailer matches none of the three addends a warning goes to standard error,
and the exit code is still 0.
)";

} // namespace

const CommandEntry& DecodeCommand() {
    static const CommandEntry entry{
        "FILE -o OUT",
        "writes the decoded data of a file",
        kDetails,
        {{{"o", "output"}, "OUT", "The file for the decoded data."}, ForceOption()},
        "The saved game to read.",
        Decode,
    };
    return entry;
}

} // namespace qmv::cli
