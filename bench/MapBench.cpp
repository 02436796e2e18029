// The park map: the model made from decoded data (once, when a file is
// opened) and the picture drawn from it with marks (each time a box is
// ticked), which must take well under a frame (16 ms) for any park the
// program accepts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/Park.h"
#include "document/ParkMap.h"
#include "savegame/SaveGame.h"
#include "scenery/Scenery.h"

namespace qmv::bench {
namespace {

constexpr SceneryOptions kAll{true, true, true, true};

// The largest map the decoder lets through: 256 MiB of decoded data, all of
// it map, every tile of 2,047 elements of every kind, so that the walk meets
// paths, the Sphinx, mine shafts and vandalism at random.
const std::vector<uint8_t>& LargestMap() {
    static const std::vector<uint8_t> data = [] {
        constexpr size_t kPerTile = 2047;
        static_assert(16 + kMapTiles * kPerTile * kElementSize + 4 <= kMaxDecodedSize);
        std::vector<uint8_t> d(16 + kMapTiles * kPerTile * kElementSize + 4);
        uint32_t x = 2024;
        uint8_t* e = d.data() + 16;
        for (int t = 0; t < kMapTiles; ++t)
            for (size_t i = 0; i < kPerTile; ++i, e += kElementSize) {
                x = x * 1664525u + 1013904223u;
                const uint8_t kinds[] = {0x00, 0x04, 0x04, 0x18, 0x0C};
                e[0] = kinds[(x >> 8) % 5];
                e[1] = i + 1 == kPerTile ? 0x80 : uint8_t((x >> 12) & 0x7F);
                e[4] = (x >> 16) & 1 ? 0x10 : uint8_t((x >> 17) % 12);
                e[5] = uint8_t(x >> 20);
                e[6] = uint8_t(x >> 24);
            }
        return d;
    }();
    return data;
}

void ModelOf(benchmark::State& state, const std::vector<uint8_t>& data) {
    for (auto _ : state) {
        auto map = ParkMap::FromDecoded(data.data(), data.size());
        benchmark::DoNotOptimize(map);
    }
    const auto map = ParkMap::FromDecoded(data.data(), data.size());
    state.counters["map_bytes"] = double(map ? map->Survey().MapEnd : 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(map ? map->Survey().MapEnd : 0));
}

void ModelOfPark(benchmark::State& state) { ModelOf(state, CachedPark(size_t(2) << 20).decoded); }
void ModelOfLargestMap(benchmark::State& state) { ModelOf(state, LargestMap()); }

// Drawn again into the window's kept bitmap, as when a box is ticked; the
// model of the largest map, so that every tile holds every kind.
void Draw(benchmark::State& state, PixelFormat format, bool after) {
    static const auto map = ParkMap::FromDecoded(LargestMap().data(), LargestMap().size());
    const int n = int(state.range(0));
    const size_t stride = size_t(kMapSide * n) * size_t(BytesPerPixel(format));
    std::vector<uint8_t> bitmap(stride * size_t(kMapSide * n));
    int turn = 0;
    for (auto _ : state) {
        // Boxes ticked one after another, the mark changing every time.
        MapView view;
        view.chosen = SceneryOptions{(turn & 1) != 0, (turn & 2) != 0, (turn & 4) != 0, true};
        view.after = after;
        ++turn;
        DrawParkMap(*map, view, n, format, bitmap.data(), stride);
        benchmark::DoNotOptimize(bitmap.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bitmap.size()));
}

void DrawRgba(benchmark::State& state) { Draw(state, PixelFormat::RGBA, false); }
void DrawBgraAfter(benchmark::State& state) { Draw(state, PixelFormat::BGRA, true); }

// A fresh picture, as sv4tool draws it.
void DrawNewImage(benchmark::State& state) {
    static const auto map = ParkMap::FromDecoded(LargestMap().data(), LargestMap().size());
    for (auto _ : state) {
        MapImage image = DrawParkMap(*map, MapView{kAll, false, true, {}}, int(state.range(0)), PixelFormat::RGB);
        benchmark::DoNotOptimize(image.pixels.data());
    }
}

BENCHMARK(ModelOfPark)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelOfLargestMap)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// 2 pixels a tile at 96 dpi, 3 at 150 %, 4 at 200 %, and the largest.
BENCHMARK(DrawRgba)->Arg(2)->Arg(3)->Arg(4)->Arg(kMaxPixelsPerTile)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawBgraAfter)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawNewImage)->Arg(4)->Arg(kMaxPixelsPerTile)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qmv::bench

BENCHMARK_MAIN();
