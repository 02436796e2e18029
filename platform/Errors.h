#pragma once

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

} // namespace qmv
