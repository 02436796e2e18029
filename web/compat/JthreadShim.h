#pragma once

// Force-included in the WebAssembly build only. Its C++ library has
// std::thread but not std::jthread; in the browser there is one thread
// (std::thread's constructor throws std::system_error), so nothing more
// than the joining destructor is needed for the code to build.

#include <version>

#if !defined(__cpp_lib_jthread) && defined(__cplusplus)
#include <thread>
#include <utility>

namespace std {

class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...) {}
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (thread_.joinable())
            thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread() {
        if (thread_.joinable())
            thread_.join();
    }
    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }
    void detach() { thread_.detach(); }
    thread::id get_id() const noexcept { return thread_.get_id(); }

private:
    thread thread_;
};

} // namespace std
#endif
