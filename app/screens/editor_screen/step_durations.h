#pragma once
// How long a step of a news project plays. A step stores no length: it is worked out
// from its voice-over, its unmuted clips, its text boxes and its template, in seconds.

#include <QString>

struct StepData;
class ProjectModel;

class StepDurations {
public:
    // What the rules need to know of the editor besides the step itself.
    struct Context {
        bool liveFrameMode = false;
        // Measured voice-over length of the selected step (0 when none or not measured).
        double voDurationSec = 0;
    };

    // The text-driven length of a template and the length of its longest unmuted clip
    // box are the export's own (ExportCmdBuilder), so preview and export agree.

    // The selected step: live frame, voice-over, media, text, the template's own
    // video time (10 s when below 1), else 0.
    static double selectedStepSec(const StepData& step, const Context& context);
    // A step of the strip: live frame, voice-over (only the selected one), media, text.
    // Unlike the selected-step rule a step with nothing to measure gives 0.
    static double stepSecAt(const StepData& step, bool selected, const Context& context);
    // The export thumbnail shown at the head of the video (0 without one).
    static double thumbnailSec(const ProjectModel& project);
    // Thumbnail plus every step by the strip rule.
    static double timelineTotalSec(const ProjectModel& project, int selectedIndex, const Context& context);

    // "400 ms" below one second, else "mm:ss" (minutes keep all their digits).
    static QString formatDuration(double seconds);
    // The same, but "hh:mm:ss" from one hour on (the status strip and the input list).
    static QString formatClock(double seconds);
};
