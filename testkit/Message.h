#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qmv::testkit {

// The message of what f throws, or "(no error)" when it throws nothing.
// Header only, so that a test of the lowest layer needs no library for it.
inline std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace qmv::testkit
