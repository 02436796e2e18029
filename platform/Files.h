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
//   "Out of memory while expanding memory stream"
//   "Stream read error: cannot read <path>: <reason>"
//   "Cannot create file <path>: <reason>"
//   "Cannot create file <path>: not a regular file"
//   "Stream write error: cannot write <path>: <reason>"

// Reads the whole regular file into a fresh stream (position 0), with the
// most exclusive access the platform offers while it reads. Anything that
// is not a regular file (a folder, a device, a FIFO, a socket) is refused
// before a byte is read, so nothing can block. All or nothing: the caller
// gets every byte or an exception.
MemoryStream ReadWholeFile(const std::filesystem::path& path);

// Creates path, or replaces it, with exactly these bytes: they go to a
// temporary file in the same folder, which is flushed to disk and then
// renamed over the target. An existing target keeps its permissions (and,
// where allowed, its owner and group); a symbolic link to a regular file is
// followed and its target replaced. An existing target that is not a
// regular file is refused and left alone. On any failure the target is
// as it was and no temporary file is left.
void ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size);

// How an existing path is to be treated before anything is written there.
enum class PathKind { Missing, RegularFile, Directory, Other };
PathKind KindOf(const std::filesystem::path& path);

// Identity of an existing file (device and inode, or volume and file
// index), so two names of one file can be told from two files. Follows
// symbolic links. Empty when the path names nothing.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

// A path from UTF-8 text and back, the same on every platform.
std::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const std::filesystem::path& path);

} // namespace qmv
