#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using test::TempDir;
namespace fs = std::filesystem;

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

void Replace(const std::string& path, const Bytes& bytes) { ReplaceFile(path, bytes.data(), bytes.size()); }

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Makes a node of each kind that is not a regular file. Returns false when
// this kind cannot be made here.
bool MakeNode(const std::string& kind, const std::string& path) {
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0644) == 0;
    if (kind == "folder")
        return ::mkdir(path.c_str(), 0755) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof addr.sun_path)
            return false;
        std::strcpy(addr.sun_path, path.c_str());
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd); // the node stays
        return bound;
    }
    // The null device's numbers, as in the fault that was reported.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

TEST(Files, TargetsThatAreNotRegularFilesAreRefusedAndLeftAlone) {
    for (const std::string kind : {"fifo", "socket", "folder"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string node = dir / "node";
        ASSERT_TRUE(MakeNode(kind, node)) << std::strerror(errno);
        const struct stat before = StatOf(node);
        EXPECT_EQ(Message([&] { Replace(node, test::Hex("01 02 03")); }),
                  "Cannot create file " + node + ": not a regular file");
        const struct stat after = StatOf(node);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"node"});
    }
}

TEST(Files, ACharacterDeviceIsNotReplacedEvenByRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root; the other kinds are checked without it";
    TempDir dir;
    const std::string node = dir / "null";
    if (!MakeNode("device", node))
        GTEST_SKIP() << "mknod is not allowed here: " << std::strerror(errno);
    EXPECT_EQ(Message([&] { Replace(node, test::Hex("01")); }), "Cannot create file " + node + ": not a regular file");
    const struct stat st = StatOf(node);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    // Through a link to it, too.
    fs::create_symlink(node, dir / "link");
    EXPECT_EQ(Message([&] { Replace(dir / "link", test::Hex("01")); }),
              "Cannot create file " + (dir / "link") + ": not a regular file");
    EXPECT_TRUE(S_ISCHR(StatOf(node).st_mode));
}

// Runs f in a child process, with fd 0 replaced by the read end of a pipe
// nobody writes to, and a watchdog that turns a read that blocks into a
// failure instead of a hung test.
std::string InChildWithPipeOnStdin(const std::function<std::string()>& f) {
    return test::RunInChild([&]() -> std::string {
        int fds[2];
        if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0)
            return "cannot set up standard input";
        ::alarm(60);
        return f();
    });
}

TEST(Files, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_TRUE(MakeNode("folder", dir / "folder"));
    const std::vector<std::string> inputs = {dir / "fifo", dir / "folder", "/dev/stdin", "/dev/null",
                                             "/proc/self/status"};
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const std::string failure = InChildWithPipeOnStdin([&]() -> std::string {
            const std::string msg = Message([&] { ReadWholeFile(input); });
            const std::string expected = "Cannot open file " + input + ": not a regular file";
            return msg == expected ? "" : "got \"" + msg + "\"";
        });
        EXPECT_EQ(failure, "");
    }
}

TEST(Files, ReadsARegularFileWhole) {
    TempDir dir;
    Bytes content(300000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    for (const Bytes& bytes : {Bytes{}, test::Hex("42"), content}) {
        test::WriteFile(dir / "park.SV4", bytes);
        const MemoryStream stream = ReadWholeFile(dir / "park.SV4");
        EXPECT_EQ(test::Content(stream), bytes);
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(Files, ASymlinkIsReplacedThroughAndStaysALink) {
    TempDir dir;
    fs::create_directory(dir / "parks");
    // An absolute link, a relative one, and a link to a link.
    struct Case {
        const char* link;
        std::string pointsTo;
    };
    const Case cases[] = {
        {"absolute", dir / "parks/real.SV4"},
        {"relative", "parks/real.SV4"},
        {"chain", "absolute"}, // made by the first case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        test::WriteFile(dir / "parks/real.SV4", test::Hex("01 02 03"));
        fs::remove(dir / c.link);
        fs::create_symlink(c.pointsTo, dir / c.link);
        Replace(dir / c.link, test::Hex("0A 0B"));
        EXPECT_TRUE(fs::is_symlink(dir / c.link));
        EXPECT_EQ(fs::read_symlink(dir / c.link), c.pointsTo);
        EXPECT_EQ(test::ReadFile(dir / "parks/real.SV4"), test::Hex("0A 0B"));
        EXPECT_EQ(test::ListDir(dir / "parks"), std::vector<std::string>{"real.SV4"});
    }
}

TEST(Files, ReplacingKeepsTheModeAndTheOwner) {
    TempDir dir;
    const std::string path = dir / "park.SV4";
    for (const mode_t mode : {0640, 0600, 0755}) {
        test::WriteFile(path, test::Hex("01"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        Replace(path, test::Hex("02 03"));
        EXPECT_EQ(StatOf(path).st_mode & 07777, mode);
        EXPECT_EQ(test::ReadFile(path), test::Hex("02 03"));
    }
}

TEST(Files, RootReplacingAReadOnlyFileOfAnotherUserKeepsItsModeAndOwner) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may replace a read-only file or one owned by another user; without root "
                        "the refusal is checked in RefusalsNameTheSystemsReason";
    TempDir dir;
    const std::string path = dir / "park.SV4";
    test::WriteFile(path, test::Hex("01"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    Replace(path, test::Hex("02 03"));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(test::ReadFile(path), test::Hex("02 03"));
}

TEST(Files, RefusalsNameTheSystemsReason) {
    TempDir dir;
    const std::string longName = dir / (std::string(300, 'n') + ".SV4");
    EXPECT_EQ(Message([&] { Replace(dir / "no such folder/x.SV4", {}); }),
              "Cannot create file " + (dir / "no such folder/x.SV4") + ": No such folder");
    EXPECT_EQ(Message([&] { Replace(longName, {}); }), "Cannot create file " + longName + ": File name too long");
    EXPECT_EQ(Message([&] { ReadWholeFile(longName); }), "Cannot open file " + longName + ": File name too long");
    EXPECT_EQ(Message([&] { ReadWholeFile(dir / "gone.SV4"); }),
              "Cannot open file " + (dir / "gone.SV4") + ": No such file or directory");
    EXPECT_EQ(Message([&] { ReadWholeFile(""); }), "Cannot open file : no file name given");

    fs::create_directory(dir / "ro");
    test::WriteFile(dir / "ro/old.SV4", test::Hex("AA"));
    test::WriteFile(dir / "locked.SV4", test::Hex("BB"));
    test::WriteFile(dir / "readonly.SV4", test::Hex("CC"));
    fs::permissions(dir / "ro", fs::perms(0555));
    fs::permissions(dir / "locked.SV4", fs::perms::none);
    fs::permissions(dir / "readonly.SV4", fs::perms(0444));
    const std::string failure = test::RunUnprivileged([&]() -> std::string {
        const std::pair<std::string, std::string> cases[] = {
            {Message([&] { Replace(dir / "ro/new.SV4", {}); }),
             "Cannot create file " + (dir / "ro/new.SV4") + ": Permission denied"},
            {Message([&] { Replace(dir / "readonly.SV4", {}); }),
             "Cannot create file " + (dir / "readonly.SV4") + ": Permission denied"},
            {Message([&] { ReadWholeFile(dir / "locked.SV4"); }),
             "Cannot open file " + (dir / "locked.SV4") + ": Permission denied"},
        };
        for (const auto& [got, expected] : cases)
            if (got != expected)
                return "got \"" + got + "\" instead of \"" + expected + "\"";
        return "";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(test::ReadFile(dir / "ro/old.SV4"), test::Hex("AA"));
    EXPECT_EQ(test::ReadFile(dir / "readonly.SV4"), test::Hex("CC"));
    EXPECT_EQ(test::ListDir(dir / "ro"), std::vector<std::string>{"old.SV4"});
}

TEST(Files, AWriteThatFailsPartWayKeepsTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir / "park.SV4";
    const Bytes old(5000, 0x11);
    test::WriteFile(path, old);
    const Bytes bigger(100000, 0x22);
    // A file size limit makes the temporary file's write stop after 4 KB,
    // as a full disk would.
    const std::string failure = test::RunInChild([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "cannot limit the file size";
        const std::string msg = Message([&] { Replace(path, bigger); });
        const std::string expected = "Stream write error: cannot write " + path + ": " + std::strerror(EFBIG);
        return msg == expected ? "" : "got \"" + msg + "\"";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(test::ReadFile(path), old);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
}

TEST(Files, NewFilesFollowTheUmaskAndNothingElseIsLeft) {
    TempDir dir;
    const mode_t old = ::umask(027);
    Replace(dir / "new.SV4", test::Hex("01 02"));
    ::umask(old);
    EXPECT_EQ(StatOf(dir / "new.SV4").st_mode & 07777, 0640u);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"new.SV4"});
}

TEST(Files, KindsAndIdentities) {
    TempDir dir;
    test::WriteFile(dir / "a.SV4", test::Hex("01"));
    fs::create_hard_link(dir / "a.SV4", dir / "b.SV4");
    fs::create_symlink(dir / "a.SV4", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(KindOf(dir / "a.SV4"), PathKind::RegularFile);
    EXPECT_EQ(KindOf(dir / "link"), PathKind::RegularFile);
    EXPECT_EQ(KindOf(dir.Path()), PathKind::Directory);
    EXPECT_EQ(KindOf(dir / "fifo"), PathKind::Other);
    EXPECT_EQ(KindOf(dir / "dangling"), PathKind::Other);
    EXPECT_EQ(KindOf(dir / "missing"), PathKind::Missing);
    EXPECT_EQ(IdentityOf(dir / "a.SV4"), IdentityOf(dir / "b.SV4"));
    EXPECT_EQ(IdentityOf(dir / "a.SV4"), IdentityOf(dir / "link"));
    EXPECT_NE(IdentityOf(dir / "a.SV4"), IdentityOf(dir / "fifo"));
    EXPECT_EQ(IdentityOf(dir / "missing"), std::nullopt);
}

} // namespace
} // namespace qmv
