#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class QImage;

// Small still pictures of graphics (GFX) videos for lists: the first frame, 240 pixels
// wide, keyed by brightness so that a black background shows as transparent, kept as
// PNG in "<files>/luma_thumbs" and remembered for the run. Two requests for one picture
// share the work; at most three pictures are made at a time, the rest wait in arrival
// order. Failures never reach the caller: they answer nothing and are tried again on
// the next request.
class LumaGfxThumbService {
public:
    static constexpr int kWidth = 240;
    static constexpr int kSlots = 3;

    // The picture of a local graphics file, or nothing when none could be made.
    static QCoro::Task<std::optional<QString>> fromLocal(qint64 templateId, QString localPath);

    // "lumathumb_<template id>_<hash of the path>".
    static QString keyFor(qint64 templateId, const QString& localPath);
    static QString folder();
    // Alpha from brightness: 0 up to 0.1, 1 from 0.24, linear between (colours kept).
    static void applyLumaKey(QImage& rgba);
    static int alphaForRgb(int r, int g, int b);

    static void resetForTesting();
};
