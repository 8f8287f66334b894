// Project files: any text reads into a project or fails with a JsonReadError; nothing
// else escapes, and a project that was read writes out a document that reads again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/models/project_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const ProjectModel project = ProjectModel::parse(text);
        try {
            (void)ProjectModel::parse(project.toJson().dump());
        } catch (const JsonReadError&) {
            std::abort(); // what the application writes must read back
        }
    } catch (const JsonReadError&) {
    }
    return 0;
}
