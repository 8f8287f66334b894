#pragma once
// The engine job map of the editor's selected step, built for the engine preview: a still
// while the user edits, playback, and the full-screen step preview. It has the export's
// shape without the encoder keys; every build writes its pictures into a work folder of
// its own, which the receiver of the result owns.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "app/models/project_model.h"

struct TemplateModel;

// One build's result: the map, the step length it was built for, the canvas aspect ratio,
// the audio track list and the work folder.
struct PreviewData {
    Json params;
    double durationSec = 0;
    double aspectRatio = 1;
    Json audioTracks;
    QString workDir;
};

// The preview canvas of a template size at a quality in percent.
struct PreviewCanvas {
    int width = 0;
    int height = 0;
    double sx = 1;
    double sy = 1;

    double meanScale() const { return (sx + sy) / 2; }
    double aspectRatio() const { return height > 0 ? double(width) / double(height) : 1.0; }
    static PreviewCanvas of(int templateWidth, int templateHeight, int quality);
};

struct PreviewBuildRequest {
    int stepIndex = 0;
    int quality = 100;
    double stepSec = 0;              // the step length of the editor's rules
    bool buildWithoutLength = false; // a step without length is built as 1 s instead of giving nothing
    std::optional<int> excludeTextIndex; // the text box being edited live on the canvas
    bool forPlayback = false;
    // While the editor edits (no playback being started or running) the still leaves the
    // L-band out; playback and the full-screen preview carry it.
    bool staticEdit = true;
    bool logoLocked = false;   // the agency logo shows on this step whatever the step says
    bool blankStrips = false;  // the ticker panel shows the strips being edited
    bool liveFrameMode = false;
    QString tempRoot;                // where the work folder goes; empty: the private temporary folder
    Json timestampSegments;          // this build's stamp segments, or null
    // The template's local graphics file; empty: ExportCmdBuilder::resolveGfxAsset.
    std::function<QCoro::Task<QString>(TemplateModel)> resolveGfx;
    // False once the screen that asked has gone: the build then ends without a result.
    std::function<bool()> stillShown;
};

class PreviewParamsBuilder {
public:
    static constexpr int kPreviewFps = 25;

    // Nothing when the step has no length (and the request does not build it anyway), when
    // the screen went away during a wait, or when the build failed (logged).
    static QCoro::Task<std::optional<PreviewData>> build(ProjectModel project, PreviewBuildRequest request);

    static QString workDirPrefix() { return QStringLiteral("tarnwick_npreview_"); }
    // Deletes the work folders under `root` except those in `keep` (whole paths).
    static void removeWorkDirs(const QString& root, const QStringList& keep);
};
