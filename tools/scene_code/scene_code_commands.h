#pragma once
// The commands of the scene_code tool; each takes the arguments after its name and
// answers the exit code.

#include <QString>
#include <QStringList>

#include <optional>

int sceneCodeParseCommand(const QStringList& args);
int sceneCodeExportCommand(const QStringList& args);
int sceneCodeGuideCommand(const QStringList& args);

// Helpers shared by the commands.
int sceneCodeUsage();
int sceneCodeFail(const QString& line);
void sceneCodeSay(const QString& text);
std::optional<QByteArray> sceneCodeReadFile(const QString& path);
