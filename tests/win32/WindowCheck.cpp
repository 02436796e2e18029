// The file side of the real-window test, built for Windows and run through
// Wine beside the program:
//   window-check sample OUT
//       writes a synthetic park with paths to convert;
//   window-check expect IN NAME OUT
//       passes when OUT is a sound saved game holding exactly what Edit
//       scenery with only the road box ticked makes of IN opened as NAME;
//   window-check note TITLE
//       passes when the summary of the window titled TITLE ends with the
//       sentence a save under a TD4 name of a park edited under another
//       name gets;
//   window-check run ID
//       runs the command ID ("EditSceneryItem") of the running program as
//       its menu item would, again until a dialog of the program shows;
//       prints that dialog's caption;
//   window-check languages
//       prints the codes of the program's catalogs, one a line;
//   window-check texts CODE
//       passes when the running program's Edit Scenery dialog (opened
//       here, then cancelled) and the menus as the program builds them
//       show their texts in the language CODE, as the catalog translates
//       the English; then closes the program.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "description/Program.h"
#include "document/Edit.h"
#include "document/Inspect.h"
#include "platform/Language.h"
#include "platform/MemoryStream.h"
#include "platform/UserLanguage.h"
#include "platform/Win32Text.h"
#include "testkit/SavedGameBuilder.h"
#include "win32/main.h"

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Sample(const std::filesystem::path& out) {
    const std::vector<uint8_t> bytes = qmv::testkit::RealisticPark(150000, 7).Encoded(out.filename().string());
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file ? 0 : 1;
}

int Expect(const std::filesystem::path& in, const std::string& name, const std::filesystem::path& out) {
    const std::vector<uint8_t> original = ReadAll(in);
    const std::vector<uint8_t> saved = ReadAll(out);
    qmv::MemoryStream work;
    work.Assign(original.data(), original.size());
    qmv::SceneryOptions roads;
    roads.MakeRoads = true;
    const auto report = qmv::EditSavedGame(work, roads, name);
    if (!report || report->Roads == 0) {
        std::fprintf(stderr, "the fixture has no paths to convert\n");
        return 1;
    }
    const std::vector<uint8_t> expected(work.Data(), work.Data() + work.Size());
    if (saved != expected) {
        std::fprintf(stderr, "the saved file (%zu bytes) differs from the expected conversion (%zu bytes)\n",
                     saved.size(), expected.size());
        return 1;
    }
    const qmv::FileFacts facts = qmv::Inspect(saved.data(), saved.size(), out.filename().string());
    if (facts.kind != qmv::FileKind::Sound) {
        std::fprintf(stderr, "the saved file is not a sound saved game: %s\n", facts.reason.c_str());
        return 1;
    }
    std::printf("saved file matches: %zu path tiles became roads, checksums sound\n", report->Roads);
    return 0;
}

int Note(const std::wstring& title) {
    HWND window = FindWindowW(L"QmvMainForm", title.c_str());
    if (!window) {
        std::fprintf(stderr, "no main window of that title\n");
        return 1;
    }
    std::string summary;
    for (HWND child = nullptr; (child = FindWindowExW(window, child, L"STATIC", nullptr));) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(child)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), static_cast<int>(text.size()))));
        for (wchar_t c : text)
            if (c != L'\r')
                summary += c < 0x80 ? static_cast<char>(c) : '?';
    }
    const std::string note = qmv::TrailerKindNote(false);
    if (summary.size() < note.size() || summary.compare(summary.size() - note.size(), note.size(), note) != 0) {
        std::fprintf(stderr, "the summary does not end with the sentence: %s\n", summary.c_str());
        return 1;
    }
    std::printf("the summary says: %s\n", note.c_str());
    return 0;
}

std::string TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return qmv::Utf8FromWide(text);
}

std::string MenuText(HMENU menu, UINT item, UINT by) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, item, text, 256, by);
    return qmv::Utf8FromWide(text);
}

// Counts what is shown as expected and what differs, saying which.
struct Comparison {
    int differ = 0;
    int translated = 0;
    void Expect(const std::string& what, const std::string& shown, const std::string& expected,
                const std::string& english) {
        if (shown != expected) {
            std::fprintf(stderr, "%s shows \"%s\", not \"%s\"\n", what.c_str(), shown.c_str(), expected.c_str());
            ++differ;
        }
        translated += expected != english;
    }
};

// Polls every 100 ms for at most 30 s.
template <class Found>
bool WaitFor(Found found) {
    for (int i = 0; i < 300; ++i) {
        if (found())
            return true;
        Sleep(100);
    }
    return false;
}

// The program's main window, once it is there.
HWND MainWindow() {
    HWND window = nullptr;
    if (!WaitFor([&] { return (window = FindWindowW(L"QmvMainForm", nullptr)) != nullptr; }))
        throw std::runtime_error("no main window");
    return window;
}

// Posts the command with that id to window until a dialog it owns shows:
// the command may wait for a park still opening.
HWND RunCommand(HWND window, const std::string& id) {
    const qmv::ProgramDescription& program = qmv::Program();
    const qmv::CommandEntry* command = program.Find(id);
    if (!command)
        throw std::runtime_error("no command " + id);
    const UINT item = qmv::kFirstCommand + UINT(command - program.commands.data());
    HWND dialog = nullptr;
    const bool shown = WaitFor([&] {
        for (dialog = nullptr; (dialog = FindWindowExW(nullptr, dialog, L"#32770", nullptr));)
            if (GetWindow(dialog, GW_OWNER) == window && IsWindowVisible(dialog))
                return true;
        PostMessageW(window, WM_COMMAND, item, 0);
        Sleep(400);
        return false;
    });
    if (!shown)
        throw std::runtime_error("no dialog showed after " + id);
    return dialog;
}

int Texts(const std::string& code) {
    if (qmv::SetLanguage({code}) != code) {
        std::fprintf(stderr, "the program has no catalog for %s\n", code.c_str());
        return 1;
    }
    const HWND window = MainWindow();
    // The English of each text, to tell a catalog that translates nothing.
    qmv::SetLanguage({"en"});
    const qmv::ProgramDescription english = qmv::Program();
    std::vector<std::string> englishDialog{qmv::EditSceneryCaption(), qmv::OKCaption(), qmv::CancelCaption()};
    for (const qmv::Conversion& c : qmv::Conversions)
        englishDialog.push_back(c.Caption());
    qmv::SetLanguage({code});
    const qmv::ProgramDescription& program = qmv::Program();

    // Wine lets no other process read a window's menus: they are built
    // here as the program builds them, in the language the program's way
    // of choosing gives in this environment.
    qmv::SetLanguage({"en"});
    if (qmv::SetLanguage(qmv::UserLanguages()) != code) {
        std::fprintf(stderr, "the user's languages here choose %s, not %s\n", qmv::CurrentLanguage().c_str(),
                     code.c_str());
        return 1;
    }
    Comparison seen;
    const qmv::TMenuBar menus = qmv::BuildMenuBar(program);
    const HMENU bar = menus.Bar;
    for (size_t i = 0; i < program.menus.size(); ++i)
        seen.Expect("menu " + std::to_string(i), MenuText(bar, UINT(i), MF_BYPOSITION), program.menus[i].caption,
                    english.menus[i].caption);
    for (size_t i = 0; i < program.commands.size(); ++i) {
        const qmv::CommandEntry& c = program.commands[i];
        std::string shown = MenuText(bar, qmv::kFirstCommand + UINT(i), MF_BYCOMMAND);
        shown = shown.substr(0, shown.find('\t'));
        seen.Expect("menu item " + c.id, shown, c.caption, english.commands[i].caption);
    }

    // Edit > Scenery..., once the park named on the command line is open.
    const HWND dialog = RunCommand(window, qmv::command::EditScenery);
    seen.Expect("the dialog's caption", TextOf(dialog), qmv::EditSceneryCaption(), englishDialog[0]);
    seen.Expect("OK", TextOf(GetDlgItem(dialog, IDOK)), qmv::OKCaption(), englishDialog[1]);
    seen.Expect("Cancel", TextOf(GetDlgItem(dialog, IDCANCEL)), qmv::CancelCaption(), englishDialog[2]);
    std::vector<std::string> boxes;
    for (HWND child = nullptr; (child = FindWindowExW(dialog, child, L"Button", nullptr));)
        if ((GetWindowLongPtrW(child, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)
            boxes.push_back(TextOf(child));
    if (boxes.size() != qmv::Conversions.size()) {
        std::fprintf(stderr, "the dialog has %zu check boxes, not %zu\n", boxes.size(), qmv::Conversions.size());
        return 1;
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        seen.Expect("check box " + std::to_string(i), boxes[i], qmv::Conversions[i].Caption(), englishDialog[3 + i]);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    if (!WaitFor([&] { return !IsWindowVisible(dialog); })) {
        std::fprintf(stderr, "the dialog did not close on Cancel\n");
        return 1;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (seen.differ)
        return 1;
    if (code != "en" && seen.translated == 0) {
        std::fprintf(stderr, "the %s catalog translates none of these texts\n", code.c_str());
        return 1;
    }
    std::printf("%s: menus and the Edit Scenery dialog as the catalog has them (%d texts translated)\n", code.c_str(),
                seen.translated);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        // A program in a Wine desktop of its own (QMV_CHECK_DESKTOP) is
        // looked for there.
        if (const wchar_t* desktop = _wgetenv(L"QMV_CHECK_DESKTOP"))
            if (HDESK there = OpenDesktopW(desktop, 0, FALSE, GENERIC_ALL); !there || !SetThreadDesktop(there))
                throw std::runtime_error("cannot look into the desktop named in QMV_CHECK_DESKTOP");
        const std::wstring command = argc > 1 ? argv[1] : L"";
        if (command == L"sample" && argc == 3)
            return Sample(argv[2]);
        if (command == L"expect" && argc == 5)
            return Expect(argv[2], std::filesystem::path(argv[3]).string(), argv[4]);
        if (command == L"note" && argc == 3)
            return Note(argv[2]);
        if (command == L"run" && argc == 3) {
            std::printf("%s\n", TextOf(RunCommand(MainWindow(), qmv::Utf8FromWide(argv[2]))).c_str());
            return 0;
        }
        if (command == L"languages" && argc == 2) {
            for (const std::string& code : qmv::AvailableLanguages())
                if (code != "en")
                    std::printf("%s\n", code.c_str());
            return 0;
        }
        if (command == L"texts" && argc == 3)
            return Texts(qmv::Utf8FromWide(argv[2]));
        std::fprintf(stderr, "usage: window-check sample OUT | expect IN NAME OUT | note TITLE | run ID | languages | texts CODE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window-check: %s\n", e.what());
        return 1;
    }
}
