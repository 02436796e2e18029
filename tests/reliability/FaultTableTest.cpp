// Bad inputs and faults through the document layer, one row each: the
// message the user sees, and nothing lost, that is the document in memory
// and every file on disk as they were before, and a later Save still writes
// the document whole.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>

#include "document/Document.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/DocumentState.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::Hex;
using test::CodedOffsetOf;
namespace fs = std::filesystem;

const std::string kCaption = "QMV Save Game Modifier";
// In the words of the file's summary, whose reason stands for %r.
const std::string kIncomplete = "This file is not a saved game (%r); nothing was changed.";
const std::string kOutOfMemory = "Out of memory while expanding memory stream.";

// ---- the saved games the rows are made of --------------------------------

// A park with something for every conversion and park data after the map.
const Bytes& ForestFile() {
    static const Bytes coded = testkit::RealisticPark(400 * 1024, 7).Encoded("Forest.SV4");
    return coded;
}

// Offset in the coded Forest file of the block that holds the byte at that
// fraction of its park map.
size_t ForestBlockInMap(double fraction) {
    const Bytes decoded = testkit::DecodeBytes(ForestFile());
    const size_t mapEnd = WalkMap(decoded.data(), decoded.size(), [](int, const uint8_t*) {});
    return CodedOffsetOf(ForestFile(), size_t(double(mapEnd - 1) * fraction));
}

Bytes Prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = uint8_t(rng());
    return out;
}

// A park of noise, coded in literal blocks of 128, which this program's
// encoder never writes: coding it again takes more bytes than the file.
struct NoisePark {
    Bytes file;
    size_t decodedSize = 0;
    size_t recodedSize = 0;
};
const NoisePark& Noise() {
    static const NoisePark park = [] {
        std::mt19937 rng(11);
        testkit::SavedGameBuilder b;
        for (int t = 0; t < kMapTiles; ++t) {
            testkit::Element e;
            for (auto& x : e)
                x = uint8_t(rng());
            b.Tile(t) = {e};
        }
        for (int i = 0; i < 20000; ++i)
            b.Trailing().push_back(uint8_t(rng()));
        Bytes decoded = b.Decoded();
        // Sound, so that Edit scenery gets as far as encoding.
        WriteLE32(decoded.data() + decoded.size() - 4, DataChecksumOf(decoded.data(), decoded.size() - 4));
        NoisePark p;
        for (size_t at = 0; at < decoded.size(); at += 128) {
            const size_t n = std::min<size_t>(128, decoded.size() - at);
            p.file.push_back(uint8_t(n - 1));
            p.file.insert(p.file.end(), decoded.begin() + long(at), decoded.begin() + long(at + n));
        }
        const uint32_t trailer = FileChecksumOf(p.file.data(), p.file.size()) +
                                 TrailerAddend("Input.SV4", ReadLE32(decoded.data() + decoded.size() - 4));
        p.file.resize(p.file.size() + 4);
        WriteLE32(p.file.data() + p.file.size() - 4, trailer);
        p.decodedSize = decoded.size();
        p.recodedSize = testkit::EncodeBytes(decoded, "Noise.SV4").size();
        return p;
    }();
    return park;
}

// ---- what "nothing lost" compares -----------------------------------------

using test::DocumentState;
using test::StateOf;

// Every entry under a folder: its kind, rights and, for files, bytes.
using DiskState = std::map<std::string, std::string>;
DiskState DiskOf(const fs::path& root) {
    DiskState out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto rel = fs::relative(entry.path(), root).string();
        std::string value = std::to_string(int(entry.symlink_status().permissions()));
        if (entry.is_regular_file()) {
            const auto bytes = test::ReadFile(entry.path().string());
            value += bytes ? ":" + std::string(bytes->begin(), bytes->end()) : ":unreadable";
        } else {
            value += entry.is_directory() ? ":dir" : ":other";
        }
        out[rel] = value;
    }
    return out;
}

// ---- the table ------------------------------------------------------------

enum class Command { Open, Save, EditScenery };
enum class Fault { None, Unprivileged, MemoryLimit };

// What a row's preparation sets up besides its files.
struct RowSetup {
    test::TempDir& dir;
    size_t memoryLimit = 0;
#ifndef _WIN32
    std::unique_ptr<test::SmallFilesystem> small;
#endif
};

struct Row {
    const char* name;
    Command command;
    // Puts the row's files in place and returns the path the command acts
    // on; for Edit scenery, the file opened first.
    std::function<std::string(RowSetup&)> prepare;
    // As the user sees it; "%s" stands for the path.
    std::string message;
    Fault fault = Fault::None;
    // Edit scenery: the last phase named in the status bar before it failed
    // (the bar is back to rest afterwards).
    const char* status = nullptr;
};

// An input file that opens fine, and that Edit scenery then refuses.
std::function<std::string(RowSetup&)> InputFile(std::function<Bytes()> content) {
    return [content](RowSetup& s) {
        const std::string path = s.dir / "Input.SV4";
        test::WriteFile(path, content());
        return path;
    };
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // Files that are not saved games, or not whole ones.
        {"EmptyFile", Command::EditScenery, InputFile([] { return Bytes{}; }), kIncomplete},
        {"OneByte", Command::EditScenery, InputFile([] { return Hex("FF"); }), kIncomplete},
        {"TwoBytes", Command::EditScenery, InputFile([] { return Hex("80 41"); }), kIncomplete},
        {"ThreeBytes", Command::EditScenery, InputFile([] { return Hex("7F 41 42"); }), kIncomplete},
        {"FourBytes", Command::EditScenery, InputFile([] { return Hex("80 80 80 80"); }), kIncomplete},
        {"LiteralBlockRunsPastTheEnd", Command::EditScenery, InputFile([] {
             return test::Concat({Prefix(ForestFile(), ForestBlockInMap(0.5)), Hex("7F 01 02 03 04")});
         }),
         kIncomplete},
        {"RandomBytes", Command::EditScenery, InputFile([] { return RandomBytes(64 * 1024, 3); }), kIncomplete},
        {"TextFile", Command::EditScenery, InputFile([] {
             const std::string text = "My parks\r\n\r\nForest: 1200 guests, rating 870.\r\nDesert: unfinished.\r\n";
             Bytes b;
             for (int i = 0; i < 200; ++i)
                 b.insert(b.end(), text.begin(), text.end());
             return b;
         }),
         kIncomplete},
        {"TruncatedNearTheStart", Command::EditScenery, InputFile([] { return Prefix(ForestFile(), 37); }),
         kIncomplete},
        {"TruncatedInTheMiddleOfTheMap", Command::EditScenery,
         InputFile([] { return Prefix(ForestFile(), ForestBlockInMap(0.5) + 1); }), kIncomplete},
        {"TruncatedBeforeTheLastTile", Command::EditScenery,
         InputFile([] { return Prefix(ForestFile(), ForestBlockInMap(1.0)); }), kIncomplete},
        // 2 bytes become 129: 256 KB of file are 16.5 MB of zeros, in which
        // no tile ever ends.
        {"RunBlocksExpanding64Times", Command::EditScenery, InputFile([] {
             Bytes b;
             for (int i = 0; i < 128 * 1024; ++i)
                 b.insert(b.end(), {0x80, 0x00});
             return b;
         }),
         kIncomplete},

        // 16 MB of file that would be 1.08 GB of data: refused before any
        // of it is made.
        {"DecodesFarTooBig", Command::EditScenery, InputFile([] {
             Bytes b(16u << 20, 0x00);
             for (size_t i = 0; i < b.size(); i += 2)
                 b[i] = 0x80;
             return b;
         }),
         "This file would decode to 1.1 GB, far more than any saved game; nothing was changed.", Fault::None,
         "Decoding"},
        // A whole map with a checksum that does not match, and a player who
        // says No: no error, nothing converted.
        {"DamagedAndDeclined", Command::EditScenery, InputFile([] {
             Bytes b = ForestFile();
             b[b.size() - 2] ^= 0x01;
             return b;
         }),
         "(no error)", Fault::None, ""},
        {"CutShortAfterTheMapAndDeclined", Command::EditScenery, InputFile([] {
             const Bytes decoded = testkit::DecodeBytes(ForestFile());
             const size_t mapEnd = WalkMap(decoded.data(), decoded.size(), [](int, const uint8_t*) {});
             return Prefix(ForestFile(), CodedOffsetOf(ForestFile(), mapEnd + 1000));
         }),
         "(no error)", Fault::None, ""},

        // Files that cannot be read.
        {"FolderChosenAsTheFile", Command::Open,
         [](RowSetup& s) {
             fs::create_directory(s.dir / "Parks.SV4");
             return s.dir / "Parks.SV4";
         },
         "Cannot open file %s: not a regular file."},
#ifndef _WIN32 // POSIX reasons, rights and mounts
        {"MissingFile", Command::Open, [](RowSetup& s) { return s.dir / "Gone.SV4"; },
         "Cannot open file %s: No such file or directory."},
        {"NoReadPermission", Command::Open,
         [](RowSetup& s) {
             test::WriteFile(s.dir / "Locked.SV4", ForestFile());
             fs::permissions(s.dir / "Locked.SV4", fs::perms::owner_write);
             return s.dir / "Locked.SV4";
         },
         "Cannot open file %s: Permission denied.", Fault::Unprivileged},
#endif
        {"MemoryRunsOutWhileReading", Command::Open,
         [](RowSetup& s) {
             test::WriteFile(s.dir / "Big.SV4", Bytes(300000, 0x81));
             s.memoryLimit = 299999;
             return s.dir / "Big.SV4";
         },
         kOutOfMemory, Fault::MemoryLimit},

        // Saves that cannot be made; the old file survives whole.
#ifndef _WIN32 // POSIX reasons, rights and mounts
        {"SaveIntoReadOnlyFolder", Command::Save,
         [](RowSetup& s) {
             fs::create_directory(s.dir / "ReadOnly");
             test::WriteFile(s.dir / "ReadOnly/Forest.SV4", Hex("01 02 03"));
             fs::permissions(s.dir / "ReadOnly", fs::perms(0555));
             return s.dir / "ReadOnly/Forest.SV4";
         },
         "Cannot create file %s: Permission denied.", Fault::Unprivileged},
#endif
        {"SaveIntoMissingFolder", Command::Save, [](RowSetup& s) { return s.dir / "Not there/Forest.SV4"; },
         "Cannot create file %s: No such folder."},
#ifndef _WIN32 // POSIX reasons, rights and mounts
        {"SaveOverReadOnlyFile", Command::Save,
         [](RowSetup& s) {
             test::WriteFile(s.dir / "Kept.SV4", Hex("04 05 06"));
             fs::permissions(s.dir / "Kept.SV4", fs::perms(0444));
             return s.dir / "Kept.SV4";
         },
         "Cannot create file %s: Permission denied.", Fault::Unprivileged},
#endif
        {"SaveOverFolder", Command::Save,
         [](RowSetup& s) {
             fs::create_directory(s.dir / "Folder.SV4");
             return s.dir / "Folder.SV4";
         },
         "Cannot create file %s: not a regular file."},
#ifndef _WIN32 // POSIX reasons, rights and mounts
        {"SaveOverNamedPipe", Command::Save,
         [](RowSetup& s) {
             mkfifo((s.dir / "Pipe.SV4").c_str(), 0644);
             return s.dir / "Pipe.SV4";
         },
         "Cannot create file %s: not a regular file."},
        {"SaveOntoFilesystemThatFillsUp", Command::Save,
         [](RowSetup& s) {
             // Room for the old file and part of the new one.
             s.small = std::make_unique<test::SmallFilesystem>(s.dir / "Small", 64 * 1024);
             if (s.small->Mounted())
                 test::WriteFile(s.dir / "Small/Forest.SV4", Bytes(20000, 0x5A));
             return s.dir / "Small/Forest.SV4";
         },
         "Stream write error: cannot write %s: No space left on device."},
#endif

        // Memory that runs out inside the command.
        {"MemoryRunsOutWhileDecoding", Command::EditScenery,
         [](RowSetup& s) {
             test::WriteFile(s.dir / "Input.SV4", ForestFile());
             // Room for the file's bytes, not for the decoded data.
             s.memoryLimit = ForestFile().size();
             return s.dir / "Input.SV4";
         },
         kOutOfMemory, Fault::MemoryLimit, "Decoding"},
        {"MemoryRunsOutWhileEncoding", Command::EditScenery,
         [](RowSetup& s) {
             test::WriteFile(s.dir / "Input.SV4", Noise().file);
             // Room for the file and the decoded data, not for coding it again.
             s.memoryLimit = std::max(Noise().file.size(), Noise().decodedSize);
             return s.dir / "Input.SV4";
         },
         kOutOfMemory, Fault::MemoryLimit, "Encoding"},
    };
    return rows;
}

class FaultTable : public ::testing::TestWithParam<size_t> {};

// Runs the row's command on the document and checks what the user sees and
// what the document holds afterwards. Returns what went wrong, or nothing;
// it may run in a child process without privileges, so it asserts nothing.
std::string RunCommand(const Row& row, Document& d, const std::string& path, size_t memoryLimit,
                       const std::string& spare) {
    const DocumentState before = StateOf(d);
    std::vector<std::string> phases = {"hint"};
    EditObserver observer;
    observer.status = [&phases](const std::string& text) { phases.push_back(text); };
    std::string shown = "(no error)";
    // Only Edit scenery draws progress; it must leave the bar empty.
    const float progressBefore = row.command == Command::EditScenery ? 0.25f : Progress;
    Progress = progressBefore;
    MemoryStream::SetCapacityLimitForTesting(memoryLimit);
    try {
        switch (row.command) {
        case Command::Open:
            d.Open(path);
            break;
        case Command::Save:
            d.Save(path);
            break;
        case Command::EditScenery:
            d.EditScenery({true, true, true, true}, {}, observer);
            break;
        }
    } catch (const std::exception& e) {
        // The window's error report adds the full stop.
        shown = std::string(e.what()) + ".";
    }
    MemoryStream::SetCapacityLimitForTesting(0);

    std::string expected = row.message;
    if (const auto at = expected.find("%s"); at != std::string::npos)
        expected.replace(at, 2, path);
    if (const auto at = expected.find("%r"); at != std::string::npos)
        expected.replace(at, 2, d.Facts ? d.Facts->reason : d.FactsError);
    if (shown != expected)
        return "the user sees \"" + shown + "\" instead of \"" + expected + "\"";
    if (!(StateOf(d) == before))
        return "the document changed";
    if (d.Busy())
        return "the document stays busy";
    if (row.status && *row.status && (phases.size() < 2 || phases[phases.size() - 2] != row.status))
        return "the edit did not fail in \"" + std::string(row.status) + "\"";
    if (row.command == Command::EditScenery && phases.size() > 1 && phases.back() != "")
        return "the status shows \"" + phases.back() + "\" after the edit, not the rest it returns to";
    if (row.command == Command::EditScenery && Progress != 0.0f)
        return "the progress bar is not empty";
    if (row.command != Command::EditScenery && Progress != progressBefore)
        return "the progress value changed";
    // The document still saves whole.
    d.Save(spare);
    if (test::ReadFile(spare) != before.work)
        return "a later Save does not write the document";
    return "";
}

TEST_P(FaultTable, ShowsTheMessageAndLosesNothing) {
    const Row& row = Rows()[GetParam()];
    test::TempDir dir, spareDir;
#ifdef _WIN32
    RowSetup setup{dir, 0};
    const std::string path = row.prepare(setup);
#else
    RowSetup setup{dir, 0, nullptr};
    const std::string path = row.prepare(setup);
    if (setup.small && !setup.small->Mounted())
        GTEST_SKIP() << "mounting a small filesystem is not allowed here, so a full disk cannot be made";
#endif

    // A document is open already: the previous park must survive a failed
    // Open or Save; Edit scenery works on the row's file.
    test::WriteFile(dir / "Forest.SV4", ForestFile());
    Document d;
    d.Initialise(kCaption);
    d.Open(dir / "Forest.SV4");
    if (row.command == Command::EditScenery)
        d.Open(path);

    const DiskState disk = DiskOf(dir.Path());
    const std::string spare = spareDir / "After.SV4";
    const size_t limit = row.fault == Fault::MemoryLimit ? setup.memoryLimit : 0;
    std::string failure;
#ifndef _WIN32
    if (row.fault == Fault::Unprivileged)
        failure = test::RunUnprivileged([&] { return RunCommand(row, d, path, 0, spare); });
    else
#endif
        failure = RunCommand(row, d, path, limit, spare);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(DiskOf(dir.Path()) == disk) << "a file on disk changed, or one was left behind";
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::Range<size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return Rows()[info.param].name; });

// The rows above rely on these sizes; if the codec's output changes so much
// that they no longer hold, the memory rows would test nothing.
TEST(FaultTableInputs, AreWhatTheRowsNeed) {
    EXPECT_LT(ForestFile().size(), testkit::DecodeBytes(ForestFile()).size());
    EXPECT_GT(Noise().recodedSize, std::max(Noise().file.size(), Noise().decodedSize));
    const Bytes decoded = testkit::DecodeBytes(ForestFile());
    EXPECT_NE(WalkMap(decoded.data(), decoded.size(), [](int, const uint8_t*) {}), 0u);
    EXPECT_GT(ForestFile().size(), 64 * 1024) << "the Forest must not fit on the small filesystem";
}

} // namespace
} // namespace qmv
