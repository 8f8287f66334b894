// scene_code COMMAND ARGS...: dispatches to one function per command.
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include "scene_code_commands.h"

namespace {

struct SceneCodeCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

constexpr SceneCodeCommand kSceneCodeCommands[] = {
    {"svg", "svg FILE OUT.png SIZE [--tint ARGB]", sceneCodeSvgCommand},
};

int sceneCodeUsage()
{
    std::fprintf(stderr, "usage:\n");
    for (const SceneCodeCommand& command : kSceneCodeCommands)
        std::fprintf(stderr, "  scene_code %s\n", command.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Painting needs the GUI library; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return sceneCodeUsage();
    for (const SceneCodeCommand& command : kSceneCodeCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    return sceneCodeUsage();
}
