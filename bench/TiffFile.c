/* The peer of sv4tool decode and encode for whole-process timings: the
 * same PackBits data through libtiff, file to file, as a small C program
 * would do it.
 *
 *   qmv_tiff_file decode IN.tif OUT   writes the decoded strip
 *   qmv_tiff_file encode IN OUT.tif   writes IN as one PackBits strip
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "bench/TiffFields.h"

static int Fail(const char* what, const char* name) {
    fprintf(stderr, "qmv_tiff_file: %s %s\n", what, name);
    return 1;
}

static int WriteAll(const char* name, const uint8_t* data, size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return Fail("cannot create", name);
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return Fail("cannot write", name);
        }
        done += (size_t)n;
    }
    return close(fd) == 0 ? 0 : Fail("cannot write", name);
}

static int Decode(const char* in, const char* out) {
    TIFF* tif = TIFFOpen(in, "r");
    if (tif == NULL)
        return Fail("cannot open", in);
    tmsize_t size = TIFFStripSize(tif);
    uint8_t* data = malloc((size_t)size);
    if (data == NULL || TIFFReadEncodedStrip(tif, 0, data, size) != size)
        return Fail("cannot decode", in);
    TIFFClose(tif);
    int status = WriteAll(out, data, (size_t)size);
    free(data);
    return status;
}

static int Encode(const char* in, const char* out) {
    int fd = open(in, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return Fail("cannot open", in);
    size_t size = (size_t)st.st_size;
    uint8_t* data = malloc(size);
    size_t done = 0;
    while (data != NULL && done < size) {
        ssize_t n = read(fd, data + done, size - done);
        if (n <= 0)
            return Fail("cannot read", in);
        done += (size_t)n;
    }
    close(fd);
    TIFF* tif = TIFFOpen(out, "w");
    if (data == NULL || tif == NULL)
        return Fail("cannot create", out);
    QmvSetPackBitsStrip(tif, size);
    if (TIFFWriteEncodedStrip(tif, 0, data, (tmsize_t)size) < 0)
        return Fail("cannot encode", in);
    TIFFClose(tif);
    free(data);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "decode") == 0)
        return Decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "encode") == 0)
        return Encode(argv[2], argv[3]);
    fprintf(stderr, "usage: qmv_tiff_file decode IN.tif OUT | encode IN OUT.tif\n");
    return 2;
}
