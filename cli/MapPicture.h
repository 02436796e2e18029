#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qmv::cli {

// What a tile of the map picture shows, lowest priority first: a tile that
// holds elements of several classes takes the colour of the highest.
enum class TileClass { Other, OtherPath, RoadPath, VandalizedPath, MineShaft, Sphinx };

struct TileLegendEntry {
    TileClass cls;
    unsigned rgb; // 0xRRGGBB
    const char* name;
};
inline constexpr TileLegendEntry kTileLegend[] = {
    {TileClass::Sphinx, 0xFFD000, "the Sphinx"},
    {TileClass::MineShaft, 0xFF40FF, "a mine shaft"},
    {TileClass::VandalizedPath, 0xFF2020, "a vandalized path (repair would change it)"},
    {TileClass::RoadPath, 0x3070FF, "a path the road conversion would change"},
    {TileClass::OtherPath, 0xB4B4B4, "any other path"},
    {TileClass::Other, 0x34503A, "other elements only"},
};

unsigned TileColour(TileClass cls);

inline constexpr int kMaxMapScale = 32;

// Three bytes per pixel (red, green, blue), row by row from the top.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// The park map of decoded data, one scale x scale square per tile, tile
// row * 128 + column with row 0 at the top. Nothing when the map is
// incomplete.
std::optional<RgbImage> RenderMap(const uint8_t* decoded, size_t size, int scale);

// The picture as a PNG file's bytes.
std::vector<uint8_t> EncodePng(const RgbImage& image);

} // namespace qmv::cli
