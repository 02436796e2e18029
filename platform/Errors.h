#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/Language.h"

namespace qmv {

// Failures of platform operations (memory, files). Their messages are the
// ones the user sees, without the full stop that the error report adds.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutOfMemoryError : public PlatformError {
public:
    OutOfMemoryError();
};

// Runs f and returns what it returns. Memory running out in it, in
// whichever container, comes out as OutOfMemoryError: the player gets the
// same words as when a stream runs out.
template <typename F>
decltype(auto) TranslateOutOfMemory(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

// The words a failure caught anywhere is reported with, without the full
// stop: its own message, or the program's where the library's would mean
// nothing to a player.
std::string FailureMessage(const std::exception_ptr& failure);

// A coded file whose blocks would decode to more than any saved game holds.
// Raised before any output is allocated.
class DecodedSizeError : public PlatformError {
public:
    explicit DecodedSizeError(uint64_t decodedSize);
    uint64_t DecodedSize() const { return size_; }

private:
    uint64_t size_;
};

// A file larger than the reader takes, refused by its size before it is
// read. atLeast: it was read from a stream that had not ended at size.
class FileSizeError : public PlatformError {
public:
    explicit FileSizeError(uint64_t size, bool atLeast = false);
};

// A file that another program wrote after this one read it, met just
// before it was to be replaced: nothing was written.
class FileChangedError : public PlatformError {
public:
    explicit FileChangedError(const std::string& name)
        // TRANSLATORS: %s is a file name.
        : PlatformError(Format(Tr("%s was changed by another program since it was read; nothing was written"), name)) {}
};

// The file interface's failures, the same words on every platform: the
// designed beginning, then the file and the system's reason.
[[noreturn]] void ThrowCannotOpen(const std::string& name, const std::string& reason);
[[noreturn]] void ThrowCannotCreate(const std::string& name, const std::string& reason);
[[noreturn]] void ThrowCannotRead(const std::string& name, const std::string& reason);
[[noreturn]] void ThrowCannotWrite(const std::string& name, const std::string& reason);
// ThrowCannotOpen's and ThrowCannotCreate's messages, for a failure met
// elsewhere (the page's own file handling).
std::string CannotOpenMessage(const std::string& name, const std::string& reason);
std::string CannotCreateMessage(const std::string& name, const std::string& reason);
// ThrowCannotWrite's message, for a failure that is reported rather than thrown.
std::string CannotWriteMessage(const std::string& name, const std::string& reason);
// What a failed create means to a player when the system says the path
// does not exist: the file is about to be made, so its folder is missing.
// In the current language, as the other reasons below.
const char* NoSuchFolder();
const char* NotARegularFile();
const char* NoFileName();
const char* BecameShorter();
// Why a file beside which no temporary file can be made was not replaced.
std::string NoTemporaryFile(const std::string& folder, const std::string& reason);

// Sizes for people, in decimal units: "143 KB", "1.1 GB".
std::string FormatSize(uint64_t bytes);

} // namespace qmv
