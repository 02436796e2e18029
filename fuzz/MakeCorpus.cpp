// Writes the seed corpus of the fuzz targets into the folder given, one
// folder per target, replacing what an earlier run wrote there; the build
// runs it into fuzz-corpus/. Seeds stay small: a whole park map of uniform
// tiles codes to about 2 KB.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "savegame/SaveGame.h"
#include "testkit/SavedGameBuilder.h"

using namespace qmv::testkit;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

namespace {

fs::path g_root;

void Write(const std::string& target, const std::string& name, const Bytes& head, const Bytes& body) {
    static std::vector<std::string> cleared;
    if (std::find(cleared.begin(), cleared.end(), target) == cleared.end()) {
        fs::remove_all(g_root / target);
        cleared.push_back(target);
    }
    fs::create_directories(g_root / target);
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
}

Bytes Seq(int from, int to) {
    Bytes out;
    for (int v = from; v <= to; ++v)
        out.push_back(uint8_t(v));
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Uniform tiles of one element that codes into long runs, with every
// conversion and tile-end case somewhere, and look-alikes in front of and
// behind the map.
SavedGameBuilder CompactPark() {
    SavedGameBuilder park;
    const Element filler{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    for (int t = 0; t < 128 * 128; ++t)
        park.Tile(t) = {filler};
    park.Header() = {0x04, 0x80, 0, 0, 0x10, 0x0F, 0x30, 0, 0x18, 0x80, 0, 0, 0x02, 0, 0, 0};
    park.Tile(0) = {PathElement(0x10, 0x2F, 0x3A)};
    park.Tile(1) = {PlainElement(), PathElement(0x10, 0x08, 0x60, 0x84), SceneryElement(2)};
    park.Tile(2) = {SceneryElement(9, 0x1B), PathElement(0x10, 0x0F, 0x50, 0x07)};
    Element notLast = PathElement(0x40, 0xF8, 0xC0, 0xC5);
    notLast[1] = 0x90;
    park.Tile(129) = {notLast, SceneryElement(2, 0x98), PlainElement(0x0C, 0x10, 0x0F, 0x30)};
    park.Tile(128 * 128 - 1) = {SceneryElement(9), PathElement(0x10, 0x0F, 0x90)};
    park.Trailing() = {0x04, 0x80, 0, 0, 0x10, 0x0F, 0x30, 0, 0x18, 0x80, 0, 0, 0x09, 0, 0, 0};
    park.SetInnerValue(1);
    return park;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    const SavedGameBuilder park = CompactPark();
    const Bytes coded = park.Encoded("Park.SV4");
    const Bytes decoded = park.Decoded();
    const Bytes cut(coded.begin(), coded.begin() + long(coded.size() / 2));

    // First byte: bits 0-1 the way long blocks are copied, bits 2-3 the
    // memory there is (2 just enough, 3 a byte short), bits 4-7 the
    // kernels. One whole park; the other seeds decode to a few kilobytes,
    // and the fuzzer spends its time where the inputs are quick.
    Write("decoder", "park", {0xF0}, coded);
    Write("decoder", "literal-past-end", {0xF0}, {0x05, 0x41, 0x42, 0x43, 0x44});
    Write("decoder", "runs", {0x00}, {0x80, 0x41, 0x81, 0x42, 0xFF, 0x43, 0x84, 0x00, 0x01, 0x02, 0x03, 0x04});
    Write("decoder", "literal-128", {0xF1}, Cat({{0x7F}, Seq(0, 127), {1, 2, 3, 4}}));
    // Blocks of every length up to 24 and from 120 on, a literal and a run
    // in turn, then the same at random; with an exact room.
    Bytes lengths;
    std::vector<int> order;
    for (int k = 1; k <= 129; ++k)
        if (k <= 24 || k >= 120)
            order.push_back(k);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < order.size(); ++i) {
            const int k = order[pass == 0 ? i : (i * 37) % order.size()];
            const bool run = pass == 0 ? i % 2 == 1 : (i * 11) % 3 == 0;
            if (run && k >= 2)
                lengths.insert(lengths.end(), {uint8_t(1 - k), uint8_t(k)});
            else if (!run && k <= 128)
                lengths = Cat({lengths, {uint8_t(k - 1)}, Seq(1, k)});
        }
    }
    Write("decoder", "block-lengths", {0xF9}, Cat({lengths, {1, 2, 3, 4}}));
    Write("decoder", "block-lengths-short-of-memory", {0x0E}, Cat({lengths, {1, 2, 3, 4}}));
    // Longest runs, a little more than the decoder's first room holds.
    Bytes runs;
    for (size_t k = 0; k < qmv::kDecodeRoom / 127 + 16; ++k)
        runs.insert(runs.end(), {0x80, uint8_t(k)});
    Write("decoder", "runs-past-first-room", {0xF0}, Cat({runs, {1, 2, 3, 4}}));

    // First byte: which file name the encoder is given (modulo 7) and the
    // kernels (bit 3).
    Write("roundtrip", "inner", {0xE8}, {0x61, 0x62, 0x63, 0x01, 0x00, 0x00, 0x00});
    Write("roundtrip", "zero-inner-td4", {1}, {0x61, 0x62, 0x63, 0x00, 0x00, 0x00, 0x00});
    Write("roundtrip", "block-limits", {0},
          Cat({Seq(0, 0x7C),
               {0x7C},
               Bytes(124, 0),
               {0x41},
               Bytes(126, 0x42),
               Seq(0, 0x7B),
               {0x7B},
               Bytes(250, 0),
               {0x41, 0x42, 0x42},
               {0x01, 0x00, 0x00, 0x00}}));
    Write("roundtrip", "park-head", {0}, Cat({Bytes(decoded.begin(), decoded.begin() + 6000), {0x09, 0, 0, 0}}));
    // Also repeated to some 210 KB, by its fingerprint, which the inner
    // value (refreshed all the same) is chosen for. A literal of one and a
    // run of two, over and over, codes to a third more than itself.
    Bytes growing = {0xF0};
    for (int i = 0; i < 255; ++i)
        growing.insert(growing.end(), {uint8_t(2 * i), uint8_t(2 * i + 1), uint8_t(2 * i + 1)});
    growing.resize(growing.size() + 4);
    for (uint32_t inner = 1;; ++inner) {
        qmv::WriteLE32(growing.data() + growing.size() - 4, inner);
        if (qmv::fuzz::Fingerprint(growing.data(), growing.size()) % qmv::fuzz::kLongOneIn == 0)
            break;
    }
    Write("roundtrip", "growing-long", {}, growing);

    // First byte: the four flags, bit 4 for coded data, bits 6-7 the
    // kernels.
    Write("scenery", "park-all", {0x5F}, coded);
    Write("scenery", "park-none", {0x10}, coded);
    Write("scenery", "park-cut", {0x1F}, cut);
    // Bit 5: the data ends k - 16 bytes from the end of the map.
    Write("scenery", "park-ends-1-short", {0x7F, 15}, coded);
    Write("scenery", "park-ends-8-short", {0x3F, 8}, coded);
    Write("scenery", "park-ends-with-map", {0x7F, 16}, coded);
    Write("scenery", "raw-short", {0x0F}, Bytes(decoded.begin(), decoded.begin() + 200));

    // First byte: the four check boxes, bit 4 a TD4 name, bits 5-7 all set
    // a memory limit in the next three bytes, else bits 5-6 the answer to
    // the question on a damaged file.
    Write("edit_scenery", "park", {0x0F}, coded);
    Write("edit_scenery", "park-td4-roads", {0x11}, coded);
    Write("edit_scenery", "park-memory-limit-decode", {0xEF, 0x00, 0x00, 0x02}, coded);
    Write("edit_scenery", "park-memory-limit-encode", {0xEF, 0x00, 0x40, 0x02}, coded);
    Write("edit_scenery", "park-cut", {0x0F}, cut);
    Bytes damaged = coded;
    damaged.back() ^= 0x01; // the trailer, after a complete map
    Write("edit_scenery", "park-damaged-refused", {0x0F}, damaged);
    Write("edit_scenery", "park-damaged-yes", {0x2F}, damaged);
    Write("edit_scenery", "park-damaged-no", {0x4F}, damaged);
    Write("edit_scenery", "text", {0x0F}, Bytes{'N', 'o', 't', ' ', 'a', ' ', 'p', 'a', 'r', 'k', '.', '\n'});
    std::printf("park: %zu bytes decoded, %zu coded\n", decoded.size(), coded.size());
    return 0;
}
