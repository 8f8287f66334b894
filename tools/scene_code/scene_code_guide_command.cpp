// scene_code guide [--portrait] [VARIABLES.json]: the design guide for a variable set
// (the seeded system set when no file is given).
#include "scene_code_commands.h"

#include "app/models/live/elements/scene_code.h"
#include "app/models/live/live_variable.h"

int sceneCodeGuideCommand(const QStringList& args)
{
    QString file;
    bool portrait = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--portrait"))
            portrait = true;
        else if (file.isEmpty() && !arg.startsWith(QLatin1String("--")))
            file = arg;
        else
            return sceneCodeUsage();
    }
    LiveVariables variables = LiveVariables::fresh();
    if (!file.isEmpty()) {
        const std::optional<QByteArray> bytes = sceneCodeReadFile(file);
        if (!bytes)
            return 1;
        const Json json = Json::parse(bytes->constData(), bytes->constData() + bytes->size(), nullptr, false);
        if (json.is_discarded())
            return sceneCodeFail(file + QStringLiteral(": not JSON"));
        const LiveVariables::Decoded decoded = LiveVariables::decode(json);
        if (decoded.failed)
            return sceneCodeFail(file + QStringLiteral(": not a variable set: ") + decoded.error);
        variables = decoded.set;
    }
    sceneCodeSay(SceneCode::aiGuide(portrait, variables));
    return 0;
}
