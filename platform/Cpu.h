#pragma once

namespace qmv {

// What the processor offers beyond the baseline instructions, asked once.
// The codec and the conversions pick their wide kernels by these; every
// kernel gives the same bytes.

// AVX-512 with byte and word instructions.
bool HasWideVectors();
// The same, with byte compression (VBMI2) and POPCNT.
bool HasWideCompression();

// The bit-field extract of BMI1.
bool HasBitFieldExtract();

// More than one processor to run threads on, so that a chain of work that
// does not depend on the rest can go on beside it.
bool HasSecondProcessor();

// For tests: with false, HasWideVectors, HasWideCompression and
// HasBitFieldExtract report false, so the kernels that every processor runs
// are used, as on a processor without the wide ones.
void SetWideKernelsForTesting(bool allowed);
// For tests: with false, HasSecondProcessor reports false.
void SetSecondProcessorForTesting(bool allowed);

} // namespace qmv
