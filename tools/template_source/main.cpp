// template_source: reads a server template record and prints the project source map the
// application makes from it, one warning per skipped value on standard error. Nothing is
// remembered (the recent-subcategory file is left alone). A file that is not a JSON map
// ends the program with exit code 1 and one line naming the file and the problem.
#include "app/models/json_read.h"
#include "app/services/template_converter.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

#include "tools/file_tool_args.h"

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
    const std::optional<FileToolArgs> args = FileToolArgs::parse(argc, argv);
    if (!args)
        return usage();
    const std::optional<std::string> text = args->read("template_source");
    if (!text)
        return 1;
    const char* file = args->file;
    Json record;
    try {
        record = jsonread::parseDocument(*text);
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
    std::cout << (args->pretty ? source.dump(2) : source.dump()) << '\n';
    return 0;
}
