// Peak memory of one edit of a saved game, in a process of its
// own. Two measures: the heap bytes in use (every allocation counted at its
// full size, touched or not) and the resident set, both above what the
// process held when the command started, which includes the coded bytes.
//
//   qmv_edit_memory [decoded size in KiB ...]

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/Park.h"
#include "document/Edit.h"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Note(long long change) {
    const long long now = g_live.fetch_add(change) + change;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

long long SizeOf(void* p) { return p ? static_cast<long long>(malloc_usable_size(p)) : 0; }

} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Note(SizeOf(p));
    return p;
}
void* calloc(size_t n, size_t m) {
    void* p = __libc_calloc(n, m);
    Note(SizeOf(p));
    return p;
}
void* realloc(void* old, size_t n) {
    const long long before = SizeOf(old);
    void* p = __libc_realloc(old, n);
    // A failed realloc keeps the old block.
    if (p != nullptr || n == 0)
        Note(SizeOf(p) - before);
    return p;
}
void free(void* p) {
    Note(-SizeOf(p));
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Note(SizeOf(p));
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

long long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t len = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::atoll(line.c_str() + len + 1);
    return -1;
}

// Lets VmHWM start again from the current resident size.
bool ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

int Measure(size_t decodedSize) {
    qmv::MemoryStream work;
    const qmv::SceneryOptions all{true, true, true, true};
    auto edit = [&] { qmv::EditSavedGame(work, all, "C:\\Parks\\Park.SV4"); };
    long long coded = 0;
    {
        const qmv::bench::Park park = qmv::bench::MakePark(decodedSize);
        work.Assign(park.coded.data(), park.coded.size());
        coded = static_cast<long long>(park.coded.size());
    }
    // One run first, so that everything set up once (the allocator's own
    // tables) is in place.
    edit();
    const long long decoded = static_cast<long long>(decodedSize);

    malloc_trim(0);
    const bool resident = ResetResidentPeak();
    const long long rssStart = StatusKiB("VmRSS");
    const long long heapStart = g_live.load();
    g_peak.store(heapStart);
    edit();
    const long long heapPeak = g_peak.load() - heapStart;
    const long long rssPeak = resident ? (StatusKiB("VmHWM") - rssStart) * 1024 : -1;

    const long long allowed = 2 * decoded; // above the coded bytes held at the start
    std::printf("%-8s coded %9lld  decoded %9lld  heap peak %9lld (%+8lld against coded + 2 x decoded)",
                (std::to_string(decodedSize >> 10) + "KiB").c_str(), coded, decoded, coded + heapPeak,
                heapPeak - allowed);
    if (rssPeak >= 0)
        std::printf("  resident peak %9lld (%+8lld)", coded + rssPeak, rssPeak - allowed);
    std::printf("\n");
    // The constant: the encoder's 64 KiB of headroom and small bookkeeping.
    const long long constant = 256 * 1024;
    return heapPeak - allowed <= constant ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    int failed = 0;
    if (argc < 2) {
        for (size_t kib : {512, 2048, 8192})
            failed += Measure(kib << 10);
    }
    for (int i = 1; i < argc; ++i)
        failed += Measure(static_cast<size_t>(std::atoll(argv[i])) << 10);
    return failed == 0 ? 0 : 1;
}
