/*
 * Checks the picture functions: the tool pictures and their enabled-then-disabled strips, the
 * About picture, the program icon and the disabled-image rule. The checks cover the sizes at each
 * scale, the refusal of impossible sizes, and a pixel-for-pixel match at 100 % against PNG files
 * decoded from the embedded expected art. They also check that the 2x art is redrawn rather than
 * enlarged, and that the icon stays one picture at every size. The helpers build and compare
 * `Image` values. `Solid` and `Set` write bytes in R, G, B, A order from ARGB numbers, and the
 * tests read the top byte of `Pixel`'s result as alpha. `SamePixels` and `MeanDifference` compare
 * two images.
 */
#include "description/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "description/PictureArt.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

// What the windows drew before the pictures moved into the core: the Linux
// window's tool pictures (both images) and About picture, at 100 %.
namespace expected {
// Each entry gives a name, a pointer to PNG bytes and their byte count, as `Expected` reads them;
// `kArtFileCount` is the number of entries `Expected` scans.
extern const qmv::ArtFile kArtFiles[];
extern const std::size_t kArtFileCount;
} // namespace expected

namespace qmv {
namespace {

// `kAll` and `kNames` are parallel: `kNames[i]` names `kAll[i]`, and builds file names such as
// "tool-open-strip.png" and the trace labels.
constexpr ToolPicture kAll[] = {ToolPicture::Open, ToolPicture::Save, ToolPicture::Edit, ToolPicture::Exit};
const char* const kNames[] = {"open", "save", "edit", "exit"};

// Finds the entry by a linear search on its name and decodes it with 4 requested channels, so the
// buffer is always w * h * 4 RGBA bytes whatever the PNG's own channel count `n` is; an unknown
// name throws `logic_error`.
Image Expected(const std::string& name) {
    for (std::size_t i = 0; i < expected::kArtFileCount; ++i)
        if (name == expected::kArtFiles[i].name) {
            int w = 0, h = 0, n = 0;
            stbi_uc* p = stbi_load_from_memory(expected::kArtFiles[i].data,
                                               static_cast<int>(expected::kArtFiles[i].size), &w, &h, &n, 4);
            // The pixels are copied into the Image before `stbi_image_free` releases the decoder's
            // buffer, so the returned Image owns its bytes.
            Image image{w, h, std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(w) * h * 4)};
            stbi_image_free(p);
            return image;
        }
    throw std::logic_error("no expected image " + name);
}

// Transparent pixels compare equal whatever colour they carry.
bool SamePixels(const Image& a, const Image& b, std::string* where) {
    // A size mismatch is reported as "size" rather than as a pixel position.
    if (a.width != b.width || a.height != b.height) {
        *where = "size";
        return false;
    }
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            // A difference counts only when at least one of the two pixels has non-zero alpha:
            // 0x00FF0000 and 0x00000000 compare equal, but 0x01000000 and 0x00000000 do not.
            if (p != q && (p >> 24 != 0 || q >> 24 != 0)) {
                *where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    return true;
}

// Builds w * h pixels by appending four bytes each; for example, 0x80FF0000 becomes the bytes FF,
// 00, 00, 80.
Image Solid(int w, int h, std::uint32_t argb) {
    Image image{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        image.rgba.insert(image.rgba.end(), {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                                             std::uint8_t(argb >> 24)});
    return image;
}

void Set(Image& image, int x, int y, std::uint32_t argb) {
    // The byte offset is computed in `size_t`; x and y must lie inside the image, since nothing
    // here checks them.
    std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    p[0] = std::uint8_t(argb >> 16);
    p[1] = std::uint8_t(argb >> 8);
    p[2] = std::uint8_t(argb);
    p[3] = std::uint8_t(argb >> 24);
}

// Nearest-neighbour enlargement: what a window that only had 1x art shows.
Image BlownUp(const Image& image, int factor) {
    // Each output pixel (x, y) copies source pixel (x / factor, y / factor); with factor 2, output
    // columns 0 and 1 both take source column 0.
    Image out = Solid(image.width * factor, image.height * factor, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            Set(out, x, y, image.Pixel(x / factor, y / factor));
    return out;
}

// The mean difference per channel of colour over alpha, of a and b (same size).
double MeanDifference(const Image& a, const Image& b) {
    // Alpha bytes count in full, while each colour byte is weighted by the mean alpha of the two
    // pixels, read at `i | 3` (bytes 4 to 6 use byte 7). For example, a red difference of 100 with
    // alphas 255 and 0 adds 100 * 255 / 510 = 50. The sum is divided by the total byte count, so
    // both images must be the same size.
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i])) * (i % 4 == 3 ? 1.0 : (a.rgba[i | 3] + b.rgba[i | 3]) / 510.0);
    return sum / a.rgba.size();
}

// The tool side is 16 * scale and the About picture 136 x 112 * scale: at 1.25, 20 and 170 x 140.
// The strip is two tool images wide, and every About pixel must be opaque.
TEST(Pictures, SizesAtEachScale) {
    struct Case {
        double scale;
        int tool;
        int aboutWidth;
        int aboutHeight;
    };
    for (const Case c : {Case{1.0, 16, 136, 112}, Case{1.25, 20, 170, 140}, Case{1.5, 24, 204, 168},
                         Case{1.75, 28, 238, 196}, Case{2.0, 32, 272, 224}, Case{3.0, 48, 408, 336}}) {
        SCOPED_TRACE(c.scale);
        for (const ToolPicture which : kAll) {
            const Image enabled = ToolPictureImage(which, c.scale);
            EXPECT_EQ(enabled.width, c.tool);
            EXPECT_EQ(enabled.height, c.tool);
            EXPECT_EQ(enabled.rgba.size(), std::size_t(c.tool) * c.tool * 4);
            const Image strip = ToolPictureStrip(which, c.scale);
            EXPECT_EQ(strip.width, 2 * c.tool);
            EXPECT_EQ(strip.height, c.tool);
        }
        const Image about = AboutPicture(c.scale);
        EXPECT_EQ(about.width, c.aboutWidth);
        EXPECT_EQ(about.height, c.aboutHeight);
        for (int y = 0; y < about.height; ++y)
            for (int x = 0; x < about.width; ++x)
                ASSERT_EQ(about.Pixel(x, y) >> 24, 0xFFu) << x << "," << y;
    }
    // The icon's side equals the requested side from 1 up to 256.
    for (const int side : {1, 16, 24, 32, 48, 256}) {
        const Image icon = ProgramIconImage(side);
        EXPECT_EQ(icon.width, side);
        EXPECT_EQ(icon.height, side);
    }
}

// A scale of zero, a negative scale and NaN are all refused with `invalid_argument`, and so are
// icon sides 0 and 257, just outside the 1 to 256 accepted above.
TEST(Pictures, RefusesImpossibleSizes) {
    for (const double scale : {0.0, -1.0, std::nan("")}) {
        EXPECT_THROW(ToolPictureImage(ToolPicture::Open, scale), std::invalid_argument);
        EXPECT_THROW(AboutPicture(scale), std::invalid_argument);
    }
    EXPECT_THROW(ProgramIconImage(0), std::invalid_argument);
    EXPECT_THROW(ProgramIconImage(257), std::invalid_argument);
}

// At 100 % every picture, the disabled images included, is what the
// windows showed before, pixel for pixel.
TEST(Pictures, AtOneHundredPercentAsBefore) {
    // Receives "size" or the x,y of the first differing pixel, for the failure message.
    std::string where;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kNames[i]);
        // The whole strip is compared, so the disabled half is checked against the old art too.
        EXPECT_TRUE(SamePixels(ToolPictureStrip(kAll[i], 1.0), Expected(std::string("tool-") + kNames[i] + "-strip.png"),
                               &where))
            << where;
    }
    EXPECT_TRUE(SamePixels(AboutPicture(1.0), Expected("about.png"), &where)) << where;
}

// The engraving rule, on pixels whose outcome is known.
TEST(Pictures, DisabledImageRule) {
    // An engraved pixel turns grey in place and casts a white pixel one step down and right. The
    // cases sit on the edges of the rule: 0x9F9F9F is engraved but 0xA0A0A0 is not, and alpha 0x80
    // is engraved but 0x7F is not.
    constexpr std::uint32_t kGrey = 0xFF808080, kWhite = 0xFFFFFFFF;
    struct Case {
        const char* what;
        std::uint32_t colour;
        bool engraved;
    };
    for (const Case c : {Case{"black", 0xFF000000, true}, Case{"dark red", 0xFFC81E1E, true},
                         Case{"just dark enough", 0xFF9F9F9F, true}, Case{"just too light", 0xFFA0A0A0, false},
                         Case{"yellow", 0xFFFFE16E, false}, Case{"dark, half covering", 0x80000000, true},
                         Case{"dark, less than half covering", 0x7F000000, false},
                         Case{"transparent", 0x00000000, false}}) {
        SCOPED_TRACE(c.what);
        // One test pixel at (1, 1) in a transparent 4 x 4 image, so its shadow lands at (2, 2)
        // inside the image.
        Image enabled = Solid(4, 4, 0);
        Set(enabled, 1, 1, c.colour);
        const Image disabled = DisabledImage(enabled, 1.0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint32_t want = !c.engraved ? 0 : x == 1 && y == 1 ? kGrey : x == 2 && y == 2 ? kWhite : 0;
                // Fully transparent results are folded to 0, so their colour bytes cannot fail the
                // test.
                EXPECT_EQ(disabled.Pixel(x, y) >> 24 == 0 ? 0 : disabled.Pixel(x, y), want) << x << "," << y;
            }
    }

    // The grey covers the shadow of a neighbour, and no shadow falls
    // outside the image.
    Image enabled = Solid(3, 3, 0);
    // Two dark pixels on a diagonal: the shadow of (1, 1) falls on (2, 2), where the grey must
    // win, and the shadow of (2, 2) would fall at (3, 3), outside the 3 x 3 image.
    Set(enabled, 1, 1, 0xFF000000);
    Set(enabled, 2, 2, 0xFF000000);
    Image disabled = DisabledImage(enabled, 1.0);
    EXPECT_EQ(disabled.Pixel(2, 2), kGrey);
    EXPECT_EQ(disabled.Pixel(1, 1), kGrey);
    // (2, 1) is neither dark nor shadowed, so it stays transparent.
    EXPECT_EQ(disabled.Pixel(2, 1) >> 24, 0u);

    // At 200 % the shadow lies one logical pixel, two device pixels, away.
    enabled = Solid(6, 6, 0);
    // A dark 2 x 2 block is one logical pixel at scale 2.0, so its shadow is the block at (2..3,
    // 2..3).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            Set(enabled, x, y, 0xFF000000);
    disabled = DisabledImage(enabled, 2.0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const std::uint32_t want = x < 2 && y < 2 ? kGrey : x >= 2 && x < 4 && y >= 2 && y < 4 ? kWhite : 0;
            EXPECT_EQ(disabled.Pixel(x, y) >> 24 == 0 ? 0 : disabled.Pixel(x, y), want) << x << "," << y;
        }
}

// The strip's second image is the rule applied to the first, at every scale.
TEST(Pictures, StripHoldsEnabledThenDisabled) {
    // The left half of the strip must equal `ToolPictureImage` and the right half `DisabledImage`
    // of it, at the same scale.
    for (const double scale : {1.0, 1.5, 2.0}) {
        for (const ToolPicture which : kAll) {
            const Image enabled = ToolPictureImage(which, scale);
            const Image disabled = DisabledImage(enabled, scale);
            const Image strip = ToolPictureStrip(which, scale);
            for (int y = 0; y < enabled.height; ++y)
                for (int x = 0; x < enabled.width; ++x) {
                    ASSERT_EQ(strip.Pixel(x, y), enabled.Pixel(x, y));
                    ASSERT_EQ(strip.Pixel(enabled.width + x, y), disabled.Pixel(x, y));
                }
        }
    }
}

// The 200 % art is drawn for that size: not the 100 % pixels enlarged, but
// the same picture (brought down to 100 % it is close to the 1x art).
TEST(Pictures, DoubleSizeArtIsDrawnForItsSize) {
    // The 2x image must differ from the nearest-neighbour enlargement of the 1x one. Halved by a 2
    // x 2 box average (the integer division truncates), it must still stay within a mean
    // difference of 24.0 of the 1x image. `width` and `height` are the 1x sizes, and the lambda
    // returns that difference.
    auto check = [](const Image& one, const Image& two, int width, int height) {
        EXPECT_NE(two, BlownUp(one, 2));
        // Halved by averaging each 2 x 2 block.
        Image half = Solid(width, height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            sum += two.rgba[((2 * y + dy) * two.width + 2 * x + dx) * 4 + c];
                    half.rgba[(y * width + x) * 4 + c] = std::uint8_t(sum / 4);
                }
        EXPECT_LT(MeanDifference(half, one), 24.0);
        return MeanDifference(half, one);
    };
    // Each picture's halved-2x difference is later checked against the difference between two
    // different 1x pictures, i and the next one, wrapping from exit to open.
    double ownDifference[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kNames[i]);
        ownDifference[i] = check(ToolPictureImage(kAll[i], 1.0), ToolPictureImage(kAll[i], 2.0), 16, 16);
    }
    check(AboutPicture(1.0), AboutPicture(2.0), 136, 112);
    // Each 2x picture is closer to its own 1x art than to another's.
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(ownDifference[i], MeanDifference(ToolPictureImage(kAll[i], 1.0),
                                                   ToolPictureImage(kAll[(i + 1) % 4], 1.0)))
            << kNames[i];
}

TEST(Pictures, ProgramIconIsOnePictureAtEverySize) {
    // The 256-pixel icon is the reference for the per-channel colour means below.
    const Image full = ProgramIconImage(256);
    // Corners are transparent at every size: the tile has rounded corners.
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const Image icon = ProgramIconImage(side);
        EXPECT_EQ(icon.Pixel(0, 0) >> 24, 0u);
        EXPECT_EQ(icon.Pixel(side / 2, side / 2) >> 24, 0xFFu);
        // The same picture: the mean colour of the whole matches the full size's.
        double a[4] = {}, b[4] = {};
        // `i % 4` selects the channel, so `a` and `b` hold per-channel sums, which are divided by
        // the pixel counts to give means compared within 12.
        for (std::size_t i = 0; i < icon.rgba.size(); ++i)
            a[i % 4] += icon.rgba[i];
        for (std::size_t i = 0; i < full.rgba.size(); ++i)
            b[i % 4] += full.rgba[i];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a[c] / (side * side), b[c] / (256 * 256), 12.0) << c;
    }
}

} // namespace
} // namespace qmv
