// project_json: reads a project file and prints it in the form the application writes
// (the older single-template form comes out in the steps form). A file that cannot be
// read as a project ends the program with exit code 1 and one line on standard error
// naming the file, the key path and the problem.
#include "app/models/project_model.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>

#include "tools/file_tool_args.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: project_json FILE [--pretty]\n"
                         "Reads a project.json and prints the normalised document.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<FileToolArgs> args = FileToolArgs::parse(argc, argv);
    if (!args)
        return usage();
    const std::optional<std::string> text = args->read("project_json");
    if (!text)
        return 1;
    const char* file = args->file;
    const bool pretty = args->pretty;
    try {
        const ProjectModel project = ProjectModel::parse(*text);
        const Json doc = project.toJson();
        std::cout << (pretty ? doc.dump(2) : doc.dump()) << '\n';
    } catch (const JsonReadError& e) {
        std::fprintf(stderr, "project_json: %s: %s\n", file, e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "project_json: %s: unexpected error: %s\n", file, e.what());
        return 1;
    }
    return 0;
}
