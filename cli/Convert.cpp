// sv4tool convert: the scenery conversions of Edit > Scenery..., then Save.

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
#include "platform/NameOnDisk.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

namespace {

// DIR/NAME for -d, with "/" on every system so that the messages read the
// same everywhere.
std::string InFolder(const std::string& dir, const std::string& file) {
    const char last = dir.back();
    const bool separated = last == '/' || (std::filesystem::path::preferred_separator == '\\' && last == '\\');
    return dir + (separated ? "" : "/") + Utf8FromPath(PathFromUtf8(file).filename());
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
        throw UsageError("choose one of -o, -d and --in-place");
    if (targets == 0 && !dryRun)
        throw UsageError("say where to write: -o FILE, -d DIR or --in-place (or --dry-run to write nothing)");
    if (files.empty())
        throw UsageError("no file given");
    if (!out.empty() && files.size() > 1)
        throw UsageError("-o takes one input file; use -d DIR for several");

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
            // A second run over the same file would repair it twice.
            if (const auto& id = outputs.InputIdentity(i); id && !seenInputs.insert(*id).second)
                throw FileError("the same file as an earlier input; skipped");
            std::string target;
            if (inPlace)
                target = file;
            else if (!dir.empty())
                target = InFolder(dir, file);
            else
                target = out;
            if (!dryRun && !inPlace)
                outputs.Check(target);
            if (!dryRun)
                SetInterruptMessage("sv4tool convert: interrupted while converting " + file + "; " + target +
                                    (inPlace ? " is either as it was or wholly converted\n"
                                             : " is either as it was or wholly written\n"));

            // In place, the input stays locked until its result has
            // replaced it: a second run on it meanwhile is refused rather
            // than one of the two results lost.
            std::optional<HeldFile> held;
            MemoryStream work;
            if (inPlace && !dryRun) {
                held.emplace(InputPath(file));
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
                throw FileError("damaged saved game: " + damage +
                                "; nothing was written (--accept-damaged converts it all the same)");
            if (damaged)
                console.Err("sv4tool convert: warning: " + file + ": damaged saved game: " + damage +
                            (dryRun ? "; it would be converted all the same\n"
                                    : "; converted all the same, and the result's checksums match again\n"));
            const SceneryReport& report = document.LastReport;

            const std::string counts = anyConversion ? Counts(report, options) : "re-encoded, nothing converted";
            if (dryRun) {
                console.Out(file + " (dry run, nothing written): " + counts + "\n");
            } else {
                if (const std::string note = document.SaveNote(NameOnDisk(target)); !note.empty())
                    console.Err("sv4tool convert: warning: " + target + ": " + note + "\n");
                if (held) {
                    try {
                        const MemoryStream& bytes = document.BytesToSave();
                        ReplaceFile(PathFromUtf8(target), bytes.Data(), static_cast<size_t>(bytes.Size()),
                                    &held->Stamp);
                    } catch (const FileChangedError&) {
                        throw FileError(file + " was changed by another program while it was being converted; "
                                               "nothing was written");
                    }
                } else {
                    WriteOutput(target, document.BytesToSave());
                }
                outputs.Written(target);
                console.Out(file + (inPlace ? " (in place)" : " -> " + target) + ": " + counts + "\n");
            }
        } catch (const std::exception& e) {
            failed = true;
            console.Err("sv4tool convert: " + Shown(file) + ": " + e.what() + "\n");
        }
        console.FileDone();
    }
    SetInterruptMessage("");
    return failed ? kExitFileFailed : kExitOk;
}

const char* const kDetails = R"(Each file is decoded, converted and encoded exactly as the desktop program's
Edit > Scenery... followed by Save does: the trailer's addend follows the
input file's name. With no conversion flag the file is only re-encoded.
The result replaces the output only once all of it is on disk.

Outputs: -o OUT for one input; -d DIR writes each file into DIR under its
own file name; --in-place replaces each input. An output that already
exists is replaced only with --force, and an input is replaced only with
--in-place; a device, a pipe or a folder is never replaced. --dry-run needs
no output: it prints the counts and writes nothing.

A file that is not a saved game (its park map is incomplete) is reported
and not written. A damaged saved game (a complete map, but a checksum that
does not match) is refused too: converting writes fresh checksums, which
would hide the damage from the game. --accept-damaged converts it all the
same, with a warning. The other files are still converted (exit code 1).
)";

std::vector<OptionSpec> Options() {
    // A flag for each check box of the dialog, under its caption.
    std::vector<OptionSpec> options;
    for (const Conversion& c : Conversions)
        options.push_back({{c.flag}, "", std::string(c.caption) + "."});
    options.insert(options.end(), {
                                      {{"o", "output"}, "OUT", "Writes the one input's result to OUT."},
                                      {{"d", "directory"}, "DIR", "Writes each result into DIR under its file name."},
                                      {{"in-place"}, "", "Replaces each input with its result."},
                                      {{"dry-run"}, "", "Prints what would change and writes nothing."},
                                      ForceOption(),
                                      {{"accept-damaged"}, "", "Converts a damaged saved game all the same."},
                                  });
    return options;
}

} // namespace

const CommandEntry& ConvertCommand() {
    static const CommandEntry entry{
        "(-o OUT | -d DIR | --in-place) FILE...",
        "applies scenery conversions, as Edit > Scenery... and Save do",
        kDetails,
        Options(),
        "The saved game(s) to read.",
        Convert,
    };
    return entry;
}

} // namespace qmv::cli
