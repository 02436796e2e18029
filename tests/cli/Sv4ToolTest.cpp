// sv4tool, run as the built program: exit codes, what it writes and what it
// leaves alone.

#include <gtest/gtest.h>

#ifdef _WIN32
#include "tests/windows/RunProgram.h"
#else
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <cstring>

#include "description/Conversions.h"
#include "description/Program.h"
#include "document/Edit.h"
#include "platform/Language.h"
#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"
#include "tests/cli/RunTool.h"
#include "tests/support/Hex.h"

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

using test::Result;
using test::RunOptions;
using test::Slurp;
using test::Tool;

#ifndef _WIN32
using test::CleanEnvironment;
using test::kAddressSanitizer;
using test::Pointers;

// Where standard output goes when standard error is a terminal.
enum class StdoutTo { Terminal, Pipe, File };

// Runs sv4tool with a terminal as standard error and, unless told
// otherwise, as standard output; returns what the terminal received.
Result RunOnTerminal(const TempDir& dir, std::vector<std::string> args, StdoutTo stdoutTo = StdoutTo::Terminal) {
    args.insert(args.begin(), SV4TOOL_PATH);
    std::vector<std::string> env = CleanEnvironment();
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        if (stdoutTo == StdoutTo::Pipe)
            dup2(pipeFds[1], 1);
        if (stdoutTo == StdoutTo::File)
            dup2(open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    close(pipeFds[1]);
    Result r;
    char buf[4096];
    ssize_t got;
    while ((got = read(master, buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(got));
    close(master);
    // What went into the pipe, small enough to have waited there.
    while ((got = read(pipeFds[0], buf, sizeof buf)) > 0)
        r.err.append(buf, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove(dir.Path() / ".stdout");
    return r;
}

// Starts sv4tool in dir with standard error into errFd and standard output
// into dir/.stdout; the caller waits for it.
pid_t StartTool(const TempDir& dir, std::vector<std::string> args, int errFd) {
    args.insert(args.begin(), SV4TOOL_PATH);
    std::vector<std::string> env = CleanEnvironment();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        dup2(open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        dup2(errFd, 2);
        alarm(60);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    return pid;
}

// A pipe already full: whoever writes to it waits until it is read.
struct FullPipe {
    int readEnd = -1, writeEnd = -1;
    FullPipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        readEnd = fds[0];
        writeEnd = fds[1];
        fcntl(writeEnd, F_SETPIPE_SZ, 4096);
        fcntl(writeEnd, F_SETFL, O_NONBLOCK);
        const std::string filler(4096, '.');
        while (write(writeEnd, filler.data(), filler.size()) > 0 || errno == EINTR) {
        }
        fcntl(writeEnd, F_SETFL, 0);
    }
    ~FullPipe() {
        CloseWriteEnd();
        close(readEnd);
    }
    void CloseWriteEnd() {
        if (writeEnd >= 0)
            close(writeEnd);
        writeEnd = -1;
    }
    // Everything until every writer is gone, the filling left out.
    std::string Drain() {
        CloseWriteEnd();
        std::string text;
        char buf[4096];
        ssize_t got;
        while ((got = read(readEnd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                text.append(buf, static_cast<size_t>(got));
        text.erase(0, text.find_first_not_of('.'));
        return text;
    }
};

// Whether pid is, within 30 seconds, waiting in a write to its descriptor fd.
bool WaitUntilWriting(pid_t pid, int fd) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d 0x%x ", int(SYS_write), fd);
    for (int i = 0; i < 3000; ++i) {
        const std::string now = Slurp("/proc/" + std::to_string(pid) + "/syscall");
        if (now.rfind(prefix, 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

#endif // _WIN32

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

// What the window writes after Open, Edit scenery with these boxes (and Yes
// to a damaged park) and Save: the one edit function on the file's bytes,
// the trailer following the file's name.
Bytes ThroughTheEdit(const std::string& input, const SceneryOptions& boxes) {
    const Bytes bytes = *ReadFile(input);
    MemoryStream work;
    work.Assign(bytes.data(), bytes.size());
    EditHooks hooks;
    hooks.convertDamaged = [](const std::string&) { return true; };
    EXPECT_TRUE(EditSavedGame(work, boxes, input, hooks));
    return Bytes(work.Data(), work.Data() + work.Size());
}

using nlohmann::json;

json Json(const std::string& text) {
    json doc = json::parse(text, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << text;
    return doc;
}

// The keys of an object, in their order.
[[maybe_unused]] std::vector<std::string> Keys(const nlohmann::ordered_json& o) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : o.items())
        keys.push_back(key);
    return keys;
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
        const json o = Json(r.out);
        EXPECT_EQ(o["file"], c.name);
        EXPECT_EQ(o["ok"], true);
        EXPECT_EQ(o["kind"], "sound");
        EXPECT_TRUE(o["reason"].is_null());
        EXPECT_TRUE(o["error"].is_null());
        EXPECT_EQ(o["size"], c.bytes.size());
        const Bytes decoded = testkit::DecodeBytes(c.bytes);
        EXPECT_EQ(o["decoded_size"], decoded.size());
        const json& trailer = o["trailer"];
        const uint32_t stored = ReadLE32(c.bytes.data() + c.bytes.size() - 4);
        EXPECT_EQ(trailer["stored"], stored);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", stored);
        EXPECT_EQ(trailer["stored_hex"], hex);
        const uint32_t body = FileChecksumOf(c.bytes.data(), c.bytes.size() - 4);
        EXPECT_EQ(trailer["td4"], uint32_t(body - 108156));
        EXPECT_EQ(trailer["zero_inner"], uint32_t(body + 108156));
        EXPECT_EQ(trailer["nonzero_inner"], uint32_t(body + 110001));
        EXPECT_EQ(trailer["matches"], c.matches);
        EXPECT_EQ(trailer["name_takes"], c.nameTakes);
        const json& inner = o["inner"];
        EXPECT_EQ(inner["state"], c.inner);
        EXPECT_EQ(inner["value"], ReadLE32(decoded.data() + decoded.size() - 4));
        EXPECT_EQ(o["map"]["complete"], true);
        EXPECT_EQ(o["map"]["end"], SmallPark().ElementOffset(16383, 1));
        const json& counts = o["would_change"];
        EXPECT_EQ(counts["roads"], 2);
        EXPECT_EQ(counts["sphinx"], 1);
        EXPECT_EQ(counts["mine_shafts"], 2);
        EXPECT_EQ(counts["repairs"], 2);
        EXPECT_TRUE(o["problems"].empty());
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
    const json all = Json(r.out);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]["trailer"]["matches"], "none");
    EXPECT_TRUE(all[0]["would_change"].is_null());
    EXPECT_EQ(all[0]["map"]["complete"], false);
    EXPECT_EQ(all[1]["inner"]["state"], "mismatch");
    EXPECT_EQ(all[1]["inner"]["value"], 0x12345678);
    EXPECT_EQ(all[1]["trailer"]["matches"], "nonzero_inner");
    EXPECT_EQ(all[1]["problems"].size(), 1u);
    for (int i : {2, 3}) {
        EXPECT_EQ(all[i]["decoded_size"], 0);
        EXPECT_TRUE(all[i]["trailer"]["stored"].is_null());
        EXPECT_EQ(all[i]["inner"]["state"], "absent");
        EXPECT_EQ(all[i]["problems"][0], "the file is too short to hold a trailer");
    }
    EXPECT_EQ(all[3]["size"], 3);
}

// Each file is named for what it is: sound, damaged (and why) or not a
// saved game (and why), in the text and in the JSON.
TEST(Sv4ToolInfo, NamesTheKindOfFileAndWhy) {
    TempDir dir;
    Bytes badInner = SmallPark().Decoded();
    WriteLE32(badInner.data() + badInner.size() - 4, 0x12345678);
    Bytes badTrailer = SmallPark().Encoded();
    badTrailer.back() ^= 0x01;
    const struct {
        std::string name;
        Bytes bytes;
        const char* key;
        std::string line;
    } cases[] = {
        {"park.SV4", SmallPark().Encoded(), "sound", "sound saved game"},
        {"trailer.SV4", badTrailer, "damaged", "damaged saved game: its file checksum does not match its contents"},
        {"inner.SV4", CodeByteByByte(badInner, kAddendNonZeroInner), "damaged",
         "damaged saved game: its park data checksum does not match the park data"},
        {"notes.SV4", kText, "not_a_saved_game", "not a saved game: it does not decode to a park map"},
        {"empty.SV4", {}, "not_a_saved_game", "not a saved game: the file is empty"},
        {"one.SV4", {0x42}, "not_a_saved_game", "not a saved game: the file is too short to be a saved game"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        Result r = Tool(dir, {"info", c.name});
        EXPECT_EQ(r.code, c.line == "sound saved game" ? 0 : 1);
        EXPECT_TRUE(Contains(r.out, "\n  kind           " + c.line + "\n")) << r.out;
        r = Tool(dir, {"info", "--json", c.name});
        const json o = Json(r.out);
        EXPECT_EQ(o["kind"], c.key);
        if (std::string(c.key) == "sound")
            EXPECT_TRUE(o["reason"].is_null());
        else
            EXPECT_EQ(": " + o["reason"].get<std::string>(), c.line.substr(c.line.find(':')));
    }
    // One byte is one byte.
    EXPECT_TRUE(Contains(Tool(dir, {"info", "one.SV4"}).out, "  file size      1 byte\n"));
}

#ifndef _WIN32 // POSIX reasons
TEST(Sv4ToolInfo, AMissingFileFailsAndTheOthersAreStillReported) {
    TempDir dir;
    WriteFile(dir / "a.SV4", SmallPark().Encoded());
    const Result r = Tool(dir, {"info", "--json", "missing.SV4", "a.SV4", ""});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "missing.SV4: Cannot open file missing.SV4: No such file or directory")) << r.err;
    // An empty name gets a plain word, not a message from deep inside.
    EXPECT_TRUE(Contains(r.err, "sv4tool info: '': the file name is empty\n")) << r.err;
    const nlohmann::ordered_json all = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["ok"], false);
    EXPECT_EQ(all[0]["error"], "Cannot open file missing.SV4: No such file or directory");
    EXPECT_TRUE(all[0]["size"].is_null());
    EXPECT_TRUE(all[0]["kind"].is_null());
    EXPECT_EQ(all[1]["ok"], true);
    EXPECT_EQ(all[2]["error"], "the file name is empty");
    // Every object has the same keys, in the same order.
    EXPECT_EQ(Keys(all[0]), Keys(all[1]));
    EXPECT_EQ(Keys(all[2]), Keys(all[1]));
}

#endif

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
        // Coded by someone else, and its trailer made for a TD4 name. (The
        // builder's own inner value is not refreshed; this park's is.)
        {"other.SV4", CodeByteByByte(testkit::DecodeBytes(SmallPark().Encoded()), kAddendTD4)},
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
            const Bytes expected = ThroughTheEdit(dir / in.name, f.boxes);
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
    EXPECT_EQ(r.err, "sv4tool convert: warning: roads.td4: " + TrailerKindNote(false) + "\n");
    EXPECT_EQ(ReadFile(dir / "roads.td4"), ReadFile(dir / "roads.SV4"));
}

TEST(Sv4ToolConvert, AFileThatIsNoSavedGameIsReportedAndNotWritten) {
    TempDir dir;
    Bytes cut = SmallPark().Decoded();
    cut.resize(cut.size() / 2);
    const struct {
        std::string name;
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {"notes.SV4", kText, "it does not decode to a park map"},
        {"cut.SV4", testkit::EncodeBytes(cut), "it does not decode to a park map"},
        {"empty.SV4", {}, "the file is empty"},
        {"one.SV4", {0x42}, "the file is too short to be a saved game"},
    };
    for (const auto& [name, bytes, reason] : cases) {
        SCOPED_TRACE(name);
        WriteFile(dir / name, bytes);
        const Bytes before = *ReadFile(dir / name);
        Result r = Tool(dir, {"convert", "--roads", "-o", "out.SV4", name});
        EXPECT_EQ(r.code, 1);
        // In the words of the window's summary, and no word of converting
        // it all the same.
        EXPECT_TRUE(Contains(r.err, name + ": This file is not a saved game (" + reason + "); nothing was changed"))
            << r.err;
        EXPECT_FALSE(Contains(r.err, "all the same")) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.SV4"));
        r = Tool(dir, {"convert", "--roads", "--in-place", name});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(ReadFile(dir / name), before);
    }
}

// A .SV4 converted into a .TD4 name: the bytes of the edit, whose trailer
// was chosen by the input's name, and the sentence every front end says.
TEST(Sv4ToolConvert, ATD4OutputKeepsTheEditsTrailerAndSaysSo) {
    TempDir dir;
    const Bytes park = testkit::RealisticPark(60000, 5).Encoded("Forest.SV4");
    WriteFile(dir / "Forest.SV4", park);
    const Result r = Tool(dir, {"convert", "--roads", "-o", "Forest.TD4", "Forest.SV4"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "Forest.TD4"), ThroughTheEdit(dir / "Forest.SV4", {true, false, false, false}));
    EXPECT_EQ(r.err, "sv4tool convert: warning: Forest.TD4: " + TrailerKindNote(false) + "\n");
    // Under a name of the same kind nothing is said.
    const Result same = Tool(dir, {"convert", "--roads", "-o", "Other.SV4", "Forest.SV4"});
    EXPECT_EQ(same.err, "");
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
    EXPECT_EQ(ReadFile(dir / "out/c.SV4"), ThroughTheEdit(dir / "c.SV4", {true, false, false, false}));
    EXPECT_TRUE(Contains(r.err, "bad.SV4: This file is not a saved game (it does not decode to a park map)"));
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
    EXPECT_EQ(ReadFile(dir / "out/p.SV4"), ThroughTheEdit(dir / "a/p.SV4", {true, false, false, false}));
}

#ifndef _WIN32 // POSIX rights and mounts
TEST(Sv4ToolConvert, AnUnwritableOutputFailsAndLeavesNoTrace) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    WriteFile(dir / "plain-file", {1, 2, 3});
    const std::pair<std::string, std::string> outs[] = {
        {"no-such-folder/out.SV4", "No such folder"},
        {"plain-file/out.SV4", "Not a directory"},
    };
    for (const auto& [out, reason] : outs) {
        const Result r = Tool(dir, {"convert", "--roads", "-o", out, "park.SV4"});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, "Cannot create file " + out + ": " + reason)) << r.err;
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
        if (locked.code != 1 || !Contains(locked.err, "Cannot create file locked/park.SV4: Permission denied"))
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
    // The output is named, with the system's reason; the input is fine.
    EXPECT_TRUE(Contains(r.err, "Stream write error: cannot write disk/out.SV4: No space left on device")) << r.err;
    EXPECT_EQ(ReadFile(dir / "disk/out.SV4"), old);
    EXPECT_EQ(test::ListDir(dir.Path() / "disk"), std::vector<std::string>{"out.SV4"});
}

// A writable park in a folder this user may not create files in: it cannot
// be replaced, and the message says why, without blaming the park.
TEST(Sv4ToolConvert, AParkInAFolderThatTakesNoNewFileSaysSo) {
    TempDir dir;
    std::filesystem::create_directory(dir.Path() / "shared");
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "shared/p.SV4", park);
    std::filesystem::permissions(dir / "shared/p.SV4", std::filesystem::perms(0666));
    std::filesystem::permissions(dir / "shared", std::filesystem::perms(0755));
    const std::string problem = test::RunUnprivileged([&] {
        const Result r = Tool(dir, {"convert", "--roads", "--in-place", "shared/p.SV4"});
        const std::string expected = "sv4tool convert: shared/p.SV4: Cannot create file shared/p.SV4: cannot create a "
                                     "temporary file in shared: Permission denied; the park was not changed\n";
        return r.code == 1 && r.err == expected ? std::string() : std::to_string(r.code) + " " + r.err;
    });
    EXPECT_EQ(problem, "");
    EXPECT_EQ(ReadFile(dir / "shared/p.SV4"), park);
    EXPECT_EQ(test::ListDir(dir.Path() / "shared"), std::vector<std::string>{"p.SV4"});
}

// ------------------------------------------ another writer, interrupts

// A damaged park converted with --accept-damaged: its warning comes between
// the read and the replace, and with standard error into a full pipe the
// run waits there for as long as the test needs.
Bytes DamagedPark() {
    Bytes decoded = SmallPark().Decoded();
    WriteLE32(decoded.data() + decoded.size() - 4, 0x12345678);
    return CodeByteByByte(decoded, kAddendNonZeroInner);
}

bool LockedByAnother(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    const bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

TEST(Sv4ToolConvert, InPlaceHoldsTheFileAndRefusesToOverwriteAChangeMadeMeanwhile) {
    TempDir dir;
    WriteFile(dir / "p.SV4", DamagedPark());
    FullPipe err;
    const pid_t pid = StartTool(dir, {"convert", "--roads", "--accept-damaged", "--in-place", "p.SV4"}, err.writeEnd);
    ASSERT_TRUE(WaitUntilWriting(pid, 2));
    // Another run would be refused now...
    EXPECT_TRUE(LockedByAnother(dir / "p.SV4"));
    // ...but the game does not ask, and saves.
    const Bytes theirs = SmallPark().Encoded();
    WriteFile(dir / "saving", theirs);
    std::filesystem::rename(dir / "saving", dir / "p.SV4");
    const std::string text = err.Drain();
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_TRUE(Contains(text, "sv4tool convert: p.SV4: p.SV4 was changed by another program while it was being "
                               "converted; nothing was written\n"))
        << text;
    EXPECT_EQ(Slurp(dir / ".stdout"), "");
    std::filesystem::remove(dir / ".stdout");
    EXPECT_EQ(ReadFile(dir / "p.SV4"), theirs);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"p.SV4"});
}

// Stopped by a signal on its way, sv4tool ends with that signal (130, 143
// or 129 in a shell), says which file it was on, and leaves it whole.
TEST(Sv4ToolConvert, AnInterruptedRunSaysWhichFileItWasOnAndLeavesItWhole) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        const Bytes park = DamagedPark();
        WriteFile(dir / "p.SV4", park);
        FullPipe err;
        const pid_t pid =
            StartTool(dir, {"convert", "--roads", "--accept-damaged", "--in-place", "p.SV4"}, err.writeEnd);
        ASSERT_TRUE(WaitUntilWriting(pid, 2));
        kill(pid, signal);
        const std::string text = err.Drain();
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // The warning it was writing may get out as the pipe is read.
        const std::string said =
            "sv4tool convert: interrupted while converting p.SV4; p.SV4 is either as it was or wholly converted\n";
        EXPECT_TRUE(text == said || (Contains(text, "warning: p.SV4") && text.size() > said.size() &&
                                     text.substr(text.size() - said.size()) == said))
            << text;
        std::filesystem::remove(dir / ".stdout");
        EXPECT_EQ(ReadFile(dir / "p.SV4"), park);
        EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"p.SV4"});
    }
}

// Signals at times spread over a run on a large park: whenever one lands,
// the park is its old file or its new one and nothing else is left.
TEST(Sv4ToolConvert, ASignalAtAnyTimeLeavesTheOldParkOrTheNewOne) {
    TempDir dir;
    const Bytes park = testkit::RealisticPark(6000000, 5).Encoded();
    WriteFile(dir / "p.SV4", park);
    const Bytes converted = ThroughTheEdit(dir / "p.SV4", {true, false, false, false});
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Tool(dir, {"convert", "--roads", "--in-place", "p.SV4"}).code, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(ReadFile(dir / "p.SV4"), converted);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 12; ++i) {
        const int signal = signals[i % 3];
        const auto delay = whole * (i + 1) / 12;
        SCOPED_TRACE(std::to_string(signal) + " after " +
                     std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) + " us");
        WriteFile(dir / "p.SV4", park);
        const int err = open((dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const pid_t pid = StartTool(dir, {"convert", "--roads", "--in-place", "p.SV4"}, err);
        close(err);
        std::this_thread::sleep_for(delay);
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string text = Slurp(dir / ".stderr");
        const Bytes now = *ReadFile(dir / "p.SV4");
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
            // Killed before main, it could not say anything yet; once the
            // park is replaced, it says so.
            const bool after = Contains(text, "interrupted after converting p.SV4; p.SV4 is wholly converted\n");
            EXPECT_TRUE(text.empty() || Contains(text, "interrupted while converting p.SV4; ") || after) << text;
            if (after)
                EXPECT_EQ(now, converted);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << text;
        }
        EXPECT_TRUE(now == park || now == converted) << now.size();
        std::filesystem::remove(dir / ".stdout");
        std::filesystem::remove(dir / ".stderr");
        EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"p.SV4"});
    }
}

#endif

// ------------------------------------------------------------- trust

// A damaged saved game: the map is whole, but a checksum does not match.
// Converting would write fresh checksums and hide the damage from the game,
// so it is done only when asked for.
TEST(Sv4ToolConvert, ADamagedParkIsConvertedOnlyWhenAccepted) {
    TempDir dir;
    ASSERT_EQ(Tool(dir, {"sample", "-o", "Forest.SV4"}).code, 0);
    Bytes cut = *ReadFile(dir / "Forest.SV4");
    cut.resize(cut.size() - 1346);
    // Coded a byte at a time, so that one byte after the map can be flipped.
    const Bytes decoded = testkit::DecodeBytes(SmallPark().Encoded());
    Bytes flipped = CodeByteByByte(decoded, kAddendNonZeroInner);
    flipped[2 * SmallPark().ElementOffset(16383, 1) + 1] ^= 0xFF;
    Bytes badInner = decoded;
    WriteLE32(badInner.data() + badInner.size() - 4, 0x12345678);
    const struct {
        std::string name;
        Bytes bytes;
        std::string reason;
    } cases[] = {
        {"cut.SV4", cut, "neither of its two checksums matches its contents"},
        {"flipped.SV4", flipped, "neither of its two checksums matches its contents"},
        {"inner.SV4", CodeByteByByte(badInner, kAddendNonZeroInner),
         "its park data checksum does not match the park data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / c.name, c.bytes);
        const json facts = Json(Tool(dir, {"info", "--json", c.name}).out);
        ASSERT_EQ(facts["kind"], "damaged") << facts.dump();

        for (const std::vector<std::string>& args : {
                 std::vector<std::string>{"convert", "--roads", "-o", "out.SV4", c.name},
                 std::vector<std::string>{"convert", "--roads", "--in-place", c.name},
                 std::vector<std::string>{"convert", "--roads", "--dry-run", c.name},
             }) {
            const Result r = Tool(dir, args);
            EXPECT_EQ(r.code, 1) << args[2];
            EXPECT_TRUE(Contains(r.err, c.name + ": damaged saved game: " + c.reason + "; nothing was written")) << r.err;
            EXPECT_TRUE(Contains(r.err, "--accept-damaged")) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.SV4"));
        EXPECT_EQ(ReadFile(dir / c.name), c.bytes);

        // Accepted, it converts as the window does after Yes, with a warning.
        const Result r = Tool(dir, {"convert", "--roads", "--accept-damaged", "-o", "out.SV4", c.name});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(Contains(r.err, "warning: " + c.name + ": damaged saved game: " + c.reason)) << r.err;
        EXPECT_EQ(ReadFile(dir / "out.SV4"), ThroughTheEdit(dir / c.name, {true, false, false, false}));
        std::filesystem::remove(dir / "out.SV4");
    }
}

#ifndef _WIN32 // FIFOs, sockets, devices, /proc, address-space limits, /dev/full
// Where an output would go there may be something that is not a file: a
// FIFO, a socket or a folder. No writer replaces it, --force or not, and the
// refusal does not suggest --force.
void ExpectNoWriterReplaces(const TempDir& dir, const std::string& node) {
    struct stat before {};
    ASSERT_EQ(lstat((dir / node).c_str(), &before), 0);
    const std::vector<std::vector<std::string>> writers = {
        {"convert", "--roads", "-o", node, "park.SV4"},
        {"convert", "--roads", "--force", "-o", node, "park.SV4"},
        {"decode", "park.SV4", "--force", "-o", node},
        {"encode", "park.dat", "--force", "-o", node},
        {"map", "park.SV4", "--force", "-o", node},
        {"sample", "--force", "-o", node},
    };
    for (const auto& args : writers) {
        SCOPED_TRACE(node + " by " + args[0]);
        const Result r = Tool(dir, args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, "Cannot create file " + node + ": not a regular file")) << r.err;
        EXPECT_FALSE(Contains(r.err, "--force")) << r.err;
        struct stat after {};
        ASSERT_EQ(lstat((dir / node).c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST(Sv4ToolOutput, AFifoASocketOrAFolderIsNeverReplaced) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    ASSERT_EQ(Tool(dir, {"decode", "park.SV4", "-o", "park.dat"}).code, 0);
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.Path() / "folder.png");
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.png";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(sock);
    for (const char* node : {"fifo.png", "socket.png", "folder.png"})
        ExpectNoWriterReplaces(dir, node);
    EXPECT_TRUE(test::ListDir(dir.Path() / "folder.png").empty());

    // The same for a FIFO in the folder of -d.
    std::filesystem::create_directory(dir.Path() / "out");
    ASSERT_EQ(mkfifo((dir / "out/park.SV4").c_str(), 0644), 0);
    const Result r = Tool(dir, {"convert", "--roads", "--force", "-d", "out", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "Cannot create file out/park.SV4: not a regular file")) << r.err;
    EXPECT_EQ(test::ListDir(dir.Path() / "out"), std::vector<std::string>{"park.SV4"});
}

TEST(Sv4ToolOutput, ADeviceIsNeverReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    ASSERT_EQ(Tool(dir, {"decode", "park.SV4", "-o", "park.dat"}).code, 0);
    // The null device's numbers, as the fault was found with.
    if (mknod((dir / "null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "this system does not let root make a device node here: " << std::strerror(errno);
    ExpectNoWriterReplaces(dir, "null.png");
}

// Only regular files are read: standard input, a FIFO without a writer (which
// must not block), a file of /proc, a device and a folder are refused at once.
TEST(Sv4ToolInput, OnlyRegularFilesAreRead) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe.SV4").c_str(), 0644), 0);
    std::filesystem::create_directory(dir.Path() / "folder.SV4");
    for (const std::string input : {"/dev/stdin", "pipe.SV4", "/proc/self/status", "/dev/null", "folder.SV4"}) {
        const std::vector<std::vector<std::string>> readers = {
            {"info", input},
            {"info", "--json", input},
            {"convert", "--roads", "-o", "out.SV4", input},
            {"decode", input, "-o", "out.dat"},
            {"encode", input, "-o", "out.SV4"},
            {"map", input, "-o", "out.png"},
        };
        for (const auto& args : readers) {
            SCOPED_TRACE(input + " by " + args[0]);
            const Result r = Tool(dir, args);
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(Contains(r.err, ": Cannot open file " + input + ": not a regular file\n")) << r.err;
        }
    }
    EXPECT_EQ(test::ListDir(dir.Path()), (std::vector<std::string>{"folder.SV4", "pipe.SV4"}));
}

// 16 MB of blocks that each stand for 129 zero bytes would decode to more
// than a gigabyte. Every command that decodes says so before it allocates:
// the program runs here with 512 MB of address space, far less than the
// decoded size.
TEST(Sv4Tool, AFileThatWouldDecodeToAGigabyteIsRefusedWithoutTheMemory) {
    TempDir dir;
    Bytes bomb;
    bomb.reserve(16 << 20);
    while (bomb.size() < (16u << 20)) {
        bomb.push_back(0x80);
        bomb.push_back(0x00);
    }
    WriteFile(dir / "bomb.SV4", bomb);
    RunOptions limited;
    limited.addressSpace = size_t(512) << 20;
    const std::vector<std::vector<std::string>> commands = {
        {"info", "bomb.SV4"},
        {"info", "--json", "bomb.SV4"},
        {"decode", "bomb.SV4", "-o", "bomb.dat"},
        {"map", "bomb.SV4", "-o", "bomb.png"},
        {"convert", "--roads", "-o", "out.SV4", "bomb.SV4"},
        {"convert", "--dry-run", "bomb.SV4"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result r = Tool(dir, args, limited);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(
            Contains(r.err, "bomb.SV4: This file would decode to 1.1 GB, far more than any saved game; nothing was changed"))
            << r.err;
    }
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"bomb.SV4"});
}

// Decoded data larger than any reader takes is not coded: the result could
// never be opened again. A sparse file, so the test takes no disk space,
// and refused before it is read.
TEST(Sv4ToolCodec, EncodeRefusesDataThatNoReaderWouldTake) {
    TempDir dir;
    const uint64_t tooBig = kMaxDecodedSize + 1;
    WriteFile(dir / "huge.dat", {});
    std::filesystem::resize_file(dir / "huge.dat", tooBig);
    RunOptions limited;
    limited.addressSpace = size_t(128) << 20;
    const Result r = Tool(dir, {"encode", "huge.dat", "-o", "huge.SV4"}, limited);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "sv4tool encode: huge.dat: This file would decode to 268 MB, far more than any saved game; "
                     "nothing was changed\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "huge.SV4"));
}

// A report that could not be written is a failure, not a success with half
// a report.
TEST(Sv4Tool, AFailedWriteToStandardOutputFails) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    RunOptions full;
    full.stdoutPath = "/dev/full";
    const std::vector<std::vector<std::string>> commands = {
        {"info", "park.SV4"},          {"info", "--json", "park.SV4"}, {"convert", "--dry-run", "park.SV4"},
        {"sample", "-o", "new.SV4"},   {"--help"},                     {"info", "--help"},
        {"--version"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const Result r = Tool(dir, args, full);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, "sv4tool: Stream write error: cannot write standard output: No space left on device"))
            << r.err;
    }
}

#endif

// Commands of one input speak of one input, and offer no option they lack.
TEST(Sv4Tool, SingleFileCommandsSayWhatTheyMean) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    // The input under a name a picture may have.
    std::filesystem::create_hard_link(dir / "park.SV4", dir / "same.png");
    for (const char* command : {"decode", "encode", "map"}) {
        SCOPED_TRACE(command);
        const std::string help = Tool(dir, {command, "--help"}).out;
        EXPECT_FALSE(Contains(help, "(s)")) << help;
        // The input as the output: refused, without a word of --in-place.
        const std::string out = std::string(command) == "map" ? "same.png" : "park.SV4";
        const Result r = Tool(dir, {command, "park.SV4", "--force", "-o", out});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, out + " is the input file; name another output")) << r.err;
        EXPECT_FALSE(Contains(r.err, "in-place")) << r.err;
    }
    EXPECT_EQ(ReadFile(dir / "park.SV4"), SmallPark().Encoded());

    // The picture is a PNG, and its name must say so, in any case.
    Result r = Tool(dir, {"map", "park.SV4", "-o", "park.jpg"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(Contains(r.err, "the picture is a PNG file: name it OUT.png, not park.jpg")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "park.jpg"));
    r = Tool(dir, {"map", "park.SV4", "-o", "park.PNG"});
    EXPECT_EQ(r.code, 0) << r.err;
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

TEST(Sv4Tool, AMissingOrUnexpectedValueNamesTheOptionAsGiven) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        // Not the last argument, and the next one is an option, not a value.
        {{"encode", "park.SV4", "--as", "-o", "x.SV4"}, "Missing value after '--as'."},
        {{"decode", "-o", "-d", "park.SV4"}, "Missing value after '-o'."},
        {{"convert", "--roads=yes", "-o", "x.SV4", "park.SV4"}, "Unexpected value after '--roads'."},
    };
    for (const auto& c : cases) {
        const std::string who = "sv4tool " + c.args.front();
        SCOPED_TRACE(who);
        const Result r = Tool(dir, c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, who + ": " + c.message + "\nTry '" + who + " --help' for more.\n");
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

// -------------------------------------------------------------- languages

// The languages of the catalogs built in, English aside.
std::vector<std::string> OtherLanguages() {
    std::vector<std::string> other;
    for (const std::string& code : AvailableLanguages())
        if (code != "en")
            other.push_back(code);
    return other;
}

// The environment of a player who reads that language: the locale as a
// desktop sets it on Linux; Windows goes by LANGUAGE, else by the display
// language.
std::vector<std::string> ReaderOf(const std::string& code) {
#ifdef _WIN32
    return {"LANGUAGE=" + code};
#else
    std::string country = code;
    for (char& c : country)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return {"LANG=" + code + "_" + country + ".UTF-8"};
#endif
}

RunOptions WithLocale(const std::vector<std::string>& locale) {
    RunOptions options;
    options.locale = locale;
    return options;
}

// The test's texts in a language while it lives.
struct InLanguage {
    explicit InLanguage(const std::string& code) { SetLanguage({code}); }
    ~InLanguage() { SetLanguage({"en"}); }
};

TEST(Sv4ToolLanguage, HelpAndMessagesAreInThePlayersLanguage) {
    TempDir dir;
    const std::string english = Tool(dir, {"--help"}).out;
    const std::string englishConvert = Tool(dir, {"convert", "--help"}).out;
    if (OtherLanguages().empty())
        GTEST_SKIP() << "no catalog is built in";
    for (const std::string& code : OtherLanguages()) {
        SCOPED_TRACE(code);
        const RunOptions reader = WithLocale(ReaderOf(code));
        const InLanguage language(code);
        const Result help = Tool(dir, {"--help"}, reader);
        EXPECT_EQ(help.code, 0);
        EXPECT_NE(help.out, english);
        EXPECT_EQ(help.out.rfind(std::string(Tr("Usage: sv4tool COMMAND [options] [FILE...]")) + "\n", 0), 0u)
            << help.out;
        for (const char* text :
             {"Commands:", "Options:", "Shows the version.", "writes a synthetic saved game to try things on"})
            EXPECT_TRUE(Contains(help.out, Tr(text))) << text << "\n" << help.out;

        const Result convert = Tool(dir, {"convert", "--help"}, reader);
        EXPECT_NE(convert.out, englishConvert);
        EXPECT_EQ(convert.out.rfind(Format(Tr("Usage: sv4tool %1$s [options] %2$s"), "convert",
                                           Tr("(-o OUT | -d DIR | --in-place) FILE...")) +
                                        "\n",
                                    0),
                  0u)
            << convert.out;

        const Result unknown = Tool(dir, {"frobnicate"}, reader);
        EXPECT_EQ(unknown.code, 2);
        EXPECT_EQ(unknown.err, "sv4tool: " + Format(Tr("unknown command '%s'"), "frobnicate") + "\n" +
                                   Format(Tr("Try '%s --help' for more."), "sv4tool") + "\n");
        const Result twoOutputs = Tool(dir, {"convert", "-o", "a.SV4", "-d", "out", "p.SV4"}, reader);
        EXPECT_EQ(twoOutputs.code, 2);
        EXPECT_EQ(twoOutputs.err, "sv4tool convert: " + std::string(Tr("choose one of -o, -d and --in-place")) + "\n" +
                                      Format(Tr("Try '%s --help' for more."), "sv4tool convert") + "\n");
    }
}

// The language is the environment's, by gettext's rules: LANGUAGE's list
// first, unless the locale is C; else LC_ALL, LC_MESSAGES, LANG.
TEST(Sv4ToolLanguage, TheEnvironmentChoosesIt) {
    const std::vector<std::string> others = OtherLanguages();
    if (std::find(others.begin(), others.end(), "de") == others.end())
        GTEST_SKIP() << "no German catalog is built in";
    const struct {
        std::vector<std::string> locale;
        const char* language;
    } cases[] = {
        {{}, "en"},
#ifdef _WIN32
        {{"LANGUAGE=xx:de"}, "de"},
        {{"LANGUAGE=en:de"}, "en"},
#else
        {{"LANG=en_US.UTF-8", "LANGUAGE=xx:de"}, "de"},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=en:de"}, "en"},
        // As in gettext: no locale, or a C locale, means English, whatever
        // LANGUAGE says.
        {{"LANGUAGE=de"}, "en"},
        {{"LANG=C"}, "en"},
        {{"LANG=de_DE.UTF-8"}, "de"},
        {{"LANG=de_AT.UTF-8", "LC_MESSAGES=C"}, "en"},
        {{"LANG=C", "LC_MESSAGES=de_DE.UTF-8"}, "de"},
        {{"LANG=de_DE.UTF-8", "LC_ALL=C"}, "en"},
        {{"LANG=en_GB.UTF-8", "LANGUAGE=de"}, "de"},
        {{"LANG=C", "LANGUAGE=de"}, "en"},
#endif
    };
    TempDir dir;
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& v : c.locale)
            name += v + " ";
        SCOPED_TRACE(name);
        const InLanguage language(c.language);
        const Result help = Tool(dir, {"--help"}, WithLocale(c.locale));
        EXPECT_EQ(help.out.rfind(std::string(Tr("Usage: sv4tool COMMAND [options] [FILE...]")) + "\n", 0), 0u)
            << help.out;
        EXPECT_TRUE(Contains(help.out, Tr("Commands:"))) << help.out;
    }
}

// A script reads the same JSON in every language: keys, values and the
// messages it carries, and standard error says what the JSON does.
TEST(Sv4ToolLanguage, JsonIsEnglishInEveryLanguage) {
    TempDir dir;
    ASSERT_EQ(Tool(dir, {"sample", "-o", "Forest.SV4"}).code, 0);
    Bytes cut = *ReadFile(dir / "Forest.SV4");
    cut.resize(cut.size() - 1346);
    WriteFile(dir / "Cut.SV4", cut);
    WriteFile(dir / "Notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes damaged = *ReadFile(dir / "Forest.SV4");
    damaged[damaged.size() - 1] ^= 0xFF;
    WriteFile(dir / "Damaged.SV4", damaged);
    const std::vector<std::vector<std::string>> runs = {
        {"info", "--json", "Forest.SV4", "Cut.SV4", "Notes.txt", "Damaged.SV4", "missing.SV4", ""},
        {"info", "--json", "Cut.SV4"},
        {"info", "Forest.SV4", "--json", "missing.SV4"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.size());
        const Result english = Tool(dir, run);
        EXPECT_EQ(english.code, 1);
        EXPECT_FALSE(english.out.empty());
        for (const std::string& code : AvailableLanguages()) {
            SCOPED_TRACE(code);
            const Result other = Tool(dir, run, WithLocale(ReaderOf(code)));
            EXPECT_EQ(other.code, english.code);
            EXPECT_EQ(other.out, english.out);
            EXPECT_EQ(other.err, english.err);
        }
    }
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
        unsigned colour;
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
        const Bytes png = *ReadFile(dir / "park.png");
        int width = 0, height = 0, channels = 0;
        uint8_t* pixels = stbi_load_from_memory(png.data(), int(png.size()), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, 128 * scale);
        EXPECT_EQ(height, 128 * scale);
        auto pixel = [&](int x, int y) {
            const uint8_t* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
            return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
        };
        for (const Tile& t : tiles)
            for (int dy : {0, scale - 1})
                for (int dx : {0, scale - 1})
                    EXPECT_EQ(pixel(t.column * scale + dx, t.row * scale + dy), t.colour) << t.row << "," << t.column;
        stbi_image_free(pixels);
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
    const json all = Json(r.out);
    ASSERT_EQ(all.size(), 3u);
    for (const auto& o : all) {
        EXPECT_EQ(o["ok"], true);
        for (const Conversion& c : Conversions)
            EXPECT_GT(o["would_change"][c.key].get<int>(), 0) << c.key;
    }
    EXPECT_EQ(all[0]["trailer"]["matches"], "nonzero_inner");
    EXPECT_EQ(all[2]["trailer"]["matches"], "td4");
    EXPECT_EQ(all[0]["would_change"]["sphinx"], 1);
}

uint64_t Fnv1a(const Bytes& bytes) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001B3u;
    return h;
}

// The same park from every build, whichever compiler made it: the help
// promises that a seed always gives the same file. The tests' own parks are
// pinned too, so that a test's fixture is the same everywhere.
TEST(Sv4ToolSample, SeedOneIsTheSameFileFromEveryCompiler) {
    TempDir dir;
    const Result r = Tool(dir, {"sample", "-o", "Forest.SV4"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes forest = *ReadFile(dir / "Forest.SV4");
    EXPECT_EQ(forest.size(), 143620u);
    EXPECT_EQ(Fnv1a(forest), 17100567986708839153u);
    EXPECT_EQ(Fnv1a(testkit::RealisticPark(60000, 1).Encoded()), 14501944718472559969u);
}

// --------------------------------------------------------------- progress

#ifndef _WIN32 // terminals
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
    // Standard output into a file leaves the terminal line to the progress;
    // into a pipe, its reader most likely prints onto the same terminal.
    r = RunOnTerminal(dir, {"info", "a.SV4", "b.SV4", "c.SV4"}, StdoutTo::File);
    EXPECT_TRUE(Contains(r.out, "\r2 of 3 files done")) << r.out;
    r = RunOnTerminal(dir, {"info", "a.SV4", "b.SV4", "c.SV4"}, StdoutTo::Pipe);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Contains(r.err, "verdict        OK")) << r.err;
    EXPECT_FALSE(Contains(r.out, "files done")) << r.out;
    r = Tool(dir, {"convert", "--dry-run", "a.SV4", "b.SV4", "c.SV4"});
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(Contains(r.err, "files done"));
    EXPECT_FALSE(Contains(r.out + r.err, "\r"));
}

// ------------------------------------------ streams, links and odd names

// A reader that stops early ("| head") ends no run half-way: the files are
// all converted, and the lost report is said once, with exit code 1.
TEST(Sv4ToolStreams, AReaderThatHasGoneIsAFailedWriteAndTheRunGoesOn) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    std::vector<std::string> args = {"convert", "--roads", "-d", "out"};
    for (const char* name : {"a.SV4", "b.SV4", "c.SV4", "d.SV4"}) {
        WriteFile(dir / name, park);
        args.push_back(name);
    }
    std::filesystem::create_directory(dir.Path() / "out");
    RunOptions gone;
    gone.stdoutReaderGone = true;
    const std::string lost = "sv4tool: standard output was closed before the report ended (Broken pipe)\n";
    Result r = Tool(dir, args, gone);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, lost);
    const Bytes converted = ThroughTheEdit(dir / "a.SV4", {true, false, false, false});
    for (const char* name : {"a.SV4", "b.SV4", "c.SV4", "d.SV4"})
        EXPECT_EQ(ReadFile(dir / ("out/" + std::string(name))), converted) << name;
    for (const std::vector<std::string>& other : {std::vector<std::string>{"info", "a.SV4", "b.SV4"},
                                                  std::vector<std::string>{"--help"}}) {
        r = Tool(dir, other, gone);
        EXPECT_EQ(r.code, 1) << other[0];
        EXPECT_EQ(r.err, lost);
    }
    // A park meant for standard output is that file's failure, said once.
    r = Tool(dir, {"convert", "--roads", "-o", "-", "a.SV4"}, gone);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "sv4tool convert: a.SV4: Stream write error: cannot write standard output: Broken pipe\n");
}

// A coded file larger than any park within the decoded limit can code to
// is refused by its size, without the memory to hold it: the program runs
// with 128 MB of address space here.
TEST(Sv4ToolSize, AFileLargerThanAnySavedGameIsRefusedBeforeItIsRead) {
    TempDir dir;
    WriteFile(dir / "huge.SV4", {});
    std::filesystem::resize_file(dir / "huge.SV4", uint64_t(3) << 30);
    RunOptions limited;
    limited.addressSpace = size_t(128) << 20;
    const std::vector<std::vector<std::string>> commands = {
        {"info", "huge.SV4"},
        {"info", "--json", "huge.SV4"},
        {"convert", "--dry-run", "huge.SV4"},
        {"convert", "--roads", "-o", "out.SV4", "huge.SV4"},
        {"convert", "--roads", "--in-place", "huge.SV4"},
        {"decode", "huge.SV4", "-o", "out.dat"},
        {"map", "huge.SV4", "-o", "out.png"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Result r = Tool(dir, args, limited);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(Contains(r.err, "huge.SV4: This file is 3.2 GB, far more than any saved game; nothing was changed\n"))
            << r.err;
    }
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"huge.SV4"});
}

// "-" is standard input or output wherever a stream can stand for a file.
TEST(Sv4ToolStreams, DashIsStandardInputOrOutput) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "park.SV4", park);
    const Bytes converted = ThroughTheEdit(dir / "park.SV4", {true, false, false, false});
    RunOptions fromPark;
    fromPark.stdinPath = dir / "park.SV4";

    Result r = Tool(dir, {"info", "-"}, fromPark);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 17), "-\n  file size    ") << r.out;
    EXPECT_TRUE(Contains(r.out, "verdict        OK")) << r.out;

    // The park on standard output, the report on standard error.
    r = Tool(dir, {"convert", "--roads", "-o", "-", "park.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), converted);
    EXPECT_EQ(r.err, "park.SV4 -> standard output: roads 2\n");
    r = Tool(dir, {"convert", "--roads", "-o", "out.SV4", "-"}, fromPark);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "- -> out.SV4: roads 2\n");
    EXPECT_EQ(ReadFile(dir / "out.SV4"), converted);

    r = Tool(dir, {"decode", "-", "-o", "-"}, fromPark);
    EXPECT_EQ(r.code, 0) << r.err;
    const Bytes decoded = testkit::DecodeBytes(park);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), decoded);
    WriteFile(dir / "park.dat", decoded);
    ASSERT_EQ(Tool(dir, {"encode", "park.dat", "-o", "again.TD4"}).code, 0);
    RunOptions fromData;
    fromData.stdinPath = dir / "park.dat";
    r = Tool(dir, {"encode", "-", "-o", "-", "--as", "x.TD4"}, fromData);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), ReadFile(dir / "again.TD4"));

    ASSERT_EQ(Tool(dir, {"sample", "-o", "sample.SV4"}).code, 0);
    r = Tool(dir, {"sample", "-o", "-"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), ReadFile(dir / "sample.SV4"));
    r = Tool(dir, {"map", "park.SV4", "-o", "-"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 8), "\x89PNG\r\n\x1A\n");
}

TEST(Sv4ToolStreams, DashIsRefusedWhereNoStreamCanStand) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    std::filesystem::create_directory(dir.Path() / "out");
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const Case cases[] = {
        {{"convert", "--roads", "--in-place", "-"}, "--in-place cannot replace standard input ('-')"},
        {{"convert", "--roads", "-d", "out", "-"}, "standard input ('-') has no name; use -o OUT"},
        {{"convert", "--roads", "-d", "-", "park.SV4"}, "-d takes a folder; for standard output use -o -"},
        {{"info", "-", "-"}, "standard input ('-') can be read only once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const Result r = Tool(dir, c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_TRUE(test::ListDir(dir.Path() / "out").empty());
    EXPECT_EQ(test::ListDir(dir.Path()), (std::vector<std::string>{"out", "park.SV4"}));
}

// Only --in-place would convert one file twice; into an output each name
// of the file gets its result, and a dry run may name a file twice.
TEST(Sv4ToolConvert, LinkedOrRepeatedInputsAreSkippedOnlyInPlace) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "a.SV4", park);
    std::filesystem::create_hard_link(dir / "a.SV4", dir / "b.SV4");
    const Bytes converted = ThroughTheEdit(dir / "a.SV4", {false, false, false, true});
    std::filesystem::create_directory(dir.Path() / "out");
    Result r = Tool(dir, {"convert", "--repair", "-d", "out", "a.SV4", "b.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "out/a.SV4"), converted);
    EXPECT_EQ(ReadFile(dir / "out/b.SV4"), converted);
    r = Tool(dir, {"convert", "--dry-run", "--repair", "a.SV4", "a.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "a.SV4 (dry run, nothing written): repairs 2\na.SV4 (dry run, nothing written): repairs 2\n");

    r = Tool(dir, {"convert", "--repair", "--in-place", "a.SV4", "b.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "sv4tool convert: b.SV4: the same file as an earlier input; skipped\n")) << r.err;
    EXPECT_EQ(ReadFile(dir / "a.SV4"), converted);
}

// A dry run fails where the real run would; a folder given as -o is
// pointed to -d.
TEST(Sv4ToolConvert, ADryRunMeetsWhatTheRealRunWould) {
    TempDir dir;
    WriteFile(dir / "park.SV4", SmallPark().Encoded());
    for (const bool dry : {true, false}) {
        SCOPED_TRACE(dry ? "dry run" : "real run");
        std::vector<std::string> args = {"convert", "--roads", "-d", "missing", "park.SV4"};
        if (dry)
            args.insert(args.begin() + 1, "--dry-run");
        const Result r = Tool(dir, args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "sv4tool convert: park.SV4: Cannot create file missing/park.SV4: No such folder\n");
    }
    std::filesystem::create_directory(dir.Path() / "folder");
    const Result r = Tool(dir, {"convert", "--roads", "-o", "folder", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(Contains(r.err, "use -d folder to write into it")) << r.err;
    EXPECT_EQ(test::ListDir(dir.Path()), (std::vector<std::string>{"folder", "park.SV4"}));
}

// A replace gives a name a new file: the file's other names (hard links)
// keep the old park, and the player is told.
TEST(Sv4ToolLinks, AReplacedFileWithOtherNamesSaysTheyKeepTheOldPark) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "a.SV4", park);
    std::filesystem::create_hard_link(dir / "a.SV4", dir / "b.SV4");
    const Bytes converted = ThroughTheEdit(dir / "a.SV4", {true, false, false, false});
    Result r = Tool(dir, {"convert", "--roads", "--in-place", "b.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "sv4tool convert: warning: b.SV4: its other name (a hard link) still holds the old park\n");
    EXPECT_EQ(ReadFile(dir / "a.SV4"), park);
    EXPECT_EQ(ReadFile(dir / "b.SV4"), converted);

    WriteFile(dir / "c.SV4", park);
    std::filesystem::create_hard_link(dir / "c.SV4", dir / "d.SV4");
    std::filesystem::create_hard_link(dir / "c.SV4", dir / "e.SV4");
    r = Tool(dir, {"decode", "a.SV4", "--force", "-o", "c.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "sv4tool decode: warning: c.SV4: its 2 other names (hard links) still hold the old park\n");
    // A file of one name gets no word.
    r = Tool(dir, {"convert", "--roads", "--in-place", "a.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

// A symbolic link where an output goes is written through only with
// --force, and the report names the file really written.
TEST(Sv4ToolLinks, AWriteThroughASymbolicLinkNamesTheFileWritten) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    WriteFile(dir / "park.SV4", park);
    WriteFile(dir / "precious.txt", {'h', 'i'});
    std::filesystem::create_directory(dir.Path() / "sl");
    std::filesystem::create_symlink("../precious.txt", dir / "sl/park.SV4");
    Result r = Tool(dir, {"convert", "--roads", "-d", "sl", "park.SV4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "sv4tool convert: park.SV4: sl/park.SV4 exists; add --force to replace it\n");
    EXPECT_EQ(ReadFile(dir / "precious.txt"), (Bytes{'h', 'i'}));
    r = Tool(dir, {"convert", "--roads", "--force", "-d", "sl", "park.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "park.SV4 -> sl/park.SV4 (a link: written to sl/../precious.txt): roads 2\n");
    const Bytes converted = ThroughTheEdit(dir / "park.SV4", {true, false, false, false});
    EXPECT_EQ(ReadFile(dir / "precious.txt"), converted);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "sl/park.SV4"));

    std::filesystem::create_symlink("park.SV4", dir / "link.SV4");
    r = Tool(dir, {"convert", "--repair", "--in-place", "link.SV4"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "link.SV4 (in place; a link: written to ./park.SV4): repairs 2\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.SV4"));
}

// Names are shown as a terminal can show them, each on one line, and
// info --json keeps every byte of them.
TEST(Sv4ToolNames, ANameThatIsNotPrintableIsShownEscapedAndKeptExactInJson) {
    TempDir dir;
    const Bytes park = SmallPark().Encoded();
    const std::string odd = "p\xFF" "ark.SV4", lined = "a\nb.SV4";
    WriteFile(dir / odd, park);
    WriteFile(dir / lined, park);

    Result r = Tool(dir, {"info", odd});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "p\\xFFark.SV4");
    r = Tool(dir, {"convert", "--roads", "--dry-run", lined});
    EXPECT_EQ(r.out, "a\\x0Ab.SV4 (dry run, nothing written): roads 2\n");
    r = Tool(dir, {"info", "gone\x1B[2J.SV4"});
    EXPECT_EQ(r.err, "sv4tool info: gone\\x1B[2J.SV4: Cannot open file gone\\x1B[2J.SV4: No such file or directory\n");

    r = Tool(dir, {"info", "--json", odd, lined});
    EXPECT_EQ(r.code, 0) << r.err;
    const json list = Json(r.out);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["file"], "p\\xFFark.SV4");
    const std::string hex = list[0]["file_hex"];
    std::string name;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        name += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(name, odd);
    EXPECT_EQ(ReadFile(dir / name), park);
    // JSON holds any UTF-8, a newline too.
    EXPECT_EQ(list[1]["file"], lined);
    EXPECT_TRUE(list[1]["file_hex"].is_null());
}

// An interrupt on a terminal starts on a line of its own after the
// progress line, and once a file is done it says so and which are as they
// were. The terminal is full, so that the program waits in drawing the
// progress line after the first file.
TEST(Sv4ToolProgress, AnInterruptSaysWhatIsDoneOnALineOfItsOwn) {
    TempDir dir;
    WriteFile(dir / "a.SV4", SmallPark().Encoded());
    WriteFile(dir / "b.SV4", SmallPark().Encoded());
    std::filesystem::create_directory(dir.Path() / "out");
    std::vector<std::string> args = {SV4TOOL_PATH, "convert", "--roads", "-d", "out", "a.SV4", "b.SV4"};
    std::vector<std::string> env = CleanEnvironment();
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        dup2(open(".stdout", O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        // The kernel moves what was written on to the reader's side a
        // moment later, making room again: full means full for a while.
        fcntl(2, F_SETFL, O_NONBLOCK);
        for (int idle = 0; idle < 20;) {
            bool took = false;
            while (write(2, ".", 1) > 0)
                took = true;
            idle = took ? 0 : idle + 1;
            usleep(10000);
        }
        fcntl(2, F_SETFL, 0);
        alarm(60);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    ASSERT_TRUE(WaitUntilWriting(pid, 2));
    kill(pid, SIGINT);
    std::string text;
    char buf[4096];
    ssize_t got;
    while ((got = read(master, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(buf, static_cast<size_t>(got));
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    text.erase(0, text.find_first_not_of('.'));
    // The terminal ends each line with "\r\n".
    const std::string said = "sv4tool convert: interrupted after converting a.SV4; out/a.SV4 is wholly written, "
                             "b.SV4 is as it was\r\n";
    ASSERT_GE(text.size(), said.size() + 2) << text;
    EXPECT_EQ(text.substr(text.size() - said.size()), said) << text;
    EXPECT_EQ(text.substr(text.size() - said.size() - 2, 2), "\r\n") << text;
    EXPECT_EQ(ReadFile(dir / "out/a.SV4"), ThroughTheEdit(dir / "a.SV4", {true, false, false, false}));
    EXPECT_EQ(test::ListDir(dir.Path() / "out"), std::vector<std::string>{"a.SV4"});
}

#endif

} // namespace
} // namespace qmv
