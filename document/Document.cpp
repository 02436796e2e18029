#include "document/Document.h"

#include <exception>
#include <tuple>
#include <utility>
#include <vector>

#include "description/Conversions.h"
#include "document/Words.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/Files.h"
#include "platform/NameOnDisk.h"
#include "savegame/SaveGame.h"

namespace qmv {

namespace {

// How many bytes the first `points` code points of UTF-8 text take.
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

// Byte offsets of the code points of UTF-8 text, with its size at the end.
std::vector<size_t> Utf8Starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// Whether two paths name one file: the same text, or the same file now, or
// a name of the file that was read (another link to it).
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b, const FileIdentity& read) {
    if (a == b || a.lexically_normal() == b.lexically_normal())
        return true;
    const std::optional<FileIdentity> idA = IdentityOf(a);
    return idA && (*idA == read || idA == IdentityOf(b));
}

// A text made by make(name) and where the name stands in it: a translation
// may put it anywhere. The name's stand-in is a byte no printable name holds.
template <class Make> std::pair<std::string, size_t> Placed(const std::string& name, Make make) {
    std::string text = make(std::string(1, '\x01'));
    const size_t at = text.find('\x01');
    if (at == std::string::npos)
        return {std::move(text), std::string::npos};
    return {text.replace(at, 1, name), at};
}

} // namespace

void Document::Initialise(const std::string& caption, const NotSavedWords& notSaved) {
    WorkStream.Clear();
    CurrentFileName.clear();
    BaseCaption = caption;
    Title = caption;
    notSaved_ = &notSaved;
    SetSummary(StartText());
    open_ = false;
    unsaved_ = false;
    closePending_ = false;
    stamp_.reset();
    trailerForTD4_.reset();
}

void Document::SetSummary(std::string text, size_t nameAt, size_t nameSize) {
    Summary = std::move(text);
    summaryNameAt_ = nameAt;
    summaryNameSize_ = nameSize;
}

std::string Document::FittedSummary(const std::function<bool(const std::string&)>& fits) const {
    if (summaryNameSize_ == 0 || fits(Summary))
        return Summary;
    const std::string name = Summary.substr(summaryNameAt_, summaryNameSize_);
    auto with = [&](size_t keep) {
        return Summary.substr(0, summaryNameAt_) + ElideMiddle(name, keep) +
               Summary.substr(summaryNameAt_ + summaryNameSize_);
    };
    // The longest cut name that fits; the shortest when none does.
    size_t low = 0, high = Utf8Starts(name).size() - 1;
    while (low < high) {
        const size_t mid = (low + high + 1) / 2;
        if (fits(with(mid)))
            low = mid;
        else
            high = mid - 1;
    }
    return with(low);
}

bool Document::Enabled(std::string_view id) const {
    return open_ || (id != command::Save && id != command::EditScenery);
}

bool Document::RequestClose() {
    if (!busy_)
        return true;
    closePending_ = true;
    return false;
}

bool Document::TakePendingClose() {
    if (busy_ || !closePending_)
        return false;
    closePending_ = false;
    return true;
}

std::string Document::TitleFor(const std::string& baseCaption, const std::filesystem::path& path) {
    const std::string text = Utf8FromPath(path);
    std::string name(DisplayFileName(text));
    // At most 255 characters of the name, counted in code points.
    name.resize(Utf8Prefix(name, 255));
    const auto dot = name.rfind('.');
    return baseCaption + " - " + (dot == std::string::npos ? name : name.substr(0, dot));
}

void Document::Open(const std::filesystem::path& chosenPath) {
    if (chosenPath.empty() || busy_)
        return;
    // Read first: only a file that was read whole becomes the document.
    FileStamp stamp;
    // A file too big to be a saved game is refused before it is read, as
    // sv4tool refuses it.
    MemoryStream loaded = ReadWholeFile(chosenPath, &stamp, kMaxCodedSize);
    Load(loaded, chosenPath, Utf8FromPath(chosenPath), stamp);
}

void Document::Open(MemoryStream bytes, const std::string& name) {
    if (busy_)
        return;
    Load(bytes, PathFromUtf8(name), name, std::nullopt);
}

void Document::Load(MemoryStream& loaded, const std::filesystem::path& chosenPath, const std::string& path,
                    const std::optional<FileStamp>& stamp) {
    // Shown on one line whatever bytes the name holds.
    const std::string name = PrintableName(DisplayFileName(path));
    std::string summary;
    std::optional<FileFacts> facts;
    std::string factsError;
    std::optional<ParkMap> map;
    std::string notice;
    const size_t size = static_cast<size_t>(loaded.Size());
    size_t nameAt = 0;
    try {
        // The trailer rule reads the name as it always has.
        std::tie(summary, nameAt) = TranslateOutOfMemory([&] {
            facts = Inspect(loaded, std::string(ExtractFileName(path)));
            auto text = Placed(name, [&](const std::string& n) { return OpenSummary(n, size, &*facts, {}); });
            notice = MapNotice(&*facts);
            map = std::move(facts->map);
            facts->map.reset();
            return text;
        });
    } catch (const OutOfMemoryError&) {
        // Not a verdict on the file: the Open fails and the document stays.
        throw;
    } catch (const std::exception& e) {
        // What cannot be decoded still opens, as any file does.
        std::tie(summary, nameAt) =
            Placed(name, [&](const std::string& n) { return OpenSummary(n, size, nullptr, e.what()); });
        facts.reset();
        factsError = e.what();
        map.reset();
        notice = MapNotice(nullptr);
    }
    // Everything that takes memory comes before the first change.
    std::filesystem::path newName = chosenPath;
    std::string title = TitleFor(BaseCaption, chosenPath);
    CurrentFileName.swap(newName);
    Title.swap(title);
    open_ = true;
    WorkStream.Swap(loaded);
    Map.swap(map);
    MapNoticeText.swap(notice);
    Facts.swap(facts);
    FactsError.swap(factsError);
    SetSummary(std::move(summary), nameAt, nameAt == std::string::npos ? 0 : name.size());
    unsaved_ = false;
    stamp_ = stamp;
    stampFromSave_ = false;
    if (Facts && Facts->matches != Addend::None)
        trailerForTD4_ = Facts->matches == Addend::TD4;
    else
        trailerForTD4_.reset();
}

std::string Document::SaveNote(std::string_view name) const {
    if (!trailerForTD4_ || *trailerForTD4_ == HasTD4Extension(ExtractFileName(name)))
        return {};
    return TrailerKindNote(*trailerForTD4_);
}

void Document::Save(const std::filesystem::path& chosenPath, const Question& confirmReplace) {
    if (chosenPath.empty() || busy_)
        return;
    RefuseUnsavableTarget(chosenPath);
    // Over the document's own file, only what this document last saw there
    // is replaced without a question, and only what the player agreed to
    // replace after one.
    std::optional<FileStamp> expected;
    if (stamp_ && SameFile(chosenPath, CurrentFileName, stamp_->identity)) {
        const std::optional<FileStamp> now = StampOf(chosenPath);
        if (!now && KindOf(chosenPath) == PathKind::Missing) {
            // Gone meanwhile: nothing there to lose.
        } else if (now == stamp_) {
            expected = stamp_;
        } else {
            const std::string name = PrintableName(DisplayFileName(Utf8FromPath(chosenPath)));
            if (!confirmReplace || !confirmReplace(ChangedQuestion(name, stampFromSave_)))
                return;
            expected = now;
        }
    }
    std::filesystem::path newName = chosenPath;
    std::string title = TitleFor(BaseCaption, chosenPath);
    const std::string path = PrintableName(Utf8FromPath(chosenPath));
    const std::string otherNames = OtherNamesNote(NamesOf(chosenPath));
    auto [summary, pathAt] = Placed(path, [&](const std::string& p) { return SaveSummary(p, otherNames); });
    if (const std::string note = SaveNote(NameOnDisk(Utf8FromPath(chosenPath))); !note.empty())
        summary += "\n" + note;
    const FileStamp written = ReplaceFile(chosenPath, WorkStream.Data(), static_cast<size_t>(WorkStream.Size()),
                                          expected ? &*expected : nullptr);
    CurrentFileName.swap(newName);
    Title.swap(title);
    SetSummary(std::move(summary), pathAt, pathAt == std::string::npos ? 0 : path.size());
    unsaved_ = false;
    stamp_ = written;
    stampFromSave_ = true;
}

void Document::Delivered(const std::string& name, const std::string& savedText) {
    std::string summary = savedText;
    if (const std::string note = SaveNote(name); !note.empty())
        summary += "\n" + note;
    SetSummary(std::move(summary));
    unsaved_ = false;
}

EditOutcome Document::EditScenery(const SceneryOptions& options, const Question& convertDamaged,
                                  const EditObserver& observer) {
    if (!MayRun(command::EditScenery))
        return EditOutcome::NotRun;
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } scope(busy_);
    auto status = [&](const std::string& text) {
        if (observer.status)
            observer.status(text);
    };

    const std::string fileName = Utf8FromPath(CurrentFileName);
    EditHooks hooks;
    hooks.beforePhase = [&](EditPhase phase) {
        if (observer.pendingEvents)
            observer.pendingEvents();
        status(PhaseName(phase));
    };
    hooks.convertDamaged = [&](const std::string& reason) {
        return convertDamaged && convertDamaged(DamagedQuestion(PrintableName(DisplayFileName(fileName)), reason));
    };
    std::optional<SceneryReport> report;
    try {
        report = EditSavedGame(WorkStream, options, fileName, hooks);
    } catch (const MapIncompleteError&) {
        // Nothing was changed; say what the summary said of the file.
        status("");
        if (Facts && Facts->kind == FileKind::NotASavedGame)
            throw NotASavedGameError(Facts->reason);
        if (!Facts && !FactsError.empty())
            throw NotASavedGameError(FactsError);
        throw;
    } catch (...) {
        status("");
        throw;
    }
    if (!report) {
        // Declined: nothing was converted and the panel says so.
        status("");
        return EditOutcome::Declined;
    }
    if (Map)
        Map = Map->Converted(options);
    status(DoneText());
    LastReport = *report;
    trailerForTD4_ = HasTD4Extension(ExtractFileName(fileName));
    const bool earlierUnsaved = unsaved_;
    SetSummary(EditSummary(*report, options, earlierUnsaved, *notSaved_));
    unsaved_ = earlierUnsaved;
    for (const Conversion& c : Conversions)
        unsaved_ = unsaved_ || (c.Chosen(options) && (*report).*c.Count());
    return EditOutcome::Done;
}

void RefuseUnsavableTarget(const std::filesystem::path& path) {
    if (KindOf(path) == PathKind::Other)
        ThrowCannotCreate(Utf8FromPath(path), NotARegularFile());
}

std::string ElideMiddle(const std::string& text, size_t keep) {
    const std::vector<size_t> starts = Utf8Starts(text);
    const size_t points = starts.size() - 1;
    if (keep >= points)
        return text;
    const size_t front = (keep + 1) / 2;
    const size_t back = keep - front;
    return text.substr(0, starts[front]) + "\xE2\x80\xA6" /* … */ + text.substr(starts[points - back]);
}

std::string OpenSummary(const std::string& fileName, size_t size, const FileFacts* facts, const std::string& error) {
    if (!facts)
        // TRANSLATORS: the summary of a file just opened: %1$s is its name,
        // %2$s its size ("1.2 KB"), %3$s what is wrong with it.
        return Format(Tr("%1$s, %2$s: not a saved game (%3$s)."), fileName, FormatSize(size), error);
    std::string text;
    switch (facts->kind) {
    case FileKind::NotASavedGame:
        text = Format(Tr("%1$s, %2$s: not a saved game (%3$s)."), fileName, FormatSize(size), facts->reason);
        break;
    case FileKind::Damaged:
        // TRANSLATORS: %1$s is a file's name, %2$s its size, %3$s the damage.
        text = Format(Tr("%1$s, %2$s: damaged saved game (%3$s)."), fileName, FormatSize(size), facts->reason);
        break;
    case FileKind::Sound:
        // TRANSLATORS: %1$s is a file's name, %2$s its size ("1.2 KB").
        text = Format(Tr("%1$s, %2$s: sound saved game."), fileName, FormatSize(size));
        break;
    }
    if (!facts->survey.MapComplete)
        return text;
    std::vector<std::string> parts;
    for (const Conversion& c : Conversions)
        if (const size_t n = facts->survey.*c.Count())
            parts.push_back(c.canConvert(n));
    if (parts.empty())
        return text + "\n" + Tr("Nothing to convert.");
    // TRANSLATORS: %s is a list: "1 path tile, 2 Sphinxes and 1 mine shaft".
    return text + "\n" + Format(Tr("Can be converted: %s."), JoinList(parts));
}

std::string EditSummary(const SceneryReport& r, const SceneryOptions& o, bool earlierUnsaved,
                        const NotSavedWords& notSaved) {
    std::vector<std::string> parts;
    for (const Conversion& c : Conversions)
        if (c.Chosen(o) && r.*c.Count())
            parts.push_back(c.converted(r.*c.Count()));
    if (parts.empty() && earlierUnsaved)
        return std::string(Tr("Nothing more was changed.")) + "\n" + Tr(notSaved.earlierNotSaved);
    if (parts.empty())
        return std::string(Tr("Nothing was changed.")) + "\n" + Tr(notSaved.notSaved);
    // TRANSLATORS: %s is a list: "1 path tile became a road and 2 Sphinxes
    // became houses".
    return Format(Tr("Changed: %s."), JoinList(parts)) + "\n" + Tr(notSaved.notSaved);
}

std::string SaveSummary(const std::string& path, const std::string& otherNamesNote) {
    if (otherNamesNote.empty())
        // TRANSLATORS: %s is where the file was saved.
        return Format(Tr("Saved to %s."), path);
    // TRANSLATORS: %1$s is where the file was saved, %2$s what became of its
    // other names ("its other name (a hard link) still holds the old park").
    return Format(Tr("Saved to %1$s; %2$s."), path, otherNamesNote);
}

std::string OtherNamesNote(uint64_t namesBefore) {
    // Writing over the file in place would keep every name on the new park,
    // but a failure half-way would then leave none of them whole.
    return namesBefore > 1 ? OtherNamesKeepOldPark(namesBefore - 1) : std::string();
}

} // namespace qmv
