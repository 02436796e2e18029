// Whole processes side by side: sv4tool decode and encode against the
// libtiff program on the same data, file to file, in turns, best of the
// runs; both write their output durably (flushed to the disk, then
// renamed over the old file). Prints wall time, processor time (user +
// system, which other work on the machine disturbs less) and peak resident
// memory of each, with sv4tool on the machine's own kernels and capped to
// the portable ones, and exits with 2 when sv4tool is slower in either
// time.
//
//   qmv_whole_process SV4TOOL TIFF_FILE DIR/NAME [runs]
//
// DIR/NAME.SV4, .bin and .tif as qmv_bench_files writes them.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sample {
    double wall = 1e30; // seconds, best
    double cpu = 1e30;  // seconds, best
    double worstCpu = 0;
    long peakKiB = 0;   // largest of the runs
};

// kernels: the value of QMV_KERNELS for the child, or nullptr for none.
bool RunOnce(const std::vector<std::string>& argv, const char* kernels, Sample& s) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (kernels != nullptr)
            setenv("QMV_KERNELS", kernels, 1);
        else
            unsetenv("QMV_KERNELS");
        // The tools' messages would only clutter the table.
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    if (pid < 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "qmv_whole_process: %s failed\n", argv[0].c_str());
        return false;
    }
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    s.wall = std::min(s.wall, wall);
    s.cpu = std::min(s.cpu, cpu);
    s.worstCpu = std::max(s.worstCpu, cpu);
    s.peakKiB = std::max(s.peakKiB, usage.ru_maxrss);
    return true;
}

long FileSize(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) {
        std::fprintf(stderr, "usage: qmv_whole_process SV4TOOL TIFF_FILE DIR/NAME [runs]\n");
        return 1;
    }
    const std::string tool = argv[1], tiff = argv[2], base = argv[3];
    const int runs = argc == 5 ? std::atoi(argv[4]) : 5;
    struct Pair {
        const char* name;
        const char* kernels; // QMV_KERNELS for sv4tool
        std::vector<std::string> ours, peer;
        std::string ourOut, peerOut;
        Sample a, b;
    };
    const std::vector<std::string> decode{tool, "decode", base + ".SV4", "-o", base + ".out.bin"};
    const std::vector<std::string> encode{tool, "encode", base + ".bin", "-o", base + ".out.SV4"};
    const std::vector<std::string> tiffDecode{tiff, "decode", base + ".tif", base + ".peer.bin"};
    const std::vector<std::string> tiffEncode{tiff, "encode", base + ".bin", base + ".peer.tif"};
    Pair pairs[] = {
        {"decode", nullptr, decode, tiffDecode, base + ".out.bin", base + ".peer.bin", {}, {}},
        {"encode", nullptr, encode, tiffEncode, base + ".out.SV4", base + ".peer.tif", {}, {}},
        {"decode", "portable", decode, tiffDecode, base + ".out.bin", base + ".peer.bin", {}, {}},
        {"encode", "portable", encode, tiffEncode, base + ".out.SV4", base + ".peer.tif", {}, {}},
    };
    for (int r = 0; r < runs; ++r) {
        for (Pair& p : pairs) {
            // Both write a new file each time.
            std::remove(p.ourOut.c_str());
            std::remove(p.peerOut.c_str());
            if (!RunOnce(p.ours, p.kernels, p.a) || !RunOnce(p.peer, nullptr, p.b))
                return 1;
        }
    }
    const long coded = FileSize(base + ".SV4"), decoded = FileSize(base + ".bin");
    std::printf("Whole processes on %.1f MiB decoded (%.1f MiB coded), best of %d, file to file, both sides\n"
                "writing durably:\n",
                double(decoded) / (1 << 20), double(coded) / (1 << 20), runs);
    int missed = 0;
    for (const Pair& p : pairs) {
        const double cpuTimes = p.b.cpu / p.a.cpu, wallTimes = p.b.wall / p.a.wall;
        const bool holds = cpuTimes > 1.0 && wallTimes > 1.0;
        missed += holds ? 0 : 1;
        const char* kernels = p.kernels != nullptr ? p.kernels : "the machine's own";
        std::printf("  sv4tool %s (kernels %s): %6.1f ms processor (worst %6.1f), %6.1f ms wall, peak %6ld KiB\n",
                    p.name, kernels, p.a.cpu * 1e3, p.a.worstCpu * 1e3, p.a.wall * 1e3, p.a.peakKiB);
        std::printf("  libtiff %s: %6.1f ms processor (worst %6.1f), %6.1f ms wall, peak %6ld KiB\n", p.name,
                    p.b.cpu * 1e3, p.b.worstCpu * 1e3, p.b.wall * 1e3, p.b.peakKiB);
        std::printf("  sv4tool %s is %.2fx as fast in processor time, %.2fx in wall time: target faster in both %s\n",
                    p.name, cpuTimes, wallTimes, holds ? "holds" : "MISSED");
    }
    for (const Pair& p : pairs) {
        std::remove(p.ourOut.c_str());
        std::remove(p.peerOut.c_str());
    }
    return missed == 0 ? 0 : 2;
}
