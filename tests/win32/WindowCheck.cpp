// The file side of the real-window test, built for Windows and run through
// Wine beside the program:
//   window-check sample OUT
//       writes a synthetic park with paths to convert;
//   window-check expect IN NAME OUT
//       passes when OUT is a sound saved game holding exactly what Edit
//       scenery with only the road box ticked makes of IN opened as NAME.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

} // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        const std::wstring command = argc > 1 ? argv[1] : L"";
        if (command == L"sample" && argc == 3)
            return Sample(argv[2]);
        if (command == L"expect" && argc == 5)
            return Expect(argv[2], std::filesystem::path(argv[3]).string(), argv[4]);
        std::fprintf(stderr, "usage: window-check sample OUT | expect IN NAME OUT\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window-check: %s\n", e.what());
        return 1;
    }
}
