/*
 * Turns a start moment, the project's stamp settings and a length into timed pictures of the date,
 * the time or a custom text. planSpans walks the stretch, asking stampTextAt for the words and
 * stampNextChange for the next place to look again. buildSegments measures the distinct texts,
 * draws each into a box of one shared size and points the segments at the files. Inside the walk
 * two time axes meet: offsets from the base moment choose the text, while span times count from
 * the start of the stretch. The preview helpers name picture files by build and delete those of
 * builds no longer kept.
 */
#include "app/services/timestamp_renderer.h"

#include <qcoro/qcorotask.h>

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/services/text_renderer.h"

namespace {

constexpr double kStampPadX = 0.5;  // of the font size, each side
constexpr double kStampPadY = 0.35; // of the font size, above and below

// Both tables count from 0, while QDate counts months and weekdays from 1 with Monday first, hence
// the "- 1" at each lookup.
const char* const kStampMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const kStampWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QString stampTwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The type as the walk treats it: an unknown one stamps like "both".
QString stampType(const ProjectModel& project)
{
    static const QStringList known = {QStringLiteral("time"), QStringLiteral("date"), QStringLiteral("both"),
                                      QStringLiteral("all"), QStringLiteral("custom")};
    return known.contains(project.timestampType) ? project.timestampType : QStringLiteral("both");
}

// The lower bound also keeps the interval usable as a divisor: a stored 0 becomes 0.5.
double stampAlternateSec(const ProjectModel& project) { return std::clamp(project.timestampAlternateSec, 0.5, 60.0); }

// Rounds to the nearest millisecond, so a sum that falls a hair short, such as 59.9999999 s, still
// lands on the full minute and not one millisecond before it.
QDateTime stampMoment(const QDateTime& base, double atSec) { return base.addMSecs(std::llround(atSec * 1000)); }

int stampWeight(const ProjectModel& project) { return project.timestampBold ? 700 : 400; }

// The offset (seconds from the stretch's start plus the time offset) of the stamp's next
// change of text, or infinity.
double stampNextChange(const QDateTime& base, const QString& type, double alternateSec, double at)
{
    // Infinity means that no change is foreseen; planSpans then runs the span to the end of the
    // stretch.
    double next = std::numeric_limits<double>::infinity();
    if (type == QLatin1String("time") || type == QLatin1String("both")) {
        const QTime t = stampMoment(base, at).time();
        // The next full minute: at 10 with a clock reading of 45.5 s gives 10 + 60 - 45.5 = 24.5.
        // Exactly on a minute it gives a whole minute more, so the result lies after `at`.
        next = at + 60 - (t.second() + t.msec() / 1000.0);
    }
    // The next multiple of the interval after `at`: with 3 s, 7 gives 9, and 6 gives 9 too. floor
    // keeps this right for negative offsets, where -1 gives 0.
    if (type == QLatin1String("both") || type == QLatin1String("all"))
        next = std::min(next, (std::floor(at / alternateSec) + 1) * alternateSec);
    return next;
}

double stampWidestText(const QStringList& texts, const ProjectModel& project, double fontSize)
{
    double widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, TextRenderer::lineWidth(text, project.timestampFontFamily, fontSize, stampWeight(project)));
    return widest;
}

QImage stampPicture(const ProjectModel& project, const QString& text, int boxWidth, int boxHeight, double fontSize)
{
    // A new QImage holds uninitialised pixels, so the fill has to come before the painting. It
    // sets the box colour together with its alpha.
    QImage image(boxWidth, boxHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(project.timestampRectColor));
    TextStyle style;
    style.fontFamily = project.timestampFontFamily;
    style.fontWeight = stampWeight(project);
    style.fontSize = fontSize;
    style.boxWidth = boxWidth;
    style.boxHeight = boxHeight;
    style.text = text;
    style.color = project.timestampTextColor;
    QPainter painter(&image);
    TextRenderer::paintText(painter, style);
    // Ended before the return, so that no active painter still refers to the image as it is handed
    // over.
    painter.end();
    return image;
}

} // namespace

QString formatStampPattern(const QDateTime& moment, const QString& pattern)
{
    // The moment has to be valid: an invalid date reports month 0, which has no entry in the name
    // tables.
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Hours 0 and 12 both read 12; 13 reads 1.
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    // In matching order: at each position the first token that matches wins.
    const std::pair<QLatin1String, QString> tokens[] = {
        {QLatin1String("MMMM"), QString::fromLatin1(kStampMonths[d.month() - 1])},
        {QLatin1String("MMM"), QString::fromLatin1(kStampMonths[d.month() - 1]).left(3)},
        {QLatin1String("EEE"), QString::fromLatin1(kStampWeekdays[d.dayOfWeek() - 1])},
        {QLatin1String("yyyy"), QString::number(d.year())},
        {QLatin1String("dd"), stampTwoDigits(d.day())},
        {QLatin1String("HH"), stampTwoDigits(t.hour())},
        {QLatin1String("hh"), stampTwoDigits(hour12)},
        {QLatin1String("MM"), stampTwoDigits(d.month())},
        {QLatin1String("mm"), stampTwoDigits(t.minute())},
        {QLatin1String("ss"), stampTwoDigits(t.second())},
        {QLatin1String("a"), t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM")},
    };
    QString out;
    // Replaced text goes straight to `out` and is not scanned again, so the "a" in "March" is not
    // taken for the AM/PM token. Longer tokens stand before their own beginnings; otherwise "MMMM"
    // would come out as the month number twice.
    for (qsizetype i = 0; i < pattern.size();) {
        const auto match = std::find_if(std::begin(tokens), std::end(tokens), [&](const auto& token) {
            return QStringView(pattern).mid(i).startsWith(token.first);
        });
        if (match == std::end(tokens)) {
            // A lone "M" or "d" matches no token and is copied as it stands.
            out += pattern[i++];
            continue;
        }
        out += match->second;
        i += match->first.size();
    }
    return out;
}

QString TimestampRenderer::stampTextAt(const QDateTime& base, const ProjectModel& project, double atSec)
{
    const QString type = stampType(project);
    const QString custom = project.timestampCustomText.trimmed();
    if (type == QLatin1String("custom"))
        return custom.isEmpty() ? QStringLiteral("Text") : custom;
    const QDateTime moment = stampMoment(base, atSec);
    const QString date = formatStampPattern(moment, project.timestampDateFormat);
    const QString time = formatStampPattern(moment, project.timestampTimeFormat);
    if (type == QLatin1String("time"))
        return time;
    if (type == QLatin1String("date"))
        return date;
    // With 3 s, offsets from 0 up to 3 are turn 0 and from 3 up to 6 turn 1. floor makes -1 s turn
    // -1; truncation would give 0 and show the same text for two turns.
    const auto turn = static_cast<long long>(std::floor(atSec / stampAlternateSec(project)));
    if (type == QLatin1String("all")) {
        QStringList choices = {time, date};
        // An empty custom text leaves the rotation with two texts, so no blank stamp appears in
        // it.
        if (!custom.isEmpty())
            choices << custom;
        const long long n = choices.size();
        // The C++ remainder keeps the sign of its left side: turn -1 of 3 gives -1, then 2, a
        // legal index.
        return choices[qsizetype(((turn % n) + n) % n)];
    }
    return turn % 2 == 0 ? time : date;
}

QList<TimestampTextSpan> TimestampRenderer::planSpans(std::int64_t epochMs, const ProjectModel& project, double offsetSec,
                                                      double lengthSec)
{
    QList<TimestampTextSpan> spans;
    // Written as "not above 0" so that a NaN length is refused as well.
    if (!project.timestampEnabled || !(lengthSec > 0))
        return spans;
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(epochMs, Qt::LocalTime);
    const QString type = stampType(project);
    const double alternate = stampAlternateSec(project);
    double at = 0;
    for (int pass = 0; pass < kMaxPasses && at < lengthSec - 0.001; ++pass) {
        // `a` counts from the base moment and `at` from the start of the stretch. With offset 10
        // and a 3 s interval the first change is at 12, which becomes an end of 2.
        const double a = offsetSec + at;
        const QString text = stampTextAt(base, project, a);
        const double next = stampNextChange(base, type, alternate, a);
        double end = std::isfinite(next) ? std::min(next - offsetSec, lengthSec) : lengthSec;
        // Keeps the walk moving: when the next change is a millisecond or less ahead, the span
        // takes the rest of the stretch instead.
        if (!(end > at + 0.001))
            end = lengthSec;
        // A step need not change the words. With the pattern "HH" a new minute mostly gives the
        // same text, and the earlier span is then lengthened.
        if (!spans.isEmpty() && spans.back().text == text)
            spans.back().endSec = end;
        else
            spans.append({text, at, end});
        at = end;
    }
    return spans;
}

// The arguments come by value because the coroutine outlives the call expression; references could
// dangle after the first co_await.
QCoro::Task<QList<TimestampSegment>> TimestampRenderer::buildSegments(std::int64_t epochMs, QString filePrefix,
                                                                      QString folder, ProjectModel project,
                                                                      double offsetSec, double scale, double lengthSec,
                                                                      std::function<void(double)> onProgress)
{
    const QList<TimestampTextSpan> spans = planSpans(epochMs, project, offsetSec, lengthSec);
    if (spans.isEmpty())
        co_return QList<TimestampSegment>{};
    // The font has to be ready before the widths are measured, or the box would be sized for other
    // glyphs.
    auto fontReady = TextRenderer::prepareFont(project.timestampFontFamily);
    co_await fontReady;

    // One minute of "both" from a full minute at 3 s gives 20 spans but only two texts, so two
    // pictures are drawn.
    QStringList texts;
    for (const TimestampTextSpan& span : spans)
        if (!texts.contains(span.text))
            texts << span.text;
    const double f = project.timestampFontSize * scale;
    // Rounded up so that the text is not cut, and at least 1 because a QImage without width is
    // null. Size 40 and a widest text of 200 give 240.
    const int boxWidth = std::max(1, int(std::ceil(stampWidestText(texts, project, f) + 2 * kStampPadX * f)));
    // Size 40 gives 40 + 28 = 68 pixels.
    const int boxHeight = std::max(1, int(std::ceil(f + 2 * kStampPadY * f)));

    if (onProgress)
        onProgress(0.0);
    QStringList paths;
    for (qsizetype j = 0; j < texts.size(); ++j) {
        const QImage picture = stampPicture(project, texts[j], boxWidth, boxHeight, f);
        // `paths` grows in step with `texts`; the lookup by index below depends on that.
        paths << TextRenderer::writePng(picture, folder, filePrefix + QStringLiteral("_%1.png").arg(j),
                                        QStringLiteral("timestamp PNG"));
        if (onProgress)
            onProgress(double(j + 1) / double(texts.size()));
    }

    QList<TimestampSegment> segments;
    for (const TimestampTextSpan& span : spans)
        segments.append({paths[texts.indexOf(span.text)], span.startSec, span.endSec, project.timestampPosX,
                         project.timestampPosY});
    co_return segments;
}

std::pair<double, double> TimestampRenderer::normalizedHalfExtents(const ProjectModel& project, double canvasWidth,
                                                                   double canvasHeight)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString type = stampType(project);
    QStringList texts;
    if (type == QLatin1String("time") || type == QLatin1String("both"))
        texts << formatStampPattern(now, project.timestampTimeFormat);
    if (type == QLatin1String("date") || type == QLatin1String("both"))
        texts << formatStampPattern(now, project.timestampDateFormat);
    const double f = project.timestampFontSize;
    // Not rounded, unlike the drawn box. Size 40 and text width 200 on a canvas 1920 wide give 240
    // / 2 / 1920 = 0.0625. Both canvas sizes must be above 0, as they are divisors.
    const double width = stampWidestText(texts, project, f) + 2 * kStampPadX * f;
    const double height = f + 2 * kStampPadY * f;
    return {width / 2 / canvasWidth, height / 2 / canvasHeight};
}

Json TimestampRenderer::toJson(const QList<TimestampSegment>& segments)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const TimestampSegment& s : segments) {
        Json m = Json::object();
        m["pngPath"] = s.pngPath.toStdString();
        m["startSec"] = s.startSec;
        m["endSec"] = s.endSec;
        m["posX"] = s.posX;
        m["posY"] = s.posY;
        list.push_back(std::move(m));
    }
    return list;
}

QString TimestampRenderer::previewDir() { return AppDirs::cache() + QStringLiteral("/tarnwick_ts_preview"); }

QString TimestampRenderer::nextPreviewPrefix()
{
    // Two builds can fall into the same millisecond; the counter then still tells them apart, and
    // being atomic it does so across threads.
    static QAtomicInteger<quint32> serial;
    return QStringLiteral("ts_preview_%1-%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(++serial);
}

void TimestampRenderer::removePreviewBuilds(const QString& folder, const QStringList& keep)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("ts_preview*.png")}, QDir::Files)) {
        // Cuts off the picture number: "ts_preview_1000-4_12.png" gives "ts_preview_1000-4". This
        // relies on nextPreviewPrefix joining its two numbers with a hyphen, and on buildSegments
        // putting an underscore before the picture number.
        const QString prefix = name.left(name.lastIndexOf(QLatin1Char('_')));
        if (!keep.contains(prefix))
            QFile::remove(dir.filePath(name));
    }
}
