/*
 * Holds the stored form of a placed clip or photo, the ids given to new items, and the values
 * shown or computed from one. Reading starts from a default item and passes crop, split, tracking
 * and studio parts to their own types, naming the part so that an error can be traced to it.
 * Writing leaves out optional parts that are absent and several settings still at their default,
 * and reading fills these in again. The playing length follows the same optional parts, with the
 * kept segments taking precedence over the split range and the full duration.
 */
#include "app/models/video_file_item.h"

#include <atomic>
#include <chrono>
#include <cmath>

using namespace jsonread;

namespace {
// Shared by the whole process and atomic, so items made on different threads at the same moment
// still get different numbers.
std::atomic<std::uint64_t> g_idCounter{0};

// Half away from zero, as the media card shows numbers.
QString fixed(double v, int decimals)
{
    // Rounding happens on the scaled value before it is formatted: 1.25 with one decimal becomes
    // 12.5, then 13, then "1.3".
    const double f = decimals == 0 ? 1 : std::pow(10.0, decimals);
    return QString::number(std::round(v * f) / f, 'f', decimals);
}
} // namespace

// fromJson also starts here, so each read uses up one counter value even when the stored id then
// replaces the new one.
VideoFileItem::VideoFileItem()
    : id(generateNewId())
{
}

VideoFileItem::VideoFileItem(QString path_, QString name_, std::int64_t durationMs_, std::int64_t fileSize_, bool isImage_)
    : id(generateNewId())
    , path(std::move(path_))
    , name(std::move(name_))
    , durationMs(durationMs_)
    , fileSize(fileSize_)
    , isImage(isImage_)
{
}

QString VideoFileItem::generateNewId()
{
    // The counter keeps ids apart within a run, even when two are made in the same microsecond or
    // the clock is set back. The time part separates ids made in different runs, where the counter
    // starts again.
    const std::uint64_t n = ++g_idCounter;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
    return QString::number(static_cast<qint64>(us)) + QLatin1Char('_') + QString::number(n);
}

VideoFileItem VideoFileItem::fromJson(const Json& map)
{
    requireMap(map, "videoFile");
    VideoFileItem v;
    // Without a stored id the item keeps the one made by the constructor, so reading the same map
    // twice then gives two different ids.
    if (auto id = optString(map, "id"))
        v.id = *id;
    v.thumbnailPath = optString(map, "thumbnailPath");
    v.path = string(map, "filePath");
    v.name = string(map, "name");
    v.durationMs = strictInteger(map, "durationMs", 0);
    v.fileSize = strictInteger(map, "fileSize", 0);
    v.isImage = flag(map, "isImage", false);
    if (const Json* c = optMap(map, "cropData"))
        v.cropData = within("cropData", [&] { return CropData::fromJson(*c); });
    v.cropMode = cropModeFromName(string(map, "cropMode", QStringLiteral("manual")));
    if (const Json* s = optMap(map, "splitData"))
        v.splitData = within("splitData", [&] { return VideoSplitData::fromJson(*s); });
    // An empty list is kept as a present but empty vector. toJson leaves it out and
    // effectiveDurationSec passes over it, so it acts like no segments at all.
    if (const Json* list = optList(map, "trimSegments")) {
        std::vector<VideoSplitData> segs;
        for (std::size_t i = 0; i < list->size(); ++i)
            segs.push_back(within(indexed("trimSegments", i), [&] { return VideoSplitData::fromJson((*list)[i]); }));
        v.trimSegments = std::move(segs);
    }
    // A thumbnail that is not text is ignored and does not fail the read; only text that cannot be
    // decoded does.
    if (const Json* t = find(map, "thumbnail"); t && t->is_string()) {
        // Without the abort option Qt skips invalid characters and still reports success, and the
        // status check below would let damaged text through.
        auto r = QByteArray::fromBase64Encoding(QByteArray::fromStdString(t->get_ref<const std::string&>()),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (r.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            throw JsonReadError("thumbnail", "not valid Base64");
        v.thumbnail = r.decoded;
    }
    v.volumeDb = real(map, "volumeDb", 0.0);
    // Testing for the key first keeps an unknown width apart from a stored 0, which strictInt32's
    // default alone could not do.
    v.sourceWidth = find(map, "sourceWidth") ? std::optional<int>(strictInt32(map, "sourceWidth", 0)) : std::nullopt;
    v.sourceHeight = find(map, "sourceHeight") ? std::optional<int>(strictInt32(map, "sourceHeight", 0)) : std::nullopt;
    v.cropIsRawSpace = flag(map, "cropIsRawSpace", false);
    v.thumbnailPreCropped = flag(map, "thumbnailPreCropped", false);
    v.videoRotation = strictInt32(map, "videoRotation", 0);
    v.watermarkPngPath = optString(map, "watermarkPngPath");
    v.watermarkPosX = real(map, "watermarkPosX", 0.5);
    v.watermarkPosY = real(map, "watermarkPosY", 0.5);
    v.watermarkScale = real(map, "watermarkScale", 0.2);
    v.watermarkOpacity = real(map, "watermarkOpacity", 0.5);
    v.watermarkBehavior = strictInt32(map, "watermarkBehavior", 0);
    v.watermarkScrollSpeed = real(map, "watermarkScrollSpeed", 80.0);
    v.watermarkType = strictInt32(map, "watermarkType", 0);
    v.watermarkText = string(map, "watermarkText");
    v.watermarkTextStyle = strictInt32(map, "watermarkTextStyle", 0);
    // Read as 64 bits because an opaque colour such as 0xFFFFFFFF does not fit a signed 32-bit
    // integer. The mask also maps a signed form to the same bits: -16777216 gives 0xFF000000.
    v.watermarkTextColor = static_cast<std::uint32_t>(strictInteger(map, "watermarkTextColor", 0xFFFFFFFFll) & 0xFFFFFFFFll);
    v.watermarkBgColor = static_cast<std::uint32_t>(strictInteger(map, "watermarkBgColor", 0x88000000ll) & 0xFFFFFFFFll);
    v.watermarkFontSize = real(map, "watermarkFontSize", 24.0);
    v.watermarkTextMultiline = flag(map, "watermarkTextMultiline", false);
    v.watermarkPhotoLayout = strictInt32(map, "watermarkPhotoLayout", 0);
    v.watermarkImagePath = optString(map, "watermarkImagePath");
    v.watermarkEffectiveW = strictInt32(map, "watermarkEffectiveW", 0);
    if (const Json* t = optMap(map, "trackingEffect"))
        v.trackingEffect = within("trackingEffect", [&] { return TrackingEffectData::fromJson(*t); });
    if (const Json* s = optMap(map, "studioData"))
        v.studioData = within("studioData", [&] { return StudioData::fromJson(*s); });
    return v;
}

Json VideoFileItem::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    if (thumbnailPath)
        m["thumbnailPath"] = ss(*thumbnailPath);
    m["filePath"] = ss(path);
    m["name"] = ss(name);
    m["durationMs"] = durationMs;
    m["fileSize"] = fileSize;
    m["isImage"] = isImage;
    m["volumeDb"] = volumeDb;
    if (cropData)
        m["cropData"] = cropData->toJson();
    m["cropMode"] = ss(cropModeName(cropMode));
    if (splitData)
        m["splitData"] = splitData->toJson();
    // Both tests are needed: the first guards the dereference, and the second keeps an empty list
    // out of the JSON.
    if (trimSegments && !trimSegments->empty()) {
        Json segs = Json::array();
        for (const auto& s : *trimSegments)
            segs.push_back(s.toJson());
        m["trimSegments"] = std::move(segs);
    }
    if (sourceWidth)
        m["sourceWidth"] = *sourceWidth;
    if (sourceHeight)
        m["sourceHeight"] = *sourceHeight;
    // This flag, the next one and the rotation are written only when they differ from the default
    // that fromJson uses for a missing key, so leaving them out loses nothing.
    if (cropIsRawSpace)
        m["cropIsRawSpace"] = true;
    if (thumbnailPreCropped)
        m["thumbnailPreCropped"] = true;
    if (videoRotation != 0)
        m["videoRotation"] = videoRotation;
    if (studioData)
        m["studioData"] = studioData->toJson();
    // The image bytes are embedded only when there is no thumbnail path, which keeps the JSON
    // small. An item with both comes back with the path alone.
    if (!thumbnailPath && thumbnail && !thumbnail->isEmpty())
        m["thumbnail"] = thumbnail->toBase64().toStdString();
    // The path decides for the whole group. fromJson reads these keys with or without it, so
    // settings made on an item that has no path return to their defaults after a write and a read.
    if (watermarkPngPath) {
        m["watermarkPngPath"] = ss(*watermarkPngPath);
        m["watermarkPosX"] = watermarkPosX;
        m["watermarkPosY"] = watermarkPosY;
        m["watermarkScale"] = watermarkScale;
        m["watermarkOpacity"] = watermarkOpacity;
        m["watermarkBehavior"] = watermarkBehavior;
        m["watermarkScrollSpeed"] = watermarkScrollSpeed;
        m["watermarkType"] = watermarkType;
        m["watermarkText"] = ss(watermarkText);
        m["watermarkTextStyle"] = watermarkTextStyle;
        m["watermarkTextColor"] = watermarkTextColor;
        m["watermarkBgColor"] = watermarkBgColor;
        m["watermarkFontSize"] = watermarkFontSize;
        m["watermarkTextMultiline"] = watermarkTextMultiline;
        m["watermarkPhotoLayout"] = watermarkPhotoLayout;
        if (watermarkImagePath)
            m["watermarkImagePath"] = ss(*watermarkImagePath);
        m["watermarkEffectiveW"] = watermarkEffectiveW;
    }
    if (trackingEffect)
        m["trackingEffect"] = trackingEffect->toJson();
    return m;
}

// Uses the amplitude form of the decibel, with 20 as divisor: 20 dB gives 10 and -20 dB gives 0.1.
double VideoFileItem::gain() const { return std::pow(10.0, volumeDb / 20.0); }

double VideoFileItem::effectiveDurationSec() const
{
    if (trimSegments && !trimSegments->empty()) {
        double sum = 0;
        for (const auto& s : *trimSegments) {
            // Each segment counts for at least 0.1 s, even when its end lies before its start.
            // Segments 0 to 2 and 5 to 5.02 give 2 + 0.1 = 2.1 s.
            const double d = s.endSec - s.startSec;
            sum += d > 0.1 ? d : 0.1;
        }
        return sum > 0.1 ? sum : 0.1;
    }
    if (splitData)
        return splitData->durationSec();
    // Reached only without segments and split range. The fixed length keeps an item with a zero or
    // negative duration from having no playing time.
    if (durationMs < 1)
        return 4.0;
    return static_cast<double>(durationMs) / 1000.0;
}

QString VideoFileItem::formattedSize() const
{
    const double size = static_cast<double>(fileSize);
    // The unit is chosen from the exact byte count before rounding, so 1048575 bytes stay in KB
    // and show as "1024 KB", while one byte more shows as "1.0 MB".
    if (fileSize >= 1073741824ll)
        return fixed(size / 1073741824.0, 1) + QStringLiteral(" GB");
    if (fileSize >= 1048576ll)
        return fixed(size / 1048576.0, 1) + QStringLiteral(" MB");
    if (fileSize < 1024)
        return QString::number(fileSize) + QStringLiteral(" B");
    // Whole kilobytes, with halves rounded up: 1536 bytes are 1.5 and show as "2 KB".
    return fixed(size / 1024.0, 0) + QStringLiteral(" KB");
}

QString VideoFileItem::formattedDuration() const
{
    // Rounding to whole seconds comes before the split into parts, so a carry reaches minutes and
    // hours: 59600 ms becomes 60 s and shows as "1:00", not "0:60".
    const auto s = static_cast<std::int64_t>(std::round(static_cast<double>(durationMs) / 1000.0));
    const std::int64_t h = s / 3600;
    const std::int64_t m = (s % 3600) / 60;
    const std::int64_t sec = s % 60;
    const QString ss2 = QString::number(sec).rightJustified(2, QLatin1Char('0'));
    // Without hours the minutes are not padded, as in "0:05"; with hours they take two digits, as
    // in "1:02:03".
    if (h == 0)
        return QString::number(m) + QLatin1Char(':') + ss2;
    return QString::number(h) + QLatin1Char(':') + QString::number(m).rightJustified(2, QLatin1Char('0'))
        + QLatin1Char(':') + ss2;
}

bool VideoFileItem::isImageFile(const QString& fileName)
{
    // Only the part after the last dot counts, in any letter case: "a.JPG" is an image and
    // "a.jpg.mp4" is not. A name without a dot is compared whole, so a bare "png" also matches.
    // The file itself is not opened.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    static const char* const kExts[] = {"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "heif", "avif"};
    for (const char* e : kExts)
        if (ext == QLatin1String(e))
            return true;
    return false;
}
