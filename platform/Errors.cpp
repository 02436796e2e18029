#include "platform/Errors.h"

#include <cstdio>

#include "platform/Language.h"

namespace qmv {

std::string FormatSize(uint64_t bytes) {
    if (bytes < 1000)
        return Format(TrN("%s byte", "%s bytes", bytes), bytes);
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (value >= 999.95 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    char number[32];
    std::snprintf(number, sizeof number, value < 100 ? "%.1f" : "%.0f", value);
    // TRANSLATORS: a size; %s is the number ("1.2 KB"), in thousands of bytes.
    const char* units[] = {Tr("%s KB"), Tr("%s MB"), Tr("%s GB"), Tr("%s TB")};
    return Format(units[unit], number);
}

OutOfMemoryError::OutOfMemoryError() : PlatformError(Tr("Out of memory while expanding memory stream")) {}

// TRANSLATORS: why a file cannot be created, after "Cannot create file
// NAME: ".
const char* NoSuchFolder() { return Tr("No such folder"); }
// TRANSLATORS: why a file cannot be opened or created, after "Cannot open
// file NAME: ".
const char* NotARegularFile() { return Tr("not a regular file"); }

// TRANSLATORS: why a file cannot be opened or created.
const char* NoFileName() { return Tr("no file name given"); }
// TRANSLATORS: why a file cannot be read, after "cannot read NAME: ".
const char* BecameShorter() { return Tr("the file became shorter while it was read"); }
std::string NoTemporaryFile(const std::string& folder, const std::string& reason) {
    // TRANSLATORS: why a file cannot be replaced: %1$s is its folder, %2$s
    // the system's reason.
    return Format(Tr("cannot create a temporary file in %1$s: %2$s; the park was not changed"), folder, reason);
}

std::string CannotOpenMessage(const std::string& name, const std::string& reason) {
    // TRANSLATORS: %1$s is a file name, %2$s why it cannot be opened.
    return Format(Tr("Cannot open file %1$s: %2$s"), name, reason);
}
std::string CannotCreateMessage(const std::string& name, const std::string& reason) {
    // TRANSLATORS: %1$s is a file name, %2$s why it cannot be created.
    return Format(Tr("Cannot create file %1$s: %2$s"), name, reason);
}
void ThrowCannotOpen(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotOpenMessage(name, reason));
}
void ThrowCannotCreate(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotCreateMessage(name, reason));
}
void ThrowCannotRead(const std::string& name, const std::string& reason) {
    // TRANSLATORS: %1$s is a file name, %2$s why it cannot be read.
    throw PlatformError(Format(Tr("Stream read error: cannot read %1$s: %2$s"), name, reason));
}
std::string CannotWriteMessage(const std::string& name, const std::string& reason) {
    // TRANSLATORS: %1$s is a file name, %2$s why it cannot be written.
    return Format(Tr("Stream write error: cannot write %1$s: %2$s"), name, reason);
}
void ThrowCannotWrite(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotWriteMessage(name, reason));
}

DecodedSizeError::DecodedSizeError(uint64_t decodedSize)
    // TRANSLATORS: %s is a size ("2.1 GB").
    : PlatformError(Format(Tr("This file would decode to %s, far more than any saved game; nothing was changed"),
                           FormatSize(decodedSize))),
      size_(decodedSize) {}

namespace {

std::string FileSizeMessage(uint64_t size, bool atLeast) {
    if (atLeast)
        // TRANSLATORS: %s is a size ("2.1 GB").
        return Format(Tr("This file is more than %s, far more than any saved game; nothing was changed"),
                      FormatSize(size));
    // TRANSLATORS: %s is a size ("2.1 GB").
    return Format(Tr("This file is %s, far more than any saved game; nothing was changed"), FormatSize(size));
}

} // namespace

FileSizeError::FileSizeError(uint64_t size, bool atLeast) : PlatformError(FileSizeMessage(size, atLeast)) {}

std::string FailureMessage(const std::exception_ptr& failure) {
    try {
        TranslateOutOfMemory([&] { std::rethrow_exception(failure); });
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return Tr("Unexpected error");
}

} // namespace qmv
