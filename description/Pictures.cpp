/*
 * Turns the PNG art built into the program into 8-bit RGBA images at a requested display scale.
 * Art decodes a named entry of kArtFiles with stb_image once and caches it behind a mutex. AtScale
 * picks the 1x or 2x drawing, and Resample box-filters it to the device size that ScaledSize
 * gives. A tool button gets its enabled image and a disabled one derived from it, joined side by
 * side in a strip. The About picture and the program icon go through the same cache and resampler.
 */
#include "description/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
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
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qmv {

std::uint32_t Image::Pixel(int x, int y) const {
    // Row y holds width pixels of four bytes each; the stored R, G, B, A bytes are reordered into
    // 0xAARRGGBB.
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// Rounds to the nearest device pixel, never below 1: 16 logical pixels at 1.5 give 24, and 1 at
// 0.25 gives 0, raised to 1.
int ScaledSize(int logical, double scale) { return std::max(1, static_cast<int>(std::lround(logical * scale))); }

namespace {

Image Blank(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return image;
}

Image Decode(const std::string& name) {
    for (std::size_t i = 0; i < kArtFileCount; ++i) {
        if (name != kArtFiles[i].name)
            continue;
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels whatever the file holds makes the buffer w*h*4 bytes, the size
        // Blank allocates for the copy below.
        stbi_uc* pixels = stbi_load_from_memory(kArtFiles[i].data, static_cast<int>(kArtFiles[i].size), &w, &h,
                                                &channels, 4);
        if (!pixels)
            throw std::runtime_error("the picture " + name + " cannot be decoded");
        Image image = Blank(w, h);
        std::memcpy(image.rgba.data(), pixels, image.rgba.size());
        stbi_image_free(pixels);
        return image;
    }
    // A name missing from kArtFiles is a program error rather than a bad file, hence logic_error
    // and not runtime_error.
    throw std::logic_error("no picture " + name);
}

// The art is decoded once and kept; windows ask for it at every repaint.
const Image& Art(const std::string& name) {
    static std::mutex lock;
    static std::map<std::string, Image> decoded;
    // The lock is held across Decode, so a picture is decoded once even when two threads ask for
    // it together. The returned reference stays valid because std::map never moves its nodes on
    // insert.
    const std::lock_guard guard(lock);
    auto found = decoded.find(name);
    if (found == decoded.end())
        found = decoded.emplace(name, Decode(name)).first;
    return found->second;
}

// Each target pixel averages the source area it covers, weighted by
// coverage and, so that transparent pixels lend no colour, by alpha.
Image Resample(const Image& source, int width, int height) {
    if (source.width == width && source.height == height)
        return source;
    struct Tap {
        int index;
        double weight;
    };
    // For each target index, the source indices overlapping its span [i*step, (i+1)*step),
    // weighted by overlap/step so they total 1. From 32 to 24, step is 1.333, and target 1 covers
    // 1.333 to 2.667: sources 1 and 2 with 0.5 each. Weights under 1e-9 are floating-point
    // slivers.
    auto taps = [](int from, int to) {
        std::vector<std::vector<Tap>> all(to);
        const double step = static_cast<double>(from) / to;
        for (int i = 0; i < to; ++i) {
            const double begin = i * step, end = (i + 1) * step;
            for (int s = static_cast<int>(std::floor(begin)); s < end && s < from; ++s) {
                const double w = std::min<double>(end, s + 1) - std::max<double>(begin, s);
                if (w > 1e-9)
                    all[i].push_back({s, w / step});
            }
        }
        return all;
    };
    const auto xs = taps(source.width, width);
    const auto ys = taps(source.height, height);
    Image out = Blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (const Tap& ty : ys[y])
                for (const Tap& tx : xs[x]) {
                    const std::uint8_t* p =
                        &source.rgba[(static_cast<std::size_t>(ty.index) * source.width + tx.index) * 4];
                    const double w = ty.weight * tx.weight;
                    // Since the weights total 1, sum[3] is the output alpha. Dividing the colour
                    // sums by it gives straight-alpha colour. A fully transparent result keeps
                    // Blank's zero colour.
                    const double a = p[3] * w;
                    sum[0] += p[0] * a;
                    sum[1] += p[1] * a;
                    sum[2] += p[2] * a;
                    sum[3] += a;
                }
            std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            if (sum[3] > 0)
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
            q[3] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[3]), 0L, 255L));
        }
    return out;
}

// The art for a picture at `scale`: the 1x or 2x drawing itself at those
// scales, otherwise the larger drawing resampled (the 1x one only below 1x).
Image AtScale(const std::string& stem, int width, int height, double scale) {
    // The negated test also rejects NaN.
    if (!(scale > 0) || !std::isfinite(scale))
        throw std::invalid_argument("a picture's scale must be positive");
    // Exactly 1 uses the 1x art, and exactly 2 returns the 2x art unresampled. At 1.5, the
    // 32-pixel 2x drawing shrinks to 24.
    const Image& art = Art(stem + (scale <= 1.0 ? "@1x.png" : "@2x.png"));
    return Resample(art, ScaledSize(width, scale), ScaledSize(height, scale));
}

const char* ToolStem(ToolPicture which) {
    switch (which) {
    case ToolPicture::Open:
        return "tool-open";
    case ToolPicture::Save:
        return "tool-save";
    case ToolPicture::Edit:
        return "tool-edit";
    case ToolPicture::Exit:
        return "tool-exit";
    }
    throw std::logic_error("no such tool picture");
}

} // namespace

Image ToolPictureImage(ToolPicture which, double scale) {
    return AtScale(ToolStem(which), kToolPictureSide, kToolPictureSide, scale);
}

Image DisabledImage(const Image& enabled, double scale) {
    // The shadow lies one logical pixel away.
    const int shift = std::max(1, static_cast<int>(std::lround(scale)));
    Image out = Blank(enabled.width, enabled.height);
    auto dark = [&](int x, int y) {
        const std::uint8_t* p = &enabled.rgba[(static_cast<std::size_t>(y) * enabled.width + x) * 4];
        // Dark means more than half opaque, with luminance weighted 11:16:5 out of 32 below 160.
        // All other pixels stay transparent.
        return p[3] > 127 && (p[0] * 11 + p[1] * 16 + p[2] * 5) / 32 < 160;
    };
    auto paint = [&](int x, int y, std::uint8_t grey) {
        std::uint8_t* q = &out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4];
        q[0] = q[1] = q[2] = grey;
        q[3] = 255;
    };
    // The white shadow is painted first, and the grey pass then overwrites it wherever a dark
    // pixel itself lies. The white therefore shows only beyond the lower and right edges.
    for (int y = 0; y + shift < enabled.height; ++y)
        for (int x = 0; x + shift < enabled.width; ++x)
            if (dark(x, y))
                paint(x + shift, y + shift, 255);
    for (int y = 0; y < enabled.height; ++y)
        for (int x = 0; x < enabled.width; ++x)
            if (dark(x, y))
                paint(x, y, 128);
    return out;
}

Image ToolPictureStrip(ToolPicture which, double scale) {
    const Image enabled = ToolPictureImage(which, scale);
    const Image disabled = DisabledImage(enabled, scale);
    Image strip = Blank(2 * enabled.width, enabled.height);
    const std::size_t row = static_cast<std::size_t>(enabled.width) * 4;
    for (int y = 0; y < enabled.height; ++y) {
        // Each strip row is twice as wide: the enabled row fills the left half and the disabled
        // row the right.
        std::memcpy(&strip.rgba[y * 2 * row], &enabled.rgba[y * row], row);
        std::memcpy(&strip.rgba[y * 2 * row + row], &disabled.rgba[y * row], row);
    }
    return strip;
}

Image AboutPicture(double scale) { return AtScale("about", kAboutPictureWidth, kAboutPictureHeight, scale); }

Image ProgramIconImage(int side) {
    if (side < 1 || side > 256)
        throw std::invalid_argument("the program icon is 1 to 256 pixels square");
    return Resample(Art("program-icon.png"), side, side);
}

} // namespace qmv
