#include "cli/MapPicture.h"

#include <algorithm>
#include <array>
#include <new>

#include "scenery/Scenery.h"

// The writer's code, compiled here and kept private to this file.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qmv::cli {

unsigned TileColour(TileClass cls) {
    for (const auto& entry : kTileLegend)
        if (entry.cls == cls)
            return entry.rgb;
    return 0;
}

namespace {

TileClass ClassOf(const uint8_t* e) {
    if (SphinxApplies(e))
        return TileClass::Sphinx;
    if (MineShaftApplies(e))
        return TileClass::MineShaft;
    if (RepairApplies(e))
        return TileClass::VandalizedPath;
    if (RoadApplies(e))
        return TileClass::RoadPath;
    if (ElementKind(e) == kKindPath)
        return TileClass::OtherPath;
    return TileClass::Other;
}

} // namespace

std::optional<RgbImage> RenderMap(const uint8_t* decoded, size_t size, int scale) {
    std::array<TileClass, kMapTiles> tiles;
    tiles.fill(TileClass::Other);
    const size_t end = WalkMap(decoded, size, [&](int tile, const uint8_t* e) {
        tiles[static_cast<size_t>(tile)] = std::max(tiles[static_cast<size_t>(tile)], ClassOf(e));
    });
    if (end == 0)
        return std::nullopt;

    RgbImage image;
    image.width = image.height = kMapSide * scale;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* line = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width) * 3;
        for (int x = 0; x < image.width; ++x) {
            const unsigned rgb = TileColour(tiles[static_cast<size_t>((y / scale) * kMapSide + x / scale)]);
            line[3 * x] = uint8_t(rgb >> 16);
            line[3 * x + 1] = uint8_t(rgb >> 8);
            line[3 * x + 2] = uint8_t(rgb);
        }
    }
    return image;
}

std::vector<uint8_t> EncodePng(const RgbImage& image) {
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // The writer fails only when it cannot get memory.
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 3, image.pixels.data(), image.width * 3))
        throw std::bad_alloc();
    return png;
}

} // namespace qmv::cli
