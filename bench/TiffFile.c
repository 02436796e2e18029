/* The peer of sv4tool decode and encode for whole-process timings: the
 * same PackBits data through libtiff, file to file, as a small C program
 * would do it, and written as durably as sv4tool writes: into a temporary
 * beside the output, flushed to the disk, renamed over it, and the folder
 * flushed.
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

/* The temporary beside name. */
static void TemporaryOf(const char* name, char* temp, size_t room) { snprintf(temp, room, "%s.tmp", name); }

/* The temporary at temp, complete, flushed and renamed over name, and the
 * rename flushed with the folder. */
static int Replace(const char* temp, const char* name) {
    int fd = open(temp, O_RDONLY);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0 || rename(temp, name) != 0)
        return Fail("cannot write", name);
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", name);
    char* slash = strrchr(folder, '/');
    if (slash != NULL)
        *slash = '\0';
    int dir = open(slash != NULL ? folder : ".", O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

static int WriteAll(const char* name, const uint8_t* data, size_t size) {
    char temp[4096];
    TemporaryOf(name, temp, sizeof temp);
    int fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    if (close(fd) != 0)
        return Fail("cannot write", name);
    return Replace(temp, name);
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
    char temp[4096];
    TemporaryOf(out, temp, sizeof temp);
    TIFF* tif = TIFFOpen(temp, "w");
    if (data == NULL || tif == NULL)
        return Fail("cannot create", out);
    QmvSetPackBitsStrip(tif, size);
    if (TIFFWriteEncodedStrip(tif, 0, data, (tmsize_t)size) < 0)
        return Fail("cannot encode", in);
    TIFFClose(tif);
    free(data);
    return Replace(temp, out);
}

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "decode") == 0)
        return Decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "encode") == 0)
        return Encode(argv[2], argv[3]);
    fprintf(stderr, "usage: qmv_tiff_file decode IN.tif OUT | encode IN OUT.tif\n");
    return 2;
}
