/*
 * Converts a media library item to and from JSON and derives its display name and its id. The id
 * ends up in a file name, so fromJson passes a stored one through isSafeId and makes a missing one
 * with idForPath.
 */
#include "app/services/live_media_item.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {

std::optional<QString> liveMediaText(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

bool LiveMediaItem::exists() const
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString LiveMediaItem::name() const
{
    // Both separators count, and a leading dot is no extension: "C:\a\trip.day1.mp4" gives
    // "trip.day1", while "/a/.mp4" gives ".mp4".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString segment = path.mid(cut + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? segment.left(dot) : segment;
}

bool LiveMediaItem::isSafeId(const QString& id)
{
    if (id.isEmpty() || id.size() > 64)
        return false;
    // Plain ASCII ranges are compared because QChar's letter tests would also let in letters of
    // other alphabets.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-';
    });
}

// The same path gives the same id in every run: 16 hex digits, which isSafeId accepts. A failed
// digest gives an empty id.
QString LiveMediaItem::idForPath(const QString& path)
{
    const QByteArray bytes = path.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.constData(), std::size_t(bytes.size()), digest, &size, EVP_sha256(), nullptr) != 1 || size < 8)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), 8).toHex());
}

std::optional<LiveMediaItem> LiveMediaItem::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    LiveMediaItem item;
    item.path = liveMediaText(json, "path").value_or(QString());
    if (item.path.isEmpty())
        return std::nullopt;
    const auto id = liveMediaText(json, "id");
    // An id that is absent or not a string is derived from the path; one that fails isSafeId
    // becomes empty.
    item.id = !id ? idForPath(item.path) : isSafeId(*id) ? *id : QString();
    const auto video = json.find("video");
    item.video = video != json.end() && video->is_boolean() && video->get<bool>();
    const auto added = json.find("addedAt");
    // A time stored as 1700000000000.0 is read as a double and cut to a whole number.
    if (added != json.end() && added->is_number())
        item.addedAt = added->is_number_float() ? std::int64_t(added->get<double>()) : added->get<std::int64_t>();
    item.folder = liveMediaText(json, "folder");
    item.thumb = liveMediaText(json, "thumb");
    return item;
}

Json LiveMediaItem::toJson() const
{
    Json out{{"id", id.toStdString()}, {"path", path.toStdString()}, {"video", video}, {"addedAt", addedAt}};
    if (folder)
        out["folder"] = folder->toStdString();
    if (thumb)
        out["thumb"] = thumb->toStdString();
    return out;
}
