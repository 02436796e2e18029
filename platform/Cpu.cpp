/*
 * Finds once which kernel sets the processor runs and answers questions about them.
 * ProcessorKernels applies the QMV_KERNELS cap over that detection, while
 * KernelSetsOfThisProcessor and ProcessorRuns ignore the cap. UsableProcessors asks the system
 * afresh on every call.
 */
#include "platform/Cpu.h"

#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <bit>
#include <cstdint>

#include "platform/Win32Api.h"
#endif

namespace qmv {

namespace {

// Wide vectors need both the AVX-512 foundation and byte-and-word instructions; other builds
// always report only the portable set.
KernelFlags Detected() {
    KernelFlags flags = kPortableKernels;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        flags |= kWideVectors;
#endif
    return flags;
}

KernelFlags DetectedOnce() {
    static const KernelFlags flags = Detected();
    return flags;
}

} // namespace

KernelFlags ProcessorKernels() {
    // The lambda runs once per process; any QMV_KERNELS value other than exactly "portable" leaves
    // detection in force.
    static const KernelFlags flags = [] {
        const char* cap = std::getenv("QMV_KERNELS");
        return cap != nullptr && std::strcmp(cap, "portable") == 0 ? kPortableKernels : DetectedOnce();
    }();
    return flags;
}

std::vector<KernelFlags> KernelSetsOfThisProcessor() {
    std::vector<KernelFlags> sets{kPortableKernels};
    if (DetectedOnce() & kWideVectors)
        sets.push_back(kWideVectors);
    return sets;
}

// With kPortableKernels, which is 0, the masked value is always 0, so this is true on every
// processor.
bool ProcessorRuns(KernelFlags kernels) { return (DetectedOnce() & kernels) == kernels; }

const char* KernelSetName(KernelFlags kernels) {
    return (kernels & kWideVectors) ? "wide (AVX-512)" : "portable";
}

unsigned UsableProcessors() {
#if defined(__EMSCRIPTEN__)
    return 1;
#else
#if defined(__linux__)
    cpu_set_t set;
    // If the affinity query fails, control falls through to hardware_concurrency.
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return CPU_COUNT(&set) > 0 ? unsigned(CPU_COUNT(&set)) : 1u;
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return unsigned(std::popcount(uint64_t(process)));
#endif
    // hardware_concurrency may report 0 when it cannot tell, hence the floor of 1.
    const unsigned reported = std::thread::hardware_concurrency();
    return reported > 0 ? reported : 1u;
#endif
}

} // namespace qmv
