#pragma once
// Copies of the pictures and clips the user picks for the channel graphics and scene
// backgrounds, kept in the app's files folder so the settings name a path that stays.
// Copies are made on a worker thread; a stamped copy (overlays, backgrounds) is a direct
// child of its folder under a fresh name that is never overwritten; a picked file that
// already is the target is used as it is; a failed copy answers the picked path.

#include <qcoro/qcorofwd.h>

#include <QString>

class LiveStableCopy {
public:
    // The extension of a source as a copy carries it: from the file name only (never a
    // folder), lower-cased, letters and digits kept; empty when nothing is left.
    static QString extensionOf(const QString& source);
    // "<stem>.<ext>", or the stem alone without an extension.
    static QString fileName(const QString& stem, const QString& source);

    // <files>/live_logo.<ext>, replacing an earlier copy of that name.
    static QCoro::Task<QString> stableLogo(QString source);
    // <files>/live_overlays/ovl_<µs>.<ext>.
    static QCoro::Task<QString> stableOverlay(QString source);
    // <files>/live_bg/bg_<µs>.<ext>.
    static QCoro::Task<QString> stableBackground(QString source);

    // Copies `source` to `target` (temporary name, then rename, on a worker); the target's
    // path when it is there afterwards, else the source.
    static QCoro::Task<QString> copyInto(QString source, QString target);

private:
    static QCoro::Task<QString> stableStamped(QString source, QString folder, QString prefix);
};
