// sv4tool encode: decoded data coded into the saved-game form.

#include <filesystem>
#include <system_error>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "platform/Language.h"
#include "platform/NameOnDisk.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

int Encode(const Arguments& args) {
    const std::string& file = args.OneFile();
    const std::string out = args.RequiredOutput();
    const std::string as = args.Value("as");
    // The name OUT will have on disk: Windows drops trailing dots and spaces.
    const std::string name = as.empty() ? NameOnDisk(out) : as;
    const OutputPolicy outputs({file}, args.IsSet("force"), false);
    return RunOneFile("encode", file, [&](Console& console) {
        outputs.Check(out);
        // Every reader refuses a saved game that decodes to more than this,
        // and it would decode to exactly the data: refused before the
        // memory is taken, and again should the file have grown meanwhile.
        std::error_code ec;
        const uint64_t bytes = IsStandardStream(file) ? 0 : std::filesystem::file_size(PathFromUtf8(file), ec);
        if (!ec && bytes > kMaxDecodedSize)
            throw DecodedSizeError(bytes);
        if (IsStandardStream(out))
            StandardOutputCarriesData();
        MemoryStream stream = ReadInput(file, kMaxDecodedSize);
        if (static_cast<uint64_t>(stream.Size()) > kMaxDecodedSize)
            throw DecodedSizeError(static_cast<uint64_t>(stream.Size()));
        EncodeSavedGame(stream, name);
        const uint64_t namesBefore = WriteOutput(out, stream);
        const std::string size = ByteCount(static_cast<uint64_t>(stream.Size()));
        // TRANSLATORS: %1$s is the input, %2$s the output, %3$s the size ("143620 bytes").
        console.Out(Format(HasTD4Extension(name) ? Tr("%1$s -> %2$s: %3$s, with the trailer of a TD4 file")
                                                 : Tr("%1$s -> %2$s: %3$s, with the trailer of an SV4 file"),
                           Shown(file), ShownTarget(out), size) +
                    "\n");
        console.Err(OtherNamesWarning("encode", out, namesBefore));
    });
}

const char* const kDetails = N_(R"(Codes decoded data (as decode writes it) into the saved-game form: a nonzero
inner value is refreshed, and the trailer's addend follows the extension of
NAME, or of OUT when --as is not given (TD4 or not).
)");

} // namespace

const CommandEntry& EncodeCommand() {
    return PerLanguage<CommandEntry>([] {
        return CommandEntry{
            // TRANSLATORS: FILE, OUT and NAME as the help's arguments and
            // options name them; the options stay as they are.
            Tr("FILE -o OUT [--as NAME]"),
            Tr("codes decoded data into the saved-game form"),
            Tr(kDetails),
            {
                {{"o", "output"}, Tr("OUT"), Tr("The file for the saved game.")},
                // TRANSLATORS: the value's name in "--as <NAME>".
                {{"as"}, Tr("NAME"), Tr("Takes the trailer's addend from NAME instead of OUT.")},
                ForceOption(),
            },
            Tr("The decoded data to read."),
            Encode,
        };
    });
}

} // namespace qmv::cli
