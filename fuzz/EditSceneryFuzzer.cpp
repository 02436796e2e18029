// The whole edit-scenery command through the document layer: Open a file of
// arbitrary bytes, run Edit scenery, Save. The command either succeeds with
// exactly what the plain codec and walk give, or fails with its message and
// leaves the document as it was opened; Save then writes the buffer whole.
//
// Input: one byte of options (bits 0-3 the four check boxes, bit 4 a TD4
// name instead of SV4, bits 5-7 all set: memory is limited during the
// command to the size in the next three bytes), then the file's bytes.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/Document.h"
#include "fuzz/FuzzSupport.h"
#include "savegame/SaveGame.h"
#include "tests/savegame/Reference.h"

using namespace qmv;

namespace {

std::string g_dir;

struct Host : CommandHost {
    SceneryOptions boxes;
    QString status = "hint";
    int ShowEditSceneryDialog() override { return 1; }
    SceneryOptions SceneryCheckBoxes() override { return boxes; }
    void ProcessPendingEvents() override {}
    void SetStatusText(const QString& text) override { status = text; }
};

fuzz::Bytes Content(const MemoryStream& s) { return fuzz::Bytes(s.Data(), s.Data() + s.Size()); }

fuzz::Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qmv-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    g_dir = tmpl;
    std::atexit(RemoveDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    size_t skip = 1;
    size_t limit = 0;
    if ((flags & 0xE0) == 0xE0) {
        if (size < 4)
            return 0;
        limit = 1 + (size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16);
        skip = 4;
    }
    const fuzz::Bytes file(data + skip, data + size);
    const std::string path = g_dir + ((flags & 0x10) ? "/Track.TD4" : "/Park.SV4");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }

    Document d;
    d.Initialise("QMV Save Game Modifier");
    d.Open(QString::fromStdString(path));
    FUZZ_CHECK(Content(d.WorkStream) == file);
    const QString title = d.Title;

    Host host;
    host.boxes = fuzz::OptionsFrom(flags);
    fuzz::Bytes converted = reference::Decode(file);
    const fuzz::ReferenceResult ref = fuzz::ReferenceConvert(converted, host.boxes);
    const fuzz::Bytes expected = ref.complete ? reference::Encode(converted, path) : file;

    MemoryStream::SetCapacityLimitForTesting(limit);
    std::string error;
    try {
        d.EditScenery(host);
    } catch (const std::exception& e) {
        error = e.what();
    }
    MemoryStream::SetCapacityLimitForTesting(0);

    FUZZ_CHECK(!d.Busy());
    FUZZ_CHECK(Progress == 0.0f);
    FUZZ_CHECK(d.CurrentFileName == QString::fromStdString(path) && d.Title == title);
    if (error.empty()) {
        FUZZ_CHECK(ref.complete);
        FUZZ_CHECK(host.status == "Done");
        FUZZ_CHECK(Content(d.WorkStream) == expected);
        FUZZ_CHECK(d.LastReport.MapComplete && fuzz::SameCounts(d.LastReport, ref));
    } else {
        // Whatever failed, the document is the file as opened.
        FUZZ_CHECK(Content(d.WorkStream) == file);
        if (error == "Out of memory while expanding memory stream") {
            FUZZ_CHECK(limit != 0);
            FUZZ_CHECK(host.status == "hint" || host.status == "Decoding" || host.status == "Encoding");
        } else {
            FUZZ_CHECK(error == "The park map in this file is incomplete; nothing was changed");
            FUZZ_CHECK(!ref.complete);
            FUZZ_CHECK(host.status == "Modifying");
        }
    }

    const std::string out = g_dir + "/Out.SV4";
    d.Save(QString::fromStdString(out));
    FUZZ_CHECK(ReadAll(out) == Content(d.WorkStream));
    return 0;
}
