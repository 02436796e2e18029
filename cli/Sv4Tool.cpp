#include "cli/Sv4Tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/Inspect.h"
#include "cli/Json.h"
#include "cli/MapPicture.h"
#include "cli/SampleGame.h"
#include "document/Document.h"
#include "platform/Files.h"
#include "savegame/SaveGame.h"

#ifndef QMV_VERSION
#define QMV_VERSION "1.01"
#endif

namespace qmv::cli {

namespace {

std::string U8(const QString& s) { return s.toStdString(); }

std::string Hex32(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// A mistake on the command line: reported with a pointer to the help, exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One file's failure: reported, and the next file is processed.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Standard output and error, with the progress line on a terminal. The
// progress line is wiped before anything else is printed, and drawn again
// after it.
class Console {
public:
    explicit Console(size_t files) : total_(files), show_(files > 1 && isatty(STDERR_FILENO)) {}
    ~Console() { Wipe(); }

    void Out(const std::string& text) {
        Wipe();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        Draw();
    }
    void Err(const std::string& text) {
        Wipe();
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        Draw();
    }
    void FileDone() {
        ++done_;
        Wipe();
        Draw();
    }

private:
    void Draw() {
        if (!show_ || done_ >= total_)
            return;
        const std::string line = std::to_string(done_) + " of " + std::to_string(total_) + " files done";
        std::fputs(("\r" + line).c_str(), stderr);
        std::fflush(stderr);
        shown_ = line.size();
    }
    void Wipe() {
        if (!shown_)
            return;
        // Spaces rather than an escape sequence: works on any terminal.
        std::fputs(("\r" + std::string(shown_, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        shown_ = 0;
    }

    size_t total_;
    size_t done_ = 0;
    bool show_;
    size_t shown_ = 0;
};

// Identity of an existing file, so that two names of one file are told apart
// from two files.
struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator<(const FileId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
    bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino; }
};

std::optional<FileId> IdOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool Exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool IsDirectory(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Refuses an output that would destroy something: one of the inputs, or a
// file already there unless --force was given. A folder is left to the
// writer, which reports that it cannot create the file.
void CheckOutput(const QString& out, const std::set<FileId>& inputs, bool force) {
    if (const auto id = IdOf(out); id && inputs.count(*id))
        throw FileError(U8(out) + " is an input file; use --in-place to replace an input");
    if (!force && Exists(out) && !IsDirectory(out))
        throw FileError(U8(out) + " exists; add --force to replace it");
}

std::filesystem::path P(const QString& path) { return PathFromUtf8(U8(path)); }

MemoryStream LoadFile(const QString& path) { return ReadWholeFile(P(path)); }
void SaveFile(const QString& path, const uint8_t* data, size_t size) { ReplaceFile(P(path), data, size); }

void Write(const QString& path, const MemoryStream& stream) {
    SaveFile(path, stream.Data(), static_cast<size_t>(stream.Size()));
}

// ---------------------------------------------------------------- parsing

struct CommandLine {
    QString command;
    QCommandLineParser parser;
    QStringList files;
};

QCommandLineOption HelpOption() { return QCommandLineOption({"h", "help"}, "Shows this help."); }
QCommandLineOption ForceOption() {
    return QCommandLineOption("force", "Replaces an output file that already exists (never an input).");
}

// The one value of an option given at most once; empty when not given.
QString SingleValue(const CommandLine& cl, const QString& name) {
    const QStringList values = cl.parser.values(name);
    if (values.size() > 1)
        throw UsageError("--" + U8(name) + " is given more than once");
    return values.isEmpty() ? QString() : values.first();
}

QString RequiredOutput(const CommandLine& cl) {
    const QString out = SingleValue(cl, "output");
    if (out.isEmpty())
        throw UsageError("the output file is missing: add -o FILE");
    return out;
}

const QString& OneFile(const CommandLine& cl) {
    if (cl.files.isEmpty())
        throw UsageError("the input file is missing");
    if (cl.files.size() > 1)
        throw UsageError("only one input file is taken, not " + std::to_string(cl.files.size()));
    return cl.files.first();
}

std::string Counts(const SceneryReport& r, const SceneryOptions& o) {
    std::vector<std::string> parts;
    if (o.MakeRoads)
        parts.push_back("roads " + std::to_string(r.Roads));
    if (o.SphinxToHouse)
        parts.push_back("Sphinx " + std::to_string(r.Sphinxes));
    if (o.MineShaftToHouse)
        parts.push_back("mine shafts " + std::to_string(r.MineShafts));
    if (o.RepairVandalism)
        parts.push_back("repairs " + std::to_string(r.Repairs));
    std::string text;
    for (const auto& p : parts)
        text += (text.empty() ? "" : ", ") + p;
    return text;
}

const SceneryOptions kAllConversions{true, true, true, true};

// ------------------------------------------------------------------- info

JsonObject InfoJson(const QString& file, const FileFacts* f, const std::string& error) {
    JsonObject o;
    o.Add("file", U8(file));
    o.Add("ok", f != nullptr && f->problems.empty());
    if (f == nullptr) {
        o.Add("error", error);
        for (const char* key : {"size", "decoded_size", "trailer", "inner", "map", "would_change", "problems"})
            o.AddNull(key);
        return o;
    }
    o.AddNull("error");
    o.Add("size", uint64_t(f->size));
    o.Add("decoded_size", uint64_t(f->decodedSize));

    auto withHex = [](JsonObject& obj, const std::string& key, const std::optional<uint32_t>& v) {
        obj.Add(key, v ? std::optional<uint64_t>(*v) : std::nullopt);
        obj.Add(key + "_hex", v ? std::optional<std::string>(Hex32(*v)) : std::nullopt);
    };
    JsonObject trailer;
    withHex(trailer, "stored", f->storedTrailer);
    withHex(trailer, "td4", f->trailerTD4);
    withHex(trailer, "zero_inner", f->trailerZeroInner);
    withHex(trailer, "nonzero_inner", f->trailerNonZeroInner);
    trailer.Add("matches", AddendKey(f->matches));
    trailer.Add("name_takes", AddendKey(f->nameTakes));
    o.Add("trailer", trailer);

    JsonObject inner;
    withHex(inner, "value", f->innerValue);
    withHex(inner, "data_checksum", f->dataChecksum);
    inner.Add("state", InnerStateKey(f->inner));
    o.Add("inner", inner);

    JsonObject map;
    map.Add("complete", f->survey.MapComplete);
    map.Add("end", f->survey.MapComplete ? std::optional<uint64_t>(f->survey.MapEnd) : std::nullopt);
    o.Add("map", map);

    if (f->survey.MapComplete) {
        JsonObject changes;
        changes.Add("roads", uint64_t(f->survey.Roads));
        changes.Add("sphinx", uint64_t(f->survey.Sphinxes));
        changes.Add("mine_shafts", uint64_t(f->survey.MineShafts));
        changes.Add("repairs", uint64_t(f->survey.Repairs));
        o.Add("would_change", changes);
    } else {
        o.AddNull("would_change");
    }
    o.Add("problems", f->problems);
    return o;
}

std::string InfoText(const QString& file, const FileFacts& f) {
    std::string t = U8(file) + "\n";
    auto line = [&t](const std::string& label, const std::string& value) {
        t += "  " + label + std::string(label.size() < 15 ? 15 - label.size() : 1, ' ') + value + "\n";
    };
    line("file size", std::to_string(f.size) + " bytes");
    line("decoded size", std::to_string(f.decodedSize) + " bytes");
    if (f.storedTrailer) {
        line("trailer", Hex32(*f.storedTrailer) + ", matches " + AddendLabel(f.matches));
        auto candidate = [&](Addend a, uint32_t value) {
            const std::string label = "with " + std::string(AddendLabel(a));
            t += "    " + label + std::string(34 - label.size(), ' ') + Hex32(value) +
                 (f.matches == a ? "  <- stored" : "") + "\n";
        };
        candidate(Addend::TD4, *f.trailerTD4);
        candidate(Addend::ZeroInner, *f.trailerZeroInner);
        candidate(Addend::NonZeroInner, *f.trailerNonZeroInner);
        line("name takes", std::string(AddendLabel(f.nameTakes)) + " when saved under this name");
    } else {
        line("trailer", "none (fewer than 4 bytes)");
    }
    switch (f.inner) {
    case InnerState::Absent:
        line("inner value", "none (decoded data shorter than 4 bytes)");
        break;
    case InnerState::Zero:
        line("inner value", "0 (not checked)");
        break;
    case InnerState::Matches:
        line("inner value", Hex32(*f.innerValue) + ", matches the data checksum");
        break;
    case InnerState::Mismatch:
        line("inner value", Hex32(*f.innerValue) + ", does not match the data checksum " + Hex32(*f.dataChecksum));
        break;
    }
    if (f.survey.MapComplete) {
        line("park map", "complete, 16384 tiles, ends at byte " + std::to_string(f.survey.MapEnd));
        line("would change", Counts(f.survey, kAllConversions));
    } else {
        line("park map", "incomplete");
        line("would change", "nothing: the map is incomplete");
    }
    if (f.problems.empty()) {
        line("verdict", "OK");
    } else {
        std::string all;
        for (const auto& p : f.problems)
            all += (all.empty() ? "" : "; ") + p;
        line("verdict", "not a sound saved game: " + all);
    }
    return t;
}

int Info(CommandLine& cl) {
    if (cl.files.isEmpty())
        throw UsageError("no file given");
    const bool json = cl.parser.isSet("json");
    Console console(static_cast<size_t>(cl.files.size()));
    std::vector<JsonObject> objects;
    bool failed = false;
    for (const QString& file : cl.files) {
        try {
            const MemoryStream bytes = LoadFile(file);
            const FileFacts f = Inspect(bytes.Data(), static_cast<size_t>(bytes.Size()), U8(file));
            failed |= !f.problems.empty();
            if (json)
                objects.push_back(InfoJson(file, &f, {}));
            else
                console.Out(InfoText(file, f) + (cl.files.size() > 1 ? "\n" : ""));
        } catch (const std::exception& e) {
            failed = true;
            console.Err("sv4tool info: " + U8(file) + ": " + e.what() + "\n");
            if (json)
                objects.push_back(InfoJson(file, nullptr, e.what()));
        }
        console.FileDone();
    }
    if (json)
        console.Out((objects.size() == 1 ? objects.front().Text() : JsonArray(objects)) + "\n");
    return failed ? kExitFileFailed : kExitOk;
}

// ---------------------------------------------------------------- convert

// Stands in for the window: OK on the dialog, with the boxes given.
class AnswerOk : public CommandHost {
public:
    explicit AnswerOk(const SceneryOptions& boxes) : boxes_(boxes) {}
    int ShowEditSceneryDialog() override { return 1; }
    SceneryOptions SceneryCheckBoxes() override { return boxes_; }
    void ProcessPendingEvents() override {}
    void SetStatusText(const std::string&) override {}
    bool ConfirmConvertDamaged(const std::string&) override { return true; }

private:
    SceneryOptions boxes_;
};

int Convert(CommandLine& cl) {
    const QString out = SingleValue(cl, "output");
    const QString dir = SingleValue(cl, "directory");
    const bool inPlace = cl.parser.isSet("in-place");
    const bool dryRun = cl.parser.isSet("dry-run");
    const bool force = cl.parser.isSet("force");
    const int targets = int(!out.isEmpty()) + int(!dir.isEmpty()) + int(inPlace);
    if (targets > 1)
        throw UsageError("choose one of -o, -d and --in-place");
    if (targets == 0 && !dryRun)
        throw UsageError("say where to write: -o FILE, -d DIR or --in-place (or --dry-run to write nothing)");
    if (cl.files.isEmpty())
        throw UsageError("no file given");
    if (!out.isEmpty() && cl.files.size() > 1)
        throw UsageError("-o takes one input file; use -d DIR for several");

    SceneryOptions options;
    options.MakeRoads = cl.parser.isSet("roads");
    options.SphinxToHouse = cl.parser.isSet("sphinx");
    options.MineShaftToHouse = cl.parser.isSet("mine-shaft");
    options.RepairVandalism = cl.parser.isSet("repair");
    const bool anyConversion =
        options.MakeRoads || options.SphinxToHouse || options.MineShaftToHouse || options.RepairVandalism;

    // Taken before anything is written: a file replaced in place is a new
    // file afterwards, under the same name.
    std::vector<std::optional<FileId>> ids;
    std::set<FileId> inputIds;
    for (const QString& file : cl.files) {
        ids.push_back(IdOf(file));
        if (ids.back())
            inputIds.insert(*ids.back());
    }

    Console console(static_cast<size_t>(cl.files.size()));
    std::set<FileId> seenInputs, written;
    bool failed = false;
    for (qsizetype i = 0; i < cl.files.size(); ++i) {
        const QString& file = cl.files[i];
        try {
            // A second run over the same file would repair it twice.
            if (const auto& id = ids[static_cast<size_t>(i)]; id && !seenInputs.insert(*id).second)
                throw FileError("the same file as an earlier input; skipped");
            QString target;
            if (inPlace)
                target = file;
            else if (!dir.isEmpty())
                target = QDir(dir).filePath(QFileInfo(file).fileName());
            else
                target = out;
            if (!dryRun && !inPlace) {
                if (const auto id = IdOf(target); id && written.count(*id))
                    throw FileError("an earlier input was already written to " + U8(target) + "; skipped");
                CheckOutput(target, inputIds, force);
            }

            Document doc;
            doc.Initialise("QMV Save Game Modifier");
            doc.Open(P(file));
            if (TrailerMatch(doc.WorkStream.Data(), static_cast<size_t>(doc.WorkStream.Size())) == Addend::None)
                console.Err("sv4tool convert: warning: " + U8(file) +
                            ": the trailer matches none of the three addends; converting all the same\n");
            AnswerOk host(options);
            doc.EditScenery(host);
            const std::string counts =
                anyConversion ? Counts(doc.LastReport, options) : "re-encoded, nothing converted";
            if (dryRun) {
                console.Out(U8(file) + " (dry run, nothing written): " + counts + "\n");
            } else {
                if (!inPlace && HasTD4Extension(U8(target)) != HasTD4Extension(U8(file)))
                    console.Err("sv4tool convert: warning: " + U8(target) + ": the trailer follows the input's name " +
                                U8(file) + ", not this one\n");
                doc.Save(P(target));
                if (const auto id = IdOf(target))
                    written.insert(*id);
                console.Out(U8(file) + (inPlace ? " (in place)" : " -> " + U8(target)) + ": " + counts + "\n");
            }
        } catch (const std::exception& e) {
            failed = true;
            console.Err("sv4tool convert: " + U8(file) + ": " + e.what() + "\n");
        }
        console.FileDone();
    }
    return failed ? kExitFileFailed : kExitOk;
}

// ------------------------------------------------- decode, encode, map, sample

// Runs one file's work, reporting a failure as convert does.
int OneFileCommand(const char* command, const QString& file, const std::function<void(Console&)>& work) {
    Console console(1);
    try {
        work(console);
        return kExitOk;
    } catch (const std::exception& e) {
        console.Err(std::string("sv4tool ") + command + ": " + U8(file) + ": " + e.what() + "\n");
        return kExitFileFailed;
    }
}

std::set<FileId> IdsOf(const QString& file) {
    std::set<FileId> ids;
    if (const auto id = IdOf(file))
        ids.insert(*id);
    return ids;
}

int Decode(CommandLine& cl) {
    const QString& file = OneFile(cl);
    const QString out = RequiredOutput(cl);
    const bool force = cl.parser.isSet("force");
    return OneFileCommand("decode", file, [&](Console& console) {
        CheckOutput(out, IdsOf(file), force);
        MemoryStream stream = LoadFile(file);
        const bool matched = TrailerMatch(stream.Data(), static_cast<size_t>(stream.Size())) != Addend::None;
        DecodeSavedGame(stream);
        Write(out, stream);
        if (!matched)
            console.Err("sv4tool decode: warning: " + U8(file) +
                        ": the trailer matches none of the three addends; it may not be a saved game\n");
        console.Out(U8(file) + " -> " + U8(out) + ": " + std::to_string(stream.Size()) + " bytes decoded\n");
    });
}

int Encode(CommandLine& cl) {
    const QString& file = OneFile(cl);
    const QString out = RequiredOutput(cl);
    const QString as = SingleValue(cl, "as");
    const bool force = cl.parser.isSet("force");
    return OneFileCommand("encode", file, [&](Console& console) {
        CheckOutput(out, IdsOf(file), force);
        MemoryStream stream = LoadFile(file);
        EncodeSavedGame(stream, U8(as.isEmpty() ? out : as));
        Write(out, stream);
        const std::string kind = HasTD4Extension(U8(as.isEmpty() ? out : as)) ? "a TD4" : "an SV4";
        console.Out(U8(file) + " -> " + U8(out) + ": " + std::to_string(stream.Size()) +
                    " bytes, with the trailer of " + kind + " file\n");
    });
}

int Map(CommandLine& cl) {
    const QString& file = OneFile(cl);
    const QString out = RequiredOutput(cl);
    const bool force = cl.parser.isSet("force");
    int scale = 4;
    if (const QString s = SingleValue(cl, "scale"); !s.isEmpty()) {
        bool ok = false;
        scale = s.toInt(&ok);
        if (!ok || scale < 1 || scale > kMaxMapScale)
            throw UsageError("--scale takes a whole number from 1 to " + std::to_string(kMaxMapScale) + ", not " +
                             U8(s));
    }
    return OneFileCommand("map", file, [&](Console& console) {
        CheckOutput(out, IdsOf(file), force);
        MemoryStream stream = LoadFile(file);
        DecodeSavedGame(stream);
        const auto image = RenderMap(stream.Data(), static_cast<size_t>(stream.Size()), scale);
        if (!image)
            throw FileError("The park map in this file is incomplete; no picture was written");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image->save(&buffer, "PNG"))
            throw FileError("the picture could not be coded as PNG");
        SaveFile(out, reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()));
        console.Out(U8(file) + " -> " + U8(out) + ": " + std::to_string(image->width()) + " x " +
                    std::to_string(image->height()) + " pixels\n");
    });
}

int Sample(CommandLine& cl) {
    if (!cl.files.isEmpty())
        throw UsageError("sample takes no input file; name the output with -o FILE");
    const QString out = RequiredOutput(cl);
    const bool force = cl.parser.isSet("force");
    uint32_t seed = 1;
    if (const QString s = SingleValue(cl, "seed"); !s.isEmpty()) {
        bool ok = false;
        seed = s.toUInt(&ok);
        if (!ok)
            throw UsageError("--seed takes a whole number from 0 to 4294967295, not " + U8(s));
    }
    return OneFileCommand("sample", out, [&](Console& console) {
        CheckOutput(out, {}, force);
        const testkit::SavedGameBuilder park = BuildSamplePark(seed);
        const std::vector<uint8_t> decoded = park.Decoded();
        const SceneryReport r = SurveyScenery(decoded.data(), decoded.size(), kAllConversions);
        const std::vector<uint8_t> coded = park.Encoded(U8(out));
        SaveFile(out, coded.data(), coded.size());
        console.Out(U8(out) + ": sample park, seed " + std::to_string(seed) + ", " + std::to_string(coded.size()) +
                    " bytes; the conversions would change " + Counts(r, kAllConversions) + "\n");
    });
}

// ------------------------------------------------------------------- help

struct CommandInfo {
    const char* name;
    const char* arguments; // usage after "sv4tool NAME [options]"
    const char* summary;
    const char* details; // after the options
    std::function<void(QCommandLineParser&)> options;
    std::function<int(CommandLine&)> run;
};

const char* const kInfoDetails = R"(For each file: its size, the size of the decoded data, the stored trailer
and the trailers the file's own body gives with each of the three addends
(TD4 -108156, inner value 0 +108156, inner value not 0 +110001), the one it
matches or "none", the addend this program gives a file of that name, the
inner value and whether it is 0, matches the data checksum or does not,
whether the park map is complete, and how many elements each of the four
conversions would change.

Exit code 1 when a file cannot be read or is not a sound saved game (its
trailer matches no addend, its inner value is wrong, or its map is
incomplete); the other files are still reported.

--json prints one object per file, or one array of them for several files.
Keys, always present (null where a value does not apply):
  file, ok, error, size, decoded_size,
  trailer: stored, td4, zero_inner, nonzero_inner (each also as *_hex),
           matches, name_takes ("td4", "zero_inner", "nonzero_inner", "none"),
  inner: value, data_checksum (each also as *_hex),
         state ("zero", "matches", "mismatch", "absent"),
  map: complete, end (the byte just past the map),
  would_change: roads, sphinx, mine_shafts, repairs (null if the map is incomplete),
  problems: a list of texts.
)";

const char* const kConvertDetails = R"(Each file is decoded, converted and encoded exactly as the desktop program's
Edit > Scenery... followed by Save does: the trailer's addend follows the
input file's name. With no conversion flag the file is only re-encoded.
The result replaces the output only once all of it is on disk.

Outputs: -o OUT for one input; -d DIR writes each file into DIR under its
own file name; --in-place replaces each input. An output that already
exists is replaced only with --force, and an input is replaced only with
--in-place. --dry-run needs no output: it prints the counts and writes
nothing. A file whose park map is incomplete is reported and not written;
the other files are still converted (exit code 1).
)";

const char* const kDecodeDetails = R"(Writes the decoded data of any file, as the decoder accepts anything. When the
trailer matches none of the three addends a warning goes to standard error,
and the exit code is still 0.
)";

const char* const kEncodeDetails = R"(Codes decoded data (as decode writes it) into the saved-game form: a nonzero
inner value is refreshed, and the trailer's addend follows the extension of
NAME, or of OUT when --as is not given (TD4 or not).
)";

std::string MapDetails() {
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

const char* const kSampleDetails = R"(Writes a synthetic saved game with a complete map that holds elements for all
four conversions, to try sv4tool and the desktop program without the game.
The same seed (default 1) always gives the same file; the trailer follows
the extension of FILE.
)";

const std::vector<CommandInfo>& Commands() {
    static const std::vector<CommandInfo> commands = {
        {"info", "FILE...", "what a file holds: sizes, checksums, map, what the conversions would change", kInfoDetails,
         [](QCommandLineParser& p) { p.addOption(QCommandLineOption("json", "Prints JSON for scripts.")); }, Info},
        {"convert", "(-o OUT | -d DIR | --in-place) FILE...",
         "applies scenery conversions, as Edit > Scenery... and Save do", kConvertDetails,
         [](QCommandLineParser& p) {
             p.addOption(QCommandLineOption("roads", "Convert double wide tarmac paths to roads."));
             p.addOption(QCommandLineOption("sphinx", "Convert Sphinx to house."));
             p.addOption(QCommandLineOption("mine-shaft", "Convert mine shaft to house."));
             p.addOption(QCommandLineOption("repair", "Repair Vandalized objects."));
             p.addOption(QCommandLineOption({"o", "output"}, "Writes the one input's result to OUT.", "OUT"));
             p.addOption(
                 QCommandLineOption({"d", "directory"}, "Writes each result into DIR under its file name.", "DIR"));
             p.addOption(QCommandLineOption("in-place", "Replaces each input with its result."));
             p.addOption(QCommandLineOption("dry-run", "Prints what would change and writes nothing."));
             p.addOption(ForceOption());
         },
         Convert},
        {"decode", "FILE -o OUT", "writes the decoded data of a file", kDecodeDetails,
         [](QCommandLineParser& p) {
             p.addOption(QCommandLineOption({"o", "output"}, "The file for the decoded data.", "OUT"));
             p.addOption(ForceOption());
         },
         Decode},
        {"encode", "FILE -o OUT [--as NAME]", "codes decoded data into the saved-game form", kEncodeDetails,
         [](QCommandLineParser& p) {
             p.addOption(QCommandLineOption({"o", "output"}, "The file for the saved game.", "OUT"));
             p.addOption(QCommandLineOption("as", "Takes the trailer's addend from NAME instead of OUT.", "NAME"));
             p.addOption(ForceOption());
         },
         Encode},
        {"map", "FILE -o OUT.png [--scale N]", "draws the park map as a PNG picture", nullptr,
         [](QCommandLineParser& p) {
             p.addOption(QCommandLineOption({"o", "output"}, "The PNG file.", "OUT.png"));
             p.addOption(QCommandLineOption(
                 "scale", "Pixels per tile side, 1 to " + QString::number(kMaxMapScale) + " (default 4).", "N"));
             p.addOption(ForceOption());
         },
         Map},
        {"sample", "[--seed N] -o FILE", "writes a synthetic saved game to try things on", kSampleDetails,
         [](QCommandLineParser& p) {
             p.addOption(QCommandLineOption({"o", "output"}, "The saved game to write.", "FILE"));
             p.addOption(QCommandLineOption("seed", "Where things stand in the park (default 1).", "N"));
             p.addOption(ForceOption());
         },
         Sample},
    };
    return commands;
}

std::string ToolHelp() {
    std::string t = "Usage: sv4tool COMMAND [options] [FILE...]\n"
                    "Checks, converts and pictures saved games (.SV4) in bulk; the command-line\n"
                    "companion of QMV Save Game Modifier.\n\nCommands:\n";
    for (const auto& c : Commands())
        t += "  " + std::string(c.name) + std::string(10 - std::string(c.name).size(), ' ') + c.summary + "\n";
    t += "\nOptions:\n"
         "  -h, --help     Shows this help; 'sv4tool COMMAND --help' shows a command's.\n"
         "  -v, --version  Shows the version.\n"
         "\nExit codes: 0 success; 1 a file failed (the other files were still processed);\n"
         "2 usage error.\n";
    return t;
}

std::string CommandHelp(const CommandInfo& c, const QCommandLineParser& parser) {
    QString text = parser.helpText();
    // The parser names only the program; put the command in.
    const qsizetype firstLineEnd = text.indexOf('\n');
    text = "Usage: sv4tool " + QString(c.name) + " [options] " + QString(c.arguments) + text.mid(firstLineEnd);
    std::string t = U8(text);
    t += "\n" + (c.details ? std::string(c.details) : MapDetails());
    return t;
}

int UsageFailure(const std::string& command, const std::string& message) {
    const std::string who = command.empty() ? "sv4tool" : "sv4tool " + command;
    std::fputs((who + ": " + message + "\nTry '" + who + " --help' for more.\n").c_str(), stderr);
    return kExitUsage;
}

} // namespace

int RunSv4Tool(const QStringList& arguments) {
    const QStringList args = arguments.mid(1);
    if (args.isEmpty())
        return UsageFailure("", "no command given; the commands are info, convert, decode, encode, map, sample");
    QString name = args.first();
    QStringList rest = args.mid(1);
    if (name == "-h" || name == "--help" || (name == "help" && rest.isEmpty())) {
        std::fputs(ToolHelp().c_str(), stdout);
        return kExitOk;
    }
    if (name == "-v" || name == "--version") {
        std::fputs("sv4tool " QMV_VERSION "\n", stdout);
        return kExitOk;
    }
    if (name == "help") {
        // "sv4tool help convert" is "sv4tool convert --help".
        name = rest.first();
        rest = {"--help"};
    }
    const CommandInfo* command = nullptr;
    for (const auto& c : Commands())
        if (name == c.name)
            command = &c;
    if (command == nullptr)
        return UsageFailure("", "unknown command '" + U8(name) + "'");

    CommandLine cl;
    cl.command = name;
    cl.parser.setApplicationDescription(QString("sv4tool ") + command->name + ": " + command->summary + ".");
    cl.parser.addOption(HelpOption());
    command->options(cl.parser);
    if (std::string(command->name) != "sample")
        cl.parser.addPositionalArgument("FILE", "The saved game(s) to read.");
    if (!cl.parser.parse(QStringList{"sv4tool"} + rest))
        return UsageFailure(command->name, U8(cl.parser.errorText()));
    if (cl.parser.isSet("help")) {
        std::fputs(CommandHelp(*command, cl.parser).c_str(), stdout);
        return kExitOk;
    }
    cl.files = cl.parser.positionalArguments();
    try {
        return command->run(cl);
    } catch (const UsageError& e) {
        return UsageFailure(command->name, e.what());
    }
}

} // namespace qmv::cli
