// The edit of a park, timed: decode, all four conversions, encode, on the
// portable kernels and one thread, as the web page runs it. Built natively
// and as WebAssembly from this one source; bench/web-edit runs both and
// compares. Prints one line per size: "edit MiB best median", then the
// medians of decode, conversions and encode, in milliseconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/Park.h"
#include "platform/Cpu.h"
#include "platform/MemoryStream.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

using namespace qmv;

int main() {
    const SceneryOptions all = kAllConversions;
    for (const size_t mib : {2, 8}) {
        const bench::Park& park = bench::CachedPark(mib << 20);
        const int rounds = mib == 2 ? 15 : 7;
        std::vector<double> times, decode, convert, encode;
        MemoryStream work;
        for (int round = 0; round <= rounds; ++round) {
            work.Assign(park.coded.data(), park.coded.size());
            using Clock = std::chrono::steady_clock;
            const auto ms = [](Clock::time_point a, Clock::time_point b) {
                return std::chrono::duration<double, std::milli>(b - a).count();
            };
            const auto start = Clock::now();
            DecodeSavedGame(work);
            const auto decoded = Clock::now();
            ConvertScenery(work, all, kPortableKernels);
            const auto converted = Clock::now();
            EncodeSavedGame(work, "Park.SV4", kPortableKernels);
            const auto end = Clock::now();
            if (round > 0) { // the first warms the memory up
                times.push_back(ms(start, end));
                decode.push_back(ms(start, decoded));
                convert.push_back(ms(decoded, converted));
                encode.push_back(ms(converted, end));
            }
        }
        for (auto* v : {&times, &decode, &convert, &encode})
            std::sort(v->begin(), v->end());
        const auto median = [](const std::vector<double>& v) { return v[v.size() / 2]; };
        std::printf("edit %zu %.3f %.3f %.3f %.3f %.3f\n", mib, times.front(), median(times), median(decode),
                    median(convert), median(encode));
    }
    return 0;
}
