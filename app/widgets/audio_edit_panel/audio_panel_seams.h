#pragma once
// Where the audio panel's files come from, each replaceable (tests put fakes in place;
// reset() restores the application's own): the picker, saved parts, system and cloud speech, the
// audio editor and the length probe.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

#include "app/models/saved_video_part.h"
#include "app/services/cloud_tts_provider.h"
#include "app/widgets/audio_editor_sheet/audio_editor_result.h"

class QWidget;

struct AudioPanelSeams {
    // One audio file, or the path of one clip, chosen by the user; none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickAudio;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickVideo;
    // Whether the open project has saved parts, and the one the user chose.
    std::function<bool()> hasSavedParts;
    std::function<QCoro::Task<std::optional<SavedVideoPart>>(QWidget* context)> pickSavedPart;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, CloudTtsProvider provider)> openCloudTts;
    // The voices installed on this computer: the path of the WAV file made, or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> openSystemTts;
    std::function<QCoro::Task<std::optional<AudioEditorResult>>(QWidget* context, QString path, QColor accent, QString title)>
        openAudioEditor;
    // Seconds of a media file; 0 or less when unknown.
    std::function<QCoro::Task<double>(QString path)> mediaDurationSec;

    static AudioPanelSeams& current();
    static void reset();
};
