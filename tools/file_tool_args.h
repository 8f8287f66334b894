#pragma once
// The "FILE [--pretty]" command line of the JSON tools and the reading of that file.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

struct FileToolArgs {
    const char* file = nullptr;
    bool pretty = false;

    // None for a command line that is not "FILE [--pretty]" (or asks for help).
    static std::optional<FileToolArgs> parse(int argc, char** argv)
    {
        FileToolArgs args;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--pretty") == 0)
                args.pretty = true;
            else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || args.file)
                return std::nullopt;
            else
                args.file = argv[i];
        }
        if (!args.file)
            return std::nullopt;
        return args;
    }

    // The whole file, or none after one line "<tool>: <file>: cannot open the file: ...".
    std::optional<std::string> read(const char* tool) const
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "%s: %s: cannot open the file: %s\n", tool, file, std::strerror(errno));
            return std::nullopt;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }
};
