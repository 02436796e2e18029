// sv4tool convert: the scenery conversions of Edit > Scenery..., then Save.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "description/Program.h"
#include "document/Document.h"
#include "platform/Interrupts.h"
#include "platform/Language.h"
#include "platform/NameOnDisk.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

// DIR/NAME for -d, joined with "/" so that the messages read the same on
// every system, unless DIR is written with Windows' "\\".
std::string InFolder(const std::string& dir, const std::string& file) {
    const std::string name = Utf8FromPath(PathFromUtf8(file).filename());
    const char last = dir.back();
#ifdef _WIN32
    // "C:" is drive C's current folder.
    if (last == '\\' || last == '/' || (dir.size() == 2 && last == ':'))
        return dir + name;
    const size_t separator = dir.find_last_of("\\/");
    return dir + (separator != std::string::npos ? dir[separator] : '/') + name;
#else
    return dir + (last == '/' ? "" : "/") + name;
#endif
}

// "-" is standard input or output where a stream can stand for a file.
void CheckStandardStreams(const std::vector<std::string>& files, const std::string& dir, bool inPlace) {
    const auto dashes = std::count_if(files.begin(), files.end(), IsStandardStream);
    if (dashes == 0 && !IsStandardStream(dir))
        return;
    if (inPlace)
        throw UsageError(Tr("--in-place cannot replace standard input ('-'); write the result with -o OUT or -o -"));
    if (IsStandardStream(dir))
        throw UsageError(Tr("-d takes a folder; for standard output use -o -"));
    if (!dir.empty())
        throw UsageError(Tr("-d names each result after its input, and standard input ('-') has no name; use -o OUT"));
    if (dashes > 1)
        throw UsageError(Tr("standard input ('-') can be read only once"));
}

// What an interrupt says while files[i] is converted, and once its result
// is written: which files are done and which is as it was.
std::string WhileConverting(const std::vector<std::string>& files, size_t i, const std::string& target, bool inPlace) {
    std::string text = Format(
        inPlace
            // TRANSLATORS: %1$s is the input, %2$s the file being written.
            ? Tr("sv4tool convert: interrupted while converting %1$s; %2$s is either as it was or wholly converted")
            // TRANSLATORS: %1$s is the input, %2$s the file being written.
            : Tr("sv4tool convert: interrupted while converting %1$s; %2$s is either as it was or wholly written"),
        Shown(files[i]), ShownTarget(target));
    if (i == 1)
        // TRANSLATORS: %1$s is the sentence above, which this continues.
        text = Format(Tr("%1$s; the file before it is done"), text);
    if (i > 1) {
        // TRANSLATORS: %1$s is the sentence above, which this continues;
        // %2$s is 2 or more.
        const char* before = TrN("%1$s; the %2$s file before it is done", "%1$s; the %2$s files before it are done", i);
        text = Format(before, text, i);
    }
    return text + "\n";
}

std::string AfterConverting(const std::vector<std::string>& files, size_t i, const std::string& target, bool inPlace) {
    std::string text = Format(inPlace
                                  // TRANSLATORS: %1$s is the input, %2$s the file written.
                                  ? Tr("sv4tool convert: interrupted after converting %1$s; %2$s is wholly converted")
                                  // TRANSLATORS: %1$s is the input, %2$s the file written.
                                  : Tr("sv4tool convert: interrupted after converting %1$s; %2$s is wholly written"),
                              Shown(files[i]), ShownTarget(target));
    const size_t left = files.size() - i - 1;
    const std::string next = left > 0 ? Shown(files[i + 1]) : std::string();
    if (left == 1)
        // TRANSLATORS: %1$s is the sentence above, which this continues;
        // %2$s the next input.
        text = Format(Tr("%1$s, %2$s is as it was"), text, next);
    if (left == 2)
        // TRANSLATORS: as above; "the file after it" is the input after %2$s.
        text = Format(Tr("%1$s, %2$s and the file after it are as they were"), text, next);
    if (left > 2)
        // TRANSLATORS: as above; %3$s is how many inputs come after %2$s, 2
        // or more.
        text = Format(TrN("%1$s, %2$s and the %3$s file after it are as they were",
                          "%1$s, %2$s and the %3$s files after it are as they were", left - 1),
                      text, next, left - 1);
    return text + "\n";
}

int Convert(const Arguments& args) {
    const std::string out = args.Value("output");
    const std::string dir = args.Value("directory");
    const bool inPlace = args.IsSet("in-place");
    const bool dryRun = args.IsSet("dry-run");
    const bool acceptDamaged = args.IsSet("accept-damaged");
    const std::vector<std::string>& files = args.Files();
    const int targets = int(!out.empty()) + int(!dir.empty()) + int(inPlace);
    if (targets > 1)
        throw UsageError(Tr("choose one of -o, -d and --in-place"));
    if (targets == 0 && !dryRun)
        throw UsageError(Tr("say where to write: -o FILE, -d DIR or --in-place (or --dry-run to write nothing)"));
    if (files.empty())
        throw UsageError(Tr("no file given"));
    if (!out.empty() && files.size() > 1)
        throw UsageError(Tr("-o takes one input file; use -d DIR for several"));
    CheckStandardStreams(files, dir, inPlace);

    SceneryOptions options;
    for (const Conversion& c : Conversions)
        options.*c.Option() = args.IsSet(c.flag);
    const bool anyConversion = AnyConversion(options);

    OutputPolicy outputs(files, args.IsSet("force"), true);
    Console console(files.size());
    std::set<FileIdentity> seenInputs;
    bool failed = false;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        try {
            // A second run over the same file would repair it twice; into
            // an output, each name gets its own.
            if (const auto& id = outputs.InputIdentity(i); inPlace && id && !seenInputs.insert(*id).second)
                throw FileError(Tr("the same file as an earlier input; skipped"));
            std::string target;
            if (inPlace)
                target = file;
            else if (!dir.empty())
                target = InFolder(dir, file);
            else
                target = out;
            // A dry run meets what the real run would, short of writing.
            if (!inPlace && !target.empty())
                outputs.Check(target);
            // Standard output has no old content to keep: only a file's
            // state is worth a word when interrupted.
            if (IsStandardStream(target))
                StandardOutputCarriesData();
            else if (!dryRun)
                SetInterruptReport(WhileConverting(files, i, target, inPlace));

            // In place, the input stays locked until its result has
            // replaced it: a second run on it meanwhile is refused rather
            // than one of the two results lost.
            std::optional<HeldFile> held;
            MemoryStream work;
            if (inPlace && !dryRun) {
                held.emplace(InputPath(file), kMaxCodedSize);
                work = std::move(held->Data);
            } else {
                work = ReadInput(file);
            }
            // The trailer follows the input's name, as after Open in the window.
            Document document;
            document.Initialise(ProgramTitle);
            document.Open(std::move(work), NameOnDisk(file));
            bool damaged = false;
            const EditOutcome outcome = document.EditScenery(options, [&](const std::string&) {
                damaged = true;
                return acceptDamaged;
            });
            const std::string damage = damaged && document.Facts ? document.Facts->reason : std::string();
            if (outcome != EditOutcome::Done)
                throw FileError(Format(
                    // TRANSLATORS: %s is what is wrong with the file.
                    Tr("damaged saved game: %s; nothing was written (--accept-damaged converts it all the same)"),
                    damage));
            if (damaged)
                console.Err(WarningLine(
                    "convert", Shown(file),
                    Format(dryRun
                               // TRANSLATORS: %s is what is wrong with the file.
                               ? Tr("damaged saved game: %s; it would be converted all the same")
                               // TRANSLATORS: %s is what is wrong with the file.
                               : Tr("damaged saved game: %s; converted all the same, and the result's checksums "
                                    "match again"),
                           damage)));
            const SceneryReport& report = document.LastReport;

            const std::string counts = anyConversion ? Counts(report, options) : Tr("re-encoded, nothing converted");
            if (dryRun) {
                // TRANSLATORS: %1$s is the file, %2$s what would change in it.
                console.Out(Format(Tr("%1$s (dry run, nothing written): %2$s"), Shown(file), counts) + "\n");
            } else {
                if (!IsStandardStream(target))
                    if (const std::string note = document.SaveNote(NameOnDisk(target)); !note.empty())
                        console.Err(WarningLine("convert", Shown(target), note));
                const uint64_t namesBefore = IsStandardStream(target) ? 0 : NamesOf(PathFromUtf8(target));
                if (held) {
                    try {
                        const MemoryStream& bytes = document.BytesToSave();
                        ReplaceFile(PathFromUtf8(target), bytes.Data(), static_cast<size_t>(bytes.Size()),
                                    &held->Stamp);
                    } catch (const FileChangedError&) {
                        throw FileError(Format(Tr("%s was changed by another program while it was being "
                                                  "converted; nothing was written"),
                                               Shown(file)));
                    }
                } else {
                    WriteOutput(target, document.BytesToSave());
                }
                outputs.Written(target);
                if (!IsStandardStream(target))
                    SetInterruptReport(AfterConverting(files, i, target, inPlace));
                const std::string link = LinkNote(target);
                if (inPlace && link.empty())
                    // TRANSLATORS: %1$s is the file, %2$s what was changed in it.
                    console.Out(Format(Tr("%1$s (in place): %2$s"), Shown(file), counts) + "\n");
                else if (inPlace)
                    // TRANSLATORS: %1$s is the file, %2$s that it is a symbolic
                    // link and where it leads, %3$s what was changed.
                    console.Out(Format(Tr("%1$s (in place; %2$s): %3$s"), Shown(file), link, counts) + "\n");
                else
                    console.Out(Shown(file) + " -> " + ShownTarget(target) + ": " + counts + "\n");
                console.Err(OtherNamesWarning("convert", target, namesBefore));
            }
        } catch (const std::exception& e) {
            failed = true;
            console.Err(FailureLine("convert", Shown(file), Shown(e.what())));
        }
        console.FileDone();
    }
    SetInterruptReport("");
    return failed ? kExitFileFailed : kExitOk;
}

const char* const kDetailsHow = N_(R"(Each file is decoded, converted and encoded exactly as the desktop program's
Edit > Scenery... followed by Save does: the trailer's addend follows the
input file's name. With no conversion flag the file is only re-encoded.
The result replaces the output only once all of it is on disk.
)");

const char* const kDetailsOutputs = N_(R"(Outputs: -o OUT for one input; -d DIR writes each file into DIR under its
own file name; --in-place replaces each input. An output that already
exists is replaced only with --force, and an input is replaced only with
--in-place; a device, a pipe or a folder is never replaced. --dry-run needs
no output: it prints the counts and writes nothing.
)");

const char* const kDetailsRefused = N_(R"(A file that is not a saved game (its park map is incomplete) is reported
and not written. A damaged saved game (a complete map, but a checksum that
does not match) is refused too: converting writes fresh checksums, which
would hide the damage from the game. --accept-damaged converts it all the
same, with a warning. The other files are still converted (exit code 1).
)");

std::vector<OptionSpec> Options() {
    // A flag for each check box of the dialog, under its caption.
    std::vector<OptionSpec> options;
    for (const Conversion& c : Conversions)
        options.push_back({{c.flag}, "", std::string(c.Caption()) + "."});
    options.insert(options.end(), {
                                      // TRANSLATORS: the value's name in "-o <OUT>", as the usage line says it.
                                      {{"o", "output"}, Tr("OUT"), Tr("Writes the one input's result to OUT.")},
                                      {{"d", "directory"},
                                       // TRANSLATORS: the value's name in "-d <DIR>", a folder.
                                       Tr("DIR"),
                                       Tr("Writes each result into DIR under its file name.")},
                                      {{"in-place"}, "", Tr("Replaces each input with its result.")},
                                      {{"dry-run"}, "", Tr("Prints what would change and writes nothing.")},
                                      ForceOption(),
                                      {{"accept-damaged"}, "", Tr("Converts a damaged saved game all the same.")},
                                  });
    return options;
}

} // namespace

const CommandEntry& ConvertCommand() {
    return PerLanguage<CommandEntry>([] {
        return CommandEntry{
            // TRANSLATORS: OUT, DIR and FILE as the help's options and
            // arguments name them; the options stay as they are.
            Tr("(-o OUT | -d DIR | --in-place) FILE..."),
            // TRANSLATORS: Edit > Scenery... and Save as the desktop
            // program's menus say them; at most 75 characters.
            Tr("applies scenery conversions, as Edit > Scenery... and Save do"),
            std::string(Tr(kDetailsHow)) + "\n" + Tr(kDetailsOutputs) + "\n" + Tr(kDetailsRefused),
            Options(),
            Tr("The saved game(s) to read."),
            Convert,
        };
    });
}

} // namespace qmv::cli
