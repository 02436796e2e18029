// Benchmarks of the codec against libtiff's PackBits codec on the same
// data in the same run, and of the conversions and the whole edit, each
// reporting bytes per second of decoded data. The table at the end gives
// every figure beside its peer, and as a multiple of memcpy of the same
// data, the floor no pass over the data can beat.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "bench/Park.h"
#include "bench/TiffPeer.h"
#include "document/Edit.h"
#include "platform/Cpu.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

namespace qmv::bench {
namespace {

constexpr SceneryOptions kAllFlags{true, true, true, true};

// The data measured. Only parks have a map to convert.
struct Shape {
    const char* name;
    size_t size;
    Park (*make)(size_t, uint32_t);
    bool park;
    // Judged against memcpy of its output too: blocks of 40 to 125 bytes.
    bool longBlocks = false;
};

Park MakeParkShape(size_t size, uint32_t seed) { return MakePark(size, seed); }

constexpr size_t kSmall = 150 * 1024, kMiB = size_t(1) << 20;

const Shape kShapes[] = {
    {"park-150KB", kSmall, MakeSmallPark, true},
    {"park", 2 * kMiB, MakeParkShape, true},
    {"park-8MiB", 8 * kMiB, MakeParkShape, true},
    {"long-blocks", 2 * kMiB, MakeLongBlocks, false, true},
    {"noisy", 2 * kMiB, MakeNoisy, false},
    {"records-150KB", kSmall, MakeRecords, false},
    {"records", 2 * kMiB, MakeRecords, false},
    {"records-8MiB", 8 * kMiB, MakeRecords, false},
    {"sparse-150KB", kSmall, MakeSparse, false},
    {"sparse", 2 * kMiB, MakeSparse, false},
    {"sparse-8MiB", 8 * kMiB, MakeSparse, false},
    {"mixed-long-150KB", kSmall, MakeMixedLong, false},
    {"mixed-long", 2 * kMiB, MakeMixedLong, false},
    {"mixed-long-8MiB", 8 * kMiB, MakeMixedLong, false},
};

// The kernels of the table: the processor's, or those QMV_KERNELS caps
// them to.
const KernelFlags g_kernels = ProcessorKernels();

struct Prepared {
    Park park;
    std::unique_ptr<TiffStrip> strip; // the same coded body, for libtiff
    double meanBlock = 0;             // decoded bytes per block
};

// Each shape is made from a few seeds, and every timed call takes other
// data than the call before it: a processor that meets the same blocks
// call after call learns their branches (measured here: a long-block decode
// that mispredicted on every other block took a median of 125 us on the
// data it had just decoded and 220 us where two sets of data took turns),
// and a saved game is decoded and encoded once, not a thousand times over.
constexpr size_t kVariants = 3;

int CountBlocks(const std::vector<uint8_t>& coded) {
    int blocks = 0;
    for (size_t pos = 0; pos + 4 < coded.size(); ++blocks) {
        const auto c = static_cast<int8_t>(coded[pos]);
        pos += c >= 0 ? size_t(c) + 2 : 2;
    }
    return blocks;
}

const std::vector<Prepared>& Variants(const Shape& shape) {
    static std::map<const Shape*, std::vector<Prepared>> cache;
    auto it = cache.find(&shape);
    if (it != cache.end())
        return it->second;
    std::vector<Prepared> variants(kVariants);
    for (size_t k = 0; k < kVariants; ++k) {
        Prepared& p = variants[k];
        p.park = shape.make(shape.size, 2024 + static_cast<uint32_t>(k));
        const auto& coded = p.park.coded;
        p.strip = std::make_unique<TiffStrip>(coded.data(), coded.size() - 4, p.park.decoded.size());
        p.meanBlock = double(p.park.decoded.size()) / CountBlocks(coded);
    }
    return cache.emplace(&shape, std::move(variants)).first->second;
}

// The data of the call numbered call.
const Prepared& Data(const Shape& shape, size_t call) { return Variants(shape)[call % kVariants]; }

void CountDecodedBytes(benchmark::State& state, const Shape& shape) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(shape.size));
}

void Memcpy(benchmark::State& state, const Shape& shape) {
    std::vector<uint8_t> target(shape.size);
    size_t call = 0;
    for (auto _ : state) {
        const Park& park = Data(shape, call++).park;
        std::memcpy(target.data(), park.decoded.data(), park.decoded.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    CountDecodedBytes(state, shape);
}

void Decode(benchmark::State& state, const Shape& shape) {
    MemoryStream stream;
    size_t call = 0;
    const Park* park = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        park = &Data(shape, call++).park;
        stream.Assign(park->coded.data(), park->coded.size());
        state.ResumeTiming();
        DecodeSavedGame(stream);
        benchmark::DoNotOptimize(stream.Data());
    }
    if (park == nullptr || static_cast<size_t>(stream.Size()) != park->decoded.size() ||
        !std::equal(park->decoded.begin(), park->decoded.end(), stream.Data()))
        state.SkipWithError("decoded to other bytes");
    CountDecodedBytes(state, shape);
}

// A fresh output buffer each time, from the same allocator as the
// decoder's, so that both pay the same for fresh memory.
void TiffDecode(benchmark::State& state, const Shape& shape) {
    for (const Prepared& data : Variants(shape)) {
        std::vector<uint8_t> check(data.park.decoded.size());
        if (!data.strip->Decode(check.data()) || check != data.park.decoded) {
            state.SkipWithError("libtiff decoded to other bytes");
            return;
        }
    }
    size_t call = 0;
    for (auto _ : state) {
        const Prepared& data = Data(shape, call++);
        MemoryStream out;
        out.Resize(data.park.decoded.size());
        if (!data.strip->Decode(out.Data())) {
            state.SkipWithError("libtiff failed to decode");
            break;
        }
        benchmark::DoNotOptimize(out.Data());
        benchmark::ClobberMemory();
    }
    CountDecodedBytes(state, shape);
}

void Encode(benchmark::State& state, const Shape& shape) {
    MemoryStream stream;
    size_t call = 0;
    const Park* park = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        park = &Data(shape, call++).park;
        stream.Assign(park->decoded.data(), park->decoded.size());
        state.ResumeTiming();
        EncodeSavedGame(stream, "C:\\Parks\\Park.SV4");
        benchmark::DoNotOptimize(stream.Data());
    }
    if (park == nullptr || static_cast<size_t>(stream.Size()) != park->coded.size() ||
        !std::equal(park->coded.begin(), park->coded.end(), stream.Data()))
        state.SkipWithError("encoded to other bytes");
    CountDecodedBytes(state, shape);
}

// A whole TIFF file in fresh memory each time: the strip coded into
// libtiff's own buffer, then written out with its directory.
void TiffEncode(benchmark::State& state, const Shape& shape) {
    size_t call = 0;
    for (auto _ : state) {
        const Park& park = Data(shape, call++).park;
        if (TiffEncodeFile(park.decoded.data(), park.decoded.size()) == 0) {
            state.SkipWithError("libtiff failed to encode");
            break;
        }
    }
    CountDecodedBytes(state, shape);
}

// The encoder's parts called one after another, into fresh memory as the
// encoder's own output is: the inner value's checksum, the blocks, the
// FileChecksum of the body.
void Parts(benchmark::State& state, const Shape& shape) {
    size_t call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Park& park = Data(shape, call++).park;
        std::vector<uint8_t> data = park.decoded;
        MemoryStream body;
        state.ResumeTiming();
        WriteLE32(data.data() + data.size() - 4, DataChecksumOf(data.data(), data.size() - 4));
        body.Resize(MaxCodedBodySize(data.size()) + 4);
        const size_t m = EncodeBlocks(data.data(), data.size(), body.Data());
        benchmark::DoNotOptimize(FileChecksumOf(body.Data(), m));
    }
    CountDecodedBytes(state, shape);
}

// Each checksum over the streams of every variant in turn.
template <class Sum> void Checksums(benchmark::State& state, const Shape& shape, bool body, Sum&& sum) {
    std::vector<MemoryStream> streams(kVariants);
    for (size_t k = 0; k < kVariants; ++k) {
        const Park& park = Data(shape, k).park;
        if (body)
            streams[k].Assign(park.coded.data(), park.coded.size() - 4);
        else
            streams[k].Assign(park.decoded.data(), park.decoded.size());
    }
    size_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum(streams[call++ % kVariants]));
    CountDecodedBytes(state, shape);
}

void FileSum(benchmark::State& state, const Shape& shape) {
    Checksums(state, shape, true, [](MemoryStream& s) { return FileChecksum(s); });
}

void DataSum(benchmark::State& state, const Shape& shape) {
    Checksums(state, shape, false, [](MemoryStream& s) { return DataChecksum(s); });
}

void Convert(benchmark::State& state, const Shape& shape) {
    MemoryStream stream;
    size_t call = 0;
    for (auto _ : state) {
        // Fresh data each time, so every conversion has its work to do.
        state.PauseTiming();
        const Park& park = Data(shape, call++).park;
        stream.Assign(park.decoded.data(), park.decoded.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(ConvertScenery(stream, kAllFlags, g_kernels));
    }
    CountDecodedBytes(state, shape);
}

void Edit(benchmark::State& state, const Shape& shape) {
    MemoryStream work;
    size_t call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Park& park = Data(shape, call++).park;
        work.Assign(park.coded.data(), park.coded.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(EditSavedGame(work, kAllFlags, "C:\\Parks\\Park.SV4"));
    }
    CountDecodedBytes(state, shape);
}

struct Figure {
    const char* name;
    void (*run)(benchmark::State&, const Shape&);
    bool parkOnly;
    const char* peer; // the figure it is compared with, or nullptr
};

const Figure kFigures[] = {
    {"memcpy", Memcpy, false, nullptr},
    {"DecodeSavedGame", Decode, false, "libtiff-decode"},
    {"libtiff-decode", TiffDecode, false, nullptr},
    {"EncodeSavedGame", Encode, false, "libtiff-encode"},
    {"libtiff-encode", TiffEncode, false, nullptr},
    {"encoder-parts", Parts, false, nullptr},
    {"FileChecksum", FileSum, true, nullptr},
    {"DataChecksum", DataSum, true, nullptr},
    {"ConvertScenery", Convert, true, nullptr},
    {"EditSavedGame", Edit, true, nullptr},
};

std::string RunName(const Figure& f, const Shape& s) { return std::string(f.name) + "/" + s.name; }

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
            const double scale = Scale(run.time_unit);
            times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime() * scale);
            cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime() * scale);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    // The best and the worst of the repetitions: disturbances from other
    // work on the machine only ever add time, so the best is the figure and
    // the spread says how disturbed the run was.
    double Best(const std::string& name) const { return Pick(times_, name, false); }
    double Worst(const std::string& name) const { return Pick(times_, name, true); }
    // Processor time of the whole process, threads included.
    double BestProcessor(const std::string& name) const { return Pick(cpu_, name, false); }

    void PrintTable() const {
        std::printf("\nWall-clock time per run (best of the repetitions, worst in brackets), the peer's, how\n"
                    "many times as fast as the peer, and as a multiple of memcpy of the same data:\n");
        for (const Shape& s : kShapes) {
            const double floor = Best(RunName(kFigures[0], s));
            std::printf("\n%s, %.1f MiB decoded, %.1f bytes per block:\n", s.name, double(s.size) / (1 << 20),
                        Data(s, 0).meanBlock);
            for (const Figure& f : kFigures) {
                const double t = Best(RunName(f, s));
                if (t == 0)
                    continue;
                std::printf("  %-16s %9.1f us (%9.1f) %7.2fx memcpy", f.name, t * 1e6, Worst(RunName(f, s)) * 1e6,
                            floor > 0 ? t / floor : 0.0);
                if (f.peer != nullptr) {
                    const std::string peerName = std::string(f.peer) + "/" + s.name;
                    const double p = Best(peerName);
                    if (p > 0) {
                        const double times = p / t;
                        // Worst against worst would hide nothing; the spread
                        // of the ratio is best/worst of either side.
                        const double low = Best(peerName) / Worst(RunName(f, s));
                        const double high = Worst(peerName) / t;
                        std::printf("   %s %9.1f us: %5.2fx as fast (%.2f-%.2f)", f.peer, p * 1e6, times, low,
                                    high);
                        // Processor time above wall-clock time would mean
                        // work on another processor; shown where it is.
                        const double own = BestProcessor(RunName(f, s)), peerOwn = BestProcessor(peerName);
                        if (own > 0 && peerOwn > 0 && own > t * 1.05)
                            std::printf("; processor time %.1f us, %.2fx as fast", own * 1e6, peerOwn / own);
                    }
                }
                std::printf("\n");
            }
        }
    }

private:
    using Times = std::map<std::string, std::vector<double>>;
    static double Pick(const Times& times, const std::string& name, bool worst) {
        auto it = times.find(name);
        if (it == times.end() || it->second.empty())
            return 0.0;
        return worst ? *std::max_element(it->second.begin(), it->second.end())
                     : *std::min_element(it->second.begin(), it->second.end());
    }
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
    Times times_; // wall-clock time per run
    Times cpu_;   // processor time per run
};


// Side by side, call by call: each round times one call of each side on
// the same data (the next variant: no call meets the data of the call
// before it), the order changing every round, so that both meet the same
// state of the machine. A disturbance that lasts a few milliseconds then
// falls on both sides or on one round only. The verdict takes the best call
// of each side (other work only ever adds time); the median of the rounds'
// ratios is beside it.
struct Contest {
    const char* name;
    const char* peer;
    double target;
    // Each returns the seconds of one timed call on the data of the round
    // it is given; set-up and clean-up are left out of it.
    std::function<double(size_t)> ours, theirs;
};

template <typename F> double Seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The targets, on every shape, with every processor free and with one,
// on the machine's own kernels and on the portable ones: the decoder and
// the encoder, both checksums included, at least 1.3x as fast as libtiff's;
// the decoder on long blocks within twice the time of a memcpy of its
// output (memory speed plus a little work per block), which is a target of
// 0.5x as fast.
constexpr double kDecoderTarget = 1.3, kEncoderTarget = 1.3, kMemcpyTarget = 0.5;
// Rounds at the least in every contest, however long they take.
constexpr size_t kMinRounds = 40;

std::vector<Contest> ContestsOf(const Shape& shape, KernelFlags kernels) {
    auto decode = [&shape, kernels](size_t round) {
        const Park& park = Data(shape, round).park;
        MemoryStream stream;
        stream.Assign(park.coded.data(), park.coded.size());
        const double t = Seconds([&] { DecodeSavedGame(stream, kernels); });
        if (static_cast<size_t>(stream.Size()) != park.decoded.size() ||
            !std::equal(park.decoded.begin(), park.decoded.end(), stream.Data()))
            std::abort();
        return t;
    };
    // Into fresh memory from the same allocator, as the decoders' output.
    auto memcpyOut = [&shape](size_t round) {
        const Park& park = Data(shape, round).park;
        MemoryStream out;
        return Seconds([&] {
            out.Resize(park.decoded.size());
            std::memcpy(out.Data(), park.decoded.data(), park.decoded.size());
            benchmark::ClobberMemory();
        });
    };
    auto tiffDecode = [&shape](size_t round) {
        const Prepared& data = Data(shape, round);
        MemoryStream out;
        return Seconds([&] {
            out.Resize(data.park.decoded.size());
            if (!data.strip->Decode(out.Data()))
                std::abort();
        });
    };
    auto encode = [&shape, kernels](size_t round) {
        const Park& park = Data(shape, round).park;
        MemoryStream stream;
        stream.Assign(park.decoded.data(), park.decoded.size());
        const double t = Seconds([&] { EncodeSavedGame(stream, "C:\\Parks\\Park.SV4", kernels); });
        if (static_cast<size_t>(stream.Size()) != park.coded.size() ||
            !std::equal(park.coded.begin(), park.coded.end(), stream.Data()))
            std::abort();
        return t;
    };
    auto tiffEncode = [&shape](size_t round) {
        const Park& park = Data(shape, round).park;
        return Seconds([&] {
            if (TiffEncodeFile(park.decoded.data(), park.decoded.size()) == 0)
                std::abort();
        });
    };
    std::vector<Contest> contests{{"DecodeSavedGame", "libtiff-decode", kDecoderTarget, decode, tiffDecode},
                                  {"EncodeSavedGame", "libtiff-encode", kEncoderTarget, encode, tiffEncode}};
    if (shape.longBlocks)
        contests.push_back({"DecodeSavedGame", "memcpy", kMemcpyTarget, decode, memcpyOut});
    return contests;
}

bool NameListed(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (list.substr(0, comma) == name)
            return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// Prints the contests of every shape and returns how many missed.
int RunContests(double secondsEach, KernelFlags kernels) {
    int missed = 0;
    // QMV_BENCH_SHAPES: the shapes whose contests run, by name, separated
    // by commas (default all).
    const char* only = std::getenv("QMV_BENCH_SHAPES");
    for (const Shape& s : kShapes) {
        if (only != nullptr && *only != '\0' && !NameListed(only, s.name))
            continue;
        for (const Contest& c : ContestsOf(s, kernels)) {
            c.ours(0), c.theirs(0); // warm up both
            std::vector<double> ours, theirs, ratios;
            double spent = 0;
            for (size_t round = 1; spent < secondsEach || round <= kMinRounds; ++round) {
                double a, b;
                if (round % 2 == 0)
                    a = c.ours(round), b = c.theirs(round);
                else
                    b = c.theirs(round), a = c.ours(round);
                ours.push_back(a), theirs.push_back(b), ratios.push_back(b / a);
                spent += a + b;
            }
            const double bestOurs = *std::min_element(ours.begin(), ours.end());
            const double bestTheirs = *std::min_element(theirs.begin(), theirs.end());
            std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
            const double median = ratios[ratios.size() / 2];
            const double times = bestTheirs / bestOurs;
            const bool holds = times >= c.target;
            missed += holds ? 0 : 1;
            std::printf("  %-16s %-15s %9.1f us  %-14s %9.1f us: %5.2fx as fast (median %5.2fx, %4zu rounds), "
                        "target %.2fx %s\n",
                        s.name, c.name, bestOurs * 1e6, c.peer, bestTheirs * 1e6, times, median, ours.size(),
                        c.target, holds ? "holds" : "MISSED");
            std::fflush(stdout);
        }
    }
    return missed;
}

// Keeps one processor busy while it lives, as a game running beside the
// program would.
class BusyProcessor {
public:
    explicit BusyProcessor(int cpu) {
        spinner_ = std::thread([this, cpu] {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            pthread_setaffinity_np(pthread_self(), sizeof set, &set);
            volatile uint64_t x = 0;
            while (!stop_.load(std::memory_order_relaxed))
                x = x + 1;
        });
    }
    ~BusyProcessor() {
        stop_ = true;
        spinner_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread spinner_;
};

// The contests once with every processor free, then pinned to one
// processor with the other kept busy (or just pinned, where there is no
// other). Returns how many missed in both.
int RunBothWays(double secondsEach, KernelFlags kernels) {
    std::printf("\nSide by side, call by call, alternating (best call of each, median of the rounds' ratios),\n"
                "kernels %s.\n",
                KernelSetName(kernels));
    std::printf("\nEvery processor free (kernels %s):\n", KernelSetName(kernels));
    int missed = RunContests(secondsEach, kernels);

    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    const int here = sched_getcpu() < 0 ? 0 : sched_getcpu();
    int other = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (cpu != here && CPU_ISSET(cpu, &allowed)) {
            other = cpu;
            break;
        }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(here, &one);
    sched_setaffinity(0, sizeof one, &one);
    {
        std::unique_ptr<BusyProcessor> busy;
        if (other >= 0)
            busy = std::make_unique<BusyProcessor>(other);
        std::printf("\nOne processor (kernels %s, pinned to processor %d%s):\n", KernelSetName(kernels), here,
                    other >= 0 ? ", a busy thread on another" : "");
        missed += RunContests(secondsEach, kernels);
    }
    sched_setaffinity(0, sizeof allowed, &allowed);
    return missed;
}

} // namespace
} // namespace qmv::bench

int main(int argc, char** argv) {
    using namespace qmv::bench;
    // --kernels: the name of the kernel set this process uses, alone.
    if (argc == 2 && std::string_view(argv[1]) == "--kernels") {
        std::printf("%s\n", qmv::KernelSetName(qmv::ProcessorKernels()));
        return 0;
    }
    for (const Shape& s : kShapes)
        for (const Figure& f : kFigures)
            if (s.park || !f.parkOnly)
                benchmark::RegisterBenchmark(RunName(f, s).c_str(), f.run, s)
                    ->Unit(benchmark::kMicrosecond)
                    ->UseRealTime()
                    ->MeasureProcessCPUTime();
    // QMV_BENCH_CONTEST_SECONDS: how long each contest runs (default 0.5).
    double contestSeconds = 0.5;
    if (const char* seconds = std::getenv("QMV_BENCH_CONTEST_SECONDS"); seconds != nullptr && *seconds != '\0')
        contestSeconds = std::atof(seconds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Build the data before anything is timed.
    for (const Shape& s : kShapes)
        Variants(s);
    TableReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
    // The machine's own kernels, then capped to the portable ones, which is
    // what a processor without the wide kernels runs.
    int missed = RunBothWays(contestSeconds, qmv::ProcessorKernels());
    if (qmv::ProcessorKernels() != qmv::kPortableKernels)
        missed += RunBothWays(contestSeconds, qmv::kPortableKernels);
    benchmark::Shutdown();
    return missed == 0 ? 0 : 2;
}
