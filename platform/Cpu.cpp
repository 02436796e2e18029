#include "platform/Cpu.h"

#include <atomic>
#include <thread>

namespace qmv {

namespace {

bool g_allowed = true;
std::atomic<bool> g_secondAllowed = true;

struct Features {
    bool wide = false;
    bool compression = false;
    bool extract = false;
    Features() {
#if defined(__x86_64__) && defined(__GNUC__)
        __builtin_cpu_init();
        wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
        compression = wide && __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt");
        extract = __builtin_cpu_supports("bmi");
#endif
    }
};

const Features& Detected() {
    static const Features features;
    return features;
}

} // namespace

bool HasWideVectors() { return g_allowed && Detected().wide; }
bool HasWideCompression() { return g_allowed && Detected().compression; }
bool HasBitFieldExtract() { return g_allowed && Detected().extract; }
void SetWideKernelsForTesting(bool allowed) { g_allowed = allowed; }

bool HasSecondProcessor() {
    static const bool second = std::thread::hardware_concurrency() > 1;
    return g_secondAllowed && second;
}
void SetSecondProcessorForTesting(bool allowed) { g_secondAllowed = allowed; }

} // namespace qmv
