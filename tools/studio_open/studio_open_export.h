#pragma once
// The export of one composite: a one-step project whose single clip box covers the
// canvas and holds the composite as its media item (kept length as its duration),
// rendered through the export plug-in into an MP4.

#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QString>

#include "app/models/project_model.h"

ProjectModel studioOpenProject(const StudioData& composite, QSize canvas);
QCoro::Task<bool> studioOpenExport(StudioData composite, QSize canvas, QString outputPath);

// The clip editor's hand-back stored on a plain media item of the clip, as the video
// panel stores it: kept parts as trim information, the tracking effect when edited and
// the watermark fields when edited (cleared by a map without a PNG).
VideoFileItem studioOpenClipItem(const StudioData& result);
// A one-step project around that item, rendered into an MP4.
QCoro::Task<bool> studioOpenExportClip(StudioData result, QSize canvas, QString outputPath);
