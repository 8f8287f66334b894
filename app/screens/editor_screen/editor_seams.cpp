/*
 * Supplies the working versions of the functions the editor calls for outside facts and dialogs,
 * built from Qt and the application's services. One shared set is built on first use and handed
 * out by reference, so replacing a member changes what every later caller gets. Asynchronous
 * members return the service's task for the caller to await.
 */
#include "app/screens/editor_screen/editor_seams.h"

#include <qcoro/qcorotask.h>

#include <QFileDialog>
#include <QStorageInfo>
#include <QTimer>

#include "app/utils/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/services/device_resources_service.h"
#include "app/widgets/graphics_check_service.h"
#include "app/services/media_service.h"
#include "app/services/user_roles.h"

namespace {
class TimerDelay : public EditorDelay {
public:
    TimerDelay() { timer_.setSingleShot(true); }
    void start(int ms, std::function<void()> fire) override
    {
        // Drops the callback of the previous start. Without this, each restart would add another
        // connection and one timeout would run them all.
        timer_.disconnect();
        QObject::connect(&timer_, &QTimer::timeout, std::move(fire));
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

QString filterFor(MissingMediaKind kind)
{
    switch (kind) {
    case MissingMediaKind::audio:
        return QStringLiteral("Audio (*.mp3 *.m4a *.aac *.wav *.ogg *.opus *.flac)");
    case MissingMediaKind::image:
        return QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.heic *.heif *.bmp *.gif)");
    case MissingMediaKind::video:
        return QStringLiteral("Videos (*.mp4 *.mov *.mkv *.webm *.avi *.m4v)");
    case MissingMediaKind::logo:
        // Has no filter of its own and takes the mixed picture and video filter below.
        break;
    }
    return QStringLiteral("Media (*.png *.jpg *.jpeg *.webp *.heic *.mp4 *.mov *.mkv *.webm)");
}

EditorSeams realSeams()
{
    EditorSeams s;
    s.chooseFolder = [](QWidget* parent, const QString& title) {
        return QFileDialog::getExistingDirectory(parent, title);
    };
    s.chooseMedia = [](QWidget* parent, MissingMediaKind kind) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose the file again"), QString(), filterFor(kind));
    };
    s.probeGraphics = [] { return GraphicsCheckService::probe(); };
    s.freeSpaceMB = []() -> qint64 {
        const QStorageInfo storage(AppDirs::files());
        if (!storage.isValid())
            return 0;
        // Whole MiB, rounded down: 1,572,864 bytes free gives 1.
        return storage.bytesAvailable() / (1024 * 1024);
    };
    s.oldGpuNeedingSafeGraphics = [] { return DeviceResourcesService::oldGpuNeedingSafeGraphics(); };
    s.mediaDurationSec = [](QString path) { return MediaService::getMediaDurationSec(std::move(path)); };
    s.userRoles = [] { return AuthService::instance().roles(); };
    s.makeDelay = []() -> std::unique_ptr<EditorDelay> { return std::make_unique<TimerDelay>(); };
    s.extractThumbnail = [](QString path, bool isImage) { return MediaService::extractThumbnail(std::move(path), isImage); };
    return s;
}
} // namespace

EditorSeams& EditorSeams::current()
{
    static EditorSeams seams = realSeams();
    return seams;
}

// Assigns into the same object, so references already taken from current() stay valid and see the
// real functions again. Delays made earlier are not replaced.
void EditorSeams::reset() { current() = realSeams(); }
