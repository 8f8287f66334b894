/*
 * Works out how long a step plays by trying several sources in a fixed order and taking the first
 * positive length, and turns seconds into text. The selected step may use its voice-over, because
 * the context holds a measured length for that step alone. Nothing is stored, so a result is only
 * as fresh as the step and context passed in.
 */
#include "app/screens/editor_screen/step_durations.h"

#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/services/export_cmd_builder.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFallbackSec = 10.0;

// NaN never counts as a length.
bool positive(double value) { return value > 0; }

double liveFrameSec(const StepData& step)
{
    const double text = ExportCmdBuilder::textDrivenDurationSec(step.template_.json);
    return positive(text) ? text : kFallbackSec;
}

bool hasVoiceOver(const StepData& step) { return step.voiceOverPath && !step.voiceOverPath->isEmpty(); }
} // namespace

double StepDurations::selectedStepSec(const StepData& step, const Context& context)
{
    if (context.liveFrameMode)
        return liveFrameSec(step);
    // The voice-over needs a path and a measured length. While the length is still 0 the rule
    // falls through to the clips, then to the text.
    if (hasVoiceOver(step) && positive(context.voDurationSec))
        return context.voDurationSec;
    const TemplateJson& body = step.template_.json;
    if (const double media = ExportCmdBuilder::videoInputsDurationSec(body); positive(media))
        return media;
    if (const double text = ExportCmdBuilder::textDrivenDurationSec(body); positive(text))
        return text;
    // A video time of 5 gives 5 s, while 0 gives the fallback of 10 s.
    if (body.isVideo)
        return body.wipeInfo.videoTimeSec >= 1 ? double(body.wipeInfo.videoTimeSec) : kFallbackSec;
    return 0;
}

double StepDurations::stepSecAt(const StepData& step, bool selected, const Context& context)
{
    if (context.liveFrameMode)
        return liveFrameSec(step);
    if (selected && hasVoiceOver(step) && positive(context.voDurationSec))
        return context.voDurationSec;
    if (const double media = ExportCmdBuilder::videoInputsDurationSec(step.template_.json); positive(media))
        return media;
    return ExportCmdBuilder::textDrivenDurationSec(step.template_.json);
}

double StepDurations::thumbnailSec(const ProjectModel& project)
{
    return project.exportThumbnail ? double(project.exportThumbnailMs) / 1000.0 : 0.0;
}

// An export thumbnail of 400 ms with steps of 6 s and 4 s gives 10.4. If selectedIndex matches no
// step, no voice-over length is used.
double StepDurations::timelineTotalSec(const ProjectModel& project, int selectedIndex, const Context& context)
{
    double total = thumbnailSec(project);
    for (int i = 0; i < int(project.steps.size()); ++i)
        total += stepSecAt(project.steps[size_t(i)], i == selectedIndex, context);
    return total;
}

QString StepDurations::formatDuration(double seconds)
{
    if (seconds > 0 && seconds < 1)
        return QStringLiteral("%1 ms").arg(std::llround(seconds * 1000));
    // Finite values are rounded to whole seconds, so 59.6 gives "01:00"; negative, infinite and
    // NaN values give "00:00".
    const long long whole = std::isfinite(seconds) ? std::max(0LL, std::llround(seconds)) : 0;
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString StepDurations::formatClock(double seconds)
{
    const long long whole = std::isfinite(seconds) ? std::max(0LL, std::llround(seconds)) : 0;
    // The hour test uses the rounded value: 3599.6 becomes "01:00:00" and 3725 becomes "01:02:05",
    // where formatDuration would give "62:05".
    if (!(seconds > 0 && seconds < 1) && whole >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(whole / 3600, 2, 10, QLatin1Char('0'))
            .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return formatDuration(seconds);
}
