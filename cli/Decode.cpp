// sv4tool decode: the decoded data of a file.

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "document/Inspect.h"
#include "platform/Language.h"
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
            console.Err(WarningLine("decode", Shown(file),
                                    Tr("the trailer matches none of the three addends; it may not be a saved game")));
        // TRANSLATORS: %1$s is the input, %2$s the output, %3$s the size ("144925 bytes").
        console.Out(Format(Tr("%1$s -> %2$s: %3$s decoded"), Shown(file), ShownTarget(out),
                           ByteCount(static_cast<uint64_t>(stream.Size()))) +
                    "\n");
        console.Err(OtherNamesWarning("decode", out, namesBefore));
    });
}

const char* const kDetails = N_(R"(Writes the decoded data of any file, as the decoder accepts anything. When the
trailer matches none of the three addends a warning goes to standard error,
and the exit code is still 0.
)");

} // namespace

const CommandEntry& DecodeCommand() {
    return PerLanguage<CommandEntry>([] {
        return CommandEntry{
            // TRANSLATORS: FILE and OUT as the help's arguments and options
            // name them; the option -o stays as it is.
            Tr("FILE -o OUT"),
            Tr("writes the decoded data of a file"),
            Tr(kDetails),
            {{{"o", "output"}, Tr("OUT"), Tr("The file for the decoded data.")}, ForceOption()},
            Tr("The saved game to read."),
            Decode,
        };
    });
}

} // namespace qmv::cli
