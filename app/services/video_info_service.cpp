/*
 * Runs ffprobe on a file and turns its JSON answer into label and value rows, which can also be
 * written out as plain text. probe() awaits rawJson() and passes the document to buildRows(),
 * which adds the container, the first video stream and the first audio stream in that order.
 * Values are brought to text first, and RowList drops the empty ones, so a field ffprobe leaves
 * out makes no row. A separate lookup searches the media index for the source path recorded under
 * a file's name. No state is kept between calls.
 */
#include "app/services/video_info_service.h"

#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/models/project_model.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/media_normalize_index.h"
#include "app/services/media_normalize_service.h"
#include "app/utils/bounded_process.h"
#include "app/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {

// A value in text form, trimmed; numbers as JSON writes them.
QString textForm(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    // ffprobe writes some numbers as JSON strings and others as plain numbers; both end up as the
    // same text, so 1920 and "1920" read alike.
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).trimmed();
    return QString::fromStdString(it->dump()).trimmed();
}

class RowList {
public:
    void add(const char* label, const QString& value)
    {
        // The one place where missing values are filtered, so callers can add a field without
        // checking that it exists.
        const QString v = value.trimmed();
        if (!v.isEmpty() && v != QLatin1String("N/A"))
            rows.emplace_back(QString::fromLatin1(label), v);
    }
    std::vector<VideoInfoService::Row> rows;
};

std::optional<double> realOf(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Success is judged by the flag and not by the value, because 0 is also a valid number.
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<qint64> wholeOf(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString kbps(const QString& text)
{
    const auto v = wholeOf(text);
    // 128000 becomes "128 kbps". Text that is not a whole number gives an empty string, which
    // RowList::add() drops.
    return v ? QStringLiteral("%1 kbps").arg(std::llround(double(*v) / 1000)) : QString();
}

const Json* firstStream(const Json& streams, const char* type)
{
    // The result points into the given array and is valid only as long as that array lives.
    for (const auto& s : streams)
        if (s.is_object() && s.value("codec_type", "") == type)
            return &s;
    return nullptr;
}

void addFormatRows(RowList& r, const Json& format)
{
    const QString longName = textForm(format, "format_long_name");
    r.add("Container", longName.isEmpty() ? textForm(format, "format_name") : longName);
    if (const auto d = realOf(textForm(format, "duration")))
        r.add("Duration", QString::number(*d, 'f', 2) + QStringLiteral(" s"));
    if (const auto size = wholeOf(textForm(format, "size")))
        r.add("File Size", VideoInfoService::fmtBytes(*size));
    r.add("Overall Bitrate", kbps(textForm(format, "bit_rate")));
}

QString rateText(const std::optional<double>& fps, const QString& given)
{
    // 30000/1001 is shown as "29.970  [30000/1001]", so the exact fraction stays visible. Without
    // a usable rate the text is empty and no row appears.
    return fps ? QString::number(*fps, 'f', 3) + QStringLiteral("  [") + given + QLatin1Char(']') : QString();
}

void addVideoRows(RowList& r, const Json& v)
{
    r.add("Video Codec", textForm(v, "codec_name"));
    r.add("Profile", textForm(v, "profile"));
    r.add("Pixel Format", textForm(v, "pix_fmt"));
    // Both sides are checked because the "×" alone would make the text non-empty, and the row
    // would then appear without numbers.
    if (v.contains("width") && v.contains("height"))
        r.add("Resolution", textForm(v, "width") + QStringLiteral("×") + textForm(v, "height"));
    r.add("Aspect (DAR)", textForm(v, "display_aspect_ratio"));
    const QString rText = textForm(v, "r_frame_rate"), avgText = textForm(v, "avg_frame_rate");
    const auto rFps = VideoInfoService::fpsOf(rText), avgFps = VideoInfoService::fpsOf(avgText);
    r.add("FPS (r_frame_rate)", rateText(rFps, rText));
    r.add("FPS (avg_frame_rate)", rateText(avgFps, avgText));
    // The two rates may differ by up to 2 percent of the average. 30 against 29.97 differs by
    // about 0.1 percent and counts as constant; 60 against 30 differs by 100 percent and counts as
    // variable. An average of 0 is left out, as it is the divisor.
    if (rFps && avgFps && *avgFps > 0)
        r.add("Frame Rate Mode", std::abs(*rFps - *avgFps) / *avgFps > 0.02 ? QStringLiteral("Variable (likely)")
                                                                              : QStringLiteral("Constant (likely)"));
    r.add("Total Frames", textForm(v, "nb_frames"));
    r.add("Bit Depth", textForm(v, "bits_per_raw_sample"));
    r.add("Color Range", textForm(v, "color_range"));
    r.add("Color Primaries", textForm(v, "color_primaries"));
    r.add("Color Transfer", textForm(v, "color_transfer"));
    r.add("Color Space", textForm(v, "color_space"));
    r.add("Field Order", textForm(v, "field_order"));
    if (auto tags = v.find("tags"); tags != v.end() && tags->is_object())
        r.add("Rotation", textForm(*tags, "rotate"));
}

void addAudioRows(RowList& r, const Json* a)
{
    // A file without sound says so in a row, whereas a file without video simply has no video
    // rows.
    if (!a) {
        r.add("Audio", QStringLiteral("none"));
        return;
    }
    r.add("Audio Codec", textForm(*a, "codec_name"));
    // The unit is added only to a value that exists; " Hz" alone would pass the filter.
    if (const QString rate = textForm(*a, "sample_rate"); !rate.isEmpty())
        r.add("Sample Rate", rate + QStringLiteral(" Hz"));
    r.add("Channels", textForm(*a, "channels"));
    r.add("Channel Layout", textForm(*a, "channel_layout"));
    r.add("Audio Bitrate", kbps(textForm(*a, "bit_rate")));
}

QCoro::Task<std::optional<Json>> rawJson(QString path)
{
    // Each argument is passed separately, so a path with spaces needs no quoting.
    auto run = BoundedRun::run(FFmpegService::ffprobePath(),
                               {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", path},
                               VideoInfoService::kProbeLimitMs);
    const BoundedRun r = co_await run;
    // Covers both a program that did not start and one that ran past the time limit; the log tells
    // them apart.
    if (!r.started || !r.finished) {
        qWarning().noquote() << "[VideoInfo] desktop ffprobe error:" << (r.started ? "time limit" : r.failure);
        co_return std::nullopt;
    }
    // A non-zero exit code gives no document and no log entry.
    if (r.exitCode != 0)
        co_return std::nullopt;
    JsonReadFailure failure;
    std::optional<Json> doc = readJson(r.out, kJsonToolOutputCap, &failure);
    // Only an unreadable answer is logged. Valid JSON that is not an object falls through to the
    // empty result.
    if (!doc)
        qWarning().noquote() << "[VideoInfo] desktop ffprobe error:" << failure.reason << failure.detail;
    else if (doc->is_object())
        co_return doc;
    co_return std::nullopt;
}

} // namespace

std::optional<double> VideoInfoService::fpsOf(const QString& rate)
{
    // "25" gives 25 and "30000/1001" gives about 29.97, while "0/0" and any zero divisor give no
    // rate.
    if (rate.isEmpty() || rate == QLatin1String("0/0"))
        return std::nullopt;
    if (!rate.contains(QLatin1Char('/')))
        return realOf(rate);
    // An unreadable part falls back to 0 above the line and to 1 below it, so "30/" gives 30.
    const double a = realOf(rate.section(QLatin1Char('/'), 0, 0)).value_or(0);
    const double b = realOf(rate.section(QLatin1Char('/'), 1)).value_or(1);
    if (b == 0)
        return std::nullopt;
    return a / b;
}

QString VideoInfoService::fmtBytes(qint64 bytes)
{
    // 1572864 bytes give "1.50 MB" and 1536 give "1.5 KB". Just under the limit, 1048575 bytes
    // still show as "1024.0 KB".
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576, 'f', 2) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
}

std::vector<VideoInfoService::Row> VideoInfoService::buildRows(const Json& document)
{
    // An absent key is replaced by an empty value and accepted, so an empty document yields only
    // the "Audio: none" row. A key of the wrong type throws.
    const Json format = document.value("format", Json::object());
    // A local copy that must outlive the stream pointers taken from it below.
    const Json streams = document.value("streams", Json::array());
    if (!format.is_object() || !streams.is_array())
        throw std::invalid_argument("ffprobe answer without format or streams");
    RowList r;
    addFormatRows(r, format);
    if (const Json* video = firstStream(streams, "video"))
        addVideoRows(r, *video);
    addAudioRows(r, firstStream(streams, "audio"));
    return r.rows;
}

QCoro::Task<std::vector<VideoInfoService::Row>> VideoInfoService::probe(QString path)
{
    auto task = rawJson(path);
    const auto doc = co_await task;
    // An empty list tells the caller that ffprobe gave no usable document. An exception from
    // buildRows() passes on to whoever awaits this.
    if (!doc)
        co_return std::vector<Row>{};
    co_return buildRows(*doc);
}

QCoro::Task<std::optional<QString>> VideoInfoService::originalSourceFor(QString path)
{
    try {
        const QString name = MediaNormalizeService::lastSegment(path);
        auto loading = MediaNormalizeIndex::loadAll();
        const auto entries = co_await loading;
        for (const auto& e : entries) {
            // Entries are matched by the last segment of the path alone; the folder plays no part.
            if (e.filename != name)
                continue;
            // The first entry with the name decides. If its source is empty or no longer present,
            // later entries with the same name are not tried.
            if (!e.sourcePath.isEmpty() && mediaSourcePresent(e.sourcePath))
                co_return e.sourcePath;
            co_return std::nullopt;
        }
    } catch (const std::exception& e) {
        // A failure to load the index ends as "no source known" and is only logged.
        qWarning().noquote() << "[VideoInfo] originalSourceFor error:" << e.what();
    }
    co_return std::nullopt;
}

QString VideoInfoService::rowsToText(const QString& title, const std::vector<Row>& rows)
{
    QString text = QStringLiteral("=== ") + title + QStringLiteral(" ===\n");
    // Each row becomes one line, such as "Duration: 12.50 s", in the order of the list.
    for (const auto& [label, value] : rows)
        text += label + QStringLiteral(": ") + value + QLatin1Char('\n');
    return text;
}
