#include "platform/Interrupts.h"

namespace qmv {

void EndCleanlyOnInterrupt() {}

void SetInterruptMessage(const std::string&) {}

} // namespace qmv
