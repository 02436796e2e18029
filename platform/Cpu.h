#pragma once

#include <vector>

namespace qmv {

// Kernels beyond those every processor runs, as flags. A call chooses them
// once, from what the processor offers, and passes them down to its loops;
// every kernel gives the same bytes, so a test may pass any set this
// processor runs.
using KernelFlags = unsigned;
inline constexpr KernelFlags kPortableKernels = 0;
// AVX-512 with byte and word instructions.
inline constexpr KernelFlags kWideVectors = 1u << 0;

// The kernels this process uses, asked once: those the processor runs, less
// any that the environment variable QMV_KERNELS caps ("portable" keeps only
// the portable set), so that a machine with the wide kernels can show how
// the program runs on one without them.
KernelFlags ProcessorKernels();
// Every kernel set this processor runs, cap or not: the portable set first.
// For tests and fuzzers, which must try each.
std::vector<KernelFlags> KernelSetsOfThisProcessor();
// True when this processor runs every kernel of the set, cap or not.
bool ProcessorRuns(KernelFlags kernels);
// "portable" or "wide (AVX-512)": for benchmarks and reports.
const char* KernelSetName(KernelFlags kernels);

// How many processors this process may run on at the moment, at least 1:
// asked on every call, since the process's affinity may be narrowed while
// it runs (taskset, or a launcher that keeps a processor for the game).
// 1 where the program has no threads (the web edition).
unsigned UsableProcessors();

} // namespace qmv
