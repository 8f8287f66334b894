/*
 * Packs a dragged tile or guest card into JSON bytes and reads it back, refusing a payload without
 * a known kind or a path.
 */
#include "app/screens/live_studio/base/pc_drop.h"

#include "app/models/json_read.h"
#include "app/utils/json_reader.h"

#include <QMimeData>

std::optional<PcDrop> PcDrop::fromMime(const QMimeData* mime)
{
    const QString type = QString::fromLatin1(kMime);
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    const std::optional<Json> doc = readJson(mime->data(type), kJsonMessageCap);
    if (!doc || !doc->is_object())
        return std::nullopt;
    PcDrop drop;
    // A missing key or a value that is not a string reads as empty, so a malformed payload does
    // not throw here.
    const auto text = [&doc](const char* key) {
        const auto it = doc->find(key);
        return it != doc->end() && it->is_string() ? jsonread::qs(it->get<std::string>()) : QString();
    };
    drop.kind = text("kind");
    drop.path = text("path");
    drop.id = text("id");
    const auto video = doc->find("video");
    drop.video = video != doc->end() && video->is_boolean() && video->get<bool>();
    // Kind and path are required; a missing id or video flag is accepted as empty or false.
    if ((drop.kind != QLatin1String("file") && !drop.guest()) || drop.path.isEmpty())
        return std::nullopt;
    // A guest is never a clip.
    if (drop.guest()) {
        drop.video = false;
        drop.id.clear();
    }
    return drop;
}

QByteArray PcDrop::encoded() const
{
    Json doc{{"kind", jsonread::ss(kind)}, {"path", jsonread::ss(path)}, {"video", video}};
    // An empty id is left out, which fromMime reads back as empty.
    if (!id.isEmpty())
        doc["id"] = jsonread::ss(id);
    return QByteArray::fromStdString(doc.dump());
}
