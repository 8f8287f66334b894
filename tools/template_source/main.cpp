// template_source: reads a server template record and prints the project source map the
// application makes from it, one warning per skipped value on standard error. Nothing is
// remembered (the recent-subcategory file is left alone). A file that is not a JSON map
// ends the program with exit code 1 and one line naming the file and the problem.
#include "app/models/json_read.h"
#include "app/services/template_converter.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: template_source FILE [--pretty]\n"
                         "Reads a server template record and prints its project source map.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* file = nullptr;
    bool pretty = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pretty") == 0)
            pretty = true;
        else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return usage();
        else if (!file)
            file = argv[i];
        else
            return usage();
    }
    if (!file)
        return usage();

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "template_source: %s: cannot open the file: %s\n", file, std::strerror(errno));
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    Json record;
    try {
        record = jsonread::parseDocument(buffer.str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "template_source: %s: not valid JSON: %s\n", file, e.what());
        return 1;
    }
    if (!record.is_object()) {
        std::fprintf(stderr, "template_source: %s: expected a JSON map, got %s\n", file, jsonread::kindName(record));
        return 1;
    }
    std::vector<std::string> warnings;
    const Json source = TemplateConverter::convert(record, &warnings);
    for (const std::string& line : warnings)
        std::fprintf(stderr, "template_source: %s\n", line.c_str());
    std::cout << (pretty ? source.dump(2) : source.dump()) << '\n';
    return 0;
}
