#pragma once

// libtiff's PackBits codec, memory to memory, as the peer the codec is
// measured against. Its block code is the saved-game format's without the
// run of 129, which the program never writes, so a saved game's coded body
// is a PackBits strip as it stands and both decoders can read the same
// bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qmv::bench {

// A one-strip TIFF in memory, 8-bit grey, one row of decodedSize pixels,
// whose strip is the given PackBits body. Open for reading, mapped, so a
// read decodes straight from these bytes.
class TiffStrip {
public:
    TiffStrip(const uint8_t* body, size_t bodySize, size_t decodedSize);
    ~TiffStrip();
    TiffStrip(const TiffStrip&) = delete;
    TiffStrip& operator=(const TiffStrip&) = delete;

    // Decodes the strip into out (decodedSize bytes); false when libtiff
    // fails or gives a different size.
    bool Decode(uint8_t* out) const;
    size_t DecodedSize() const { return decodedSize_; }

    struct File;

private:
    std::unique_ptr<File> file_;
    void* tif_ = nullptr;
    size_t decodedSize_;
};

// Codes data as one PackBits strip of a fresh in-memory TIFF and returns
// the strip's bytes (empty on failure). The whole file is written, its
// directory included, as a program writing a TIFF would.
std::vector<uint8_t> TiffEncode(const uint8_t* data, size_t size);

// The same without reading the strip back: what the timed runs do. Returns
// the size of the file written, 0 on failure.
size_t TiffEncodeFile(const uint8_t* data, size_t size);

// The whole one-strip file that TiffStrip reads, for writing to disk.
std::vector<uint8_t> TiffFileOf(const uint8_t* body, size_t bodySize, size_t decodedSize);

} // namespace qmv::bench
