// The file interface on Windows: exclusive reading, whole replacing, wide
// names. Runs under Wine here, so only what Wine can show is checked.

#include <gtest/gtest.h>

#include "platform/Win32Api.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/FilesWin32.h"
#include "platform/NameOnDisk.h"
#include "RunProgram.h"
#include "testkit/Message.h"

namespace qmv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Makes a new folder under the temp directory for one test, named from the process id and a
// counter, and removes it with all its contents when the test ends.
class ScratchDir {
public:
    ScratchDir() {
        const fs::path base = fs::temp_directory_path();
        // create_directory returns false when the name already exists, so the counter moves on; a
        // folder left over from an earlier run with the same process id is skipped rather than
        // reused.
        for (unsigned i = 0;; ++i) {
            path_ = base / ("qmv-win-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i));
            if (fs::create_directory(path_))
                break;
        }
    }
    // Every entry's attributes are reset to normal first, undoing the read-only and hidden flags
    // the tests set, and then the tree is removed. Errors go into ec, so the destructor never
    // throws.
    ~ScratchDir() {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    // Test names are written in UTF-8 and go through PathFromUtf8, so the non-Latin names below
    // reach the wide Windows path unchanged.
    fs::path operator/(const std::string& utf8) const { return path_ / PathFromUtf8(utf8); }

private:
    fs::path path_;
};

// Truncates, so the file ends up with exactly these bytes whatever it held before.
void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted, so comparisons with expected lists do not depend on directory order. The tests use it to
// show that no temporary file is left beside the target.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(Utf8FromPath(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

using testkit::Message;

// The system's text for an error, as a player would see it after "X: ".
std::string SystemText(DWORD error) {
    wchar_t buffer[512];
    // MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) asks for the system's default language, so the
    // text matches the one the file code would report.
    DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                               MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 512, nullptr);
    // FormatMessage ends its text with a period and a line break; these are trimmed so the text
    // fits after "X: " in the expected messages.
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L'.' || buffer[n - 1] == L' '))
        --n;
    // The wide text goes through a path only to reuse the path's UTF-8 conversion.
    return Utf8FromPath(fs::path(std::wstring(buffer, n)));
}

HANDLE OpenWith(const fs::path& path, DWORD access, DWORD share) {
    // OPEN_EXISTING makes this fail on a missing file instead of creating one.
    return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// 300000 bytes whose pattern does not repeat every 256 bytes: i >> 9 adds 1 for each 512 bytes.
// For example, byte 0 is 0, while byte 512 is (3584 + 1) mod 256 = 1.
const Bytes kPark = [] {
    Bytes b(300000);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    return b;
}();

Bytes ToBytes(const MemoryStream& s) { return Bytes(s.Data(), s.Data() + s.Size()); }

// What another program gets while ReadWholeFile holds the file.
DWORD g_secondOpenError = 0;
bool g_observed = false;
// Registered as ReadWholeFile's observer, so it runs while the file is being read. It asks for
// every share mode, so any refusal comes from the share mode the reader chose. It records the
// error, or 0 on success.
void TrySecondOpen(const fs::path& path) {
    g_observed = true;
    const HANDLE h = OpenWith(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    g_secondOpenError = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE)
        ::CloseHandle(h);
}

TEST(WindowsFiles, NobodyElseCanOpenTheFileWhileItIsRead) {
    ScratchDir dir;
    Write(dir / "park.SV4", kPark);
    g_observed = false;
    SetReadObserverForTesting(TrySecondOpen);
    const MemoryStream stream = ReadWholeFile(dir / "park.SV4");
    SetReadObserverForTesting(nullptr);
    // Without this check, the error comparison below could pass on a stale value if the observer
    // never ran.
    ASSERT_TRUE(g_observed);
    EXPECT_EQ(g_secondOpenError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ToBytes(stream), kPark);
    // Once read, the file is free again.
    TrySecondOpen(dir / "park.SV4");
    EXPECT_EQ(g_secondOpenError, 0u);
}

TEST(WindowsFiles, AFileAnotherProgramHoldsIsNotOpened) {
    ScratchDir dir;
    const fs::path park = dir / "park.SV4";
    Write(park, kPark);
    // The expected message is the file name followed by the system's own text for a sharing
    // violation.
    const std::string expected = "Cannot open file " + Utf8FromPath(park) + ": " + SystemText(ERROR_SHARING_VIOLATION);
    struct Holder {
        const char* what;
        DWORD access;
        DWORD share;
    };
    // Share mode 0 on our side: whatever the other program allows, it holds
    // the file, so we keep out.
    for (const Holder& h : {Holder{"exclusive reader", GENERIC_READ, 0},
                            Holder{"sharing reader", GENERIC_READ, FILE_SHARE_READ},
                            Holder{"writer sharing all", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        const HANDLE held = OpenWith(park, h.access, h.share);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << h.what;
        // The read must fail even against a holder that shares everything, because the reader
        // itself allows no sharing.
        EXPECT_EQ(Message([&] { ReadWholeFile(park); }), expected) << h.what;
        ::CloseHandle(held);
    }
    // Once the other handle is closed, the same call succeeds, and the file is unchanged on disk.
    EXPECT_EQ(ToBytes(ReadWholeFile(park)), kPark);
    EXPECT_EQ(Read(park), kPark);
}

TEST(WindowsFiles, WhatCannotBeRead) {
    ScratchDir dir;
    fs::create_directory(dir / "folder.SV4");
    struct Case {
        fs::path path;
        std::string reason;
    };
    // A folder and the NUL device both exist but give "not a regular file". An empty path gives
    // its own reason and never reaches the system.
    const Case cases[] = {
        {dir / "missing.SV4", SystemText(ERROR_FILE_NOT_FOUND)},
        {dir / "no folder" / "x.SV4", SystemText(ERROR_PATH_NOT_FOUND)},
        {dir / "folder.SV4", "not a regular file"},
        {fs::path(L"NUL"), "not a regular file"},
        {fs::path(), "no file name given"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message([&] { ReadWholeFile(c.path); }), "Cannot open file " + Utf8FromPath(c.path) + ": " + c.reason)
            << Utf8FromPath(c.path);
}

TEST(WindowsFiles, ReplaceWritesTheWholeFileAndKeepsItsAttributes) {
    ScratchDir dir;
    const fs::path park = dir / "park.SV4";
    // The old file (500000 bytes) is larger than the new one (300000), so a replace that only
    // overwrote would leave a tail behind. The Read comparison rules that out.
    Write(park, Bytes(500000, 0x77));
    ASSERT_TRUE(::SetFileAttributesW(park.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ReplaceFile(park, kPark.data(), kPark.size());
    EXPECT_EQ(Read(park), kPark);
    const DWORD attributes = ::GetFileAttributesW(park.c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << std::hex << attributes;
    // Only the target remains: no temporary file from the replace.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"park.SV4"});

    // A new file, and an empty one.
    ReplaceFile(dir / "new.SV4", kPark.data(), 1000);
    EXPECT_EQ(Read(dir / "new.SV4"), Bytes(kPark.begin(), kPark.begin() + 1000));
    EXPECT_FALSE(::GetFileAttributesW((dir / "new.SV4").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // A null pointer with a length of 0 is accepted and gives an empty file.
    ReplaceFile(dir / "new.SV4", nullptr, 0);
    EXPECT_EQ(Read(dir / "new.SV4"), Bytes{});
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"new.SV4", "park.SV4"}));
}

TEST(WindowsFiles, AFailedReplaceKeepsTheOldFileAndLeavesNothingBehind) {
    ScratchDir dir;
    const Bytes old(20000, 0x11);
    Write(dir / "park.SV4", old);
    Write(dir / "ro.SV4", old);
    ASSERT_TRUE(::SetFileAttributesW((dir / "ro.SV4").c_str(), FILE_ATTRIBUTE_READONLY));
    fs::create_directory(dir / "folder.SV4");

    struct Case {
        const char* what;
        fs::path path;
        std::string reason;
    };
    // A missing folder is reported as "No such folder" here, unlike the read case above, which
    // uses the system's path-not-found text.
    const Case cases[] = {
        // Wine would let the rename replace it; Windows refuses, and so do we.
        {"read-only target", dir / "ro.SV4", SystemText(ERROR_ACCESS_DENIED)},
        {"folder", dir / "folder.SV4", "not a regular file"},
        {"device", fs::path(L"NUL"), "not a regular file"},
        {"missing folder", dir / "no folder" / "x.SV4", "No such folder"},
        {"no name", fs::path(), "no file name given"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Message([&] { ReplaceFile(c.path, kPark.data(), kPark.size()); }),
                  "Cannot create file " + Utf8FromPath(c.path) + ": " + c.reason)
            << c.what;

    // Held by a program that lets nobody else in: the replace fails.
    const HANDLE held = OpenWith(dir / "park.SV4", GENERIC_READ, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The message is taken while the handle is still open, so the holder is in place throughout
    // the replace.
    const std::string message = Message([&] { ReplaceFile(dir / "park.SV4", kPark.data(), kPark.size()); });
    ::CloseHandle(held);
    // Only the prefix is checked, because the reason depends on how the system refuses the held
    // file.
    EXPECT_EQ(message.rfind("Cannot create file " + Utf8FromPath(dir / "park.SV4") + ": ", 0), 0u) << message;

    // After every failed replace above, both old files still have their old bytes, and no other
    // name appears in the folder.
    EXPECT_EQ(Read(dir / "park.SV4"), old);
    EXPECT_EQ(Read(dir / "ro.SV4"), old);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.SV4", "park.SV4", "ro.SV4"}));
}

TEST(WindowsFiles, NonLatinNames) {
    // Accented Latin, Cyrillic and CJK names, plus one whose first character lies outside the
    // Basic Multilingual Plane and so takes a surrogate pair in UTF-16.
    const char* names[] = {"Forêt été.SV4", "Парк аттракционов.SV4", "遊園地.SV4", "🎢 Ride.SV4"};
    ScratchDir dir;
    const fs::path folder = dir / "Ünïcödé 公園";
    fs::create_directory(folder);
    for (const char* name : names) {
        // The path is built as UTF-8 text with a backslash, the way a player's typed name arrives,
        // and must come back from the path unchanged.
        const std::string utf8 = Utf8FromPath(folder) + "\\" + name;
        const fs::path path = PathFromUtf8(utf8);
        EXPECT_EQ(Utf8FromPath(path), utf8);
        EXPECT_EQ(Message([&] { ReadWholeFile(path); }),
                  "Cannot open file " + utf8 + ": " + SystemText(ERROR_FILE_NOT_FOUND));
        // Before the replace, the name does not exist: the read fails with file-not-found and the
        // kind is Missing.
        EXPECT_EQ(KindOf(path), PathKind::Missing);
        ReplaceFile(path, kPark.data(), kPark.size());
        EXPECT_EQ(ToBytes(ReadWholeFile(path)), kPark) << name;
        EXPECT_EQ(KindOf(path), PathKind::RegularFile);
        // The name on disk is the one given, not a mangled one.
        EXPECT_TRUE(fs::exists(folder / std::u8string(reinterpret_cast<const char8_t*>(name)))) << name;
    }
    // Each of the four names produced exactly one file, so no two names collapsed into one on
    // disk.
    EXPECT_EQ(Names(folder).size(), std::size(names));
}

TEST(WindowsFiles, KindsAndIdentities) {
    ScratchDir dir;
    Write(dir / "a.SV4", kPark);
    Write(dir / "b.SV4", kPark);
    fs::create_directory(dir / "folder");
    EXPECT_EQ(KindOf(dir / "a.SV4"), PathKind::RegularFile);
    EXPECT_EQ(KindOf(dir / "folder"), PathKind::Directory);
    EXPECT_EQ(KindOf(dir / "missing"), PathKind::Missing);
    EXPECT_EQ(KindOf(fs::path(L"NUL")), PathKind::Other);

    // Two files with the same contents still have different identities. The identity follows the
    // file, not its name: slashes for backslashes, a detour through "..", and a different case all
    // give the same one.
    const auto a = IdentityOf(dir / "a.SV4");
    ASSERT_TRUE(a.has_value());
    EXPECT_NE(a, IdentityOf(dir / "b.SV4"));
    EXPECT_FALSE(IdentityOf(dir / "missing").has_value());
    // One file under two spellings of its name.
    std::wstring other = (dir / "a.SV4").native();
    std::replace(other.begin(), other.end(), L'\\', L'/');
    EXPECT_EQ(IdentityOf(fs::path(other)), a);
    EXPECT_EQ(IdentityOf(dir / "folder" / ".." / "A.sv4"), a);
}


// HeldFile reads the file and keeps it open. While it does, no one else can open it, but its kind
// and identity can still be asked.
TEST(WindowsFiles, AHeldFileKeepsEveryoneElseOutAndIsReplacedThroughItsHolder) {
    ScratchDir dir;
    const fs::path park = dir / "park.SV4";
    Write(park, kPark);
    const Bytes converted(kPark.rbegin(), kPark.rend());
    HeldFile held(park);
    EXPECT_EQ(ToBytes(held.Data), kPark);
    EXPECT_EQ(held.Stamp, StampOf(park));

    // Another run of this program, or any program, is refused; a look at
    // what the file is still works.
    const HANDLE other = OpenWith(park, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE)
        ::CloseHandle(other);
    EXPECT_EQ(Message([&] { ReadWholeFile(park); }),
              "Cannot open file " + Utf8FromPath(park) + ": " + SystemText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(KindOf(park), PathKind::RegularFile);
    EXPECT_EQ(IdentityOf(park), held.Stamp.identity);

    // Replacing through the holder's stamp succeeds where any other open fails. It returns the new
    // file's stamp, which must equal what StampOf reads from disk.
    const FileStamp written = ReplaceFile(park, converted.data(), converted.size(), &held.Stamp);
    EXPECT_EQ(Read(park), converted);
    EXPECT_EQ(written, StampOf(park));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"park.SV4"});
    // The new file is nobody's: free for the next run.
    TrySecondOpen(park);
    EXPECT_EQ(g_secondOpenError, 0u);
}

TEST(WindowsFiles, AFileChangedSinceItWasReadIsNotReplaced) {
    ScratchDir dir;
    const fs::path park = dir / "park.SV4";
    const Bytes theirs(kPark.size(), 0x5A); // same size: only the bytes tell
    const Bytes ours(1000, 0x33);
    struct Case {
        const char* what;
        std::function<void()> change; // what another program does meanwhile
        std::optional<Bytes> after;   // what is then on disk
    };
    const Case cases[] = {
        {"rewritten", [&] { Write(park, theirs); }, theirs},
        {"deleted", [&] { fs::remove(park); }, std::nullopt},
    };
    // Each case writes the original, reads it along with its stamp, lets another program change or
    // delete the file, and then expects the replace to refuse and write nothing.
    for (const Case& c : cases) {
        Write(park, kPark);
        FileStamp stamp;
        EXPECT_EQ(ToBytes(ReadWholeFile(park, &stamp)), kPark);
        EXPECT_EQ(stamp, StampOf(park)) << c.what;
        c.change();
        EXPECT_EQ(Message([&] { ReplaceFile(park, ours.data(), ours.size(), &stamp); }),
                  Utf8FromPath(park) + " was changed by another program since it was read; nothing was written")
            << c.what;
        if (c.after)
            EXPECT_EQ(Read(park), *c.after) << c.what;
        else
            EXPECT_FALSE(fs::exists(park)) << c.what;
        // Besides the file as the other program left it (or nothing when it was deleted), no
        // temporary file remains.
        EXPECT_EQ(Names(dir.Path()).size(), c.after ? 1u : 0u) << c.what;
    }
    // Unchanged: replaced.
    Write(park, kPark);
    FileStamp stamp;
    ReadWholeFile(park, &stamp);
    ReplaceFile(park, ours.data(), ours.size(), &stamp);
    EXPECT_EQ(Read(park), ours);
}

// As on a drive that fills up once this much has been written.
uint64_t g_roomLeft = 0;
// Stands in for a full drive. Once the number of bytes written exceeds g_roomLeft, it reports
// ERROR_DISK_FULL for the write.
unsigned long DiskFills(const fs::path&, uint64_t written) { return written > g_roomLeft ? ERROR_DISK_FULL : 0; }

TEST(WindowsFiles, AWriteThatFailsLeavesNoTemporaryFile) {
    ScratchDir dir;
    const Bytes big(5u << 20, 0x42);
    const Bytes old(20000, 0x11);
    Write(dir / "park.SV4", old);
    SetWriteObserverForTesting(DiskFills);
    // With 0, the first write fails. With 3 << 20 = 3145728 bytes, the 5 MiB (5242880-byte) write
    // fails partway through, after a temporary file already holds data.
    for (const uint64_t room : {uint64_t{0}, uint64_t{3} << 20}) {
        g_roomLeft = room;
        for (const char* name : {"park.SV4", "new.SV4"})
            EXPECT_EQ(Message([&] { ReplaceFile(dir / name, big.data(), big.size()); }),
                      "Stream write error: cannot write " + Utf8FromPath(dir / name) + ": " + SystemText(ERROR_DISK_FULL))
                << name << " " << room;
        // A replace through a holder also fails on the full drive. The holder goes out of scope at
        // the end of each pass, which frees the file for the next one.
        HeldFile held(dir / "park.SV4");
        EXPECT_THROW(ReplaceFile(dir / "park.SV4", big.data(), big.size(), &held.Stamp), PlatformError);
    }
    SetWriteObserverForTesting(nullptr);
    // The failed writes left the old contents in place and removed every temporary file.
    EXPECT_EQ(Read(dir / "park.SV4"), old);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"park.SV4"});
}

TEST(WindowsFiles, TheNameOnDiskLosesTrailingDotsAndSpaces) {
    const std::pair<std::string, std::string> cases[] = {
        {"z.TD4.", "z.TD4"},
        {"C:\\parks\\z.TD4 . ", "C:\\parks\\z.TD4"},
        {"parks/z.SV4...", "parks/z.SV4"},
        {"C:z.TD4.", "C:z.TD4"},
        {"z.TD4", "z.TD4"},
        {"parks.\\z", "parks.\\z"},      // only the last part
        {"parks\\..", "parks\\.."},      // folders, not names
        {"parks\\. .", "parks\\. ."},
        {"\\\\?\\C:\\z.TD4.", "\\\\?\\C:\\z.TD4."}, // taken literally
    };
    // Only the last part of the name loses its trailing dots and spaces. Folder parts, "." and
    // "..", and names with the "\\?\" prefix are kept as given.
    for (const auto& [given, stored] : cases)
        EXPECT_EQ(NameOnDisk(given), stored) << given;

    // And it is the name the file gets.
    ScratchDir dir;
    // The file is created under the trimmed name, so only "z.TD4" appears in the folder.
    ReplaceFile(dir / "z.TD4. .", kPark.data(), 100);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"z.TD4"});
}

TEST(WindowsFiles, DeviceNamesAreNoFiles) {
    ScratchDir dir;
    // A device name counts with any extension, in any case, and with a trailing space, including
    // console names such as "conin$". None of them may be replaced.
    for (const char* device : {"NUL", "nul.txt", "CON", "aux.SV4", "COM1", "lpt9.TD4", "PRN ", "conin$"}) {
        const fs::path path = dir / device;
        EXPECT_EQ(KindOf(path), PathKind::Other) << device;
        EXPECT_EQ(Message([&] { ReplaceFile(path, kPark.data(), 100); }),
                  "Cannot create file " + Utf8FromPath(path) + ": not a regular file")
            << device;
    }
    // Names that merely contain or extend a device name are ordinary, missing files.
    for (const char* file : {"NULL", "COM10.SV4", "my nul.SV4", "CONSOLE"})
        EXPECT_EQ(KindOf(dir / file), PathKind::Missing) << file;
    // No replace above created anything in the folder.
    EXPECT_TRUE(Names(dir.Path()).empty());
}

// The interrupted program is a helper beside this one, so that the
// handler's end of the process ends only it.
TEST(WindowsFiles, AnInterruptedReplaceLeavesNoTemporaryFile) {
    ScratchDir dir;
    const Bytes old(20000, 0x11);
    // Each case runs the helper in the scratch folder with a mode and a target name. The helper
    // must exit with 130 and print a single "interrupted while writing" line.
    const fs::path helper = test::ProgramBesideThisOne(L"interrupted_replace.exe");
    struct Case {
        const char* mode;
        const char* target;
    };
    // "between": the writer sees the interrupt between two chunks; "stuck":
    // it stays in one write until the handler gives up waiting.
    for (const Case c : {Case{"between", "park.SV4"}, Case{"between", "new.SV4"}, Case{"held", "park.SV4"},
                         Case{"close", "park.SV4"}, Case{"stuck", "park.SV4"}}) {
        Write(dir / "park.SV4", old);
        const int code = test::RunProgram(helper, {c.mode, c.target}, dir.Path(), dir / "out.txt", dir / "err.txt");
        EXPECT_EQ(code, 130) << c.mode << " " << c.target;
        const Bytes err = Read(dir / "err.txt");
        EXPECT_EQ(std::string(err.begin(), err.end()), std::string("interrupted while writing ") + c.target + "\n")
            << c.mode;
        // The output files are removed so that the folder check below sees only the target.
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        // Whether the interrupt came between chunks, while the file was held, at closing, or
        // during a stuck write, the old contents survive, and no new or temporary file remains.
        EXPECT_EQ(Read(dir / "park.SV4"), old) << c.mode;
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"park.SV4"}) << c.mode << " " << c.target;
    }
}

} // namespace
} // namespace qmv
