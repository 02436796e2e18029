#include "document/Document.h"

#include <exception>
#include <vector>

#include "platform/FileNames.h"
#include "platform/Files.h"
#include "savegame/SaveGame.h"

namespace qmv {

namespace {

// Number of code points in the first `points` code points of UTF-8 text:
// how many bytes they take.
size_t Utf8Prefix(const std::string& text, size_t points) {
    size_t i = 0;
    while (i < text.size() && points > 0) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --points;
    }
    return i;
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string JoinList(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

} // namespace

void Document::Initialise(const std::string& caption) {
    WorkStream.Clear();
    CurrentFileName.clear();
    BaseCaption = caption;
    Title = caption;
    Summary.clear();
    SetAvailable(false);
}

void Document::SetAvailable(bool available) {
    SaveItemEnabled = available;
    SaveBtnEnabled = available;
    EditSceneryItemEnabled = available;
    EditBtnEnabled = available;
}

std::string Document::TitleFor(const std::string& baseCaption, const std::filesystem::path& path) {
    const std::string text = Utf8FromPath(path);
    std::string name(ExtractFileName(text));
    // At most 255 characters of the name, counted in code points.
    name.resize(Utf8Prefix(name, 255));
    const auto dot = name.rfind('.');
    return baseCaption + " - " + (dot == std::string::npos ? name : name.substr(0, dot));
}

void Document::Open(const std::filesystem::path& chosenPath) {
    if (chosenPath.empty() || busy_)
        return;
    // Read first: only a file that was read whole becomes the document.
    MemoryStream loaded = ReadWholeFile(chosenPath);
    const std::string name(ExtractFileName(Utf8FromPath(chosenPath)));
    std::string summary;
    try {
        const FileFacts facts = Inspect(loaded.Data(), static_cast<size_t>(loaded.Size()), name);
        summary = OpenSummary(name, static_cast<size_t>(loaded.Size()), &facts, {});
    } catch (const std::exception& e) {
        // What cannot be decoded still opens, as any file does.
        summary = OpenSummary(name, static_cast<size_t>(loaded.Size()), nullptr, e.what());
    }
    CurrentFileName = chosenPath;
    Title = TitleFor(BaseCaption, CurrentFileName);
    SetAvailable(true);
    WorkStream.Swap(loaded);
    Summary = summary;
}

void Document::Save(const std::filesystem::path& chosenPath) {
    if (chosenPath.empty() || busy_)
        return;
    ReplaceFile(chosenPath, WorkStream.Data(), static_cast<size_t>(WorkStream.Size()));
    CurrentFileName = chosenPath;
    Title = TitleFor(BaseCaption, CurrentFileName);
    Summary = SaveSummary(Utf8FromPath(chosenPath));
}

void Document::EditScenery(CommandHost& host) {
    if (busy_)
        return;
    if (host.ShowEditSceneryDialog() != 1)
        return;
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } scope(busy_);

    // The check boxes are read once "Modifying" shows, as the command has
    // always done; EditSavedGame reads options only after that.
    SceneryOptions options;
    const std::string fileName = Utf8FromPath(CurrentFileName);
    EditHooks hooks;
    hooks.beforePhase = [&](EditPhase phase) {
        host.ProcessPendingEvents();
        host.SetStatusText(PhaseName(phase));
        if (phase == EditPhase::Modifying)
            options = host.SceneryCheckBoxes();
    };
    hooks.convertDamaged = [&](const std::string& reason) {
        return host.ConfirmConvertDamaged(DamagedQuestion(std::string(ExtractFileName(fileName)), reason));
    };
    const std::optional<SceneryReport> report = EditSavedGame(WorkStream, options, fileName, hooks);
    if (!report) {
        // Declined: nothing was converted and the panel says so.
        host.SetStatusText("");
        return;
    }
    host.SetStatusText("Done");
    LastReport = *report;
    Summary = EditSummary(*report, options);
}

std::string DamagedQuestion(const std::string& fileName, const std::string& reason) {
    return fileName + " is damaged: " + reason +
           ".\n\nConverting it writes fresh checksums, so the game could no longer tell that the file is "
           "damaged.\n\nConvert it anyway?";
}

std::string OpenSummary(const std::string& fileName, size_t size, const FileFacts* facts, const std::string& error) {
    std::string text = fileName + ", " + FormatSize(size) + ": ";
    if (!facts)
        return text + "not a saved game (" + error + ").";
    text += FileKindLabel(facts->kind);
    if (facts->kind != FileKind::Sound)
        text += " (" + facts->reason + ")";
    text += ".";
    if (!facts->survey.MapComplete)
        return text;
    const SceneryReport& r = facts->survey;
    std::vector<std::string> parts;
    if (r.Roads)
        parts.push_back(Plural(r.Roads, "path tile", "path tiles"));
    if (r.Sphinxes)
        parts.push_back(Plural(r.Sphinxes, "Sphinx", "Sphinxes"));
    if (r.MineShafts)
        parts.push_back(Plural(r.MineShafts, "mine shaft", "mine shafts"));
    if (r.Repairs)
        parts.push_back(Plural(r.Repairs, "vandalized object", "vandalized objects"));
    if (parts.empty())
        return text + "\nNothing to convert.";
    return text + "\nCan be converted: " + JoinList(parts) + ".";
}

std::string EditSummary(const SceneryReport& r, const SceneryOptions& o) {
    std::vector<std::string> parts;
    if (o.MakeRoads && r.Roads)
        parts.push_back(Plural(r.Roads, "path tile became a road", "path tiles became roads"));
    if (o.SphinxToHouse && r.Sphinxes)
        parts.push_back(Plural(r.Sphinxes, "Sphinx became a house", "Sphinxes became houses"));
    if (o.MineShaftToHouse && r.MineShafts)
        parts.push_back(Plural(r.MineShafts, "mine shaft became a house", "mine shafts became houses"));
    if (o.RepairVandalism && r.Repairs)
        parts.push_back(Plural(r.Repairs, "vandalized object was repaired", "vandalized objects were repaired"));
    const std::string changed = parts.empty() ? "Nothing was changed." : "Changed: " + JoinList(parts) + ".";
    return changed + "\nNot saved yet: File > Save...";
}

std::string SaveSummary(const std::string& path) { return "Saved to " + path + "."; }

} // namespace qmv
