#pragma once
// The scratch files of the targets that read from a path: one private folder per run and
// the input written into it whole. Plain C++ only, so the picture target stays free of Qt.

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A fresh folder named `prefix` plus a unique tail, removed when the program ends: the
// replays run in every test run and must leave nothing behind. One per program.
inline std::string fuzzScratchFolder(const char* prefix)
{
    static std::string folder;
    std::string pattern = std::string(prefix) + "XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    return folder;
}

// Replaces the file at `path` by exactly `size` bytes; a file that cannot be written
// stops the run, since every later check would then read stale bytes.
inline void writeFuzzFile(const std::string& path, const void* data, std::size_t size)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, out);
    std::fclose(out);
}
