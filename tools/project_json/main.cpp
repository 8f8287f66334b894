// project_json: reads a project file and prints it in the form the application writes
// (the older single-template form comes out in the steps form). A file that cannot be
// read as a project ends the program with exit code 1 and one line on standard error
// naming the file, the key path and the problem.
#include "app/models/project_model.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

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
        std::fprintf(stderr, "project_json: %s: cannot open the file: %s\n", file, std::strerror(errno));
        return 1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    try {
        const ProjectModel project = ProjectModel::parse(buffer.str());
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
