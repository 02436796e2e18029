#include <gtest/gtest.h>

#include "platform/Cpu.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Hex.h"

namespace qmv {
namespace {

using test::Bytes;
using testkit::Element;
using testkit::PathElement;
using testkit::PlainElement;
using testkit::SavedGameBuilder;
using testkit::SceneryElement;

constexpr SceneryOptions kAll{true, true, true, true};
constexpr SceneryOptions kRoads{true, false, false, false};
constexpr SceneryOptions kSphinx{false, true, false, false};
constexpr SceneryOptions kMine{false, false, true, false};
constexpr SceneryOptions kRepair{false, false, false, true};

// Every test runs with the processor's wide instructions, where it has
// them, and with the kernels every processor runs.
class Scenery : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam() && (ProcessorKernels() & kWideVectors) == 0)
            GTEST_SKIP() << "this processor has no AVX-512 F and BW, so the wide kernels cannot run here";
    }
    KernelFlags Kernels() const { return GetParam() ? kWideVectors : kPortableKernels; }
    SceneryReport Convert(MemoryStream& s, const SceneryOptions& o) const { return ConvertScenery(s, o, Kernels()); }
    SceneryReport Survey(const uint8_t* data, size_t size, const SceneryOptions& o) const {
        return SurveyScenery(data, size, o, Kernels());
    }
};

// Puts one element in the middle of a tile of a park and converts it.
Element ConvertOne(KernelFlags kernels, const Element& e, const SceneryOptions& o, SceneryReport* report = nullptr) {
    SavedGameBuilder park;
    park.Tile(5000).insert(park.Tile(5000).begin(), e);
    Bytes data = park.Decoded();
    const size_t at = park.ElementOffset(5000, 0);
    MemoryStream s;
    test::Load(s, data);
    const SceneryReport r = ConvertScenery(s, o, kernels);
    EXPECT_TRUE(r.MapComplete);
    EXPECT_EQ(s.Size(), static_cast<int64_t>(data.size()));
    if (report)
        *report = r;
    Element out;
    std::copy_n(s.Data() + at, 8, out.begin());
    // Nothing else changed.
    Bytes after = test::Content(s);
    std::copy_n(data.begin() + static_cast<long>(at), 8, after.begin() + static_cast<long>(at));
    EXPECT_EQ(after, data) << "bytes outside the element changed";
    return out;
}

TEST_P(Scenery, ElementTable) {
    struct Case {
        const char* name;
        Element in;
        SceneryOptions options;
        uint8_t b4, b5; // expected bytes 4 and 5 afterwards
    };
    std::vector<Case> cases = {
        {"road and repair on one element", PathElement(0x10, 0x2F, 0x3A), kAll, 0x40, 0x28},
        {"road only", PathElement(0x10, 0x2F, 0x3A), kRoads, 0x40, 0x2F},
        {"repair only", PathElement(0x10, 0x2F, 0x3A), kRepair, 0x10, 0x28},
        {"road needs byte 4 = 0x10", PathElement(0x40, 0x00, 0x30), kRoads, 0x40, 0x00},
        {"road: 0x11 is not 0x10", PathElement(0x11, 0x00, 0x30), kRoads, 0x11, 0x00},
        {"repair 8 -> 1", PathElement(0x00, 0x08, 0x00), kRepair, 0x00, 0x01},
        {"repair 15 -> 8", PathElement(0x00, 0x0F, 0x00), kRepair, 0x00, 0x08},
        {"repair 0xF8 -> 0xF1", PathElement(0x00, 0xF8, 0x00), kRepair, 0x00, 0xF1},
        {"repair 7 stays", PathElement(0x00, 0x07, 0x00), kRepair, 0x00, 0x07},
        {"repair 0 stays", PathElement(0x00, 0xA0, 0x00), kRepair, 0x00, 0xA0},
        {"sphinx", SceneryElement(2), kSphinx, 3, 0x66},
        {"sphinx under all flags", SceneryElement(2), kAll, 3, 0x66},
        {"mine shaft", SceneryElement(9), kMine, 1, 0x66},
        {"mine shaft under all flags", SceneryElement(9), kAll, 1, 0x66},
        {"sphinx with only the mine flag", SceneryElement(2), kMine, 2, 0x66},
        {"mine shaft with only the sphinx flag", SceneryElement(9), kSphinx, 9, 0x66},
        {"sphinx byte 0 = 0x1B", SceneryElement(2, 0x1B), kAll, 3, 0x66},
        {"sphinx byte 0 = 0x98", SceneryElement(2, 0x98), kAll, 3, 0x66},
        {"path byte 0 = 0x07", PathElement(0x10, 0x09, 0x90, 0x07), kAll, 0x40, 0x02},
        {"path byte 0 = 0x84", PathElement(0x10, 0x09, 0x60, 0x84), kAll, 0x40, 0x02},
        {"path byte 0 = 0xC5", PathElement(0x10, 0x09, 0xC0, 0xC5), kAll, 0x40, 0x02},
        {"nothing with all flags clear", PathElement(0x10, 0x2F, 0x3A), SceneryOptions{}, 0x10, 0x2F},
        {"scenery with all flags clear", SceneryElement(2), SceneryOptions{}, 2, 0x66},
    };
    for (uint8_t b4 : {0, 1, 3, 0x10})
        cases.push_back({"scenery byte 4 of another value", SceneryElement(b4), kAll, b4, 0x66});
    // Other kinds are never changed, even holding bytes that would match.
    for (uint8_t b0 : {0x00, 0x0C, 0x14, 0x08, 0x1C, 0x3C, 0x20}) {
        cases.push_back({"other kind, path bytes", PathElement(0x10, 0x0F, 0x30, b0), kAll, 0x10, 0x0F});
        cases.push_back({"other kind, sphinx byte", SceneryElement(2, b0), kAll, 2, 0x66});
        cases.push_back({"other kind, mine byte", SceneryElement(9, b0), kAll, 9, 0x66});
    }
    // Byte 6's high nibble decides the road conversion.
    for (int high = 0; high < 16; ++high) {
        const bool road = high == 3 || high == 6 || high == 9 || high == 12;
        cases.push_back({"byte 6 nibble", PathElement(0x10, 0x00, uint8_t(high << 4 | 0x0A)), kRoads,
                         uint8_t(road ? 0x40 : 0x10), 0x00});
    }
    for (const auto& c : cases) {
        const Element out = ConvertOne(Kernels(), c.in, c.options);
        Element expected = c.in;
        expected[4] = c.b4;
        expected[5] = c.b5;
        expected[1] = out[1]; // the builder's end-of-tile marks
        EXPECT_EQ(out, expected) << c.name << " (byte 0 " << int(c.in[0]) << ", byte 6 " << int(c.in[6]) << ")";
    }
}

TEST_P(Scenery, ReportCountsEachConversion) {
    SavedGameBuilder park;
    park.Tile(0) = {PathElement(0x10, 0x2F, 0x3A), PathElement(0x10, 0x01, 0x3A)};
    park.Tile(1) = {SceneryElement(2)};
    park.Tile(16383) = {PlainElement(), SceneryElement(9), SceneryElement(9), PathElement(0x00, 0x09, 0x00)};
    MemoryStream s;
    test::Load(s, park.Decoded());
    const Bytes before = test::Content(s);

    const SceneryReport survey = Survey(s.Data(), static_cast<size_t>(s.Size()), kAll);
    EXPECT_EQ(test::Content(s), before);
    const SceneryReport r = Convert(s, kAll);
    for (const auto* report : {&survey, &r}) {
        EXPECT_TRUE(report->MapComplete);
        EXPECT_EQ(report->Roads, 2u);
        EXPECT_EQ(report->Repairs, 2u);
        EXPECT_EQ(report->Sphinxes, 1u);
        EXPECT_EQ(report->MineShafts, 2u);
        EXPECT_EQ(report->MapEnd, static_cast<size_t>(s.Size()) - 4);
    }
    // A second walk: roads and houses are done; the repaired 0x2F is now
    // 0x28, whose low nibble of 8 is lowered once more.
    const SceneryReport again = Convert(s, kAll);
    EXPECT_EQ(again.Roads + again.Sphinxes + again.MineShafts, 0u);
    EXPECT_EQ(again.Repairs, 1u);
}

TEST_P(Scenery, SecondRepairLowersANibbleOf8Again) {
    SavedGameBuilder park;
    park.Tile(3) = {PathElement(0x00, 0x0F, 0x00)};
    MemoryStream s;
    test::Load(s, park.Decoded());
    const size_t at = park.ElementOffset(3, 0) + 5;
    Convert(s, kRepair);
    EXPECT_EQ(s.Data()[at], 0x08);
    Convert(s, kRepair);
    EXPECT_EQ(s.Data()[at], 0x01);
}

// Raw map data: 16 header bytes, then tiles given as lists of elements with
// their byte 1 as written.
Bytes RawMap(const std::vector<Element>& elementsOfFirstTiles, uint8_t fill) {
    Bytes data(16, fill);
    for (const auto& e : elementsOfFirstTiles)
        data.insert(data.end(), e.begin(), e.end());
    return data;
}

TEST_P(Scenery, EndOfTileMarks) {
    // Tile 0 starts with an element whose byte 1 is under test, then a path
    // A that ends its tile; 16,382 one-element tiles and a last path B
    // follow. If the first element ends tile 0, A is tile 1 and B falls
    // outside the map; otherwise A belongs to tile 0 and B is the last tile.
    for (uint8_t b1 : {0x90, 0xFF, 0x00, 0x7F, 0x80, 0x8F}) {
        const Element path{0x04, 0x80, 0, 0, 0x10, 0, 0x30, 0};
        std::vector<Element> elements{Element{0x00, b1, 0, 0, 0, 0, 0, 0}, path};
        for (int t = 0; t < kMapTiles - 2; ++t)
            elements.push_back(Element{0x00, 0x80, 0, 0, 0, 0, 0, 0});
        elements.push_back(path);
        const Bytes data = RawMap(elements, 0xEE);
        MemoryStream s;
        test::Load(s, data);
        const SceneryReport r = Convert(s, kRoads);
        const bool ends = (b1 >> 4) == 8;
        ASSERT_TRUE(r.MapComplete) << int(b1);
        EXPECT_EQ(r.Roads, ends ? 1u : 2u) << int(b1);
        EXPECT_EQ(s.Data()[data.size() - 4], ends ? 0x10 : 0x40) << int(b1);
        EXPECT_EQ(r.MapEnd, ends ? data.size() - 8 : data.size()) << int(b1);
    }
}

TEST_P(Scenery, BytesOutsideTheMapNeverChange) {
    SavedGameBuilder park;
    // The header and the trailing data hold bytes that look like elements.
    for (size_t i = 0; i < 16; i += 8) {
        const Element e = PathElement(0x10, 0x0F, 0x30);
        std::copy(e.begin(), e.end(), park.Header().begin() + static_cast<long>(i));
    }
    for (int k = 0; k < 20; ++k) {
        const Element e = k % 2 ? SceneryElement(2) : PathElement(0x10, 0x0F, 0x30);
        park.Trailing().insert(park.Trailing().end(), e.begin(), e.end());
    }
    const Bytes data = park.Decoded();
    MemoryStream s;
    test::Load(s, data);
    EXPECT_TRUE(Convert(s, kAll).MapComplete);
    EXPECT_EQ(test::Content(s), data);
}

TEST_P(Scenery, IncompleteMapsChangeNothingAndEnd) {
    SavedGameBuilder park;
    for (int t = 0; t < kMapTiles; t += 97)
        park.Tile(t) = {PathElement(0x10, 0x0F, 0x30), SceneryElement(2)};
    const Bytes full = park.Decoded();
    const size_t mapEnd = full.size() - 4;
    for (size_t cut : {size_t(0), size_t(15), size_t(16), size_t(23), size_t(24), size_t(25), size_t(5000),
                       mapEnd / 2 + 3, mapEnd - 8, mapEnd - 1}) {
        const Bytes data(full.begin(), full.begin() + static_cast<long>(cut));
        MemoryStream s;
        test::Load(s, data);
        const SceneryReport r = Convert(s, kAll);
        EXPECT_FALSE(r.MapComplete) << cut;
        EXPECT_EQ(test::Content(s), data) << cut;
        EXPECT_EQ(Survey(data.data(), data.size(), kAll).Roads, 0u);
    }
    // The map ends exactly at the end of the data: complete.
    const Bytes exact(full.begin(), full.begin() + static_cast<long>(mapEnd));
    MemoryStream s;
    test::Load(s, exact);
    EXPECT_TRUE(Convert(s, kAll).MapComplete);
}

// The end of the map is found by counting end-of-tile marks in groups of
// elements; wherever the last tile ends relative to a group, and wherever
// the data is cut near it, the end must be the one the tile walk finds.
TEST_P(Scenery, MapEndAgreesWithTheTileWalkWhereverItFalls) {
    for (int extra = 0; extra < 70; ++extra) {
        SavedGameBuilder park;
        for (int e = 0; e < extra; ++e)
            park.Tile(kMapTiles - 1 - e % 3).push_back(PathElement(0x10, 0x09, 0x30));
        const Bytes full = park.Decoded();
        const size_t walked = WalkMap(full.data(), full.size(), [](int, const uint8_t*) {});
        ASSERT_NE(walked, 0u);
        for (size_t cut : {full.size(), walked, walked - 1, walked - 8, walked - 9}) {
            const Bytes data(full.begin(), full.begin() + static_cast<long>(cut));
            const SceneryReport r = Survey(data.data(), data.size(), kAll);
            EXPECT_EQ(r.MapComplete, cut >= walked) << extra << " extra elements, cut at " << cut;
            EXPECT_EQ(r.MapEnd, cut >= walked ? walked : 0) << extra << " extra elements, cut at " << cut;
        }
    }
}

TEST_P(Scenery, MapThatNeverEndsATileIsIncomplete) {
    // No element ever ends its tile: the walk must stop at the end of data.
    Bytes data(16 + 8 * 40000, 0);
    for (size_t i = 16; i < data.size(); i += 8)
        data[i + 1] = 0x90;
    MemoryStream s;
    test::Load(s, data);
    EXPECT_FALSE(Convert(s, kAll).MapComplete);
}

// What the walk, its kernels and the park map rely on of the conversions'
// rules, over every value of the bits any rule reads or writes: a rule
// never changes whether another applies, two that meet on one element
// change it alike in either order, a change leaves the kind and every bit
// outside the rules as they were, and an element that meets a rule again
// after its change does not a third time. A new rule that breaks one of
// these needs more than a row.
TEST(SceneryRules, KeepToWhatTheWalkAndTheMapRelyOn) {
    uint64_t bits = 0;
    for (const SceneryConversion& c : kSceneryConversions) {
        const ElementRule& r = c.rule;
        bits |= r.mask | r.clear | r.set;
        if (r.nibbles != 0xFFFF)
            bits |= uint64_t(0x0F) << r.nibbleAt;
        for (unsigned at = 0; at < 64; at += 4)
            if ((r.subtract >> at) & 0x0F)
                bits |= uint64_t(0x0F) << at;
    }
    ASSERT_LE(__builtin_popcountll(bits), 24) << "too many bits to try them all";
    size_t applied[kConversionCount] = {};
    uint64_t v = 0;
    do {
        for (size_t i = 0; i < kConversionCount; ++i) {
            const ElementRule& a = kSceneryConversions[i].rule;
            if (!a.Applies(v))
                continue;
            ++applied[i];
            const uint64_t once = a.Changed(v);
            ASSERT_EQ(once & ~bits, 0u) << std::hex << v << ": rule " << i << " changes bits no rule owns";
            ASSERT_EQ(once & kKindBits, v & kKindBits) << std::hex << v << ": rule " << i << " changes the kind";
            if (a.Applies(once)) {
                ASSERT_FALSE(a.Applies(a.Changed(once))) << std::hex << v << ": rule " << i << " applies three times";
            }
            for (size_t j = 0; j < kConversionCount; ++j) {
                const ElementRule& b = kSceneryConversions[j].rule;
                if (j == i)
                    continue;
                ASSERT_EQ(b.Applies(once), b.Applies(v)) << std::hex << v << ": rule " << i << " changes rule " << j;
                if (b.Applies(v)) {
                    ASSERT_EQ(b.Changed(once), a.Changed(b.Changed(v)))
                        << std::hex << v << ": rules " << i << ", " << j;
                }
            }
        }
        v = (v - bits) & bits; // the next value of those bits
    } while (v != 0);
    for (size_t i = 0; i < kConversionCount; ++i)
        EXPECT_GT(applied[i], 0u) << "rule " << i << " never applies";
}

INSTANTIATE_TEST_SUITE_P(Kernels, Scenery, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Portable"; });

} // namespace
} // namespace qmv
