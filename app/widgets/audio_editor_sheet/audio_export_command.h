#pragma once
// The ffmpeg arguments that write the kept audio of the editor to a file: one range with
// -ss/-t, or several regions cut and joined in one filter graph. Pure functions.

#include <QString>
#include <QStringList>

#include <vector>

#include "app/widgets/audio_editor_sheet/audio_region_model.h"

class AudioExportCommand {
public:
    // What is kept: one range of file time, or the kept regions in order.
    struct Plan {
        bool trim = true;
        double trimStart = 0;
        double trimEnd = 0;
        std::vector<AudioRegion> kept; // split mode
    };

    // True when the plan keeps the whole file (nothing to write).
    static bool isUnchanged(const Plan& plan, double durationSec);
    // Seconds the output will last.
    static double outputLength(const Plan& plan);
    // Arguments for ffmpeg, always audio only (a clip's picture never reaches the file),
    // AAC at 128 kbit/s in an MP4 audio container written to `output`.
    static QStringList arguments(const QString& input, const QString& output, const Plan& plan);
    // "[0:a]atrim=start=S:end=E,asetpts=PTS-STARTPTS[a0]; ...; [a0][a1]concat=n=2:v=0:a=1[out]"
    static QString concatGraph(const std::vector<AudioRegion>& kept);
    // Shortest decimal text that reads back as the same double, whole values with ".0".
    static QString timeText(double seconds);
};
