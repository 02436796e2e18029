#pragma once

// Scratch folders and files for tests that touch the disk, and a way to run
// a check without root's right to ignore permissions.

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qmv::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
#ifdef _WIN32
        static unsigned serial = 0;
        const auto stamp = std::to_string(fs::file_time_type::clock::now().time_since_epoch().count());
        for (;;) {
            path_ = fs::temp_directory_path() / ("qmv-test-" + stamp + "-" + std::to_string(serial++));
            if (fs::create_directory(path_))
                break;
        }
#else
        std::string tmpl = (fs::temp_directory_path() / "qmv-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        path_ = tmpl;
#endif
        // Reachable by the unprivileged user of RunUnprivileged.
        fs::permissions(path_, fs::perms::all);
    }
    ~TempDir() {
        std::error_code ec;
        // Undo permission changes so that removal works.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file name in a folder, to see that no temporary file stays behind.
inline std::vector<std::string> ListDir(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// POSIX only from here on, as are the tests that use it.

// Runs check in a child process, for checks that change what the process
// may do (its user, its limits, its standard input). check returns an empty
// string on success, else what went wrong; so does this. A child that dies
// (a watchdog alarm, a crash) is a failure.
inline std::string RunInChild(const std::function<std::string()>& check) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0)
        return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        const std::string result = check();
        if (!result.empty() && write(pipeFd[1], result.data(), result.size()) < 0)
            _exit(3);
        _exit(result.empty() ? 0 : 1);
    }
    close(pipeFd[1]);
    std::string message;
    char buf[512];
    ssize_t got;
    while ((got = read(pipeFd[0], buf, sizeof buf)) > 0)
        message.append(buf, static_cast<size_t>(got));
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFSIGNALED(status))
        return "the check died of signal " + std::to_string(WTERMSIG(status)) + " " + message;
    return message.empty() ? "the check failed" : message;
}

// Runs check as a user without privileges: root ignores file permissions,
// and CI runs as root. check returns an empty string on success, else what
// went wrong. Returns the same.
inline std::string RunUnprivileged(const std::function<std::string()>& check) {
    if (geteuid() != 0)
        return check();
    return RunInChild([&]() -> std::string {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return "cannot drop privileges";
        return check();
    });
}

// A small tmpfs mounted for the life of the object, for disk-full tests.
// Mounted() is false where mounting is not allowed.
class SmallFilesystem {
public:
    explicit SmallFilesystem(const std::string& dir, size_t bytes) : dir_(dir) {
        fs::create_directories(dir_);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFilesystem() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string dir_;
    bool mounted_ = false;
};

#endif // _WIN32

} // namespace qmv::test
