// The web page's engine: the document layer behind a plain C interface
// that the page's worker calls. Each open file is a Document of its own,
// opened from the bytes the page read, so that its summary, its edit, its
// refusals and the bytes it saves are the windows' own. Answers are JSON
// texts, valid until the next call.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "description/Page.h"
#include "description/Program.h"
#include "document/Details.h"
#include "document/Document.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "platform/Errors.h"
#include "platform/Language.h"
#include "platform/MemoryStream.h"
#include "savegame/Progress.h"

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

// The page numbers its boxes as the rows of Conversions: bit i for row i.
SceneryOptions OptionsOf(int bits) { return OptionsFromBits(static_cast<unsigned>(bits)); }

struct OpenFile {
    std::string name;
    size_t size = 0;
    Document document;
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

Json StateOf(const OpenFile& f, int options) {
    const Document& d = f.document;
    Json j;
    j["name"] = f.name;
    j["size"] = f.size;
    j["summary"] = d.Summary;
    j["title"] = d.Title;
    j["unsaved"] = d.Unsaved();
    j["edited"] = f.edited;
    j["kind"] = d.Facts ? FileKindKey(d.Facts->kind) : "not_a_saved_game";
    j["details"] = d.Facts ? InfoText(f.name, *d.Facts) : f.name + ": " + d.FactsError + "\n";
    j["notice"] = d.MapNoticeText;
    j["hasMap"] = d.Map.has_value();
    j["counts"] = d.Map ? MapCountsLine(*d.Map, OptionsOf(options)) : std::string();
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

} // namespace

} // namespace qmv::web

using namespace qmv;
using namespace qmv::web;

extern "C" {

// The language of every text from here on. preferences: one a line, best
// first (the page's lang parameter or the player's choice, then the
// browser's languages). The answer names the language chosen and every
// language there is, each with its name in itself.
EMSCRIPTEN_KEEPALIVE const char* qmv_set_language(const char* preferences) {
    std::vector<std::string> list;
    const std::string text = preferences;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (end > at)
            list.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    Json j;
    j["language"] = SetLanguage(list);
    j["languages"] = Json::array();
    for (const std::string& code : AvailableLanguages())
        j["languages"].push_back({{"code", code}, {"name", LanguageName(code)}});
    return Answer(j);
}

// The designed texts the page shows, in the language set last.
EMSCRIPTEN_KEEPALIVE const char* qmv_texts() {
    const ProgramDescription& program = Program();
    const CommandEntry* open = program.Find(command::Open);
    const CommandEntry* edit = program.Find(command::EditScenery);
    Json j;
    j["title"] = ProgramTitle;
    j["open"] = StripAccessKey(open->caption);
    j["openHint"] = LongHint(open->buttonHint);
    j["save"] = page::SaveCaption();
    j["saveHint"] = page::SaveHint();
    j["saveAs"] = page::SaveAsCaption();
    j["saveAsHint"] = page::SaveAsHint();
    j["saveAll"] = page::SaveAllCaption();
    j["saveAllHint"] = page::SaveAllHint();
    j["cannotOpen"] = ErrorReportText(CannotOpenMessage("{name}", "{reason}"));
    j["cannotCreate"] = ErrorReportText(CannotCreateMessage("{name}", "{reason}"));
    j["editScenery"] = edit->hint;
    j["editSceneryDialog"] = EditSceneryCaption();
    j["choices"] = Json::array();
    for (const Conversion& c : Conversions)
        j["choices"].push_back(c.Caption());
    j["phases"] = {PhaseName(EditPhase::Decoding), PhaseName(EditPhase::Modifying), PhaseName(EditPhase::Encoding)};
    j["done"] = DoneText();
    j["mapName"] = ParkMapName();
    j["legend"] = Json::array();
    for (const TileLegendEntry& e : TileLegend())
        j["legend"].push_back({{"rgb", e.rgb}, {"name", e.name}});
    j["mark"] = {{"rgb", kMarkColour}, {"name", MarkLegend()}};
    // The page's own words; those with a name in them have "{name}" where
    // it goes.
    const std::string name = "{name}";
    j["lead"] = page::Lead();
    j["noScript"] = page::NoScript();
    j["dropHere"] = page::DropHere();
    j["dropTypes"] = page::DropTypes();
    j["chooserTypes"] = page::ChooserTypes;
    j["conversionsHeading"] = page::ConversionsHeading();
    j["filesHeading"] = page::FilesHeading();
    j["details"] = page::DetailsCaption();
    j["yes"] = page::YesCaption();
    j["no"] = page::NoCaption();
    j["leavePrompt"] = page::LeavePrompt();
    j["waiting"] = page::WaitingText("{names}");
    j["reading"] = page::ReadingText(name);
    j["opening"] = page::OpeningText(name);
    j["grewWhileRead"] = page::GrewWhileReadReason();
    j["shrankWhileRead"] = BecameShorter();
    j["copyHeading"] = page::CopyHeading(name, "{copy}");
    j["closeLabel"] = page::CloseLabel(name);
    j["notConverted"] = page::NotConvertedText(name);
    j["mapKey"] = page::MapKeyHeading();
    j["viewLegend"] = page::ViewLegend();
    j["viewBefore"] = page::ViewBefore();
    j["viewAfter"] = page::ViewAfter();
    return Answer(j);
}

// Opens a file's bytes under the name it had: the answer holds its id and
// what the window would show for it, or the error that kept it from opening.
// data is null when the page had no memory for them.
EMSCRIPTEN_KEEPALIVE const char* qmv_open(const uint8_t* data, size_t size, const char* name) {
    try {
        auto f = std::make_unique<OpenFile>();
        f->name = name;
        // A name that is no file's name is refused: a save under it could
        // not be written anywhere.
        if (f->name.empty() || f->name == "." || f->name == ".." || f->name.find('/') != std::string::npos)
            ThrowCannotOpen(f->name, NoFileName());
        // The page found no memory for the bytes.
        if (!data && size)
            throw OutOfMemoryError();
        MemoryStream bytes;
        bytes.Assign(data, size);
        f->document.Initialise(ProgramTitle, page::NotSaved);
        f->document.Open(std::move(bytes), f->name);
        f->size = size;
        if (!f->document.Map) {
            // No edit can convert these bytes, and each fails for the same
            // reason before it changes anything: it is asked for once, and
            // the bytes are let go. A lack of memory says nothing of them.
            try {
                f->document.EditScenery(SceneryOptions{}, {}, EditObserver{});
            } catch (const OutOfMemoryError&) {
            } catch (...) {
                f->refusal = Failure();
            }
            if (!f->refusal.empty()) {
                f->document.WorkStream.Clear();
                f->document.WorkStream.ShrinkToFit();
            }
        }
        const int id = g_next++;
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
    std::string question;
    EditObserver observer;
    observer.status = [](const std::string& text) { qmv_js_status(text.c_str()); };
    std::string outcome, error;
    std::optional<ParkMap> prior = f->document.Map;
    if (!f->refusal.empty()) {
        outcome = "failed";
        error = f->refusal;
    } else {
        SetRedrawProgressPainter([] { qmv_js_progress(Progress); });
        try {
            const EditOutcome result = f->document.EditScenery(
                OptionsOf(options),
                [&](const std::string& text) {
                    question = text;
                    return answer == 1;
                },
                observer);
            if (result == EditOutcome::Done)
                outcome = "done";
            else
                outcome = answer == -1 ? "asked" : "declined";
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
    }
    Json j = StateOf(*f, options);
    j["outcome"] = outcome;
    j["question"] = question;
    j["error"] = error;
    return Answer(j);
}

// The park map, RGBA, 128 * pixelsPerTile pixels a side; null when there
// is none. Before an edit: the park as it is, or (after) as the chosen
// conversions would leave it, their tiles marked. Once edited: the park
// before the last edit, or as it left it, the tiles it changed marked.
EMSCRIPTEN_KEEPALIVE const uint8_t* qmv_map(int id, int options, int pixelsPerTile, int after) {
    OpenFile* f = Find(id);
    if (!f || !f->document.Map)
        return nullptr;
    try {
        const bool compare = f->edited && f->before;
        MapView view;
        view.chosen = compare ? f->applied : OptionsOf(options);
        view.after = after != 0;
        // A mark small enough to fill its tile would hide the colour the
        // park takes there: the park as it will be shows it unmarked.
        view.marks = !view.after || pixelsPerTile > 2;
        MapImage image = DrawParkMap(compare ? *f->before : *f->document.Map, view, pixelsPerTile, PixelFormat::RGBA);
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
    if (!f || !f->document.Map || row < 0 || row >= kMapSide || column < 0 || column >= kMapSide)
        return Answer(Json{{"line", ""}});
    if (f->edited && f->before && !after)
        return Answer(Json{{"line", TileLine(*f->before, row, column, f->applied)}});
    return Answer(Json{{"line", TileLine(*f->document.Map, row, column, OptionsOf(options))}});
}

// The bytes a save under name writes: the document's own, byte for byte,
// whatever the name; valid until the next call that changes the file. The
// answer (qmv_last) holds their size.
EMSCRIPTEN_KEEPALIVE const uint8_t* qmv_saved(int id, const char* name) {
    OpenFile* f = Find(id);
    if (!f) {
        Answer(Json{{"error", "no such file"}});
        return nullptr;
    }
    const MemoryStream& bytes = f->document.BytesToSave();
    Answer(Json{{"size", bytes.Size()}, {"name", name}});
    return bytes.Data();
}

// Once the page has handed the saved bytes over: how, 0 for a download
// under name, 1 for a file the player chose, 2 for a member name of the zip
// zip. The answer is the file's state, whose summary says so.
EMSCRIPTEN_KEEPALIVE const char* qmv_delivered(int id, const char* name, int how, const char* zip) {
    OpenFile* f = Find(id);
    if (!f)
        return Answer(Json{{"error", "no such file"}});
    const std::string text = how == 1   ? page::SavedAsText(name)
                             : how == 2 ? page::ZippedText(zip, name)
                                        : page::DownloadedText(name);
    f->document.Delivered(name, text);
    return Answer(StateOf(*f, 0));
}

EMSCRIPTEN_KEEPALIVE const char* qmv_last() { return g_answer.c_str(); }

EMSCRIPTEN_KEEPALIVE void qmv_close(int id) {
    g_files.erase(id);
    std::vector<uint8_t>().swap(g_pixels);
}

// The bytes the engine holds, for a look at what a card costs.
EMSCRIPTEN_KEEPALIVE size_t qmv_memory_in_use() { return mallinfo().uordblks; }

} // extern "C"
