// scene_code guide [--portrait] [VARIABLES.json]: the design guide for a variable set
// (the seeded system set when no file is given).
#include "scene_code_commands.h"

#include "app/models/live/elements/scene_code.h"
#include "app/models/live/live_variable.h"
#include "app/utils/json_reader.h"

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
    // The file is optional here, so an empty name is not a usage error. A given file replaces this
    // fresh set as a whole; the two are not merged.
    LiveVariables variables = LiveVariables::fresh();
    if (!file.isEmpty()) {
        const std::optional<QByteArray> bytes = sceneCodeReadFile(file);
        if (!bytes)
            return 1;
        JsonReadFailure failure;
        const std::optional<Json> json = readJson(*bytes, kJsonFileCap, &failure);
        if (!json)
            return sceneCodeFail(file + QStringLiteral(": ") + failure.reason);
        // Decoding reports trouble through a flag, so the flag is checked before the set is taken.
        // Text that is not JSON has already failed above with its own reason.
        const LiveVariables::Decoded decoded = LiveVariables::decode(*json);
        if (decoded.failed)
            return sceneCodeFail(file + QStringLiteral(": not a variable set: ") + decoded.error);
        variables = decoded.set;
    }
    // The guide is written exactly as built, with no line end added.
    sceneCodeSay(SceneCode::aiGuide(portrait, variables));
    return 0;
}
