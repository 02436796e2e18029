#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <system_error>

#include "platform/Errors.h"
#include "platform/Language.h"
#include "platform/PendingTemporary.h"
#include "platform/ReplaceSeam.h"

namespace qmv {

namespace posix {

ReplaceSeam& ReplaceSeamForTesting() {
    static ReplaceSeam seam;
    return seam;
}

} // namespace posix

namespace {

std::string Reason(int error) { return std::strerror(error); }

// What a failed create means to a player: ENOENT is a missing folder here,
// since the file itself is about to be made.
std::string CreateReason(int error) { return error == ENOENT ? NoSuchFolder() : Reason(error); }

[[noreturn]] void CannotOpen(const std::string& name, const std::string& why) { ThrowCannotOpen(name, why); }
[[noreturn]] void CannotCreate(const std::string& name, const std::string& why) { ThrowCannotCreate(name, why); }
[[noreturn]] void CannotWrite(const std::string& name, int error) { ThrowCannotWrite(name, Reason(error)); }

// TRANSLATORS: why a file cannot be opened, after "Cannot open file NAME: ".
const char* InUse() { return Tr("another program is using it"); }

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, so that a failure of close can be reported.
    int Close() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const uint8_t* data, size_t size, int& error) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (wrote == 0) {
            error = ENOSPC;
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The folder a target lives in, for its temporary sibling.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Resolves a chain of symbolic links to the file they end at, so that the
// link itself stays a link. A dangling link resolves to where it points.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return path;
        target.resize(static_cast<size_t>(n));
        if (!target.empty() && target[0] != '/')
            target = FolderOf(path) + "/" + target;
        path = target;
    }
    return path;
}

int64_t ModifiedOf(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileIdentity IdentityFrom(const struct stat& st) {
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// Opens a regular file for reading; anything else is refused before a byte
// is read. O_NONBLOCK: opening a FIFO must not wait for a writer.
int OpenRegular(const std::filesystem::path& path, const std::string& name, struct stat& st,
                uint64_t largest = kAnySize) {
    if (name.empty())
        CannotOpen(name, NoFileName());
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        CannotOpen(name, Reason(errno));
    if (::fstat(fd.get(), &st) != 0)
        CannotOpen(name, Reason(errno));
    if (!S_ISREG(st.st_mode))
        CannotOpen(name, NotARegularFile());
    if (static_cast<uint64_t>(st.st_size) > largest)
        throw FileSizeError(static_cast<uint64_t>(st.st_size));
    return fd.Release();
}

// Advisory only on this platform: keeps out the programs that ask.
void LockOrRefuse(int fd, const std::string& name) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        CannotOpen(name, InUse());
}

MemoryStream ReadOpen(int fd, const struct stat& st, const std::string& name) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    const auto size = static_cast<size_t>(st.st_size);
    MemoryStream stream;
    stream.Resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, stream.Data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ThrowCannotRead(name, got < 0 ? Reason(errno) : std::string(BecameShorter()));
        done += static_cast<size_t>(got);
    }
    // The kernel's own files (/proc) call themselves regular and empty, yet
    // read as text made up while it is read: no saved game, and no document.
    if (size == 0) {
        uint8_t probe;
        ssize_t got;
        while ((got = ::read(fd, &probe, 1)) < 0 && errno == EINTR) {
        }
        if (got > 0)
            CannotOpen(name, NotARegularFile());
    }
    stream.SetPosition(0);
    return stream;
}

FileStamp StampFrom(const struct stat& st, const MemoryStream& stream) {
    return FileStamp{IdentityFrom(st), static_cast<uint64_t>(stream.Size()), ModifiedOf(st),
                     DigestOf(stream.Data(), static_cast<size_t>(stream.Size()))};
}

} // namespace

std::filesystem::path PathFromUtf8(const std::string& text) { return std::filesystem::path(text); }
std::string Utf8FromPath(const std::filesystem::path& path) { return path.string(); }

PathKind KindOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return ::lstat(path.c_str(), &st) == 0 ? PathKind::Other : PathKind::Missing;
    if (S_ISREG(st.st_mode))
        return PathKind::RegularFile;
    return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::Other;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityFrom(st);
}

std::filesystem::path LinkedFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    return FollowLinks(path.string());
}

uint64_t NamesOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_nlink) : 0;
}

MemoryStream ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp, uint64_t largest) {
    const std::string name = Utf8FromPath(path);
    struct stat st {};
    Fd fd(OpenRegular(path, name, st, largest));
    LockOrRefuse(fd.get(), name);
    MemoryStream stream = ReadOpen(fd.get(), st, name);
    if (stamp)
        *stamp = StampFrom(st, stream);
    return stream;
}

// Takes no lock: a stamp is a look, and this process may hold the file.
std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    try {
        const std::string name = Utf8FromPath(path);
        struct stat st {};
        Fd fd(OpenRegular(path, name, st));
        const MemoryStream stream = ReadOpen(fd.get(), st, name);
        return StampFrom(st, stream);
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

HeldFile::HeldFile(const std::filesystem::path& path, uint64_t largest) {
    const std::string name = Utf8FromPath(path);
    // A writer may rename a new file over the name between the open and the
    // lock; the lock must be on the file the name means when it is read.
    for (int attempt = 0;; ++attempt) {
        struct stat st {};
        Fd fd(OpenRegular(path, name, st, largest));
        LockOrRefuse(fd.get(), name);
        struct stat now {};
        if (::stat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
            Data = ReadOpen(fd.get(), st, name);
            Stamp = StampFrom(st, Data);
            handle_ = fd.Release();
            return;
        }
        if (attempt == 9)
            CannotOpen(name, InUse());
    }
}

HeldFile::~HeldFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

namespace {

// ".qmv-" and six random letters, fewer for a shorter target name (down to
// three), so that a target whose name fits gets a temporary that fits too.
std::string TemporaryName(size_t targetLength) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const size_t letters = std::clamp<size_t>(targetLength > 5 ? targetLength - 5 : 0, 3, 6);
    std::string name = ".qmv-";
    for (size_t i = 0; i < letters; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

constexpr int kNameTries = 100;

void Step(posix::ReplaceStep step) {
    if (const auto hook = posix::ReplaceSeamForTesting().atStep)
        hook(step);
}

// The folder as a player can find it: the current one by its full name.
std::string FolderShown(const std::string& target, const std::string& folder) {
    if (target.find('/') != std::string::npos)
        return folder;
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? folder : here.string();
}

// The temporary file, named or not yet, removed unless it was renamed over
// the target.
struct Temporary {
    int dirfd = -1;
    std::string name;
    bool named = false;
    bool replaced = false;
    ~Temporary() {
        if (named && !replaced)
            ::unlinkat(dirfd, name.c_str(), 0);
        if (named)
            posix::ClearTemporary();
    }
};

} // namespace

FileStamp ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                      const FileStamp* unchangedSince) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotCreate(name, NoFileName());
    const std::string target = FollowLinks(name);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        CannotCreate(name, NotARegularFile());
    if (!exists && errno != ENOENT)
        CannotCreate(name, CreateReason(errno));
    // Replacing by rename would get round a read-only file: refuse it as
    // writing into it would be refused.
    if (exists && ::access(target.c_str(), W_OK) != 0 && errno == EACCES)
        CannotCreate(name, Reason(EACCES));
    const std::string folder = FolderOf(target);
    const std::string base = BaseOf(target);
    if (base.empty())
        CannotCreate(name, NotARegularFile());

    // Everything beside the target is named relative to its folder, so a
    // path near the system's limit is no longer for the temporary's sake.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 && errno == EACCES)
        dir.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        CannotCreate(name, CreateReason(errno));
    // A new file that the folder refuses cannot be created at all; beside an
    // existing file only the temporary one is refused, and that is said.
    const auto cannotMakeTemporary = [&](int error) {
        if (!exists)
            CannotCreate(name, CreateReason(error));
        CannotCreate(name, NoTemporaryFile(FolderShown(target, folder), Reason(error)));
    };

    // The kernel applies the umask to a new file's mode; an existing
    // target's mode is set exactly below, before any byte is written.
    const mode_t createMode = exists ? 0600 : 0666;
    Temporary temp;
    temp.dirfd = dir.get();
    Fd fd;
    bool unnamed = false;
#ifdef O_TMPFILE
    // A file without a name until it is whole: not even a SIGKILL or a
    // power cut leaves half of one behind.
    if (!posix::ReplaceSeamForTesting().namedTemporaryOnly) {
        fd.Reset(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
        if (fd.get() < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            cannotMakeTemporary(errno);
        // It is named through /proc; without it, a named temporary.
        struct stat viaProc {};
        struct stat own {};
        if (fd.get() >= 0 && (::stat(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), &viaProc) != 0 ||
                              ::fstat(fd.get(), &own) != 0 || viaProc.st_ino != own.st_ino))
            fd.Reset(-1);
        unnamed = fd.get() >= 0;
    }
#endif
    if (!unnamed) {
        for (int tries = 0; fd.get() < 0; ++tries) {
            const std::string candidate = TemporaryName(base.size());
            // The name and its registration for the interrupt handler
            // come together or not at all.
            posix::InterruptsDeferred deferred;
            fd.Reset(::openat(dir.get(), candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, createMode));
            if (fd.get() >= 0) {
                struct stat st {};
                ::fstat(fd.get(), &st);
                temp.name = candidate;
                temp.named = true;
                posix::RegisterTemporary(dir.get(), candidate.c_str(), st.st_dev, st.st_ino);
            } else if (errno != EEXIST || tries == kNameTries) {
                cannotMakeTemporary(errno);
            }
        }
    }
    Step(posix::ReplaceStep::TemporaryCreated);

    if (exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        CannotWrite(name, errno);
    // Owner and group only where this user may give them; a failure keeps
    // the runner's, as any editor would.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    int error = 0;
    if (!WriteAll(fd.get(), data, size, error))
        CannotWrite(name, error);
    if (::fsync(fd.get()) != 0)
        CannotWrite(name, errno);
    struct stat written {};
    ::fstat(fd.get(), &written);
    Step(posix::ReplaceStep::DataWritten);

    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        for (int tries = 0; !temp.named; ++tries) {
            const std::string candidate = TemporaryName(base.size());
            posix::InterruptsDeferred deferred;
            if (::linkat(AT_FDCWD, self.c_str(), dir.get(), candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp.name = candidate;
                temp.named = true;
                posix::RegisterTemporary(dir.get(), candidate.c_str(), written.st_dev, written.st_ino);
            } else if (errno != EEXIST || tries == kNameTries) {
                cannotMakeTemporary(errno);
            }
        }
    }
    if (fd.Close() != 0)
        CannotWrite(name, errno);

    // A target that turned into something else meanwhile is left alone.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
        CannotCreate(name, NotARegularFile());
    if (unchangedSince && StampOf(target) != *unchangedSince)
        throw FileChangedError(name);
    Step(posix::ReplaceStep::TemporaryNamed);
    if (::renameat(dir.get(), temp.name.c_str(), dir.get(), base.c_str()) != 0)
        CannotCreate(name, CreateReason(errno));
    temp.replaced = true;
    Step(posix::ReplaceStep::Replaced);
    // The rename itself reaches the disk with the folder.
    ::fsync(dir.get());
    return FileStamp{IdentityFrom(written), static_cast<uint64_t>(size), ModifiedOf(written), DigestOf(data, size)};
}

} // namespace qmv
