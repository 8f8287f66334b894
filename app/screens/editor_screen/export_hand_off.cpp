/*
 * Decides whether the export button can go ahead and which page it leads to. It works only on the
 * project and roles passed in and keeps no state, so the checks can run in any order.
 */
#include "app/screens/editor_screen/export_hand_off.h"

#include <QStringList>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/step_durations.h"
#include "app/services/user_roles.h"

namespace {
bool hasPath(const std::optional<QString>& path) { return path && !path->isEmpty(); }
} // namespace

std::vector<int> ExportHandOff::stepsWithoutAudioOrVideo(const ProjectModel& project)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < project.steps.size(); ++i) {
        const StepData& step = project.steps[i];
        double unmutedMedia = 0;
        // Adds up the lengths of the unmuted video inputs only. A step whose sole media is a muted
        // 10 s clip totals 0 and is listed unless it has a voice-over or music path; unmuting the
        // clip takes it off the list.
        for (const TemplateInput& input : step.inputs())
            if (input.type == InputType::video && !input.audioMuted)
                for (const VideoFileItem& item : input.videoFiles)
                    unmutedMedia += item.effectiveDurationSec();
        if (!hasPath(step.voiceOverPath) && !(unmutedMedia > 0) && !hasPath(step.bgMusicPath))
            numbers.push_back(int(i) + 1);
    }
    return numbers;
}

QString ExportHandOff::cannotExportText(const std::vector<int>& steps)
{
    QStringList names;
    for (int n : steps)
        names << QStringLiteral("Step %1").arg(n);
    return names.join(QStringLiteral(", "))
           + QStringLiteral(" has no audio or video.\n\nAdd at least one audio or video file to each step to export.");
}

ExportHandOff::Route ExportHandOff::routeFor(const UserRoles& roles)
{
    // The export right is looked at for reporters only; other user types never reach that test.
    if (roles.userType() != QLatin1String("reporter"))
        return Route::exportScreen;
    return roles.canExportVideo() ? Route::choiceSheet : Route::uploadScreen;
}
