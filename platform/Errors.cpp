#include "platform/Errors.h"

#include <cstdio>

namespace qmv {

std::string FormatSize(uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (value >= 999.95 && unit < 3) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    if (value < 100)
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    else
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    return text;
}

std::string CannotOpenMessage(const std::string& name, const std::string& reason) {
    return "Cannot open file " + name + ": " + reason;
}
std::string CannotCreateMessage(const std::string& name, const std::string& reason) {
    return "Cannot create file " + name + ": " + reason;
}
void ThrowCannotOpen(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotOpenMessage(name, reason));
}
void ThrowCannotCreate(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotCreateMessage(name, reason));
}
void ThrowCannotRead(const std::string& name, const std::string& reason) {
    throw PlatformError("Stream read error: cannot read " + name + ": " + reason);
}
std::string CannotWriteMessage(const std::string& name, const std::string& reason) {
    return "Stream write error: cannot write " + name + ": " + reason;
}
void ThrowCannotWrite(const std::string& name, const std::string& reason) {
    throw PlatformError(CannotWriteMessage(name, reason));
}

DecodedSizeError::DecodedSizeError(uint64_t decodedSize)
    : PlatformError("This file would decode to " + FormatSize(decodedSize) +
                    ", far more than any saved game; nothing was changed"),
      size_(decodedSize) {}

std::string FailureMessage(const std::exception_ptr& failure) {
    try {
        TranslateOutOfMemory([&] { std::rethrow_exception(failure); });
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unexpected error";
}

} // namespace qmv
