/*
 * Runs libtiff's PackBits codec against memory instead of files. File holds a growing byte vector
 * and a position and supplies the client procedures TIFFClientOpen takes; Open rewinds and
 * silences libtiff's messages before each open. WriteRawStrip stores an already coded body as
 * strip 0 of a one-row grey image, which TiffFileOf returns and TiffStrip reopens for reading, so
 * Decode runs libtiff's decoder over those bytes. TiffEncode and TiffEncodeFile instead let
 * libtiff code raw data, the first reading the strip back by its offset and byte count.
 */
#include "bench/TiffPeer.h"
#include "bench/TiffFields.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qmv::bench {

namespace {

// Errors and warnings are dropped, so failures show only through return values.
void Quiet(const char*, const char*, va_list) {}

} // namespace

// A file in memory behind libtiff's client procedures.
struct TiffStrip::File {
    std::vector<uint8_t> bytes;
    toff_t pos = 0;

    static tsize_t Read(thandle_t h, tdata_t buf, tsize_t n) {
        File& f = *static_cast<File*>(h);
        if (f.pos >= f.bytes.size())
            return 0;
        // A read at or past the end gives 0 bytes; otherwise it is clipped to what remains.
        const size_t count = std::min<size_t>(static_cast<size_t>(n), f.bytes.size() - f.pos);
        std::memcpy(buf, f.bytes.data() + f.pos, count);
        f.pos += count;
        return static_cast<tsize_t>(count);
    }
    static tsize_t Write(thandle_t h, tdata_t buf, tsize_t n) {
        File& f = *static_cast<File*>(h);
        // Writing past the end grows the vector; a gap left by an earlier seek is filled with
        // zeros by resize.
        const size_t end = static_cast<size_t>(f.pos) + static_cast<size_t>(n);
        if (end > f.bytes.size())
            f.bytes.resize(end);
        std::memcpy(f.bytes.data() + f.pos, buf, static_cast<size_t>(n));
        f.pos = end;
        return n;
    }
    static toff_t Seek(thandle_t h, toff_t off, int whence) {
        File& f = *static_cast<File*>(h);
        switch (whence) {
        case SEEK_SET:
            f.pos = off;
            break;
        case SEEK_CUR:
            f.pos += off;
            break;
        // Any whence other than SEEK_SET and SEEK_CUR is taken as SEEK_END.
        default:
            f.pos = f.bytes.size() + off;
            break;
        }
        return f.pos;
    }
    // Nothing to release: the bytes belong to File, not to the TIFF handle.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<File*>(h)->bytes.size(); }
    // Hands libtiff the vector's own buffer, which stays valid only while bytes is not
    // reallocated; returning 1 lets a reader decode straight from it.
    static int Map(thandle_t h, tdata_t* base, toff_t* size) {
        File& f = *static_cast<File*>(h);
        *base = f.bytes.data();
        *size = f.bytes.size();
        return 1;
    }
    static void Unmap(thandle_t, tdata_t, toff_t) {}

    TIFF* Open(const char* mode) {
        TIFFSetErrorHandler(Quiet);
        TIFFSetWarningHandler(Quiet);
        // Each open starts at offset 0 but keeps the bytes, which a read after a write relies on.
        pos = 0;
        return TIFFClientOpen("peer", mode, this, Read, Write, Seek, Close, Size, Map, Unmap);
    }
};

namespace {

void SetFields(TIFF* tif, size_t size) {
    TIFFSetWarningHandler(Quiet);
    QmvSetPackBitsStrip(tif, size);
}

} // namespace

namespace {

// TIFFWriteRawStrip stores body unchanged as strip 0 while the image width records decodedSize, so
// a later decode expects that many bytes; TIFFClose writes the directory.
void WriteRawStrip(TiffStrip::File& file, const uint8_t* body, size_t bodySize, size_t decodedSize) {
    TIFF* w = file.Open("w");
    if (w == nullptr)
        throw std::runtime_error("libtiff cannot open a file in memory");
    SetFields(w, decodedSize);
    if (TIFFWriteRawStrip(w, 0, const_cast<uint8_t*>(body), static_cast<tmsize_t>(bodySize)) < 0)
        throw std::runtime_error("libtiff cannot write the strip");
    TIFFClose(w);
}

} // namespace

std::vector<uint8_t> TiffFileOf(const uint8_t* body, size_t bodySize, size_t decodedSize) {
    TiffStrip::File file;
    WriteRawStrip(file, body, bodySize, decodedSize);
    return file.bytes;
}

TiffStrip::TiffStrip(const uint8_t* body, size_t bodySize, size_t decodedSize)
    : file_(std::make_unique<File>()), decodedSize_(decodedSize) {
    WriteRawStrip(*file_, body, bodySize, decodedSize);
    // file_ is set before tif_ and owns the bytes tif_ reads, so it must outlive the handle.
    tif_ = file_->Open("r");
    if (tif_ == nullptr)
        throw std::runtime_error("libtiff cannot read its own file");
}

TiffStrip::~TiffStrip() {
    if (tif_ != nullptr)
        TIFFClose(static_cast<TIFF*>(tif_));
}

bool TiffStrip::Decode(uint8_t* out) const {
    const tmsize_t got =
        TIFFReadEncodedStrip(static_cast<TIFF*>(tif_), 0, out, static_cast<tmsize_t>(decodedSize_));
    // Only a full strip counts as success; libtiff's -1 on error fails the same test.
    return got == static_cast<tmsize_t>(decodedSize_);
}

namespace {

bool EncodeAndLocate(TiffStrip::File& file, const uint8_t* data, size_t size, uint64_t& offset,
                       uint64_t& length) {
        TIFF* tif = file.Open("w");
        if (tif == nullptr)
            return false;
        SetFields(tif, size);
        const bool ok = TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(data), static_cast<tmsize_t>(size)) >= 0;
        TIFFClose(tif);
        if (!ok)
            return false;
        TIFF* r = file.Open("r");
        if (r == nullptr)
            return false;
        // The arrays belong to r, so the first entries are copied out before TIFFClose.
        uint64_t* offsets = nullptr;
        uint64_t* counts = nullptr;
        const bool found = TIFFGetField(r, TIFFTAG_STRIPOFFSETS, &offsets) && TIFFGetField(r, TIFFTAG_STRIPBYTECOUNTS, &counts);
        if (found) {
            offset = offsets[0];
            length = counts[0];
        }
        TIFFClose(r);
        return found;
}

} // namespace

std::vector<uint8_t> TiffEncode(const uint8_t* data, size_t size) {
    TiffStrip::File file;
    uint64_t offset = 0, length = 0;
    // The located range is checked against the file before the strip is copied out.
    if (!EncodeAndLocate(file, data, size, offset, length) || offset + length > file.bytes.size())
        return {};
    return std::vector<uint8_t>(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                file.bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

size_t TiffEncodeFile(const uint8_t* data, size_t size) {
    // PackBits adds at most one byte per 128, so size / 64 allows twice that, plus 65536 for the
    // rest of the file: 1 MiB gives 1048576 + 16384 + 65536 bytes.
    TiffStrip::File file;
    // Room for the worst case at once, so the file never moves as it grows.
    file.bytes.reserve(size + size / 64 + 65536);
    TIFF* tif = file.Open("w");
    if (tif == nullptr)
        return 0;
    SetFields(tif, size);
    const tmsize_t written = TIFFWriteEncodedStrip(tif, 0, const_cast<uint8_t*>(data), static_cast<tmsize_t>(size));
    TIFFClose(tif);
    // The whole file's size, directory included, not the strip's.
    return written < 0 ? 0 : file.bytes.size();
}

} // namespace qmv::bench
