#pragma once

// The wide kernels' target attributes. A wide kernel is compiled for
// AVX-512 with a target attribute, beside the portable code, and runs only
// when the caller passes the flag of platform/Cpu.h that says the processor
// has it.
// Where a portable and a wide kernel do the same computation, their body is
// written once, force-inlined, and instantiated in both: the target
// attribute of the function it is inlined into decides the instructions.
//
//   QMV_WIDE_KERNELS       1 where wide kernels are compiled at all
//   QMV_TARGET_WIDE        AVX-512 F and BW: kWideVectors
//   QMV_FORCE_INLINE       a body that must take on its caller's target

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QMV_WIDE_KERNELS 1
#include <immintrin.h>
#define QMV_TARGET_WIDE __attribute__((target("avx512f,avx512bw")))
#else
#define QMV_WIDE_KERNELS 0
#define QMV_TARGET_WIDE
#endif

#if defined(__GNUC__) || defined(__clang__)
#define QMV_FORCE_INLINE inline __attribute__((always_inline))
#else
#define QMV_FORCE_INLINE inline
#endif
