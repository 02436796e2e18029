/*
 * Tests for replacing and reading whole files. Each test works on fresh files in a TempDir and
 * checks the results through lstat, directory listings and reads: the bytes, the mode, the owner,
 * the inode, and that no temporary file is left over. Tests that need other rights, resource
 * limits, signals or a blocked standard input run the code in a child process, and hand back an
 * empty string or an Ending for the parent to check. The seam from posix::ReplaceSeamForTesting()
 * is shared by the whole process, and its hooks read the globals declared just before them. So
 * those globals are set before the seam is installed, and tests that run in this process put the
 * seam back to {} when they finish.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Interrupts.h"
#include "platform/ReplaceSeam.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"
#include "testkit/Message.h"

namespace qmv {
namespace {

using test::Bytes;
using test::TempDir;
namespace fs = std::filesystem;

using testkit::Message;

// Passes no stamp, unlike the held-file tests further down, which pass &held.Stamp as a fourth
// argument.
void Replace(const std::string& path, const Bytes& bytes) { ReplaceFile(path, bytes.data(), bytes.size()); }

// lstat rather than stat, so a symlink is described as the link itself. On failure the check
// records the path and the zeroed struct is still returned.
struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Makes a node of each kind that is not a regular file. Returns false when
// this kind cannot be made here.
bool MakeNode(const std::string& kind, const std::string& path) {
    // Each kind is made with 0644 or 0755 rights, so only its kind can be the reason for a
    // refusal.
    if (kind == "fifo")
        return ::mkfifo(path.c_str(), 0644) == 0;
    if (kind == "folder")
        return ::mkdir(path.c_str(), 0755) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path must also hold the terminating zero, so a path exactly as long as the buffer is
        // refused.
        if (fd < 0 || path.size() >= sizeof addr.sun_path)
            return false;
        std::strcpy(addr.sun_path, path.c_str());
        // Binding a Unix socket to a path creates the socket node in the file system.
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd); // the node stays
        return bound;
    }
    // The null device's numbers, as in the fault that was reported.
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// The mode and inode read before and after prove that the node was neither removed nor replaced by
// a file. The listing proves that no temporary file was left next to it.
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

// Root gets past permission checks, so in this test the refusal can only come from the kind of
// file.
TEST(Files, ACharacterDeviceIsNotReplacedEvenByRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root; the other kinds are checked without it";
    TempDir dir;
    const std::string node = dir / "null";
    if (!MakeNode("device", node))
        GTEST_SKIP() << "mknod is not allowed here: " << std::strerror(errno);
    EXPECT_EQ(Message([&] { Replace(node, test::Hex("01")); }), "Cannot create file " + node + ": not a regular file");
    const struct stat st = StatOf(node);
    // The device numbers are compared as well, because a node re-created with other numbers would
    // still pass S_ISCHR.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    // Through a link to it, too.
    fs::create_symlink(node, dir / "link");
    // The link is followed to its target, and because the target is a device the replace is still
    // refused.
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
        // The write end stays open in the child, so a read on fd 0 never reaches end of file. It
        // waits for data that never comes.
        if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0)
            return "cannot set up standard input";
        ::alarm(60);
        return f();
    });
}

// Opening a fifo for reading without O_NONBLOCK waits for a writer, and /dev/stdin is the empty
// pipe here. Either one could hang the test, so each input is read in its own watched child, and
// each must get the same refusal.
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
            // An empty string means the check passed; any other text is reported as the failure.
            const std::string expected = "Cannot open file " + input + ": not a regular file";
            return msg == expected ? "" : "got \"" + msg + "\"";
        });
        EXPECT_EQ(failure, "");
    }
}

TEST(Files, ReadsARegularFileWhole) {
    TempDir dir;
    // Each byte is (i*7 + i/512) cut to eight bits. For example i = 512 gives 3585, stored as
    // 0x01, so the pattern does not repeat every 256 bytes.
    Bytes content(300000);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    // Three sizes are tried: empty, one byte, and 300000 bytes.
    for (const Bytes& bytes : {Bytes{}, test::Hex("42"), content}) {
        test::WriteFile(dir / "park.SV4", bytes);
        const MemoryStream stream = ReadWholeFile(dir / "park.SV4");
        EXPECT_EQ(test::Content(stream), bytes);
        // The stream must come back rewound to its start, ready to be read.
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
    // The cases must run in this order, because "chain" points at the link "absolute" made by the
    // first case.
    const Case cases[] = {
        {"absolute", dir / "parks/real.SV4"},
        {"relative", "parks/real.SV4"},
        {"chain", "absolute"}, // made by the first case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // The target is written again on each pass, so every case starts from the same three
        // bytes.
        test::WriteFile(dir / "parks/real.SV4", test::Hex("01 02 03"));
        fs::remove(dir / c.link);
        fs::create_symlink(c.pointsTo, dir / c.link);
        Replace(dir / c.link, test::Hex("0A 0B"));
        EXPECT_TRUE(fs::is_symlink(dir / c.link));
        // The link's text must be the same as before: the new bytes went to the target, and the
        // link was not replaced by a regular file.
        EXPECT_EQ(fs::read_symlink(dir / c.link), c.pointsTo);
        EXPECT_EQ(test::ReadFile(dir / "parks/real.SV4"), test::Hex("0A 0B"));
        EXPECT_EQ(test::ListDir(dir / "parks"), std::vector<std::string>{"real.SV4"});
    }
}

TEST(Files, ReplacingKeepsTheModeAndTheOwner) {
    TempDir dir;
    const std::string path = dir / "park.SV4";
    // Masking with 07777 keeps the setuid, setgid and sticky bits as well as the permission bits.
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
    // Gives the file a user and group that are not root's, so keeping the owner cannot pass by
    // accident.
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
    // The name alone is 304 bytes, longer than common file systems allow for one file name.
    const std::string longName = dir / (std::string(300, 'n') + ".SV4");
    // A missing folder is reported in the program's own words. A missing file to read gets the
    // system's text, seen two checks below.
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
    // The folder has no write bit, so no file can be created in it. locked.SV4 cannot be read at
    // all, and readonly.SV4 can only be read.
    fs::permissions(dir / "ro", fs::perms(0555));
    fs::permissions(dir / "locked.SV4", fs::perms::none);
    fs::permissions(dir / "readonly.SV4", fs::perms(0444));
    // Run without privileges, because root would get past all three permission checks.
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
    // After the refusals, the existing files still hold their bytes and nothing new was created in
    // ro.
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
        // 4096 is below the 100000 bytes to write but above the 5000-byte old file, so only the
        // write of the new content can hit the limit.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return "cannot limit the file size";
        const std::string msg = Message([&] { Replace(path, bigger); });
        const std::string expected = "Stream write error: cannot write " + path + ": " + std::strerror(EFBIG);
        return msg == expected ? "" : "got \"" + msg + "\"";
    });
    EXPECT_EQ(failure, "");
    // The old file is still whole and no temporary file remains, so the failed write never touched
    // the target itself.
    EXPECT_EQ(test::ReadFile(path), old);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
}

TEST(Files, NewFilesFollowTheUmaskAndNothingElseIsLeft) {
    TempDir dir;
    // 0666 with the 027 bits cleared gives the expected 0640.
    const mode_t old = ::umask(027);
    Replace(dir / "new.SV4", test::Hex("01 02"));
    ::umask(old);
    EXPECT_EQ(StatOf(dir / "new.SV4").st_mode & 07777, 0640u);
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"new.SV4"});
}

// KindOf follows symlinks: a link to a file counts as RegularFile, and a dangling link counts as
// Other, not Missing. A hard link and a symlink both have the identity of the file they reach.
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

// ------------------------------------------------ read, then replace

// A second open file description of path takes the lock only if nobody
// holds it: what another run of the program would meet.
bool Lockable(const std::string& path) {
    // flock locks belong to the open file description, so this new open conflicts with a lock held
    // elsewhere in the same process too.
    const int fd = ::open(path.c_str(), O_RDONLY);
    // LOCK_NB makes a lock that is already held fail at once instead of waiting.
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

TEST(Files, AHeldFileStaysLockedUntilItsReplacementIsInPlace) {
    TempDir dir;
    const std::string path = dir / "park.SV4";
    test::WriteFile(path, test::Hex("01 02 03"));
    {
        // The lock lasts as long as the HeldFile. It is taken when the HeldFile is built and is
        // free again once the block ends, as the check after it shows.
        HeldFile held(path);
        EXPECT_EQ(test::Content(held.Data), test::Hex("01 02 03"));
        EXPECT_EQ(held.Stamp, StampOf(path));
        EXPECT_FALSE(Lockable(path));
        EXPECT_EQ(Message([&] { ReadWholeFile(path); }), "Cannot open file " + path + ": another program is using it");
        EXPECT_EQ(Message([&] { HeldFile again(path); }), "Cannot open file " + path + ": another program is using it");
        const Bytes next = test::Hex("04 05");
        // Passing the stamp from the read lets the replace go ahead, and it returns the stamp of
        // the file it just wrote.
        const FileStamp written = ReplaceFile(path, next.data(), next.size(), &held.Stamp);
        EXPECT_EQ(written, StampOf(path));
        EXPECT_EQ(test::ReadFile(path), next);
    }
    EXPECT_TRUE(Lockable(path));
    EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
}

// Whatever another writer did after the read, the replace refuses and its
// result stays: new bytes of the same size with the old time restored, a
// new file renamed over the name, or bytes added.
TEST(Files, AReplaceRefusesAFileChangedSinceItWasRead) {
    // The changed content differs from the read only in its last byte.
    const Bytes read = test::Hex("01 02 03 04"), theirs = test::Hex("01 02 03 05"), ours = test::Hex("AA");
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    const Case cases[] = {
        {"same size and time",
         [&](const std::string& path) {
             // The size stays the same and both times are put back to their old values. So the
             // refusal must rest on more than the size and the modification time.
             struct stat before = StatOf(path);
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(3);
             f.put(0x05);
             f.close();
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"renamed over it",
         [&](const std::string& path) {
             test::WriteFile(path + ".new", theirs);
             fs::rename(path + ".new", path);
         }},
        {"grown", [&](const std::string& path) { std::ofstream(path, std::ios::app | std::ios::binary).put(0x05); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir / "park.SV4";
        test::WriteFile(path, read);
        HeldFile held(path);
        // The change is made while the lock is held. flock is advisory, so writers that do not ask
        // for the lock are not stopped by it.
        c.change(path);
        // Read after the change: whatever the other writer left must still be there after the
        // refusal.
        const Bytes now = *test::ReadFile(path);
        EXPECT_EQ(Message([&] { ReplaceFile(path, ours.data(), ours.size(), &held.Stamp); }),
                  path + " was changed by another program since it was read; nothing was written");
        EXPECT_EQ(test::ReadFile(path), now);
        EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
    }
}

// ----------------------------------------------------------- interrupts

using posix::ReplaceStep;

// The hook gets only the step, so the step to interrupt at and the signal to raise reach it
// through these two globals.
ReplaceStep interruptAt;
int interruptWith;

void RaiseAtChosenStep(ReplaceStep step) {
    if (step == interruptAt)
        ::raise(interruptWith);
}

// signal is set only when the child was killed by a signal, and code only when it exited normally.
// Otherwise code stays -1.
struct Ending {
    bool bySignal = false;
    int signal = 0, code = -1;
    std::string err;
};

// Runs f in a child that ends cleanly on interrupts, with standard error
// into a file; how it ended and what it said.
Ending InChildThatEndsCleanly(const std::function<void()>& f) {
    TempDir errDir;
    const std::string errPath = errDir / "stderr";
    // Flushing before the fork keeps buffered output from being written twice, once by the parent
    // and once by the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's standard error goes to a file, so the parent can compare the exact interrupt
        // message.
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::alarm(60);
        // Installed only in the child, so the test process keeps its own signal handling.
        EndCleanlyOnInterrupt();
        try {
            f();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // _exit ends the child without running the parent's atexit handlers or flushing its
            // copied stdio buffers.
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ending e;
    e.bySignal = WIFSIGNALED(status);
    e.signal = e.bySignal ? WTERMSIG(status) : 0;
    e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto err = test::ReadFile(errPath);
    // A missing stderr file counts as no output.
    e.err = err ? std::string(err->begin(), err->end()) : "";
    return e;
}

// An interrupt at any step of a replace ends the process with its signal,
// says the message, and leaves the target whole (old before the rename, new
// after it) and no temporary file, named or not.
TEST(Files, AnInterruptedReplaceLeavesTheOldFileOrTheNewOneAndNothingElse) {
    // The loops make 2 × 3 × 4 = 24 runs. The second seam value is tried both ways for every
    // signal and every step.
    const Bytes old(3000, 0x11), next(700000, 0x22);
    for (const bool namedOnly : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            for (const ReplaceStep step : {ReplaceStep::TemporaryCreated, ReplaceStep::DataWritten,
                                           ReplaceStep::TemporaryNamed, ReplaceStep::Replaced}) {
                SCOPED_TRACE("named only " + std::to_string(namedOnly) + ", signal " + std::to_string(signal) +
                             ", step " + std::to_string(int(step)));
                TempDir dir;
                const std::string path = dir / "park.SV4";
                test::WriteFile(path, old);
                const Ending e = InChildThatEndsCleanly([&] {
                    interruptAt = step;
                    interruptWith = signal;
                    posix::ReplaceSeamForTesting() = {RaiseAtChosenStep, namedOnly};
                    SetInterruptMessage("stopped; park.SV4 is as it was or whole\n");
                    Replace(path, next);
                });
                EXPECT_TRUE(e.bySignal) << e.code << " " << e.err;
                EXPECT_EQ(e.signal, signal);
                EXPECT_EQ(e.err, "stopped; park.SV4 is as it was or whole\n");
                // Only an interrupt after the Replaced step may leave the new bytes; any earlier
                // step must leave the old ones.
                EXPECT_EQ(test::ReadFile(path), step == ReplaceStep::Replaced ? next : old);
                EXPECT_EQ(test::ListDir(dir.Path()), std::vector<std::string>{"park.SV4"});
            }
        }
    }
}

TEST(Files, ASignalIgnoredFromTheStartStaysIgnored) {
    TempDir dir;
    const std::string path = dir / "park.SV4";
    test::WriteFile(path, test::Hex("01"));
    const Ending e = InChildThatEndsCleanly([&] {
        ::signal(SIGHUP, SIG_IGN); // as under nohup
        // The helper already installed the handling once. This second call comes after SIGHUP was
        // set to ignore, and that ignore must be kept. So the SIGHUP raised after the data is
        // written does nothing, and the child ends with status 0 and the new content.
        EndCleanlyOnInterrupt();
        interruptAt = ReplaceStep::DataWritten;
        interruptWith = SIGHUP;
        posix::ReplaceSeamForTesting() = {RaiseAtChosenStep, false};
        Replace(path, test::Hex("02"));
    });
    EXPECT_FALSE(e.bySignal);
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(test::ReadFile(path), test::Hex("02"));
}

// ------------------------------------------- names and folders that limit

// A file whose path is as long as the system allows is replaced all the
// same, whatever the length of its own name.
TEST(Files, AFileWithTheLongestPathTheSystemTakesIsReplaced) {
    TempDir dir;
    for (const bool namedOnly : {false, true}) {
        SCOPED_TRACE("named only " + std::to_string(namedOnly));
        // No hook runs, so only the second value changes how the replace goes.
        posix::ReplaceSeamForTesting() = {nullptr, namedOnly};
        for (const std::string name : {"p", "p.SV4", "park.SV4", "a-long-park-name.SV4"}) {
            SCOPED_TRACE(name);
            // Folders of up to 200 letters, to a path of 4095 bytes.
            const size_t folderLength = 4095 - 1 - name.size();
            std::string folder = dir.Path().string();
            while (folder.size() < folderLength) {
                const size_t room = folderLength - folder.size();
                // One byte of the room goes to the "/". If the room is 202, 200 letters would
                // leave a single byte, too small for another "/" and a letter, so 199 are used and
                // the rest becomes "/d".
                size_t letters = std::min<size_t>(200, room - 1);
                if (room - letters - 1 == 1)
                    --letters; // leaves room for one more folder
                folder += "/" + std::string(letters, 'd');
            }
            fs::create_directories(folder);
            const std::string path = folder + "/" + name;
            ASSERT_EQ(path.size(), 4095u);
            test::WriteFile(path, test::Hex("01"));
            ASSERT_EQ(test::ReadFile(path), test::Hex("01"));
            Replace(path, test::Hex("02 03"));
            EXPECT_EQ(test::ReadFile(path), test::Hex("02 03"));
            EXPECT_EQ(test::ListDir(folder), std::vector<std::string>{name});
            // Everything under the TempDir is cleared before the next name.
            for (const std::string& top : test::ListDir(dir.Path()))
                fs::remove_all(dir.Path() / top);
        }
    }
    // Sets the seam back, so tests that run later get the default replace.
    posix::ReplaceSeamForTesting() = {};
}

std::string folderWatched, temporarySeen;

// At the TemporaryNamed step, it records any entry in the watched folder whose name begins with
// ".qmv-".
void NoteTheTemporary(ReplaceStep step) {
    if (step == ReplaceStep::TemporaryNamed)
        for (const std::string& n : test::ListDir(folderWatched))
            if (n.rfind(".qmv-", 0) == 0)
                temporarySeen = n;
}

// Never longer than a target's name of eight letters or more, so that it
// fits wherever the target's fits; never shorter than eight.
TEST(Files, TheTemporaryNameIsNoLongerThanTheTargets) {
    TempDir dir;
    folderWatched = dir.Path().string();
    for (const bool namedOnly : {false, true}) {
        posix::ReplaceSeamForTesting() = {NoteTheTemporary, namedOnly};
        for (size_t length = 1; length <= 14; ++length) {
            const std::string name(length, 'n');
            SCOPED_TRACE(name + (namedOnly ? " named only" : ""));
            temporarySeen.clear();
            Replace(dir / name, test::Hex("01"));
            // A name of 3 letters expects 8, one of 10 expects 10, and one of 14 expects 11.
            EXPECT_EQ(temporarySeen.size(), std::clamp<size_t>(length, 8, 11)) << temporarySeen;
            // The target is removed, so each length starts with no file and the replace creates a
            // new one.
            fs::remove(dir / name);
        }
    }
    posix::ReplaceSeamForTesting() = {};
}

// A writable file in a folder this user may not create files in: the
// message says what cannot be made, and where.
TEST(Files, AFolderThatTakesNoNewFileIsNamedAsTheReason) {
    TempDir dir;
    fs::create_directory(dir / "shared");
    const std::string path = dir / "shared/park.SV4";
    test::WriteFile(path, test::Hex("01"));
    // The file can be written by anyone, but the 0755 folder lets only its owner create entries.
    // So an unprivileged user can change the file but cannot make a temporary file beside it.
    fs::permissions(path, fs::perms(0666));
    fs::permissions(dir / "shared", fs::perms(0755));
    const std::string failure = test::RunUnprivileged([&]() -> std::string {
        const std::string expected = "Cannot create file " + path + ": cannot create a temporary file in " +
                                     (dir / "shared") + ": Permission denied; the park was not changed";
        for (const bool namedOnly : {false, true}) {
            posix::ReplaceSeamForTesting() = {nullptr, namedOnly};
            const std::string got = Message([&] { Replace(path, test::Hex("02")); });
            if (got != expected)
                return "got \"" + got + "\"";
        }
        // Named from inside the folder: the folder by its full name.
        if (::chdir((dir / "shared").c_str()) != 0)
            return "cannot change folder";
        // The file keeps the name it was given, but the folder in the message is named by its full
        // path.
        const std::string got = Message([&] { Replace("park.SV4", test::Hex("02")); });
        const std::string expectedHere = "Cannot create file park.SV4: cannot create a temporary file in " +
                                         (dir / "shared") + ": Permission denied; the park was not changed";
        return got == expectedHere ? "" : "got \"" + got + "\"";
    });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(test::ReadFile(path), test::Hex("01"));
    EXPECT_EQ(test::ListDir(dir / "shared"), std::vector<std::string>{"park.SV4"});
}

// Another thread creating files meanwhile must get the umask, never none.
TEST(Files, ReplacingNeverChangesTheProcessUmask) {
    TempDir dir;
    // Any value other than 022 that the watcher sees means the umask was changed, even for a
    // moment.
    const mode_t old = ::umask(022);
    std::atomic<bool> done{false};
    int zeroSeen = 0;
    // The umask is shared by every thread of the process. This thread reads it from
    // /proc/self/status again and again while the replaces run.
    std::thread watcher([&] {
        while (!done) {
            std::ifstream status("/proc/self/status");
            std::string line;
            while (std::getline(status, line))
                if (line.rfind("Umask:", 0) == 0 && std::stoul(line.substr(6), nullptr, 8) != 022)
                    ++zeroSeen;
        }
    });
    // Each pass removes its target first, so every one of the 300 replaces creates a new file,
    // spread over three names.
    for (int i = 0; i < 300; ++i) {
        const std::string path = dir / ("new" + std::to_string(i % 3) + ".SV4");
        fs::remove(path);
        Replace(path, test::Hex("01"));
    }
    done = true;
    watcher.join();
    ::umask(old);
    EXPECT_EQ(zeroSeen, 0);
}

} // namespace
} // namespace qmv
