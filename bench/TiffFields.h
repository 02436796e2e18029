/* The one layout both libtiff peers write: the data as one row of 8-bit
 * grey pixels in one PackBits strip. C, for the small C program too. */
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <tiffio.h>

static inline void QmvSetPackBitsStrip(TIFF* tif, size_t size) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)size);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1u);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
}
