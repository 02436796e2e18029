#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qmv {

// Failures of platform operations (memory, files). Their messages are the
// ones the user sees, without the full stop that the error report adds.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OutOfMemoryError : public PlatformError {
public:
    OutOfMemoryError() : PlatformError("Out of memory while expanding memory stream") {}
};

// A coded file whose blocks would decode to more than any saved game holds.
// Raised before any output is allocated.
class DecodedSizeError : public PlatformError {
public:
    explicit DecodedSizeError(uint64_t decodedSize);
    uint64_t DecodedSize() const { return size_; }

private:
    uint64_t size_;
};

// Sizes for people, in decimal units: "143 KB", "1.1 GB".
std::string FormatSize(uint64_t bytes);

} // namespace qmv
