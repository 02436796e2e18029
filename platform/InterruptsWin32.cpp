#include "platform/Interrupts.h"
#include "platform/InterruptsWin32.h"
#include "platform/Win32Text.h"

#include <chrono>
#include <condition_variable>

namespace qmv {

namespace {

struct State {
    std::mutex lock;
    std::condition_variable cleared;
    bool interrupted = false;
    bool pending = false; // a temporary file is, or is about to be, on disk
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring path;
    std::string message;
};

State& Shared() {
    static State* state = new State; // never destroyed: the handler may run during exit
    return *state;
}

// Called with the lock held. Through the open handle first: no other
// handle can be opened on the file, and the name may already be taken by
// another file if it was not.
bool RemoveTemporary(State& s) {
    bool gone = false;
    if (s.handle != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO dispose{TRUE};
        gone = ::SetFileInformationByHandle(s.handle, FileDispositionInfo, &dispose, sizeof dispose) != 0;
        ::CloseHandle(s.handle);
        s.handle = INVALID_HANDLE_VALUE;
    }
    if (!gone && !s.path.empty())
        gone = ::DeleteFileW(s.path.c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    s.path.clear();
    s.pending = false;
    s.cleared.notify_all();
    return gone;
}

// The handler ends the process; until then this thread must do nothing more.
[[noreturn]] void Park(std::unique_lock<std::mutex>& held) {
    held.unlock();
    for (;;)
        ::Sleep(INFINITE);
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    State& s = Shared();
    std::unique_lock<std::mutex> held(s.lock);
    s.interrupted = true;
    // The console's close gives a handler five seconds before it ends the
    // process itself; Ctrl+C and Ctrl+Break give it all the time it needs.
    const auto patience = event == CTRL_CLOSE_EVENT ? std::chrono::milliseconds(4000) : std::chrono::seconds(30);
    if (!s.cleared.wait_for(held, patience, [&] { return !s.pending; })) {
        // The writer is stuck in one system call: the file goes when the
        // process ends and its handle closes, or at once when closed.
        if (s.handle != INVALID_HANDLE_VALUE) {
            FILE_DISPOSITION_INFO dispose{TRUE};
            ::SetFileInformationByHandle(s.handle, FileDispositionInfo, &dispose, sizeof dispose);
        } else if (!s.path.empty()) {
            ::DeleteFileW(s.path.c_str());
        }
    }
    if (!s.message.empty()) {
        DWORD wrote = 0;
        ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), s.message.data(), static_cast<DWORD>(s.message.size()), &wrote,
                    nullptr);
    }
    // 130 as from a console program ended by Ctrl+C elsewhere; the lock
    // stays held, so no other thread gets to rename anything now.
    ::ExitProcess(130);
}

} // namespace

void EndCleanlyOnInterrupt() { ::SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

void SetInterruptMessage(const std::string& text) {
    State& s = Shared();
    std::lock_guard<std::mutex> held(s.lock);
    s.message = text;
}

TemporaryInProgress::TemporaryInProgress() {
    State& s = Shared();
    std::unique_lock<std::mutex> held(s.lock);
    if (s.interrupted)
        Park(held);
    s.pending = true;
}

TemporaryInProgress::~TemporaryInProgress() {
    State& s = Shared();
    std::lock_guard<std::mutex> held(s.lock);
    // Whatever ReplaceFile left is its own to remove; the handler need not wait.
    s.handle = INVALID_HANDLE_VALUE;
    s.path.clear();
    s.pending = false;
    s.cleared.notify_all();
}

void TemporaryInProgress::Created(HANDLE handle, const std::wstring& path) {
    State& s = Shared();
    std::unique_lock<std::mutex> held(s.lock);
    s.handle = handle;
    s.path = path;
    if (s.interrupted) {
        RemoveTemporary(s);
        Park(held);
    }
}

void TemporaryInProgress::Checkpoint() {
    State& s = Shared();
    std::unique_lock<std::mutex> held(s.lock);
    if (s.interrupted) {
        RemoveTemporary(s);
        Park(held);
    }
}

bool TemporaryInProgress::Remove() {
    State& s = Shared();
    std::lock_guard<std::mutex> held(s.lock);
    return RemoveTemporary(s);
}

std::unique_lock<std::mutex> TemporaryInProgress::Turn() {
    State& s = Shared();
    std::unique_lock<std::mutex> held(s.lock);
    if (s.interrupted) {
        RemoveTemporary(s);
        Park(held);
    }
    return held;
}

void TemporaryInProgress::Renamed(std::unique_lock<std::mutex>& turn) {
    State& s = Shared();
    // Every byte was flushed before the rename: nothing is left for the
    // close to report.
    ::CloseHandle(s.handle);
    s.handle = INVALID_HANDLE_VALUE;
    s.path.clear();
    s.pending = false;
    s.cleared.notify_all();
    turn.unlock();
}

void RaiseInterruptForTesting(unsigned long event) {
    const HANDLE thread = ::CreateThread(
        nullptr, 0, [](void* e) -> DWORD { return OnConsoleControl(static_cast<DWORD>(reinterpret_cast<uintptr_t>(e))); },
        reinterpret_cast<void*>(static_cast<uintptr_t>(event)), 0, nullptr);
    if (thread)
        ::CloseHandle(thread);
}

bool InterruptedForTesting() {
    State& s = Shared();
    std::lock_guard<std::mutex> held(s.lock);
    return s.interrupted;
}

} // namespace qmv
