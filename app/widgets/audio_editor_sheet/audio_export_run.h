#pragma once
// Writes the kept audio to "<files>/edited_audio_<ms>.m4a": ffmpeg writes a temporary
// name beside it, renamed only when the run succeeded, so a failed or cancelled run
// (its run group cancelled) leaves no file.

#include <qcoro/qcorofwd.h>

#include <QString>

#include "app/services/ffmpeg_service.h"
#include "app/widgets/audio_editor_sheet/audio_export_command.h"

class AudioExportRun {
public:
    struct Outcome {
        bool ok = false;
        QString path; // the finished file when ok
    };

    static QCoro::Task<Outcome> run(QString inputPath, AudioExportCommand::Plan plan, FFmpegService::Group group,
                                    FFmpegService::Progress onProgress);
    // The folder the results go to (the app's files folder).
    static QString outputFolder();
};
