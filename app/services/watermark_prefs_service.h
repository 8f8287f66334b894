#pragma once
// The last watermark design (tarnwick_watermark_prefs.json under the files folder) and
// the "watermarks" folder that holds rendered watermark PNGs and kept copies of the
// pictures used in them.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

struct WatermarkPrefs;

class WatermarkPrefsService {
public:
    // The stored design, with paths of pictures that no longer exist cleared; nothing
    // for a missing, unreadable or mistyped file.
    static QCoro::Task<std::optional<WatermarkPrefs>> load();
    // False when the file could not be written.
    static QCoro::Task<bool> save(WatermarkPrefs prefs);
    // "<watermark folder>/wm_<ms>.png", created empty and exclusively (a later name when
    // one of this millisecond exists). Throws when the folder cannot be made.
    static QCoro::Task<QString> newPngPath();
    // The picture's path to use from now on: unchanged when it already lies in the
    // watermark folder, else a copy "source_<ms><ext>" there; nothing when the file is
    // gone or the copy failed.
    static QCoro::Task<std::optional<QString>> copyImageToSafeStore(QString path);
    // Whether a path lies directly in the watermark folder (by resolved path).
    static bool inSafeStore(const QString& path);
    // Removes a rendered PNG of the watermark folder that nothing uses any more; other
    // paths are left alone.
    static bool discardRender(const QString& path);

    static QString prefsFile();
    static QString safeDirPath();
    // The lower-case extension with its dot, when shorter than 7 characters; else "".
    static QString extensionOf(const QString& path);
};
