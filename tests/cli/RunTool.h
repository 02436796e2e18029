#pragma once

// sv4tool run as the built program, for the tests of its commands: in a
// folder of the test's, standard output and error into files read back.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/windows/RunProgram.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/Files.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace qmv::test {

// Whether the program runs under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct Result {
    int code = -1;
    std::string out, err;
};

// The variables a program chooses its language by.
inline constexpr const char* kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

#ifndef _WIN32
// The environment of the test less anything that would give a program a
// display (sv4tool must run without one) and less the locale, so that it
// speaks English whatever the test's own language; then the locale
// variables given, "NAME=value" each.
inline std::vector<std::string> CleanEnvironment(const std::vector<std::string>& locale = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool keep =
            entry.rfind("QT_QPA_PLATFORM=", 0) && entry.rfind("DISPLAY=", 0) && entry.rfind("WAYLAND_DISPLAY=", 0);
        for (const char* name : kLocaleVariables)
            keep = keep && entry.rfind(std::string(name) + "=", 0) != 0;
        if (keep)
            env.push_back(entry);
    }
    env.insert(env.end(), locale.begin(), locale.end());
    return env;
}

inline std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

#endif

inline std::string Slurp(const std::string& path) {
    const auto bytes = ReadFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

#ifdef _WIN32
struct RunOptions {
    // The locale variables the program gets, "NAME=value" each. Windows
    // goes by LANGUAGE, else the display language: without a LANGUAGE here
    // the program gets LANGUAGE=en, so that it speaks English whatever the
    // test machine's language.
    std::vector<std::string> locale;
};

// The locale variables of this process as a run's options give them, for
// the program it starts, and back as they were afterwards.
class LocaleForRun {
public:
    explicit LocaleForRun(const std::vector<std::string>& locale) {
        for (const char* name : kLocaleVariables) {
            const std::wstring wide(name, name + std::strlen(name));
            std::wstring before(32768, L'\0');
            const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), before.data(), 32768);
            before.resize(size);
            saved_.push_back({wide, size > 0, before});
            std::string value = std::string(name) == "LANGUAGE" ? "en" : "";
            for (const std::string& entry : locale)
                if (entry.rfind(std::string(name) + "=", 0) == 0)
                    value = entry.substr(std::strlen(name) + 1);
            const std::wstring wideValue(value.begin(), value.end());
            ::SetEnvironmentVariableW(wide.c_str(), value.empty() ? nullptr : wideValue.c_str());
        }
    }
    ~LocaleForRun() {
        for (const Saved& s : saved_)
            ::SetEnvironmentVariableW(s.name.c_str(), s.set ? s.value.c_str() : nullptr);
    }

private:
    struct Saved {
        std::wstring name;
        bool set;
        std::wstring value;
    };
    std::vector<Saved> saved_;
};

// Runs sv4tool.exe, which is built beside this program, in dir with the
// arguments; stdout and stderr go to files, stdin is NUL. A program that
// hangs is stopped after 60 seconds and fails the test.
inline Result Tool(const TempDir& dir, std::vector<std::string> args, const RunOptions& options = {}) {
    const std::filesystem::path outPath = dir.Path() / ".stdout", errPath = dir.Path() / ".stderr";
    Result r;
    const LocaleForRun locale(options.locale);
    r.code = test::RunProgram(test::ProgramBesideThisOne(L"sv4tool.exe"), args, dir.Path(), outPath, errPath);
    r.out = Slurp(outPath.string());
    r.err = Slurp(errPath.string());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}
#else
struct RunOptions {
    // Where standard output goes instead of a file that is read back.
    std::string stdoutPath;
    // Standard output is a pipe whose reader has gone, as after "| head".
    bool stdoutReaderGone = false;
    // Where standard input comes from instead of an empty pipe.
    std::string stdinPath;
    // The most address space the program may take, 0 for no limit.
    size_t addressSpace = 0;
    // The locale variables the program gets, "NAME=value" each; none of the
    // test's own.
    std::vector<std::string> locale;
};

// Runs sv4tool in dir with the arguments; stdout and stderr go to files, so
// neither is a terminal, and stdin is an empty pipe. A program that hangs
// is killed after 60 seconds and fails the test instead of blocking it.
inline Result Tool(const TempDir& dir, std::vector<std::string> args, const RunOptions& options = {}) {
    args.insert(args.begin(), SV4TOOL_PATH);
    std::vector<std::string> env = CleanEnvironment(options.locale);
    const std::string outPath = dir.Path().string() + "/.stdout", errPath = dir.Path().string() + "/.stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(127);
        int in[2];
        if (pipe(in) != 0)
            _exit(127);
        close(in[1]);
        dup2(options.stdinPath.empty() ? in[0] : open(options.stdinPath.c_str(), O_RDONLY), 0);
        const std::string stdoutPath = options.stdoutPath.empty() ? outPath : options.stdoutPath;
        int out = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (options.stdoutReaderGone) {
            int gone[2];
            if (pipe(gone) != 0)
                _exit(127);
            close(gone[0]);
            out = gone[1];
            // As a shell starts it, whatever this test program does.
            signal(SIGPIPE, SIG_DFL);
        }
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // AddressSanitizer reserves terabytes of address space for its shadow
        // memory, so a limit on it would stop every program at start; the
        // limit is checked in the plain build.
        if (options.addressSpace && !kAddressSanitizer) {
            const rlimit limit{options.addressSpace, options.addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        }
        alarm(60);
        execve(args[0].c_str(), Pointers(args).data(), Pointers(env).data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}
#endif

} // namespace qmv::test
