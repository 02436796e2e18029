#include "platform/Interrupts.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/PendingTemporary.h"

namespace qmv {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handler reads these while the program may be changing them, so each
// is written into the slot not in use and only then published: a handler
// sees the old value or the new one, whole.
struct Temporary {
    int dirfd = -1;
    char name[64] = {};
    dev_t device = 0;
    ino_t inode = 0;
};
Temporary temporaries[2];
std::atomic<const Temporary*> pendingTemporary{nullptr};

std::string messages[2];
std::atomic<const std::string*> pendingMessage{nullptr};

void WriteAllRaw(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, text, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return;
        text += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

// Async-signal-safe calls only from here on.
void OnInterrupt(int signal) {
    if (const Temporary* t = pendingTemporary.load()) {
        // Only the file that was registered: after the rename the name is
        // free again and names nothing, or someone else's file.
        struct stat st {};
        if (::fstatat(t->dirfd, t->name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == t->device &&
            st.st_ino == t->inode)
            ::unlinkat(t->dirfd, t->name, 0);
    }
    if (const std::string* text = pendingMessage.load())
        WriteAllRaw(STDERR_FILENO, text->data(), text->size());
    // Ended by the signal itself, so that the parent sees the usual status.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, signal);
    ::sigprocmask(SIG_UNBLOCK, &self, nullptr);
    ::raise(signal);
}

} // namespace

void EndCleanlyOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : kSignals) {
        struct sigaction old {};
        // A signal ignored from the start (nohup, a background job) stays
        // ignored, as the one who started the program asked.
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

void SetInterruptMessage(const std::string& text) {
    if (text.empty()) {
        pendingMessage.store(nullptr);
        return;
    }
    std::string& slot = pendingMessage.load() == &messages[0] ? messages[1] : messages[0];
    slot = text;
    pendingMessage.store(&slot);
}

namespace posix {

void RegisterTemporary(int dirfd, const char* name, dev_t device, ino_t inode) {
    Temporary& slot = pendingTemporary.load() == &temporaries[0] ? temporaries[1] : temporaries[0];
    slot.dirfd = dirfd;
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    slot.name[sizeof slot.name - 1] = '\0';
    slot.device = device;
    slot.inode = inode;
    pendingTemporary.store(&slot);
}

void ClearTemporary() { pendingTemporary.store(nullptr); }

InterruptsDeferred::InterruptsDeferred() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals)
        sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
}

InterruptsDeferred::~InterruptsDeferred() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

} // namespace posix

} // namespace qmv
