// The web page's engine: the document layer behind a plain C interface
// that the page's worker calls. Each open file is a Document of its own,
// read from the in-memory file system the bytes were put into, so that its
// summary, its edit and its refusals are the windows' own. Answers are
// JSON texts, valid until the next call.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "description/EditScenery.h"
#include "description/FileTypes.h"
#include "description/Page.h"
#include "description/Program.h"
#include "document/Document.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "platform/Errors.h"
#include "platform/MemoryStream.h"
#include "savegame/Progress.h"
#include "savegame/SaveGame.h"
#include "web/Details.h"

using Json = nlohmann::json;

// The page listens to these while an edit runs.
EM_JS(void, qmv_js_progress, (double fraction), {
    if (Module["onProgress"])
        Module["onProgress"](fraction);
});
EM_JS(void, qmv_js_status, (const char* text), {
    if (Module["onStatus"])
        Module["onStatus"](UTF8ToString(text));
});

namespace qmv::web {

namespace {

constexpr int kRoads = 1, kSphinx = 2, kMineShaft = 4, kRepair = 8;

SceneryOptions OptionsOf(int bits) {
    SceneryOptions o;
    o.MakeRoads = (bits & kRoads) != 0;
    o.SphinxToHouse = (bits & kSphinx) != 0;
    o.MineShaftToHouse = (bits & kMineShaft) != 0;
    o.RepairVandalism = (bits & kRepair) != 0;
    return o;
}

struct OpenFile {
    std::string name;
    size_t size = 0;
    Document document;
    // What the file is as it was read, and its map as it is now.
    std::optional<FileFacts> facts;
    std::string factsError;
    std::optional<ParkMap> map;
    bool edited = false;
    // The map before the last edit and what that edit applied, for the
    // page's before and after.
    std::optional<ParkMap> before;
    SceneryOptions applied;
    // Why no edit can convert this file. Such a file keeps only what its
    // card shows: its bytes are let go at once.
    std::string refusal;
};

std::map<int, std::unique_ptr<OpenFile>> g_files;
int g_next = 1;
std::string g_answer;
MemoryStream g_saved;
// The last map drawn: one buffer for every file, since the page copies it
// out at once.
std::vector<uint8_t> g_pixels;

const char* Answer(const Json& j) {
    g_answer = j.dump();
    return g_answer.c_str();
}

// The failure's words, as the windows' error report shows them.
std::string Failure() { return ErrorReportText(FailureMessage(std::current_exception())); }

const char* FailureAnswer() {
    Json j;
    j["error"] = Failure();
    return Answer(j);
}

OpenFile* Find(int id) {
    const auto it = g_files.find(id);
    return it == g_files.end() ? nullptr : it->second.get();
}

// The map of the park the document holds now; none when its bytes do not
// decode to a whole one.
void RefreshMap(OpenFile& f) {
    f.map.reset();
    try {
        const QuietProgress quiet;
        MemoryStream decoded;
        decoded.Assign(f.document.WorkStream.Data(), static_cast<size_t>(f.document.WorkStream.Size()));
        DecodeSavedGame(decoded);
        f.map = ParkMap::FromDecoded(decoded.Data(), static_cast<size_t>(decoded.Size()));
    } catch (const std::exception&) {
        // No map to show: the notice says why.
    }
}

Json StateOf(const OpenFile& f, int options) {
    const SceneryOptions chosen = OptionsOf(options);
    Json j;
    j["name"] = f.name;
    j["size"] = f.size;
    j["summary"] = f.document.Summary;
    j["title"] = f.document.Title;
    j["unsaved"] = f.document.Unsaved();
    j["edited"] = f.edited;
    j["kind"] = f.facts ? FileKindKey(f.facts->kind) : "not_a_saved_game";
    j["details"] = f.facts ? DetailsText(f.name, *f.facts) : f.name + ": " + f.factsError + "\n";
    j["notice"] = MapNotice(f.facts ? &*f.facts : nullptr);
    j["hasMap"] = f.map.has_value();
    j["counts"] = f.map ? MapCountsLine(*f.map, chosen) : std::string();
    return j;
}

std::string StripAccessKey(const std::string& caption) {
    std::string text;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size())
            ++i;
        text += caption[i];
    }
    return text;
}

// Answers the edit's question about a damaged file as the page said, or,
// before the page was asked, keeps the question and answers No, which
// leaves the file as it was.
class PageHost : public CommandHost {
public:
    PageHost(SceneryOptions options, int answer) : options_(options), answer_(answer) {}
    int ShowEditSceneryDialog() override { return 1; }
    SceneryOptions SceneryCheckBoxes() override { return options_; }
    void ProcessPendingEvents() override {}
    void SetStatusText(const std::string& text) override { qmv_js_status(text.c_str()); }
    bool ConfirmConvertDamaged(const std::string& question) override {
        question_ = question;
        return answer_ == 1;
    }
    const std::string& Question() const { return question_; }

private:
    SceneryOptions options_;
    int answer_;
    std::string question_;
};

} // namespace

} // namespace qmv::web

using namespace qmv;
using namespace qmv::web;

extern "C" {

// The designed texts the page shows.
EMSCRIPTEN_KEEPALIVE const char* qmv_texts() {
    const ProgramDescription& program = Program();
    const CommandEntry* open = program.Find(command::Open);
    const CommandEntry* edit = program.Find(command::EditScenery);
    Json j;
    j["title"] = ProgramTitle;
    j["open"] = StripAccessKey(open->caption);
    j["openHint"] = LongHint(open->buttonHint);
    j["save"] = page::SaveCaption;
    j["saveHint"] = page::SaveHint;
    j["saveAs"] = page::SaveAsCaption;
    j["saveAsHint"] = page::SaveAsHint;
    j["saveAll"] = page::SaveAllCaption;
    j["saveAllHint"] = page::SaveAllHint;
    j["editScenery"] = edit->hint;
    j["editSceneryDialog"] = EditSceneryCaption;
    j["choices"] = Json::array();
    for (const SceneryChoice& c : SceneryChoices)
        j["choices"].push_back(c.caption);
    j["phases"] = {PhaseName(EditPhase::Decoding), PhaseName(EditPhase::Modifying), PhaseName(EditPhase::Encoding)};
    j["done"] = DoneText;
    j["mapName"] = kParkMapName;
    j["legend"] = Json::array();
    for (const TileLegendEntry& e : kTileLegend)
        j["legend"].push_back({{"rgb", e.rgb}, {"name", e.name}});
    j["mark"] = {{"rgb", kMarkColour}, {"name", kMarkLegend}};
    // The page's own words; those with a name in them have "{name}" where
    // it goes.
    const std::string name = "{name}";
    j["lead"] = page::Lead;
    j["noScript"] = page::NoScript;
    j["dropHere"] = page::DropHere;
    j["dropTypes"] = page::DropTypes;
    j["chooserTypes"] = page::ChooserTypes;
    j["conversionsHeading"] = page::ConversionsHeading;
    j["filesHeading"] = page::FilesHeading;
    j["details"] = page::DetailsCaption;
    j["yes"] = page::YesCaption;
    j["no"] = page::NoCaption;
    j["leavePrompt"] = page::LeavePrompt;
    j["waiting"] = page::WaitingText("{names}");
    j["reading"] = page::ReadingText(name);
    j["opening"] = page::OpeningText(name);
    j["cannotRead"] = page::CannotReadText(name);
    j["copyHeading"] = page::CopyHeading(name, "{copy}");
    j["closeLabel"] = page::CloseLabel(name);
    j["notConverted"] = page::NotConvertedText(name);
    j["mapKey"] = page::MapKeyHeading;
    j["viewLegend"] = page::ViewLegend;
    j["viewBefore"] = page::ViewBefore;
    j["viewAfter"] = page::ViewAfter;
    const FileDialogTypes& types = OpenDialogTypes();
    j["openTypes"] = Json::array();
    for (const FileType& t : ParseFilter(types.filter))
        j["openTypes"].push_back({{"text", t.text}, {"patterns", t.patterns}});
    j["openTypeIndex"] = types.defaultIndex;
    return Answer(j);
}

// Opens a file's bytes under the name it had: the answer holds its id and
// what the window would show for it, or the error that kept it from opening.
EMSCRIPTEN_KEEPALIVE const char* qmv_open(const uint8_t* data, size_t size, const char* name) {
    try {
        const int id = g_next++;
        auto f = std::make_unique<OpenFile>();
        f->name = name;
        f->document.Initialise(ProgramTitle);
        // A name that is no file's name (empty, "..", with a slash in it)
        // cannot be written here, and is refused.
        const std::filesystem::path dir = "/qmv/" + std::to_string(id);
        std::filesystem::create_directories(dir);
        const std::filesystem::path path = dir / f->name;
        {
            std::FILE* out = std::fopen(path.c_str(), "wb");
            const bool written = out && std::fwrite(data, 1, size, out) == size;
            if (out)
                std::fclose(out);
            if (!written)
                throw std::runtime_error("Cannot open file " + f->name);
        }
        struct Remove {
            std::filesystem::path dir;
            ~Remove() {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        } remove{dir};
        f->document.Open(path);
        try {
            const QuietProgress quiet;
            f->facts = Inspect(data, size, f->name);
        } catch (const std::exception& e) {
            f->factsError = e.what();
        }
        RefreshMap(*f);
        f->size = size;
        if (!f->map) {
            // The edit would fail on these bytes before changing anything,
            // and always for the same reason.
            f->refusal = ErrorReportText(f->factsError.empty() ? MapIncompleteError().what() : f->factsError);
            f->document.WorkStream.Clear();
            f->document.WorkStream.ShrinkToFit();
        }
        Json j = StateOf(*f, 0);
        j["id"] = id;
        g_files[id] = std::move(f);
        return Answer(j);
    } catch (...) {
        return FailureAnswer();
    }
}

EMSCRIPTEN_KEEPALIVE const char* qmv_state(int id, int options) {
    OpenFile* f = Find(id);
    if (!f)
        return Answer(Json{{"error", "no such file"}});
    return Answer(StateOf(*f, options));
}

// Edit scenery with the chosen conversions. answer: -1 before the page
// has asked about a damaged file, 0 for its No, 1 for its Yes. outcome:
// "done", "asked" (question holds the question; the file is as it was),
// "declined" or "failed" (error holds the report's text).
EMSCRIPTEN_KEEPALIVE const char* qmv_edit(int id, int options, int answer) {
    OpenFile* f = Find(id);
    if (!f)
        return Answer(Json{{"error", "no such file"}});
    PageHost host(OptionsOf(options), answer);
    std::string outcome, error;
    std::optional<ParkMap> prior = f->map;
    if (!f->refusal.empty()) {
        outcome = "failed";
        error = f->refusal;
    } else {
        SetRedrawProgressPainter([] { qmv_js_progress(Progress); });
        try {
            f->document.EditScenery(host);
            if (!host.Question().empty() && answer != 1)
                outcome = answer == -1 ? "asked" : "declined";
            else
                outcome = "done";
        } catch (...) {
            outcome = "failed";
            error = Failure();
        }
        SetRedrawProgressPainter({});
    }
    if (outcome == "done") {
        f->edited = true;
        f->before = std::move(prior);
        f->applied = OptionsOf(options);
        RefreshMap(*f);
    }
    Json j = StateOf(*f, options);
    j["outcome"] = outcome;
    j["question"] = host.Question();
    j["error"] = error;
    return Answer(j);
}

// The park map, RGBA, 128 * pixelsPerTile pixels a side; null when there
// is none. Before an edit: the park as it is, or (after) as the chosen
// conversions would leave it, their tiles marked. Once edited: the park
// before the last edit, or as it left it, the tiles it changed marked.
EMSCRIPTEN_KEEPALIVE const uint8_t* qmv_map(int id, int options, int pixelsPerTile, int after) {
    OpenFile* f = Find(id);
    if (!f || !f->map)
        return nullptr;
    try {
        const bool compare = f->edited && f->before;
        MapView view;
        view.chosen = compare ? f->applied : OptionsOf(options);
        view.after = after != 0;
        // A mark small enough to fill its tile would hide the colour the
        // park takes there: the park as it will be shows it unmarked.
        view.marks = !view.after || pixelsPerTile > 2;
        MapImage image = DrawParkMap(compare ? *f->before : *f->map, view, pixelsPerTile, PixelFormat::RGBA);
        g_pixels.swap(image.pixels);
        return g_pixels.data();
    } catch (...) {
        return nullptr;
    }
}

// What the tile holds, as the line shown while pointing at it: on the map
// before the last edit, what that edit did to it.
EMSCRIPTEN_KEEPALIVE const char* qmv_tile(int id, int options, int row, int column, int after) {
    OpenFile* f = Find(id);
    if (!f || !f->map || row < 0 || row >= kMapSide || column < 0 || column >= kMapSide)
        return Answer(Json{{"line", ""}});
    if (f->edited && f->before && !after)
        return Answer(Json{{"line", TileLine(*f->before, row, column, f->applied)}});
    return Answer(Json{{"line", TileLine(*f->map, row, column, OptionsOf(options))}});
}

// The bytes a save under name writes: the document's own under its own
// name; under another, coded again with the trailer that name takes.
// Null with the error in qmv_last() when they cannot be made.
EMSCRIPTEN_KEEPALIVE const uint8_t* qmv_saved(int id, const char* name) {
    OpenFile* f = Find(id);
    g_saved.Clear();
    g_saved.ShrinkToFit();
    if (!f) {
        Answer(Json{{"error", "no such file"}});
        return nullptr;
    }
    try {
        const MemoryStream& work = f->document.WorkStream;
        g_saved.Assign(work.Data(), static_cast<size_t>(work.Size()));
        if (f->name != name) {
            const QuietProgress quiet;
            DecodeSavedGame(g_saved);
            EncodeSavedGame(g_saved, name);
        }
        Answer(Json{{"size", g_saved.Size()}});
        return g_saved.Data();
    } catch (...) {
        g_saved.Clear();
        FailureAnswer();
        return nullptr;
    }
}

EMSCRIPTEN_KEEPALIVE const char* qmv_last() { return g_answer.c_str(); }

EMSCRIPTEN_KEEPALIVE void qmv_release_saved() {
    g_saved.Clear();
    g_saved.ShrinkToFit();
}

EMSCRIPTEN_KEEPALIVE void qmv_close(int id) {
    g_files.erase(id);
    std::vector<uint8_t>().swap(g_pixels);
}

// The bytes the engine holds, for a look at what a card costs.
EMSCRIPTEN_KEEPALIVE size_t qmv_memory_in_use() { return mallinfo().uordblks; }

} // extern "C"
