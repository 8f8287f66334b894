#pragma once
// The overlay and sound sections of the editor's engine preview map: the station logo,
// the ticker and exclusive band strips, the L-band, and the step's sound as audio tracks
// (milliseconds) and as the engine's audio sources (seconds). Stickers and template
// sticker inputs have the export's shape and come from the export builder.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/models/project_model.h"

struct PreviewCanvas;

class PreviewSections {
public:
    // The paths of the ticker and band strips one build rendered (none: not rendered).
    struct Strips {
        std::optional<QString> scroll;
        std::optional<QString> exclusive;
    };

    // 13 keys; the logo is drawn only when `wanted` and the station logo has a file.
    static void addLogo(Json& map, const ProjectModel& project, bool wanted);
    // Renders the strips the step shows into `workDir` (the band into "exclusive").
    static QCoro::Task<Strips> renderStrips(ProjectModel project, int stepIndex, QString workDir, PreviewCanvas canvas);
    // 14 keys. `blankStrips`: the ticker panel shows the strips being edited, so the
    // engine draws neither.
    static void addBands(Json& map, const ProjectModel& project, const StepData& step, const PreviewCanvas& canvas,
                         const Strips& strips, bool blankStrips);
    // 12 keys; empty lists and zeros when `active` is false or the size has no L-band.
    static void addLband(Json& map, const ProjectModel& project, const StepData& step, const PreviewCanvas& canvas,
                         bool active);

    // The step's sound: clip sounds (without a usable voice-over, outside live-frame
    // mode), looped music, the voice-over. Each clip's own volume is its gain.
    static Json audioTracks(const StepData& step, bool liveFrameMode);
    static Json audioSources(const Json& tracks, const StepData& step);
    static bool hasUsableVoiceOver(const StepData& step);

    // The engine's index of the step's sticker `index`: its place among the stickers
    // sent (those whose picture exists); none when it was not sent.
    static std::optional<int> engineStickerIndex(const StepData& step, int index);

    // Engine sources for playback starting at `startSec`: sources that began earlier
    // start at once with their trim moved on, sources that have ended are left out.
    static Json shiftedAudioSources(const Json& sources, double startSec);
};
