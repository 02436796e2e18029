#include "platform/Cpu.h"

namespace qmv {

namespace {

KernelFlags Detect() {
    KernelFlags flags = kPortableKernels;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        flags |= kWideVectors;
#endif
    return flags;
}

} // namespace

KernelFlags ProcessorKernels() {
    static const KernelFlags flags = Detect();
    return flags;
}

} // namespace qmv
