// Scene markup from the command line: reads markup, writes a scene's markup, builds the
// design guide. Each command lives in its own source file.
#include "scene_code_commands.h"

#include <QFile>

#include <cstdio>

int sceneCodeUsage()
{
    std::fprintf(stderr, "usage: scene_code parse FILE [--portrait]\n"
                         "       scene_code export SCENE.json [--portrait]\n"
                         "       scene_code guide [--portrait] [VARIABLES.json]\n");
    return 2;
}

int sceneCodeFail(const QString& line)
{
    std::fprintf(stderr, "scene_code: %s\n", line.toUtf8().constData());
    return 1;
}

void sceneCodeSay(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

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
    if (argc < 2)
        return sceneCodeUsage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (command == QLatin1String("parse"))
        return sceneCodeParseCommand(args);
    if (command == QLatin1String("export"))
        return sceneCodeExportCommand(args);
    if (command == QLatin1String("guide"))
        return sceneCodeGuideCommand(args);
    return sceneCodeUsage();
}
