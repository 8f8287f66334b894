#pragma once
// The outside facts and choosers the editor asks for, each replaceable (tests put fakes
// in place; reset() restores the real ones): folder and file choosers, the graphics
// probe, free space, the old-adapter check, media lengths, the signed-in user, timers.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/models/missing_media_entry.h"

class QWidget;
class UserRoles;
struct GraphicsCheckResult;

// A restartable one-shot delay (the auto-save); tests fire it by hand.
class EditorDelay {
public:
    virtual ~EditorDelay() = default;
    virtual void start(int ms, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
};

struct EditorSeams {
    // A folder the user chose, or "" when cancelled.
    std::function<QString(QWidget* parent, const QString& title)> chooseFolder;
    // A file of the kind the user chose again for a missing one, or "" when cancelled.
    std::function<QString(QWidget* parent, MissingMediaKind kind)> chooseMedia;
    std::function<QCoro::Task<std::optional<GraphicsCheckResult>>()> probeGraphics;
    // Free MiB of the drive holding the application's files; 0 when unknown.
    std::function<qint64()> freeSpaceMB;
    std::function<QCoro::Task<std::optional<QString>>()> oldGpuNeedingSafeGraphics;
    // Seconds of a media file; 0 or less when unknown.
    std::function<QCoro::Task<double>(QString path)> mediaDurationSec;
    std::function<UserRoles()> userRoles;
    std::function<std::unique_ptr<EditorDelay>()> makeDelay;
    // Picture bytes of a still or of a clip's frame; none on failure.
    std::function<QCoro::Task<std::optional<QByteArray>>(QString path, bool isImage)> extractThumbnail;
    // Whether the page starts the native canvas (tests without a native side leave it off).
    bool nativeCanvas = true;
    int canvasRetryMs = 500;
    int logoHintDelayMs = 3000;

    static EditorSeams& current();
    static void reset();
};
