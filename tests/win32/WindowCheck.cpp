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
//       name gets.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "description/Program.h"
#include "document/Edit.h"
#include "document/Inspect.h"
#include "platform/MemoryStream.h"
#include "testkit/SavedGameBuilder.h"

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        const std::wstring command = argc > 1 ? argv[1] : L"";
        if (command == L"sample" && argc == 3)
            return Sample(argv[2]);
        if (command == L"expect" && argc == 5)
            return Expect(argv[2], std::filesystem::path(argv[3]).string(), argv[4]);
        if (command == L"note" && argc == 3)
            return Note(argv[2]);
        std::fprintf(stderr, "usage: window-check sample OUT | expect IN NAME OUT | note TITLE\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window-check: %s\n", e.what());
        return 1;
    }
}
