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
