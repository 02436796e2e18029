// Helper of the interrupt tests: replaces a file and is interrupted half way
// through, as by Ctrl+C or the console's close. Never returns normally.
//   interrupted_replace MODE TARGET
// between: Ctrl+C, seen between two chunks; held: the same with the target
// held from before; close: the console's close; stuck: the console's
// close while one write takes longer than the handler waits.

#include "platform/Win32Api.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/FilesWin32.h"
#include "platform/Interrupts.h"
#include "platform/InterruptsWin32.h"
#include "platform/Win32Text.h"

namespace {

std::string mode;

unsigned long Interrupt(const std::filesystem::path&, uint64_t) {
    static bool raised = false;
    if (raised)
        return 0;
    raised = true;
    const bool close = mode == "close" || mode == "stuck";
    qmv::RaiseInterruptForTesting(close ? CTRL_CLOSE_EVENT : CTRL_C_EVENT);
    if (mode == "stuck") {
        ::Sleep(20000);
        return 0;
    }
    for (int i = 0; i < 10000 && !qmv::InterruptedForTesting(); ++i)
        ::Sleep(1);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    mode = qmv::Utf8FromWide(argv[1]);
    const std::filesystem::path target(argv[2]);
    qmv::EndCleanlyOnInterrupt();
    qmv::SetInterruptMessage("interrupted while writing " + qmv::Utf8FromWide(argv[2]) + "\n");
    qmv::SetWriteObserverForTesting(Interrupt);
    const std::vector<uint8_t> data(8u << 20, 0x42);
    std::optional<qmv::HeldFile> held;
    if (mode == "held")
        held.emplace(target);
    qmv::ReplaceFile(target, data.data(), data.size(), held ? &held->Stamp : nullptr);
    return 3; // the interrupt should have ended the process
}
