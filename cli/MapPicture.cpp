#include "cli/MapPicture.h"

#include <new>
#include <stdexcept>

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

std::vector<uint8_t> EncodePng(const MapImage& image) {
    std::vector<uint8_t> png;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // A PNG keeps red first; BGRA is for screens only.
    if (image.format == PixelFormat::BGRA)
        throw std::invalid_argument("a PNG holds RGB or RGBA pixels");
    const int channels = BytesPerPixel(image.format);
    // The writer fails only when it cannot get memory.
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, channels, image.pixels.data(),
                                image.width * channels))
        throw std::bad_alloc();
    return png;
}

} // namespace qmv::cli
