#pragma once

// Per-test private home: XDG data, cache and config folders inside a fresh folder, so
// every test sees its own data root, settings file and secret key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <qcoro/qcorotask.h>

#include "support/test_paths.h"

// Awaits `task` in a nested event loop and answers whether it raised E. (QCoro's own
// waitFor never returns when the awaited task raises.)
template<typename E, typename T>
bool raisesOnAwait(QCoro::Task<T>&& task)
{
    bool raised = false;
    auto guard = [](QCoro::Task<T> t, bool* flag) -> QCoro::Task<void> {
        try {
            co_await t;
        } catch (const E&) {
            *flag = true;
        }
    }(std::move(task), &raised);
    QCoro::waitFor(guard);
    return raised;
}

class CoreEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HOME", (tmp / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (tmp / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    }

    static std::string slurp(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static void spit(const std::filesystem::path& p, const std::string& text)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << text;
    }

    testsupport::TempDir tmp;
};
