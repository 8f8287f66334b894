/*
 * Turns a plan of what to keep into the argument list for one ffmpeg call. Trim mode and a split
 * plan with one region both become a single -ss/-t range, while several regions go through
 * concatGraph, which cuts each one and joins them in order. Times in the arguments pass through
 * timeText. No state is held between calls.
 */
#include "app/widgets/audio_editor_sheet/audio_export_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>

bool AudioExportCommand::isUnchanged(const Plan& plan, double durationSec)
{
    // The tolerances absorb rounding of the selection: for a 12.34 s file with its end at 12.3 the
    // gap is 0.04, so the file counts as whole.
    if (plan.trim)
        return plan.trimStart < 0.05 && std::abs(durationSec - plan.trimEnd) < 0.1;
    return plan.kept.size() == 1 && plan.kept.front().start <= 0.05 && std::abs(durationSec - plan.kept.front().end) < 0.1;
}

double AudioExportCommand::outputLength(const Plan& plan)
{
    if (plan.trim)
        return plan.trimEnd - plan.trimStart;
    double sum = 0;
    for (const AudioRegion& r : plan.kept)
        sum += std::max(0.0, r.end - r.start);
    return sum;
}

QString AudioExportCommand::timeText(double seconds)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is a point. Digits that do not fit the
    // buffer give "0", which becomes "0.0" below.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, int(end - buffer)) : QStringLiteral("0");
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString AudioExportCommand::concatGraph(const std::vector<AudioRegion>& kept)
{
    QStringList parts;
    QString labels;
    for (size_t i = 0; i < kept.size(); ++i) {
        const QString label = QStringLiteral("[a%1]").arg(i);
        // asetpts restarts each piece at time zero, which concat expects of its inputs.
        parts << QStringLiteral("[0:a]atrim=start=%1:end=%2,asetpts=PTS-STARTPTS%3")
                     .arg(timeText(kept[i].start), timeText(kept[i].end), label);
        labels += label;
    }
    parts << labels + QStringLiteral("concat=n=%1:v=0:a=1[out]").arg(kept.size());
    return parts.join(QStringLiteral("; "));
}

QStringList AudioExportCommand::arguments(const QString& input, const QString& output, const Plan& plan)
{
    // The container is named with -f because an output name such as "x.part" gives ffmpeg no
    // format to go by.
    const QStringList tail{QStringLiteral("-vn"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                           QStringLiteral("128k"), QStringLiteral("-f"), QStringLiteral("ipod"), QStringLiteral("-y"),
                           output};
    // -t takes a length, not an end: keeping 3 to 5 s gives -ss 3.0 -t 2.0.
    const auto range = [&](double start, double length) {
        return QStringList{QStringLiteral("-i"), input, QStringLiteral("-ss"), timeText(start), QStringLiteral("-t"),
                           timeText(length)}
            + tail;
    };
    if (plan.trim)
        return range(plan.trimStart, plan.trimEnd - plan.trimStart);
    if (plan.kept.size() == 1)
        return range(plan.kept.front().start, std::max(0.0, plan.kept.front().end - plan.kept.front().start));
    return QStringList{QStringLiteral("-i"), input, QStringLiteral("-filter_complex"), concatGraph(plan.kept),
                       QStringLiteral("-map"), QStringLiteral("[out]")}
        + tail;
}
