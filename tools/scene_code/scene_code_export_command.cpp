// scene_code export SCENE.json [--portrait]: the markup the writer makes of one scene.
#include "scene_code_commands.h"

#include "app/models/live/elements/scene_code.h"
#include "app/models/live/live_scene.h"
#include "app/utils/json_reader.h"

int sceneCodeExportCommand(const QStringList& args)
{
    QString file;
    bool portrait = false;
    // The first argument without a leading "--" becomes the file. A second one, or an unknown
    // option, falls through to usage, while --portrait may stand before or after the file.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--portrait"))
            portrait = true;
        else if (file.isEmpty() && !arg.startsWith(QLatin1String("--")))
            file = arg;
        else
            return sceneCodeUsage();
    }
    if (file.isEmpty())
        return sceneCodeUsage();
    const std::optional<QByteArray> bytes = sceneCodeReadFile(file);
    if (!bytes)
        return 1;
    JsonReadFailure failure;
    const std::optional<Json> json = readJson(*bytes, kJsonFileCap, &failure);
    if (!json)
        return sceneCodeFail(file + QStringLiteral(": ") + failure.reason);
    // Valid JSON may still not describe a scene. An exception from reading the scene or from
    // writing its markup becomes one error line and exit code 1.
    try {
        const LiveScene scene = LiveScene::fromJson(*json);
        sceneCodeSay(SceneCode::exportCode(scene, {}, portrait) + QLatin1Char('\n'));
    } catch (const std::exception& e) {
        return sceneCodeFail(file + QStringLiteral(": not a scene: ") + QString::fromUtf8(e.what()));
    }
    return 0;
}
