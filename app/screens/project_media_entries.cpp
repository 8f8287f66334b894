/*
 * Scans the steps of a project for media and pairs each find with an action that removes it from a
 * copy. The actions hold step and input positions, not pointers, so they stay usable after the
 * scanned project is gone. They fit only a copy whose steps and inputs still stand in the same
 * order.
 */
#include "app/screens/project_media_entries.h"

#include "app/models/project_model.h"

namespace {
void clearProjectInputMedia(ProjectModel& copy, size_t step, size_t input)
{
    if (step >= copy.steps.size() || input >= copy.steps[step].inputs().size())
        return;
    // The box itself stays in place, so clearing one entry does not shift the positions the other
    // entries hold.
    TemplateInput& box = copy.steps[step].inputs()[input];
    box.videoFiles.clear();
    box.thumbOverride.reset();
}
} // namespace

std::vector<ProjectMediaEntry> collectProjectMedia(const ProjectModel& project)
{
    std::vector<ProjectMediaEntry> entries;
    for (size_t s = 0; s < project.steps.size(); ++s) {
        const StepData& step = project.steps[s];
        const QString stepLabel = QStringLiteral("Step %1 \u00B7 ").arg(s + 1);
        // Numbers restart in each step and count only boxes that hold files: if the first of three
        // video boxes is empty, the others are labelled Video 1 and Video 2 while their stored
        // positions are 1 and 2.
        int videos = 0;
        int stickers = 0;
        for (size_t i = 0; i < step.inputs().size(); ++i) {
            const TemplateInput& box = step.inputs()[i];
            if (box.videoFiles.empty())
                continue;
            const bool video = box.type == InputType::video;
            if (!video && box.type != InputType::sticker)
                continue;
            ProjectMediaEntry e;
            e.label = stepLabel + (video ? QStringLiteral("Video %1").arg(++videos)
                                         : QStringLiteral("Sticker %1").arg(++stickers));
            e.icon = video ? ProjectMediaEntry::Icon::video : ProjectMediaEntry::Icon::sticker;
            e.clear = [s, i](ProjectModel& copy) { clearProjectInputMedia(copy, s, i); };
            entries.push_back(std::move(e));
        }
        if (step.voiceOverPath && !step.voiceOverPath->isEmpty())
            entries.push_back({stepLabel + QStringLiteral("Voice Over"), ProjectMediaEntry::Icon::voiceOver, true,
                               [s](ProjectModel& copy) {
                                   // The split data goes together with the path, so the copy keeps
                                   // none for a voice-over it no longer has.
                                   if (s < copy.steps.size()) {
                                       copy.steps[s].voiceOverPath.reset();
                                       copy.steps[s].voSplitData.reset();
                                   }
                               }});
        if (step.bgMusicPath && !step.bgMusicPath->isEmpty())
            entries.push_back({stepLabel + QStringLiteral("Background Music"), ProjectMediaEntry::Icon::music, false,
                               [s](ProjectModel& copy) {
                                   if (s < copy.steps.size()) {
                                       copy.steps[s].bgMusicPath.reset();
                                       copy.steps[s].bgSplitData.reset();
                                   }
                               }});
    }
    return entries;
}
