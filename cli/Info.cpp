// sv4tool info: what a file holds.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/JsonText.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "document/Details.h"
#include "document/Inspect.h"
#include "platform/Language.h"

namespace qmv::cli {

namespace {

// Number and Hex turn an absent value into null, so each key is written whether or not the file
// yields that value.
Json Number(const std::optional<uint32_t>& v) { return v ? Json(*v) : Json(nullptr); }
Json Hex(const std::optional<uint32_t>& v) { return v ? Json(Hex32(*v)) : Json(nullptr); }

// The name exactly, for a script to open the file again: JSON text holds
// any UTF-8, and the bytes of a name that is not UTF-8 go in hexadecimal.
void PutName(Json& o, const std::string& file) {
    // Dumping the name as a JSON string is the test: the library throws type_error on bytes that
    // are not valid UTF-8, and only then is the name treated as foreign.
    bool utf8 = true;
    try {
        (void)Json(file).dump();
    } catch (const Json::type_error&) {
        utf8 = false;
    }
    // A name that is not UTF-8 goes into file in its Shown form, so file stays printable, while
    // file_hex keeps the exact bytes.
    o["file"] = utf8 ? file : Shown(file);
    if (utf8) {
        o["file_hex"] = nullptr;
        return;
    }
    // Each byte becomes two lowercase digits, high half first: a byte 0xE9 gives "e9", so a
    // two-byte name gives four characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char b : file) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    o["file_hex"] = hex;
}

// f is null when the file could not be read or inspected. Then error holds the exception's text,
// and every other key is still written as null, so a script finds the same keys for each file.
Json InfoJson(const std::string& file, const FileFacts* f, const std::string& error) {
    Json o = Json::object();
    PutName(o, file);
    // ok is true only for an inspected file with no problems, the same test that sets Info's exit
    // code.
    o["ok"] = f != nullptr && f->problems.empty();
    if (f == nullptr) {
        o["kind"] = nullptr;
        o["reason"] = nullptr;
        o["error"] = Shown(error);
        for (const char* key : {"size", "decoded_size", "trailer", "inner", "map", "would_change", "problems"})
            o[key] = nullptr;
        return o;
    }
    o["kind"] = FileKindKey(f->kind);
    // An empty reason is written as null rather than as an empty string.
    o["reason"] = f->reason.empty() ? Json(nullptr) : Json(f->reason);
    o["error"] = nullptr;
    o["size"] = uint64_t(f->size);
    o["decoded_size"] = uint64_t(f->decodedSize);

    Json trailer = Json::object();
    // Each optional value is written twice, as a number and under the key with _hex added, both
    // null when absent.
    auto withHex = [](Json& obj, const std::string& key, const std::optional<uint32_t>& v) {
        obj[key] = Number(v);
        obj[key + "_hex"] = Hex(v);
    };
    withHex(trailer, "stored", f->storedTrailer);
    withHex(trailer, "td4", f->trailerTD4);
    withHex(trailer, "zero_inner", f->trailerZeroInner);
    withHex(trailer, "nonzero_inner", f->trailerNonZeroInner);
    trailer["matches"] = AddendKey(f->matches);
    trailer["name_takes"] = AddendKey(f->nameTakes);
    o["trailer"] = trailer;

    Json inner = Json::object();
    withHex(inner, "value", f->innerValue);
    withHex(inner, "data_checksum", f->dataChecksum);
    inner["state"] = InnerStateKey(f->inner);
    o["inner"] = inner;

    o["map"] = {{"complete", f->survey.MapComplete},
                {"end", f->survey.MapComplete ? Json(uint64_t(f->survey.MapEnd)) : Json(nullptr)}};
    if (f->survey.MapComplete) {
        Json counts = Json::object();
        // One count per conversion, read from the survey through the member pointer each
        // Conversion gives and stored under that conversion's key.
        for (const Conversion& c : Conversions)
            counts[c.key] = uint64_t(f->survey.*c.Count());
        o["would_change"] = counts;
    } else {
        o["would_change"] = nullptr;
    }
    o["problems"] = f->problems;
    return o;
}

// Reads each file in turn. Text output is printed file by file, while JSON objects are gathered
// and printed once at the end. A file that fails is reported and the loop goes on.
int Info(const Arguments& args) {
    const bool json = args.IsSet("json");
    // The JSON carries the messages: a script reads the same words in every
    // language, and standard error says what the JSON says.
    std::optional<EnglishWhile> english;
    // The guard lives until Info returns, so it covers the failure lines and the JSON printed
    // after the loop.
    if (json)
        english.emplace();
    const std::vector<std::string>& files = args.Files();
    if (files.empty())
        throw UsageError(Tr("no file given"));
    // Standard input can be drained only once, so naming "-" twice is refused before any file is
    // read.
    if (std::count_if(files.begin(), files.end(), IsStandardStream) > 1)
        throw UsageError(Tr("standard input ('-') can be read only once"));
    Console console(files.size());
    Json objects = Json::array();
    bool failed = false;
    for (const std::string& file : files) {
        try {
            MemoryStream bytes = ReadInput(file);
            const FileFacts f = Inspect(bytes, file);
            // A file that was read but has problems still counts as failed, so the exit code
            // becomes kExitFileFailed.
            failed |= !f.problems.empty();
            if (json)
                objects.push_back(InfoJson(file, &f, {}));
            else
                console.Out(InfoText(Shown(file), f) + (files.size() > 1 ? "\n" : ""));
        } catch (const std::exception& e) {
            // Any exception from reading or inspecting becomes a failure line and, with --json, an
            // object whose error is set. One bad file neither stops the rest nor drops out of the
            // array.
            failed = true;
            console.Err(FailureLine("info", Shown(file), Shown(e.what())));
            if (json)
                objects.push_back(InfoJson(file, nullptr, e.what()));
        }
        console.FileDone();
    }
    if (json)
        console.Out(JsonText(objects.size() == 1 ? objects.front() : objects) + "\n");
    return failed ? kExitFileFailed : kExitOk;
}

// TRANSLATORS: the texts in quotes and the addends' names (TD4) stay as
// they are.
const char* const kDetailsWhat = N_(R"(For each file: what it is (a sound saved game, a damaged saved game and
why, or not a saved game), its size, the size of the decoded data, the
stored trailer and the trailers the file's own body gives with each of the
three addends (TD4 -108156, inner value 0 +108156, inner value not 0
+110001), the one it matches or "none", the addend this program gives a
file of that name, the inner value and whether it is 0, matches the data
checksum or does not, whether the park map is complete, and how many
elements each of the four conversions would change.
)");

const char* const kDetailsExit = N_(R"(Exit code 1 when a file cannot be read or is not a sound saved game (its
trailer matches no addend, its inner value is wrong, or its map is
incomplete); the other files are still reported.
)");

// TRANSLATORS: the JSON keys and the values in quotes stay as they are.
const char* const kDetailsJson = N_(R"(--json prints one object per file, or one array of them for several files.
Keys, always present (null where a value does not apply):
  file, file_hex (the name's bytes in hexadecimal when it is not UTF-8;
  file then shows it with \xHH for those bytes), ok, kind ("sound", "damaged", "not_a_saved_game"), reason, error,
  size, decoded_size,
  trailer: stored, td4, zero_inner, nonzero_inner (each also as *_hex),
           matches, name_takes ("td4", "zero_inner", "nonzero_inner", "none"),
  inner: value, data_checksum (each also as *_hex),
         state ("zero", "matches", "mismatch", "absent"),
  map: complete, end (the byte just past the map),
  would_change: roads, sphinx, mine_shafts, repairs (null if the map is incomplete),
  problems: a list of texts.
)");

} // namespace

const CommandEntry& InfoCommand() {
    return PerLanguage<CommandEntry>([] {
        // The details text joins three separately translated paragraphs with newlines, so each can
        // be translated alone.
        return CommandEntry{
            // TRANSLATORS: FILE as the help's list of arguments names it.
            Tr("FILE..."),
            // TRANSLATORS: the command's summary, in a column of the help beside
            // its name: at most 75 characters.
            Tr("what a file holds: sizes, checksums, map, what the conversions would change"),
            std::string(Tr(kDetailsWhat)) + "\n" + Tr(kDetailsExit) + "\n" + Tr(kDetailsJson),
            {{{"json"}, "", Tr("Prints JSON for scripts.")}},
            Tr("The saved game(s) to read."),
            Info,
        };
    });
}

} // namespace qmv::cli
