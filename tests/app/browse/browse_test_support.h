/*
 * Gathers the isolated home, task running and event waiting under one namespace for the browse
 * tests, and adds two picture helpers.
 */
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/event_wait.h"

namespace browsetest {

using testsupport::IsolatedHome;
using testsupport::run;

using testsupport::spin;
using testsupport::waitUntil;

// Saves a picture of the widget as <build>/screenshots/browse_<name>.png.
inline bool saveShot(QWidget* w, const QString& name)
{
    return testsupport::saveShot(w, QStringLiteral("browse_") + name);
}

// A small PNG made at test time.
inline QString makePng(const QString& path, QColor a, QColor b)
{
    QImage img(160, 90, QImage::Format_RGB32);
    // Cells are 20 x 15 pixels, 8 across and 6 down. The top left cell has sum 0 and gets b, its
    // right neighbour a.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, ((x / 20 + y / 15) % 2) ? a : b);
    // QImage::save creates no folders, so the parent has to exist first.
    QDir().mkpath(QFileInfo(path).path());
    img.save(path);
    return path;
}

} // namespace browsetest
