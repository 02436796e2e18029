/*
 * Runs f and gives the message of any std::exception it throws; other exceptions pass through.
 */
#include "testkit/Commands.h"

#include <exception>

namespace qmv::testkit {

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace qmv::testkit
