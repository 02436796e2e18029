#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/MemoryStream.h"

namespace qmv {

// Whole-file reading and atomic replacing: the only two things the program
// does with files. One implementation per platform (FilesPosix.cpp,
// FilesWin32.cpp); the messages are the same on both.
//
// Every failure is a PlatformError whose message begins as the user has
// always seen it and then names the file and the system's reason:
//   "Cannot open file <path>: <reason>"
//   "Cannot open file <path>: not a regular file"
//   "Cannot open file <path>: no file matches this pattern" (Windows: a
//       name with "*" or "?", which no file there can have)
//   "Out of memory while expanding memory stream"
//   "This file is <size>, far more than any saved game; nothing was changed"
//   "Stream read error: cannot read <path>: <reason>"
//   "Cannot create file <path>: <reason>"
//   "Cannot create file <path>: not a regular file"
//   "Stream write error: cannot write <path>: <reason>"

// Identity of an existing file (device and inode, or volume and file
// index), so two names of one file can be told from two files. Follows
// symbolic links. Empty when the path names nothing.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

// What a file was when this process read or wrote it: enough to tell later
// whether another program has written it since. Two stamps are equal only
// for the same file with the same size, modification time and bytes.
struct FileStamp {
    FileIdentity identity;
    uint64_t size = 0;
    int64_t modified = 0; // the system's modification time, in its own units
    uint64_t digest = 0;  // DigestOf the bytes
    bool operator==(const FileStamp&) const = default;
};

// A 64-bit digest of bytes, for FileStamp: the same bytes give the same
// digest on every platform.
uint64_t DigestOf(const uint8_t* data, size_t size);

// Reads the whole regular file into a fresh stream (position 0), with the
// most exclusive access the platform offers while it reads. Anything that
// is not a regular file (a folder, a device, a FIFO, a socket) is refused
// before a byte is read, so nothing can block, and so is a file of more
// than largest bytes (FileSizeError), before any memory is taken for it.
// All or nothing: the caller gets every byte or an exception. stamp, when
// given, receives the stamp of what was read.
inline constexpr uint64_t kAnySize = UINT64_MAX;
MemoryStream ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp = nullptr, uint64_t largest = kAnySize);

// The stamp of the regular file at path as it is now (the file is read to
// take the digest). Empty when path names no regular file or it cannot be
// read.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// A file read whole and held until the object goes: meanwhile other runs of
// this program that read it (and on Windows every other program that would
// read or write it) are refused, while this process may still replace it
// with ReplaceFile. For a read-modify-replace that must not lose another
// writer's update. On Windows another program may still rename or delete
// the held file; ReplaceFile then finds the name changed.
class HeldFile {
public:
    // largest: as for ReadWholeFile.
    explicit HeldFile(const std::filesystem::path& path, uint64_t largest = kAnySize);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    MemoryStream Data;
    FileStamp Stamp;

private:
    intptr_t handle_ = -1; // the platform's descriptor or handle
};

// Creates path, or replaces it, with exactly these bytes: they go to a
// temporary file in the same folder, which is flushed to disk and then
// renamed over the target in one step, so that at no moment is the name
// missing. An existing target keeps its permissions (and, where allowed,
// its owner and group; on Windows its attributes); a symbolic link to a
// regular file is followed and its target replaced. An existing target that
// is not a regular file is refused and left alone. On any failure the
// target is as it was and no temporary file is left (on Windows, one that
// cannot be removed is named in the message).
//
// unchangedSince: when given, the target must still be the file that stamp
// describes just before it is replaced; otherwise FileChangedError and
// nothing is written. Returns the stamp of the file as written.
FileStamp ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                      const FileStamp* unchangedSince = nullptr);

// How an existing path is to be treated before anything is written there.
enum class PathKind { Missing, RegularFile, Directory, Other };
PathKind KindOf(const std::filesystem::path& path);

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// Where ReplaceFile(path) writes when path is a symbolic link (or a chain
// of them): the file at the end, which a message should name. Empty when
// path is no link.
std::filesystem::path LinkedFile(const std::filesystem::path& path);

// How many names (hard links) the file at path has: 0 when there is none.
// A replace gives path a new file, and the other names keep the old one.
uint64_t NamesOf(const std::filesystem::path& path);

// A path from UTF-8 text and back, the same on every platform.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

} // namespace qmv
