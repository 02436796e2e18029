// Writes the files the whole-process timings work on: a park of the given
// decoded size as a saved game (NAME.SV4), its decoded data (NAME.bin) and
// the same coded body as libtiff's one-strip file (NAME.tif).
//
//   qmv_bench_files DIR/NAME [decoded size in MiB, default 48]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Park.h"
#include "bench/TiffPeer.h"

namespace {

bool Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(name.c_str(), "wb");
    const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && std::fclose(f) != 0)
        return false;
    if (!ok)
        std::fprintf(stderr, "qmv_bench_files: cannot write %s\n", name.c_str());
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qmv_bench_files DIR/NAME [decoded size in MiB]\n");
        return 2;
    }
    const std::string base = argv[1];
    const size_t mib = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 48;
    const qmv::bench::Park park = qmv::bench::MakePark(mib << 20);
    const std::vector<uint8_t> tif = qmv::bench::TiffFileOf(park.coded.data(), park.coded.size() - 4, park.decoded.size());
    return Write(base + ".SV4", park.coded) && Write(base + ".bin", park.decoded) && Write(base + ".tif", tif) ? 0 : 1;
}
