// The real program on a real X server (Xvfb), driven like a user with
// xdotool: started with a saved game on its command line, open another by
// typing its path, convert its scenery, save it under a new name, leave
// with Alt+X, and check the file with the codec.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Language.h"
#include "platform/MemoryStream.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/support/Files.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using qmv::test::TempDir;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// A child process, stopped (by its own id) when the object goes.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd = -1) {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const std::string& mine : env)
                replaced |= entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            if (!replaced)
                environment.push_back(entry);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& o) noexcept : pid_(o.pid_), status_(o.status_) { o.pid_ = -1; }
    Child& operator=(Child&& o) noexcept {
        Stop();
        pid_ = o.pid_;
        status_ = o.status_;
        o.pid_ = -1;
        return *this;
    }
    ~Child() { Stop(); }

    bool Started() const { return pid_ > 0; }
    // Waits up to the time given; true with the exit status once it ended.
    bool Wait(std::chrono::milliseconds limit, int* exitCode) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            const pid_t got = waitpid(pid_, &status, WNOHANG);
            if (got == pid_) {
                pid_ = -1;
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        if (exitCode)
            *exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        return true;
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            if (!Wait(3s, nullptr)) {
                kill(pid_, SIGKILL);
                Wait(3s, nullptr);
            }
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!OnPath(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/test installs it); the real-window test needs it";
        // A home of its own, so that nothing of the user's is read or written.
        runtime_ = home_ / "run";
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        // Xvfb picks a free display and tells us which. On a busy machine it
        // has once named a display that then took no connection: try again
        // with a new server until one answers.
        for (int attempt = 0; attempt < 3 && !StartServer(); ++attempt)
            xvfb_ = Child();
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    }

    // Starts Xvfb; true once it takes connections.
    bool StartServer() {
        display_.clear();
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        // -noreset: an X server regenerates itself whenever its last client
        // leaves, here the probe below, just as the program connects.
        xvfb_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", "1024x768x24",
                       "-nolisten", "tcp"},
                      {});
        close(fds[1]);
        std::string number;
        char c;
        while (xvfb_.Started() && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        if (WaitUntil([&] { return !Xdotool({"getdisplaygeometry"}).empty(); }, 10s))
            return true;
        display_.clear();
        return false;
    }

    std::vector<std::string> Env() const {
        // In English, whatever the machine's language.
        return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "HOME=" + home_.Path().string(),
                "XDG_RUNTIME_DIR=" + runtime_, "XDG_CONFIG_HOME=" + (home_ / ".config"), "LC_ALL=C.UTF-8",
                "LANGUAGE="};
    }

    // Runs xdotool with these arguments; returns what it printed.
    std::string Xdotool(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        Child tool(argv, Env(), fds[1]);
        close(fds[1]);
        std::string out;
        char buf[256];
        ssize_t got;
        while ((got = read(fds[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(got));
        close(fds[0]);
        tool.Wait(10s, nullptr);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }

    // The last visible window titled exactly so.
    std::string FindWindow(const std::string& title, std::chrono::milliseconds limit = 15s) {
        std::string id;
        WaitUntil(
            [&] {
                const std::string found = Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
                id = found.substr(found.rfind('\n') == std::string::npos ? 0 : found.rfind('\n') + 1);
                return !id.empty();
            },
            limit);
        return id;
    }

    std::string Title(const std::string& window) { return Xdotool({"getwindowname", window}); }

    // There is no window manager: give the window the keyboard, and the
    // program a moment to take it.
    void Focus(const std::string& window) {
        Xdotool({"windowfocus", "--sync", window});
        std::this_thread::sleep_for(300ms);
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args{"key", "--delay", "60"};
        args.insert(args.end(), keys.begin(), keys.end());
        Xdotool(args);
    }
    void Type(const std::string& text) { Xdotool({"type", "--delay", "10", text}); }
    // A path typed into a file dialog and Return: on a loaded machine the
    // dialog may take keys before its name field is ready, or its completer
    // may take the Return, so a dialog still open is given the path again.
    void EnterPath(const std::string& dialog, const std::string& title, const std::string& path) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Focus(dialog);
            Keys({"ctrl+a"});
            Type(path);
            Keys({"Return"});
            if (WaitUntil([&] { return FindWindow(title, 200ms).empty(); }, 5s))
                return;
        }
    }

    Child xvfb_;
    std::string display_;
    TempDir home_;
    std::string runtime_;
};

TEST_F(RealWindow, OpenEditSaveExit) {
    TempDir dir;
    qmv::testkit::SavedGameBuilder park;
    park.Tile(0).push_back(qmv::testkit::PathElement(0x10, 0x00, 0x30));
    park.Tile(9).push_back(qmv::testkit::PathElement(0x10, 0x00, 0x60));
    park.Tile(20).push_back(qmv::testkit::SceneryElement(qmv::kSphinx));
    const std::string source = dir / "park.SV4";
    const std::string target = dir / "park roads.SV4";
    const std::string given = dir / "Given Park.SV4";
    qmv::test::WriteFile(source, park.Encoded());
    qmv::test::WriteFile(given, park.Encoded());

    // A file named on the command line ("Open with") opens at once.
    Child program({QMV_PROGRAM, given}, Env());
    ASSERT_TRUE(program.Started());
    const std::string main = FindWindow("QMV Save Game Modifier - Given Park");
    if (main.empty()) {
        int exitCode = -1;
        if (program.Wait(0ms, &exitCode))
            FAIL() << "the program ended with exit code " << exitCode << " before its window appeared on " << display_;
        FAIL() << "the main window did not appear on " << display_;
    }
    std::this_thread::sleep_for(300ms);

    // File > Open..., the path typed into the dialog.
    Focus(main);
    Keys({"alt+f", "o"});
    const std::string open = FindWindow("Open");
    ASSERT_FALSE(open.empty()) << "no Open dialog";
    EnterPath(open, "Open", source);
    ASSERT_TRUE(WaitUntil([&] { return Title(main) == "QMV Save Game Modifier - park"; }))
        << "title after Open: " << Title(main);

    // Edit > Scenery..., the first box checked, OK.
    Focus(main);
    Keys({"alt+e", "Return"});
    const std::string edit = FindWindow("Edit Scenery Dialog");
    ASSERT_FALSE(edit.empty()) << "no Edit Scenery dialog";
    Focus(edit);
    Keys({"Tab", "Tab", "space", "Return"});
    ASSERT_TRUE(WaitUntil([&] { return FindWindow("Edit Scenery Dialog", 200ms).empty(); }));

    // File > Save..., under a new name.
    Focus(main);
    Keys({"alt+f", "s"});
    const std::string save = FindWindow("Save As");
    ASSERT_FALSE(save.empty()) << "no Save dialog";
    EnterPath(save, "Save As", target);
    ASSERT_TRUE(WaitUntil([&] { return Title(main) == "QMV Save Game Modifier - park roads"; }))
        << "title after Save: " << Title(main);

    // Alt+X ends the program at once.
    Focus(main);
    Keys({"alt+x"});
    int exitCode = -1;
    ASSERT_TRUE(program.Wait(15s, &exitCode)) << "the program did not end on Alt+X";
    EXPECT_EQ(exitCode, 0);

    const auto saved = qmv::test::ReadFile(target);
    ASSERT_TRUE(saved.has_value()) << "nothing saved at " << target;
    const auto decoded = qmv::testkit::DecodeBytes(*saved);
    qmv::MemoryStream expected;
    const auto plain = park.Decoded();
    expected.Assign(plain.data(), plain.size());
    qmv::SceneryOptions roads;
    roads.MakeRoads = true;
    ASSERT_EQ(qmv::ConvertScenery(expected, roads).Roads, 2u);
    ASSERT_EQ(decoded.size(), plain.size());
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end() - 4, expected.Data()));
    EXPECT_EQ(*qmv::test::ReadFile(source), park.Encoded());

    // The program keeps no settings: its file dialogs left nothing behind.
    std::vector<std::string> kept;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home_ / ".config", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            kept.push_back(it->path().string());
    EXPECT_TRUE(kept.empty()) << "settings written: " << kept.front();
}

// Started as a German player starts it, the window speaks German: the Edit
// menu opens with its German access key onto the German Edit Scenery dialog.
TEST_F(RealWindow, SpeaksTheLanguageOfTheEnvironment) {
    TempDir dir;
    const std::string given = dir / "Given Park.SV4";
    qmv::test::WriteFile(given, qmv::testkit::SavedGameBuilder().Encoded());
    std::vector<std::string> env = Env();
    std::erase_if(env, [](const std::string& e) { return e.starts_with("LC_ALL="); });
    env.insert(env.end(), {"LC_ALL=", "LANG=de_DE.UTF-8"});
    Child program({QMV_PROGRAM, given}, env);
    ASSERT_TRUE(program.Started());
    const std::string main = FindWindow("QMV Save Game Modifier.*Given Park.*");
    ASSERT_FALSE(main.empty()) << "the main window did not appear on " << display_;
    std::this_thread::sleep_for(300ms);

    qmv::SetLanguage({"de"});
    const std::string menu = qmv::Tr("&Edit");
    const std::string title = qmv::Tr("Edit Scenery Dialog");
    qmv::SetLanguage({"en"});
    const size_t key = menu.find('&');
    ASSERT_TRUE(key + 1 < menu.size() && std::isalpha(static_cast<unsigned char>(menu[key + 1]))) << menu;
    Focus(main);
    Keys({std::string("alt+") + char(std::tolower(static_cast<unsigned char>(menu[key + 1]))), "Return"});
    const std::string edit = FindWindow(title);
    ASSERT_FALSE(edit.empty()) << "no window titled " << title;
    Focus(edit);
    Keys({"Escape"});
    Focus(main);
    Keys({"alt+x"});
    int exitCode = -1;
    ASSERT_TRUE(program.Wait(15s, &exitCode)) << "the program did not end on Alt+X";
    EXPECT_EQ(exitCode, 0);
}

} // namespace
