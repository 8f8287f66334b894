#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// Keeps pictures picked for project-wide overlays (ticker, exclusive band, advert,
// sticker, station logo) inside the app's own storage when the picked file could vanish:
// one in a temporary or cache folder, or any file outside the app's folder when the
// caller insists. Kept copies go to "<files>/picked_images/<prefix>_<µs>.<ext>" and are
// never deleted here.
//
// Which folder a path lies in is decided on the resolved path, component by component:
// "<files>/../x" and a sibling "<files>2/x" are outside the app's folder.
class PickedMediaStore {
public:
    // The path to use from now on: a kept copy, or the given path. Never fails: a failed
    // copy leaves the given path.
    static QCoro::Task<QString> keepImage(QString path, QString prefix, bool alwaysCopy = false);
    // A readable local file for a path or a content address, or nothing.
    static QCoro::Task<std::optional<QString>> readableCopy(QString path);
    // Case-sensitive: "Content://" is not one.
    static bool isContentUri(const QString& text);
    static QCoro::Task<bool> isGif(QString path, QString displayName);

    // Building blocks, open for tests.
    static QString extOf(const QString& path);
    // True when `path` resolves to `root` itself or something below it.
    static bool isInside(const QString& path, const QString& root);
    // In the user's private temporary folder, or a "saf_images" folder.
    static bool inCache(const QString& path);
    // A new kept-picture path (the folder is created); empty when it cannot be.
    static QString target(const QString& prefix, const QString& extension);
};
