// scene_code COMMAND ARGS...: reads scene markup, writes a scene's markup, builds the design
// guide and paints vector art. Each command lives in its own source file.
#include "scene_code_commands.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include "app/models/live/elements/scene_code.h"
#include "app/services/live/live_svg.h"

namespace {

// Decodes the raw arguments from the local 8-bit encoding and hands back the command's exit code
// unchanged.
int sceneCodeParseArgs(int argc, char** argv, int (*run)(const QStringList&))
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return run(args);
}

// The command table holds plain function pointers taking argc and argv, so the three commands that
// take a string list need these adapters. The svg command already has that shape and is entered
// directly.
int sceneCodeParseRun(int argc, char** argv) { return sceneCodeParseArgs(argc, argv, sceneCodeParseCommand); }
int sceneCodeExportRun(int argc, char** argv) { return sceneCodeParseArgs(argc, argv, sceneCodeExportCommand); }
int sceneCodeGuideRun(int argc, char** argv) { return sceneCodeParseArgs(argc, argv, sceneCodeGuideCommand); }

struct SceneCodeCommand {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);
};

// Both the dispatch in main and the usage text walk this table, so a new command needs just one
// row here.
constexpr SceneCodeCommand kSceneCodeCommands[] = {
    {"parse", "parse FILE [--portrait]", sceneCodeParseRun},
    {"export", "export SCENE.json [--portrait]", sceneCodeExportRun},
    {"guide", "guide [--portrait] [VARIABLES.json]", sceneCodeGuideRun},
    {"svg", "svg FILE OUT.png SIZE [--tint ARGB]", sceneCodeSvgCommand},
};

} // namespace

int sceneCodeUsage()
{
    std::fprintf(stderr, "usage:\n");
    for (const SceneCodeCommand& command : kSceneCodeCommands)
        std::fprintf(stderr, "  scene_code %s\n", command.usage);
    return 2;
}

// Returns 1 so that a command can report a problem and end with its exit code in a single return
// statement.
int sceneCodeFail(const QString& line)
{
    std::fprintf(stderr, "scene_code: %s\n", line.toUtf8().constData());
    return 1;
}

// Writes the bytes by length rather than through a format, so percent signs in the text come out
// as they are. No line end is added; a caller that wants one appends it.
void sceneCodeSay(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// Reports an open failure itself, so callers return 1 without printing a second message. An empty
// file gives an empty array, not nullopt.
std::optional<QByteArray> sceneCodeReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        sceneCodeFail(path + QStringLiteral(": cannot open: ") + file.errorString());
        return std::nullopt;
    }
    return file.readAll();
}

int main(int argc, char** argv)
{
    // Painting needs the GUI library; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Vector art in markup is kept only when the vector reader takes it.
    SceneCode::setVectorCheck([](const QString& svg) { return LiveSvg::parse(svg) != nullptr; });
    if (argc < 2)
        return sceneCodeUsage();
    // The tool and command names are stripped before the call: for "scene_code parse a.txt
    // --portrait" argc is 4, and the command receives 2 arguments starting at a.txt.
    for (const SceneCodeCommand& command : kSceneCodeCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(argc - 2, argv + 2);
    return sceneCodeUsage();
}
