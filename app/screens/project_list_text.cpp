/*
 * Pure text builders for the project cards: each result depends only on the arguments, so the
 * caller supplies the current time.
 */
#include "app/screens/project_list_text.h"

#include <QStringList>

#include "app/models/project_model.h"

namespace ProjectListText {

QString age(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("Just now");
    // Each unit is a truncating division of the one before: 7199 seconds give 119 minutes, then 1
    // hour, so the text is "1h ago".
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    // English month names whatever the locale.
    static const char* const kProjectListMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid date does not get this far: secsTo() returns 0 for it, which reads as "Just now".
    // month() counts from 1, hence the minus 1 in the lookup.
    const QDate day = date.date();
    return QStringLiteral("%1 %2").arg(day.day()).arg(QLatin1String(kProjectListMonths[day.month() - 1]));
}

QString projectInfo(const ProjectModel& project)
{
    const int steps = int(project.steps.size());
    QStringList parts{steps == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(steps)};
    // A kind with no inputs is left out, so two steps with three video inputs and no text inputs
    // read "2 steps · 3 video".
    qsizetype videos = 0;
    qsizetype texts = 0;
    for (const StepData& step : project.steps) {
        videos += qsizetype(step.template_.json.videoInputs().size());
        texts += qsizetype(step.template_.json.textInputs().size());
    }
    if (videos > 0)
        parts << QStringLiteral("%1 video").arg(videos);
    if (texts > 0)
        parts << QStringLiteral("%1 text").arg(texts);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString sceneCount(int scenes)
{
    return scenes == 1 ? QStringLiteral("1 scene") : QStringLiteral("%1 scenes").arg(scenes);
}

} // namespace ProjectListText
