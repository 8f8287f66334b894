/*
 * Stores a reusable video part, a studio composite with a name and an optional thumbnail, as JSON
 * and derives its display values. Reading is strict about structure: the studio map is required,
 * while the name and time have defaults. The thumbnail stays Base64 text until thumbBytes decodes
 * it.
 */
#include "app/models/saved_video_part.h"

#include "app/models/video_file_item.h"

#include <cmath>

using namespace jsonread;

SavedVideoPart::SavedVideoPart(QString name_, std::int64_t savedAtMs_, StudioData studio_, std::optional<QString> thumb_,
                               std::optional<QString> id_)
    : id(id_ ? *id_ : VideoFileItem::generateNewId())
    , name(std::move(name_))
    , studio(std::move(studio_))
    , thumb(std::move(thumb_))
    , savedAtMs(savedAtMs_)
{
}

// A map without an id gets a newly generated one from the constructor, so reading it twice gives
// two different ids.
SavedVideoPart SavedVideoPart::fromJson(const Json& map)
{
    requireMap(map, "savedPart");
    auto id = optString(map, "id");
    QString name = string(map, "name", QStringLiteral("Part"));
    const Json& studioMap = requiredMap(map, "studio");
    StudioData studio = within("studio", [&] { return StudioData::fromJson(studioMap); });
    auto thumb = optString(map, "thumb");
    const std::int64_t savedAt = integer(map, "savedAtMs", 0);
    return SavedVideoPart(std::move(name), savedAt, std::move(studio), std::move(thumb), std::move(id));
}

Json SavedVideoPart::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["name"] = ss(name);
    m["studio"] = studio.toJson();
    // The key is left out when there is no thumbnail.
    if (thumb)
        m["thumb"] = ss(*thumb);
    m["savedAtMs"] = savedAtMs;
    return m;
}

// Start and end both come from the first foreground segment; without segments the part spans 0 to
// the full foreground duration.
double SavedVideoPart::srcStartSec() const
{
    return studio.fgSegments.empty() ? 0.0 : studio.fgSegments.front().s;
}

double SavedVideoPart::srcEndSec() const
{
    return studio.fgSegments.empty() ? studio.fgDurationSec : studio.fgSegments.front().e;
}

QString SavedVideoPart::formattedDuration() const
{
    // Rounding comes before the split into minutes, so 59.6 gives "1:00" and not "0:60". The range
    // test turns negative, NaN and huge values into "0:00", since casting them could be undefined.
    const double d = std::round(durationSec());
    const auto s = d > 0 && d < 9.0e15 ? static_cast<std::int64_t>(d) : 0;
    return QString::number(s / 60) + QLatin1Char(':') + QString::number(s % 60).rightJustified(2, QLatin1Char('0'));
}

QString SavedVideoPart::kindLabel() const
{
    return studio.trimOnly ? QStringLiteral("Video") : QStringLiteral("Studio");
}

// No thumbnail gives nullopt, but text that is not valid Base64 throws JsonReadError, so callers
// must be ready for both.
std::optional<QByteArray> SavedVideoPart::thumbBytes() const
{
    if (!thumb)
        return std::nullopt;
    auto r = QByteArray::fromBase64Encoding(thumb->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (r.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        throw JsonReadError("thumb", "not valid Base64");
    return r.decoded;
}
