#pragma once
// Small pieces the core tests share: environment variables set for one test, running the main
// loop until something has happened, a temporary directory, whole-file reads and writes, and
// timers that never fire.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <glib.h>
#include <gtest/gtest.h>

#include "core/base/clock.hpp"
#include "core/base/environment_override.hpp"

namespace calmora::testing {

using calmora::EnvironmentOverride;

// Runs the default main context until `finished` holds; the deadline only keeps a broken build
// from hanging the suite. A short deadline lets a test see that something does not happen.
template <typename Predicate>
bool run_until(Predicate finished, guint deadline_milliseconds = 20000) {
    bool expired = false;
    const guint guard = g_timeout_add(
        deadline_milliseconds,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!finished() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(guard);
    return finished();
}

// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes. Failing to make one throws, which fails the test that needed it.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix) {
        const std::string pattern = prefix + "-XXXXXX";
        gchar* made = g_dir_make_tmp(pattern.c_str(), nullptr);
        if (!made) throw std::runtime_error("cannot make a temporary directory " + pattern);
        m_path = made;
        g_free(made);
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The bytes of a file (empty when it cannot be read).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Timers that keep their running state but never fire, for tests that save explicitly and so
// never need a delayed save to happen.
class InertTimers final : public TimerFactory {
    class InertTimer final : public Timer {
    public:
        void start_repeating(std::chrono::milliseconds, std::function<void()>) override { m_running = true; }
        void start_once(std::chrono::milliseconds, std::function<void()>) override { m_running = true; }
        void stop() override { m_running = false; }
        bool running() const override { return m_running; }

    private:
        bool m_running = false;
    };

public:
    std::unique_ptr<Timer> make_timer() override { return std::make_unique<InertTimer>(); }
};

}  // namespace calmora::testing
