#pragma once
// How long a step of a news project plays. A step stores no length: it is worked out
// from its voice-over, its unmuted clips, its text boxes and its template, in seconds.

#include <QString>

struct StepData;
struct TemplateJson;
class ProjectModel;

class StepDurations {
public:
    // What the rules need to know of the editor besides the step itself.
    struct Context {
        bool liveFrameMode = false;
        // Measured voice-over length of the selected step (0 when none or not measured).
        double voDurationSec = 0;
    };

    // Seconds the template's text boxes need: the largest of
    // in-time + filled items x (stay time, or 3 s without one); 0 without text.
    static double textDrivenDurationSec(const TemplateJson& body);
    // The longest summed play length of one unmuted video box; 0 without one.
    static double mediaLengthSec(const TemplateJson& body);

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
