// sv4tool, run as the built program: exit codes, what it writes and what it
// leaves alone.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

#include "document/Document.h"
#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

extern char** environ;

namespace qmv {
namespace {

using test::Bytes;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using testkit::PathElement;
using testkit::PlainElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

struct Result {
    int code = -1;
    std::string out, err;
};

// The environment of the test less anything that would give Qt a display:
// sv4tool must run without one.
std::vector<std::string> CleanEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) && entry.rfind("DISPLAY=", 0) && entry.rfind("WAYLAND_DISPLAY=", 0))
            env.push_back(entry);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

std::string Slurp(const std::string& path) {
    const auto bytes = ReadFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Runs sv4tool in dir with the arguments; stdout and stderr go to files, so
// neither is a terminal.
Result Tool(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), SV4TOOL_PATH);
    std::vector<std::string> env = CleanEnvironment();
    const std::string outPath = dir.Path().string() + "/.stdout", errPath = dir.Path().string() + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

// Runs sv4tool with a terminal as standard output and error; returns what
// the terminal received.
Result RunOnTerminal(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), SV4TOOL_PATH);
    std::vector<std::string> env = CleanEnvironment();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    Result r;
    char buf[4096];
    ssize_t got;
    while ((got = read(master, buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(got));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A park with one element for each conversion and a few that stay.
SavedGameBuilder SmallPark() {
    SavedGameBuilder park;
    park.Tile(0) = {PlainElement(), PathElement(0x10, 0x02, 0x3A)}; // road
    park.Tile(1) = {PathElement(0x10, 0x0F, 0x90)};                 // road and repair
    park.Tile(2) = {PathElement(0x10, 0x01, 0x20)};                 // a path that stays
    park.Tile(128) = {SceneryElement(kSphinx)};                     // Sphinx
    park.Tile(130) = {PlainElement(), SceneryElement(kMineShaft)};  // mine shaft
    park.Tile(131) = {SceneryElement(kMineShaft, 0x9B)};            // mine shaft
    park.Tile(16383) = {PathElement(0x20, 0x19, 0x00, 0xC5)};       // repair
    park.Tile(500) = {PlainElement(0x0C, 0x10, 0x0F, 0x30)};        // other kind: never changed
    park.Trailing() = test::Hex("10 0F 30 02 09 00 00 00 00 00 00 00 00 00 00 7E");
    return park;
}

// A text file: not a saved game.
const Bytes kText = test::Hex("48 65 6C 6C 6F 2C 20 70 61 72 6B 21 0A");

// Codes decoded data the way another program may have: one literal block
// per byte, and a trailer made with the given addend.
Bytes CodeByteByByte(const Bytes& decoded, uint32_t addend) {
    Bytes coded;
    for (uint8_t b : decoded) {
        coded.push_back(0x00);
        coded.push_back(b);
    }
    const uint32_t trailer = FileChecksumOf(coded.data(), coded.size()) + addend;
    for (int i = 0; i < 4; ++i)
        coded.push_back(uint8_t(trailer >> (8 * i)));
    return coded;
}

struct OkHost : CommandHost {
    SceneryOptions boxes;
    int ShowEditSceneryDialog() override { return 1; }
    SceneryOptions SceneryCheckBoxes() override { return boxes; }
    void ProcessPendingEvents() override {}
    void SetStatusText(const QString&) override {}
};

// What the desktop program writes: Open, Edit scenery with these boxes, Save.
Bytes ThroughTheDocument(const std::string& input, const SceneryOptions& boxes, const std::string& saveAs) {
    Document d;
    d.Initialise("QMV Save Game Modifier");
    d.Open(QString::fromStdString(input));
    OkHost host;
    host.boxes = boxes;
    d.EditScenery(host);
    d.Save(QString::fromStdString(saveAs));
    return *ReadFile(saveAs);
}

QJsonDocument Json(const std::string& text) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ------------------------------------------------------------------ info

TEST(Sv4ToolInfo, ReportsTrailerInnerValueMapAndCounts) {
    TempDir dir;
    SavedGameBuilder zeroInner = SmallPark();
    zeroInner.SetInnerValue(0);
    struct Case {
        std::string name;
        Bytes bytes;
        const char* matches;
        const char* nameTakes;
        const char* inner;
    };
    const Case cases[] = {
        {"park.SV4", SmallPark().Encoded("park.SV4"), "nonzero_inner", "nonzero_inner", "matches"},
        {"zero.SV4", zeroInner.Encoded("zero.SV4"), "zero_inner", "zero_inner", "zero"},
        {"track.td4", SmallPark().Encoded("track.td4"), "td4", "td4", "matches"},
        // Renamed: the trailer was made for a TD4 name.
        {"renamed.SV4", SmallPark().Encoded("x.TD4"), "td4", "nonzero_inner", "matches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        const Result r = Tool(dir, {"info", "--json", c.name});
        EXPECT_EQ(r.code, 0) << r.err;
        const QJsonObject o = Json(r.out).object();
        EXPECT_EQ(o["file"].toString().toStdString(), c.name);
        EXPECT_TRUE(o["ok"].toBool());
        EXPECT_TRUE(o["error"].isNull());
        EXPECT_EQ(o["size"].toInteger(), qint64(c.bytes.size()));
        const Bytes decoded = testkit::DecodeBytes(c.bytes);
        EXPECT_EQ(o["decoded_size"].toInteger(), qint64(decoded.size()));
        const QJsonObject trailer = o["trailer"].toObject();
        const uint32_t stored = ReadLE32(c.bytes.data() + c.bytes.size() - 4);
        EXPECT_EQ(trailer["stored"].toInteger(), qint64(stored));
        EXPECT_EQ(trailer["stored_hex"].toString().toStdString(), QString::asprintf("0x%08X", stored).toStdString());
        const uint32_t body = FileChecksumOf(c.bytes.data(), c.bytes.size() - 4);
        EXPECT_EQ(trailer["td4"].toInteger(), qint64(uint32_t(body - 108156)));
        EXPECT_EQ(trailer["zero_inner"].toInteger(), qint64(uint32_t(body + 108156)));
        EXPECT_EQ(trailer["nonzero_inner"].toInteger(), qint64(uint32_t(body + 110001)));
        EXPECT_EQ(trailer["matches"].toString().toStdString(), c.matches);
        EXPECT_EQ(trailer["name_takes"].toString().toStdString(), c.nameTakes);
        const QJsonObject inner = o["inner"].toObject();
        EXPECT_EQ(inner["state"].toString().toStdString(), c.inner);
        EXPECT_EQ(inner["value"].toInteger(), qint64(ReadLE32(decoded.data() + decoded.size() - 4)));
        EXPECT_EQ(o["map"].toObject()["complete"], true);
        EXPECT_EQ(o["map"].toObject()["end"].toInteger(), qint64(SmallPark().ElementOffset(16383, 1)));
        const QJsonObject counts = o["would_change"].toObject();
        EXPECT_EQ(counts["roads"].toInt(), 2);
        EXPECT_EQ(counts["sphinx"].toInt(), 1);
        EXPECT_EQ(counts["mine_shafts"].toInt(), 2);
        EXPECT_EQ(counts["repairs"].toInt(), 2);
        EXPECT_TRUE(o["problems"].toArray().isEmpty());
    }
}

TEST(Sv4ToolInfo, SaysWhatIsWrongWithAFileThatIsNoSavedGame) {
    TempDir dir;
    WriteFile(dir / "notes.SV4", kText);
    // A whole map, but an inner value that is not the data checksum.
    Bytes decoded = SmallPark().Decoded();
    WriteLE32(decoded.data() + decoded.size() - 4, 0x12345678);
    WriteFile(dir / "bad-inner.SV4", CodeByteByByte(decoded, kAddendNonZeroInner));
    WriteFile(dir / "empty.SV4", {});
    WriteFile(dir / "short.SV4", test::Hex("01 02 03"));

    Result r = Tool(dir, {"info", "notes.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.out, "verdict        not a sound saved game: ")) << r.out;
    EXPECT_TRUE(Contains(r.out, "the trailer matches none of the three addends"));
    EXPECT_TRUE(Contains(r.out, "the park map is incomplete"));

    r = Tool(dir, {"info", "bad-inner.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.out, "0x12345678, does not match the data checksum")) << r.out;
    EXPECT_TRUE(Contains(r.out, "not a sound saved game: the inner value is neither 0 nor the data checksum"));

    r = Tool(dir, {"info", "--json", "notes.SV4", "bad-inner.SV4", "empty.SV4", "short.SV4"});
    EXPECT_EQ(r.code, 1);
    const QJsonArray all = Json(r.out).array();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0]["trailer"]["matches"].toString(), "none");
    EXPECT_TRUE(all[0]["would_change"].isNull());
    EXPECT_EQ(all[0]["map"]["complete"], false);
    EXPECT_EQ(all[1]["inner"]["state"].toString(), "mismatch");
    EXPECT_EQ(all[1]["inner"]["value"].toInteger(), 0x12345678);
    EXPECT_EQ(all[1]["trailer"]["matches"].toString(), "nonzero_inner");
    EXPECT_EQ(all[1]["problems"].toArray().size(), 1);
    for (int i : {2, 3}) {
        EXPECT_EQ(all[i]["decoded_size"].toInt(), 0);
        EXPECT_TRUE(all[i]["trailer"]["stored"].isNull());
        EXPECT_EQ(all[i]["inner"]["state"].toString(), "absent");
        EXPECT_EQ(all[i]["problems"][0].toString(), "the file is too short to hold a trailer");
    }
    EXPECT_EQ(all[3]["size"].toInt(), 3);
}

TEST(Sv4ToolInfo, AMissingFileFailsAndTheOthersAreStillReported) {
    TempDir dir;
    WriteFile(dir / "a.SV4", SmallPark().Encoded());
    const Result r = Tool(dir, {"info", "--json", "missing.SV4", "a.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "missing.SV4: Cannot open file missing.SV4")) << r.err;
    const QJsonArray all = Json(r.out).array();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0]["ok"], false);
    EXPECT_EQ(all[0]["error"].toString(), "Cannot open file missing.SV4");
    EXPECT_TRUE(all[0]["size"].isNull());
    EXPECT_EQ(all[1]["ok"], true);
    // Every object has the same keys, in the same order.
    EXPECT_EQ(all[0].toObject().keys(), all[1].toObject().keys());
}

// --------------------------------------------------------------- convert

TEST(Sv4ToolConvert, WritesWhatOpenEditSceneryAndSaveWrite) {
    TempDir dir;
    SavedGameBuilder zeroInner = SmallPark();
    zeroInner.SetInnerValue(0);
    struct Input {
        std::string name;
        Bytes bytes;
    };
    const Input inputs[] = {
        {"park.SV4", SmallPark().Encoded()},
        {"track.td4", SmallPark().Encoded("track.td4")},
        {"zero.SV4", zeroInner.Encoded()},
        // Coded by someone else, and its trailer made for a TD4 name.
        {"other.SV4", CodeByteByByte(SmallPark().Decoded(), kAddendTD4)},
        {"realistic.SV4", testkit::RealisticPark(120000, 5).Encoded()},
    };
    struct Flags {
        std::vector<std::string> args;
        SceneryOptions boxes;
    };
    const Flags flagSets[] = {
        {{}, {}},
        {{"--roads"}, {true, false, false, false}},
        {{"--sphinx", "--mine-shaft"}, {false, true, true, false}},
        {{"--repair"}, {false, false, false, true}},
        {{"--roads", "--sphinx", "--mine-shaft", "--repair"}, {true, true, true, true}},
    };
    std::filesystem::create_directory(dir.Path() / "out");
    for (const Input& in : inputs) {
        WriteFile(dir / in.name, in.bytes);
        for (const Flags& f : flagSets) {
            SCOPED_TRACE(in.name + " with " + std::to_string(f.args.size()) + " flags");
            const Bytes expected = ThroughTheDocument(dir / in.name, f.boxes, dir / "expected");
            std::vector<std::string> args = {"convert", "-o", "converted.SV4", "--force"};
            args.insert(args.end(), f.args.begin(), f.args.end());
            args.push_back(in.name);
            Result r = Tool(dir, args);
            ASSERT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(ReadFile(dir / "converted.SV4"), expected);

            // The same through -d and --in-place.
            args = {"convert", "-d", "out", "--force", in.name};
            args.insert(args.begin() + 1, f.args.begin(), f.args.end());
            ASSERT_EQ(Tool(dir, args).code, 0);
            EXPECT_EQ(ReadFile(dir / ("out/" + in.name)), expected);
            WriteFile(dir / ("inplace-" + in.name), in.bytes);
            args = {"convert", "--in-place", "inplace-" + in.name};
            args.insert(args.begin() + 1, f.args.begin(), f.args.end());
            ASSERT_EQ(Tool(dir, args).code, 0);
            EXPECT_EQ(ReadFile(dir / ("inplace-" + in.name)), expected);
        }
    }
}

TEST(Sv4ToolConvert, PrintsTheCountsAndADryRunWritesNothing) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "park.SV4", park);
    Result r = Tool(dir, {"convert", "--dry-run", "--roads", "--sphinx", "--mine-shaft", "--repair", "park.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "park.SV4 (dry run, nothing written): roads 2, Sphinx 1, mine shafts 2, repairs 2\n");
    r = Tool(dir, {"convert", "--dry-run", "--in-place", "--repair", "park.SV4"});
    EXPECT_EQ(r.out, "park.SV4 (dry run, nothing written): repairs 2\n");
    EXPECT_EQ(ReadFile(dir / "park.SV4"), park);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});

    r = Tool(dir, {"convert", "--roads", "-o", "roads.SV4", "park.SV4"});
    EXPECT_EQ(r.out, "park.SV4 -> roads.SV4: roads 2\n");
    r = Tool(dir, {"convert", "--in-place", "roads.SV4"});
    EXPECT_EQ(r.out, "roads.SV4 (in place): re-encoded, nothing converted\n");
    // The trailer follows the input's name; a TD4 output name gets a warning.
    r = Tool(dir, {"convert", "-o", "roads.td4", "roads.SV4"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.err, "roads.td4: the trailer follows the input's name roads.SV4")) << r.err;
    EXPECT_EQ(ReadFile(dir / "roads.td4"), ReadFile(dir / "roads.SV4"));
}

TEST(Sv4ToolConvert, AFileThatIsNoSavedGameIsReportedAndNotWritten) {
    TempDir dir;
    Bytes cut = SmallPark().Decoded();
    cut.resize(cut.size() / 2);
    WriteFile(dir / "notes.SV4", kText);
    WriteFile(dir / "cut.SV4", testkit::EncodeBytes(cut));
    for (const std::string name : {"notes.SV4", "cut.SV4"}) {
        SCOPED_TRACE(name);
        const Bytes before = *ReadFile(dir / name);
        Result r = Tool(dir, {"convert", "--roads", "-o", "out.SV4", name});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, name + ": The park map in this file is incomplete; nothing was changed")) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.SV4"));
        r = Tool(dir, {"convert", "--roads", "--in-place", name});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(ReadFile(dir / name), before);
    }
}

TEST(Sv4ToolConvert, SeveralFilesWithOneFailingWritesTheOthers) {
    TempDir dir;
    WriteFile(dir / "a.SV4", SmallPark().Encoded());
    WriteFile(dir / "bad.SV4", kText);
    WriteFile(dir / "c.SV4", testkit::RealisticPark(60000, 3).Encoded());
    std::filesystem::create_directory(dir.Path() / "out");
    const Result r = Tool(dir, {"convert", "--roads", "-d", "out", "a.SV4", "bad.SV4", "missing.SV4", "c.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(test::ListDir(dir.Path() / "out"), (std::vector<std::string>{"a.SV4", "c.SV4"}));
    EXPECT_EQ(ReadFile(dir / "out/c.SV4"), ThroughTheDocument(dir / "c.SV4", {true, false, false, false}, dir / "x"));
    EXPECT_TRUE(Contains(r.err, "bad.SV4: The park map in this file is incomplete"));
    EXPECT_TRUE(Contains(r.err, "missing.SV4: Cannot open file missing.SV4"));
    EXPECT_TRUE(Contains(r.out, "a.SV4 -> out/a.SV4: roads 2\n"));
    EXPECT_TRUE(Contains(r.out, "c.SV4 -> out/c.SV4: roads "));
}

TEST(Sv4ToolConvert, NeverDestroysAFileItWasNotToldToReplace) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    const Bytes keep = test::Hex("4B 45 45 50");
    WriteFile(dir / "park.SV4", park);
    WriteFile(dir / "taken.SV4", keep);

    // An existing output needs --force.
    Result r = Tool(dir, {"convert", "--roads", "-o", "taken.SV4", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "taken.SV4 exists; add --force to replace it")) << r.err;
    EXPECT_EQ(ReadFile(dir / "taken.SV4"), keep);
    r = Tool(dir, {"convert", "--roads", "--force", "-o", "taken.SV4", "park.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(ReadFile(dir / "taken.SV4"), keep);

    // An input is replaced only by --in-place, whatever name it goes by.
    std::filesystem::create_hard_link(dir / "park.SV4", dir / "link.SV4");
    for (const std::string out : {"park.SV4", "./park.SV4", "link.SV4"}) {
        r = Tool(dir, {"convert", "--roads", "--force", "-o", out, "park.SV4"});
        EXPECT_EQ(r.code, 1) << out;
        EXPECT_TRUE(Contains(r.err, "is an input file; use --in-place")) << r.err;
    }
    r = Tool(dir, {"convert", "--roads", "--force", "-d", ".", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(dir / "park.SV4"), park);

    // The same file twice in place is converted once: a second repair would
    // lower the repaired low nibble 8 to 1.
    r = Tool(dir, {"convert", "--repair", "--in-place", "park.SV4", "link.SV4", "./park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "link.SV4: the same file as an earlier input; skipped")) << r.err;
    const Bytes once = testkit::DecodeBytes(*ReadFile(dir / "park.SV4"));
    EXPECT_EQ(once[SmallPark().ElementOffset(1, 0) + 5], 0x08);

    // Two inputs of one name into one folder: the second is not written over
    // the first.
    std::filesystem::create_directories(dir.Path() / "a");
    std::filesystem::create_directories(dir.Path() / "b");
    std::filesystem::create_directories(dir.Path() / "out");
    WriteFile(dir / "a/p.SV4", SmallPark().Encoded());
    WriteFile(dir / "b/p.SV4", testkit::RealisticPark(40000, 2).Encoded());
    r = Tool(dir, {"convert", "--roads", "-d", "out", "a/p.SV4", "b/p.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "b/p.SV4: an earlier input was already written to out/p.SV4")) << r.err;
    EXPECT_EQ(ReadFile(dir / "out/p.SV4"), ThroughTheDocument(dir / "a/p.SV4", {true, false, false, false}, dir / "x"));
}

TEST(Sv4ToolConvert, AnUnwritableOutputFailsAndLeavesNoTrace) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    WriteFile(dir / "plain-file", {1, 2, 3});
    for (const std::string out : {"no-such-folder/out.SV4", "plain-file/out.SV4"}) {
        const Result r = Tool(dir, {"convert", "--roads", "-o", out, "park.SV4"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, "Cannot create file " + out)) << r.err;
    }
    const Result r = Tool(dir, {"convert", "--roads", "-d", "no-such-folder", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "Cannot create file no-such-folder/park.SV4")) << r.err;

    // A read-only folder, for a user who may not write there.
    std::filesystem::create_directory(dir.Path() / "locked");
    std::filesystem::permissions(dir.Path() / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string problem = test::RunUnprivileged([&] {
        const Result locked = Tool(dir, {"convert", "--roads", "-d", "locked", "park.SV4"});
        if (locked.code != 1 || !Contains(locked.err, "Cannot create file locked/park.SV4"))
            return "locked folder: " + std::to_string(locked.code) + " " + locked.err;
        return std::string();
    });
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(test::ListDir(dir.Path() / "locked").empty());
}

TEST(Sv4ToolConvert, AFullDiskKeepsTheOldOutput) {
    TempDir dir;
    const Bytes big = testkit::RealisticPark(400000, 9).Encoded();
    WriteFile(dir / "park.SV4", big);
    test::SmallFilesystem disk(dir / "disk", 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    const Bytes old = test::Repeat(0x55, 4096);
    WriteFile(dir / "disk/out.SV4", old);
    const Result r = Tool(dir, {"convert", "--roads", "--force", "-o", "disk/out.SV4", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "Stream write error")) << r.err;
    EXPECT_EQ(ReadFile(dir / "disk/out.SV4"), old);
    EXPECT_EQ(test::ListDir(dir.Path() / "disk"), std::vector<std::string>{"out.SV4"});
}

// ------------------------------------------------------------ usage errors

TEST(Sv4Tool, UsageErrorsExitWithTwoAndDoNothing) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob", "park.SV4"},
        {"info"},
        {"info", "--bogus", "park.SV4"},
        {"convert", "--roads", "park.SV4"},
        {"convert", "--roads", "-o", "x.SV4", "-d", ".", "park.SV4"},
        {"convert", "-o", "x.SV4", "--in-place", "park.SV4"},
        {"convert", "-o", "x.SV4", "park.SV4", "park.SV4"},
        {"convert", "-o", "x.SV4", "-o", "y.SV4", "park.SV4"},
        {"convert", "--road", "-o", "x.SV4", "park.SV4"},
        {"convert", "-d", "."},
        {"decode", "park.SV4"},
        {"decode", "park.SV4", "park.SV4", "-o", "x"},
        {"encode", "-o", "x.SV4"},
        {"encode", "park.SV4", "-o", "x.SV4", "--as"},
        {"map", "park.SV4", "-o", "x.png", "--scale", "0"},
        {"map", "park.SV4", "-o", "x.png", "--scale", "33"},
        {"map", "park.SV4", "-o", "x.png", "--scale", "big"},
        {"sample"},
        {"sample", "-o", "x.SV4", "--seed", "-1"},
        {"sample", "-o", "x.SV4", "park.SV4"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = Tool(dir, args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_TRUE(Contains(r.err, "--help' for more.")) << r.err;
    }
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
}

TEST(Sv4Tool, HelpForTheToolAndEachCommand) {
    TempDir dir;
    Result r = Tool(dir, {"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* command : {"info", "convert", "decode", "encode", "map", "sample"}) {
        EXPECT_TRUE(Contains(r.out, std::string("\n  ") + command + " ")) << command;
        const Result help = Tool(dir, {command, "--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: sv4tool ") + command + " [options]", 0), 0u) << help.out;
        EXPECT_EQ(Tool(dir, {"help", command}).out, help.out);
    }
    // The map's legend, with its colours.
    r = Tool(dir, {"map", "--help"});
    for (const char* entry : {"#FFD000  the Sphinx", "#FF40FF  a mine shaft", "#FF2020  a vandalized path",
                              "#3070FF  a path the road conversion would change", "#B4B4B4  any other path",
                              "#34503A  other elements only"})
        EXPECT_TRUE(Contains(r.out, entry)) << entry;
}

// --------------------------------------------------------- decode, encode

TEST(Sv4ToolCodec, DecodeThenEncodeGivesAFileOfTheSameData) {
    TempDir dir;
    const Bytes park = testkit::RealisticPark(90000, 4).Encoded();
    WriteFile(dir / "park.SV4", park);
    Result r = Tool(dir, {"decode", "park.SV4", "-o", "park.dat"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const Bytes data = testkit::DecodeBytes(park);
    EXPECT_EQ(ReadFile(dir / "park.dat"), data);

    struct Case {
        std::vector<std::string> args;
        std::string out;
        uint32_t addend;
    };
    // The data came from our own encoder under an SV4 name: coded again
    // under such a name it gives back the very same file.
    const Case cases[] = {
        {{"-o", "again.SV4"}, "again.SV4", kAddendNonZeroInner},
        {{"-o", "again.td4"}, "again.td4", kAddendTD4},
        {{"-o", "again.SV4", "--as", "track.TD4"}, "again.SV4", kAddendTD4},
        {{"-o", "again.td4", "--as", "park.SV4"}, "again.td4", kAddendNonZeroInner},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"encode", "park.dat", "--force"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = Tool(dir, args);
        ASSERT_EQ(r.code, 0) << r.err;
        const Bytes coded = *ReadFile(dir / c.out);
        EXPECT_EQ(testkit::DecodeBytes(coded), data);
        EXPECT_EQ(ReadLE32(coded.data() + coded.size() - 4) - FileChecksumOf(coded.data(), coded.size() - 4), c.addend);
        if (c.addend == kAddendNonZeroInner) {
            EXPECT_EQ(coded, park);
        }
        std::filesystem::remove(dir / c.out);
    }
}

TEST(Sv4ToolCodec, DecodeTakesAnythingAndWarnsWhenTheTrailerMatchesNothing) {
    TempDir dir;
    WriteFile(dir / "notes.txt", kText);
    Result r = Tool(dir, {"decode", "notes.txt", "-o", "notes.dat"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.err, "warning: notes.txt: the trailer matches none of the three addends")) << r.err;
    EXPECT_EQ(ReadFile(dir / "notes.dat"), testkit::DecodeBytes(kText));

    r = Tool(dir, {"decode", "missing.SV4", "-o", "x.dat"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "Cannot open file missing.SV4")) << r.err;
    r = Tool(dir, {"encode", "notes.txt", "-o", "notes.dat"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "notes.dat exists; add --force to replace it")) << r.err;
    r = Tool(dir, {"encode", "notes.txt", "-o", "no-such-folder/x.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "Cannot create file no-such-folder/x.SV4")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "x.dat"));
}

// -------------------------------------------------------------------- map

TEST(Sv4ToolMap, OneSquarePerTileInTheColourOfWhatItHolds) {
    TempDir dir;
    SavedGameBuilder park;
    auto at = [](int row, int column) { return row * 128 + column; };
    park.Tile(at(0, 0)) = {PlainElement(), PathElement(0x10, 0x00, 0x30)}; // road
    park.Tile(at(0, 1)) = {PathElement(0x10, 0x00, 0x40)};                 // other path
    park.Tile(at(0, 2)) = {PathElement(0x10, 0x0C, 0x30)};                 // vandalized beats road
    park.Tile(at(1, 0)) = {PathElement(0x10, 0x00, 0x60), SceneryElement(kSphinx)};
    park.Tile(at(1, 5)) = {SceneryElement(kMineShaft), PathElement(0x20, 0x09, 0x00)};
    park.Tile(at(127, 127)) = {PathElement(0x40, 0x00, 0x30)}; // a road already
    park.Tile(at(64, 3)) = {SceneryElement(5), PlainElement(0x0C, 0x10, 0x00, 0x30)};
    WriteFile(dir / "park.SV4", park.Encoded());

    struct Tile {
        int row, column;
        QRgb colour;
    };
    const Tile tiles[] = {
        {0, 0, 0x3070FF},     {0, 1, 0xB4B4B4},  {0, 2, 0xFF2020},   {1, 0, 0xFFD000},   {1, 5, 0xFF40FF},
        {127, 127, 0xB4B4B4}, {64, 3, 0x34503A}, {0, 127, 0x34503A}, {127, 0, 0x34503A},
    };
    for (int scale : {4, 1, 3}) {
        SCOPED_TRACE(scale);
        std::vector<std::string> args = {"map", "park.SV4", "-o", "park.png", "--force"};
        if (scale != 4)
            args.insert(args.end(), {"--scale", std::to_string(scale)});
        const Result r = Tool(dir, args);
        ASSERT_EQ(r.code, 0) << r.err;
        QImage image;
        ASSERT_TRUE(image.load(QString::fromStdString(dir / "park.png"), "PNG"));
        EXPECT_EQ(image.width(), 128 * scale);
        EXPECT_EQ(image.height(), 128 * scale);
        for (const Tile& t : tiles)
            for (int dy : {0, scale - 1})
                for (int dx : {0, scale - 1})
                    EXPECT_EQ(image.pixel(t.column * scale + dx, t.row * scale + dy) & 0xFFFFFF, t.colour)
                        << t.row << "," << t.column;
    }
}

TEST(Sv4ToolMap, NoPictureOfAnIncompleteMap) {
    TempDir dir;
    WriteFile(dir / "notes.SV4", kText);
    const Result r = Tool(dir, {"map", "notes.SV4", "-o", "notes.png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "The park map in this file is incomplete; no picture was written")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "notes.png"));
}

// ----------------------------------------------------------------- sample

TEST(Sv4ToolSample, ADeterministicCompleteParkWithWorkForEveryConversion) {
    TempDir dir;
    ASSERT_EQ(Tool(dir, {"sample", "--seed", "7", "-o", "a.SV4"}).code, 0);
    ASSERT_EQ(Tool(dir, {"sample", "-o", "b.SV4", "--seed", "7"}).code, 0);
    ASSERT_EQ(Tool(dir, {"sample", "-o", "c.SV4", "--seed", "8"}).code, 0);
    ASSERT_EQ(Tool(dir, {"sample", "-o", "d.td4"}).code, 0);
    EXPECT_EQ(ReadFile(dir / "a.SV4"), ReadFile(dir / "b.SV4"));
    EXPECT_NE(ReadFile(dir / "a.SV4"), ReadFile(dir / "c.SV4"));
    EXPECT_EQ(Tool(dir, {"sample", "-o", "a.SV4"}).code, 1); // exists

    const Result r = Tool(dir, {"info", "--json", "a.SV4", "c.SV4", "d.td4"});
    EXPECT_EQ(r.code, 0) << r.out;
    const QJsonArray all = Json(r.out).array();
    ASSERT_EQ(all.size(), 3);
    for (const auto& v : all) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o["ok"], true);
        for (const char* key : {"roads", "sphinx", "mine_shafts", "repairs"})
            EXPECT_GT(o["would_change"].toObject()[key].toInt(), 0) << key;
    }
    EXPECT_EQ(all[0]["trailer"]["matches"].toString(), "nonzero_inner");
    EXPECT_EQ(all[2]["trailer"]["matches"].toString(), "td4");
    EXPECT_EQ(all[0]["would_change"]["sphinx"].toInt(), 1);
}

// --------------------------------------------------------------- progress

TEST(Sv4ToolProgress, OnATerminalOnlyAndOnlyForSeveralFiles) {
    TempDir dir;
    WriteFile(dir / "a.SV4", SmallPark().Encoded());
    WriteFile(dir / "b.SV4", SmallPark().Encoded());
    WriteFile(dir / "c.SV4", SmallPark().Encoded());
    Result r = RunOnTerminal(dir, {"info", "a.SV4", "b.SV4", "c.SV4"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.out, "\r1 of 3 files done")) << r.out;
    EXPECT_TRUE(Contains(r.out, "\r2 of 3 files done")) << r.out;
    // The line is wiped at the end, and the report itself is all there.
    EXPECT_TRUE(Contains(r.out, "verdict        OK"));
    EXPECT_EQ(r.out.substr(r.out.size() - 19), "\r" + std::string(17, ' ') + "\r");

    r = RunOnTerminal(dir, {"info", "a.SV4"});
    EXPECT_FALSE(Contains(r.out, "files done"));
    r = Tool(dir, {"convert", "--dry-run", "a.SV4", "b.SV4", "c.SV4"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(Contains(r.err, "files done"));
    EXPECT_FALSE(Contains(r.out + r.err, "\r"));
}

} // namespace
} // namespace qmv
