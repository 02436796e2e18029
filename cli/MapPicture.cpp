#include "cli/MapPicture.h"

#include <algorithm>
#include <array>

#include "scenery/Scenery.h"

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

std::optional<QImage> RenderMap(const uint8_t* decoded, size_t size, int scale) {
    std::array<TileClass, kMapTiles> tiles;
    tiles.fill(TileClass::Other);
    const size_t end = WalkMap(decoded, size, [&](int tile, const uint8_t* e) {
        tiles[static_cast<size_t>(tile)] = std::max(tiles[static_cast<size_t>(tile)], ClassOf(e));
    });
    if (end == 0)
        return std::nullopt;

    QImage image(kMapSide * scale, kMapSide * scale, QImage::Format_RGB32);
    for (int row = 0; row < kMapSide; ++row) {
        for (int y = row * scale; y < (row + 1) * scale; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int column = 0; column < kMapSide; ++column) {
                const QRgb colour = 0xFF000000u | TileColour(tiles[static_cast<size_t>(row * kMapSide + column)]);
                std::fill(line + column * scale, line + (column + 1) * scale, colour);
            }
        }
    }
    return image;
}

} // namespace qmv::cli
