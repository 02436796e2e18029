#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace qmv {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// What a failed create means to a player: ENOENT is a missing folder here,
// since the file itself is about to be made.
std::string CreateReason(int error) { return error == ENOENT ? kNoSuchFolder : Reason(error); }

[[noreturn]] void CannotOpen(const std::string& name, const std::string& why) { ThrowCannotOpen(name, why); }
[[noreturn]] void CannotCreate(const std::string& name, const std::string& why) { ThrowCannotCreate(name, why); }
[[noreturn]] void CannotWrite(const std::string& name, int error) { ThrowCannotWrite(name, Reason(error)); }

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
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
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

int64_t ModifiedOf(const struct stat& st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace

MemoryStream ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotOpen(name, "no file name given");
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check
    // below then refuses it.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0)
        CannotOpen(name, Reason(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        CannotOpen(name, Reason(errno));
    if (!S_ISREG(st.st_mode))
        CannotOpen(name, kNotARegularFile);
    // Advisory only on this platform: keeps out the programs that ask.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        CannotOpen(name, "another program is using it");
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    const auto size = static_cast<size_t>(st.st_size);
    MemoryStream stream;
    stream.Resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd.get(), stream.Data() + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ThrowCannotRead(name, got < 0 ? Reason(errno) : std::string("the file became shorter while it was read"));
        done += static_cast<size_t>(got);
    }
    // The kernel's own files (/proc) call themselves regular and empty, yet
    // read as text made up while it is read: no saved game, and no document.
    if (size == 0) {
        uint8_t probe;
        ssize_t got;
        while ((got = ::read(fd.get(), &probe, 1)) < 0 && errno == EINTR) {
        }
        if (got > 0)
            CannotOpen(name, kNotARegularFile);
    }
    stream.SetPosition(0);
    if (stamp)
        *stamp = FileStamp{{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)},
                           static_cast<uint64_t>(size), ModifiedOf(st), DigestOf(stream.Data(), size)};
    return stream;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    try {
        FileStamp stamp;
        ReadWholeFile(path, &stamp);
        return stamp;
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

HeldFile::HeldFile(const std::filesystem::path& path) : Data(ReadWholeFile(path, &Stamp)) {}
HeldFile::~HeldFile() = default;

FileStamp ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                      const FileStamp* unchangedSince) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotCreate(name, "no file name given");
    const std::string target = FollowLinks(name);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        CannotCreate(name, kNotARegularFile);
    if (!exists && errno != ENOENT)
        CannotCreate(name, CreateReason(errno));
    // Replacing by rename would get round a read-only file: refuse it as
    // writing into it would be refused.
    if (exists && ::access(target.c_str(), W_OK) != 0 && errno == EACCES)
        CannotCreate(name, Reason(EACCES));

    std::string temp = FolderOf(target) + "/.qmv-XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        CannotCreate(name, CreateReason(errno));
    struct TempGuard {
        const std::string& path;
        bool keep = false;
        ~TempGuard() {
            if (!keep)
                ::unlink(path.c_str());
        }
    } guard{temp};

    int error = 0;
    if (!WriteAll(fd.get(), data, size, error))
        CannotWrite(name, error);
    const mode_t mode = exists ? (old.st_mode & 07777) : [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    if (::fchmod(fd.get(), mode) != 0)
        CannotWrite(name, errno);
    // Owner and group only where this user may give them; a failure keeps
    // the runner's, as any editor would.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    if (::fsync(fd.get()) != 0)
        CannotWrite(name, errno);
    if (fd.Close() != 0)
        CannotWrite(name, errno);

    // A target that turned into something else meanwhile is left alone.
    struct stat now {};
    if (::stat(target.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
        CannotCreate(name, kNotARegularFile);
    if (unchangedSince && StampOf(target) != *unchangedSince)
        throw FileChangedError(name);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        CannotCreate(name, CreateReason(errno));
    guard.keep = true;
    // The rename itself reaches the disk with the folder.
    Fd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    struct stat written {};
    ::stat(target.c_str(), &written);
    return FileStamp{{static_cast<uint64_t>(written.st_dev), static_cast<uint64_t>(written.st_ino)},
                     static_cast<uint64_t>(size), ModifiedOf(written), DigestOf(data, size)};
}

} // namespace qmv
