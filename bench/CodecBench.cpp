// Benchmarks of the codec, the conversions and the whole edit-scenery
// command, each reporting bytes per second of decoded data. After the runs
// a table gives every figure as a multiple of memcpy of the same data in
// the same run, which is the floor no pass over the data can beat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/Park.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"
#ifdef QMV_BENCH_DOCUMENT
#include "document/Document.h"
#endif

namespace qmv::bench {
namespace {

constexpr SceneryOptions kAllFlags{true, true, true, true};

const size_t kSizes[] = {512u << 10, 2u << 20, 8u << 20};

std::string SizeName(size_t size) {
    return size >= (1u << 20) ? std::to_string(size >> 20) + "MiB" : std::to_string(size >> 10) + "KiB";
}

void CountDecodedBytes(benchmark::State& state, size_t decodedSize) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(decodedSize));
}

void Memcpy(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    std::vector<uint8_t> target(park.decoded.size());
    for (auto _ : state) {
        std::memcpy(target.data(), park.decoded.data(), park.decoded.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    CountDecodedBytes(state, size);
}

void Decode(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    MemoryStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        stream.Assign(park.coded.data(), park.coded.size());
        state.ResumeTiming();
        DecodeSavedGame(stream);
        benchmark::DoNotOptimize(stream.Data());
    }
    if (static_cast<size_t>(stream.Size()) != park.decoded.size())
        state.SkipWithError("decoded to the wrong size");
    CountDecodedBytes(state, size);
}

void Encode(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    MemoryStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        stream.Assign(park.decoded.data(), park.decoded.size());
        state.ResumeTiming();
        EncodeSavedGame(stream, "C:\\Parks\\Park.SV4");
        benchmark::DoNotOptimize(stream.Data());
    }
    if (static_cast<size_t>(stream.Size()) != park.coded.size() ||
        !std::equal(park.coded.begin(), park.coded.end(), stream.Data()))
        state.SkipWithError("encoded to other bytes");
    CountDecodedBytes(state, size);
}

void FileSum(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    MemoryStream body;
    body.Assign(park.coded.data(), park.coded.size() - 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(FileChecksum(body));
    CountDecodedBytes(state, size);
}

void DataSum(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    MemoryStream data;
    data.Assign(park.decoded.data(), park.decoded.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(DataChecksum(data));
    CountDecodedBytes(state, size);
}

void Convert(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    MemoryStream stream;
    for (auto _ : state) {
        // Fresh data each time, so every conversion has its work to do.
        state.PauseTiming();
        stream.Assign(park.decoded.data(), park.decoded.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertScenery(stream, kAllFlags));
    }
    CountDecodedBytes(state, size);
}

#ifdef QMV_BENCH_DOCUMENT
struct AllFlagsHost : CommandHost {
    int ShowEditSceneryDialog() override { return 1; }
    SceneryOptions SceneryCheckBoxes() override { return kAllFlags; }
    void ProcessPendingEvents() override {}
    void SetStatusText(const QString&) override {}
};

void EditScenery(benchmark::State& state, size_t size) {
    const Park& park = CachedPark(size);
    Document document;
    document.Initialise("QMV Save Game Modifier");
    document.CurrentFileName = "C:\\Parks\\Park.SV4";
    AllFlagsHost host;
    for (auto _ : state) {
        state.PauseTiming();
        document.WorkStream.Assign(park.coded.data(), park.coded.size());
        state.ResumeTiming();
        document.EditScenery(host);
        benchmark::DoNotOptimize(document.WorkStream.Data());
    }
    CountDecodedBytes(state, size);
}
#endif

struct Figure {
    const char* name;
    void (*run)(benchmark::State&, size_t);
    double target; // multiple of memcpy on the 2 MiB park; 0: none
};

const Figure kFigures[] = {
    {"memcpy", Memcpy, 0},
    {"DecodeSavedGame", Decode, 3},
    {"EncodeSavedGame", Encode, 12},
    {"FileChecksum", FileSum, 0},
    {"DataChecksum", DataSum, 0},
    {"ConvertScenery", Convert, 0},
#ifdef QMV_BENCH_DOCUMENT
    {"EditScenery", EditScenery, 15},
#endif
};

// Passes every run on to the console and keeps the time per iteration of
// each repetition, so the table can be printed at the end.
// The console shows one line per figure (the median when there are
// repetitions).
class TableReporter : public benchmark::ConsoleReporter {
public:
    explicit TableReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.error_occurred)
                shown.push_back(run);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                shown.push_back(run);
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            if (run.repetitions <= 1)
                shown.push_back(run);
            // The name is "figure/size".
            times_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() * Scale(run.time_unit));
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // The best of the repetitions: disturbances from other work on the
    // machine only ever add time.
    double Best(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() || it->second.empty() ? 0.0 : *std::min_element(it->second.begin(), it->second.end());
    }

    int PrintTable() const {
        std::printf("\nTime per run (best of the repetitions) and as a multiple of memcpy of the same data:\n\n");
        std::printf("%-16s", "");
        for (size_t size : kSizes)
            std::printf(" %22s", SizeName(size).c_str());
        std::printf("   target at 2 MiB\n");
        int missed = 0;
        for (const Figure& f : kFigures) {
            std::printf("%-16s", f.name);
            double at2MiB = 0;
            for (size_t size : kSizes) {
                const double t = Best(std::string(f.name) + "/" + SizeName(size));
                const double floor = Best("memcpy/" + SizeName(size));
                if (t == 0 || floor == 0) {
                    std::printf(" %22s", "-");
                    continue;
                }
                const double multiple = t / floor;
                if (size == (2u << 20))
                    at2MiB = multiple;
                std::printf(" %10.1f us %7.2fx", t * 1e6, multiple);
            }
            if (f.target > 0 && at2MiB > 0) {
                const bool holds = at2MiB <= f.target;
                missed += holds ? 0 : 1;
                std::printf("   <= %4.1fx %s", f.target, holds ? "holds" : "MISSED");
            }
            std::printf("\n");
        }
        return missed;
    }

private:
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        default:
            return 1.0;
        }
    }
    std::map<std::string, std::vector<double>> times_;
};

} // namespace
} // namespace qmv::bench

int main(int argc, char** argv) {
    using namespace qmv::bench;
    for (size_t size : kSizes)
        for (const Figure& f : kFigures)
            benchmark::RegisterBenchmark((std::string(f.name) + "/" + SizeName(size)).c_str(), f.run, size)
                ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Build the parks before anything is timed.
    for (size_t size : kSizes)
        CachedPark(size);
    TableReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = reporter.PrintTable();
    benchmark::Shutdown();
    return missed == 0 ? 0 : 2;
}
