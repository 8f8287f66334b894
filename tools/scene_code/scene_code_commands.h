#pragma once
// The commands of the scene_code tool. Each takes the arguments after its name and
// returns the process exit code: 0 done, 1 bad input, 2 a wrong command line.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

int sceneCodeParseCommand(const QStringList& args);
int sceneCodeExportCommand(const QStringList& args);
int sceneCodeGuideCommand(const QStringList& args);
int sceneCodeSvgCommand(int argc, char** argv);

// Helpers shared by the commands.
int sceneCodeUsage();
int sceneCodeFail(const QString& line);
void sceneCodeSay(const QString& text);
std::optional<QByteArray> sceneCodeReadFile(const QString& path);
