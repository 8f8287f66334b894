// scene_code parse FILE [--portrait]: what the markup reader makes of a file, as JSON.
#include "scene_code_commands.h"

#include "app/models/live/elements/scene_code.h"

namespace {

// Optional fields that are absent are written as null rather than left out, so every box has the
// same keys and a reader can tell "not set" from an empty string.
Json parseCommandBoxJson(const SceneCodeBox& b)
{
    Json m = Json::object();
    m["id"] = b.id ? Json(b.id->toStdString()) : Json(nullptr);
    m["rect"] = b.rect.toJson();
    m["source"] = b.source.toStdString();
    m["variable"] = b.variable ? Json(b.variable->toStdString()) : Json(nullptr);
    m["url"] = b.url ? Json(b.url->toStdString()) : Json(nullptr);
    m["rotation"] = b.rotation;
    m["opacity"] = b.opacity;
    m["fit"] = b.fit;
    m["fitBlur"] = b.fitBlur;
    m["aboveOverlay"] = b.aboveOverlay;
    m["reflection"] = b.reflection ? b.reflection->toJson() : Json(nullptr);
    m["reflectOn"] = b.reflectOn ? Json(b.reflectOn->toStdString()) : Json(nullptr);
    return m;
}

} // namespace

int sceneCodeParseCommand(const QStringList& args)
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
    if (file.isEmpty())
        return sceneCodeUsage();
    const std::optional<QByteArray> bytes = sceneCodeReadFile(file);
    if (!bytes)
        return 1;

    // No failure is tested after this call: whatever the reader made of the text is printed and
    // the exit code is 0. To judge the markup, look at the added, ignored and skipped values in
    // the output.
    const SceneCodeResult r = SceneCode::parse(QString::fromUtf8(*bytes), portrait);
    Json out = Json::object();
    Json texts = Json::array();
    for (const LiveText& t : r.texts)
        texts.push_back(t.toJson());
    Json boxes = Json::array();
    for (const SceneCodeBox& b : r.boxes)
        boxes.push_back(parseCommandBoxJson(b));
    // Graphics form an object keyed by name, each holding its rectangle, while boxes and texts are
    // arrays that keep the order of the result.
    Json graphics = Json::object();
    for (const auto& [name, rect] : r.graphics)
        graphics[name.toStdString()] = rect.toJson();
    out["added"] = r.added();
    out["ignored"] = r.ignored;
    out["skipped"] = r.skipped;
    out["background"] = r.background ? Json(SceneCode::hex(*r.background).toStdString()) : Json(nullptr);
    out["graphics"] = graphics;
    out["boxes"] = boxes;
    out["texts"] = texts;
    // The document is indented by two spaces, and the line end is added here because the shared
    // writer adds none.
    sceneCodeSay(QString::fromStdString(out.dump(2)) + QLatin1Char('\n'));
    return 0;
}
