#pragma once

namespace qmv {

// Kernels beyond those every processor runs, as flags. A call chooses them
// once, from what the processor offers, and passes them down to its loops;
// every kernel gives the same bytes, so a test may pass any set this
// processor runs.
using KernelFlags = unsigned;
inline constexpr KernelFlags kPortableKernels = 0;
// AVX-512 with byte and word instructions.
inline constexpr KernelFlags kWideVectors = 1u << 0;

// The kernels this processor runs, asked once.
KernelFlags ProcessorKernels();

} // namespace qmv
