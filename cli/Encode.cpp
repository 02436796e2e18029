// sv4tool encode: decoded data coded into the saved-game form.

#include <filesystem>
#include <system_error>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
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
        const std::string kind = HasTD4Extension(name) ? "a TD4" : "an SV4";
        console.Out(Shown(file) + " -> " + ShownTarget(out) + ": " + ByteCount(static_cast<uint64_t>(stream.Size())) +
                    ", with the trailer of " + kind + " file\n");
        console.Err(OtherNamesWarning("encode", out, namesBefore));
    });
}

const char* const kDetails = R"(Codes decoded data (as decode writes it) into the saved-game form: a nonzero
inner value is refreshed, and the trailer's addend follows the extension of
NAME, or of OUT when --as is not given (TD4 or not).
)";

} // namespace

const CommandEntry& EncodeCommand() {
    static const CommandEntry entry{
        "FILE -o OUT [--as NAME]",
        "codes decoded data into the saved-game form",
        kDetails,
        {
            {{"o", "output"}, "OUT", "The file for the saved game."},
            {{"as"}, "NAME", "Takes the trailer's addend from NAME instead of OUT."},
            ForceOption(),
        },
        "The decoded data to read.",
        Encode,
    };
    return entry;
}

} // namespace qmv::cli
