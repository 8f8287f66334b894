#pragma once
// The pictures a composite screen hands back when it closes: a JPEG of the preview,
// and the keyed foreground frame placed on a transparent canvas (the logo PNG).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

struct StudioData;
struct StudioEditorModel;

class StudioThumbs {
public:
    using Stage = std::function<void(double progress, const QString& label)>;
    // A call to the engine that gives no answer within this time counts as failed.
    static constexpr int kEngineTimeoutMs = 5000;
    // The limit the calls use (kEngineTimeoutMs); a test of what follows a silent engine
    // may shorten it, 0 gives the standard one back.
    static int engineTimeoutMs();
    static void setEngineTimeoutForTesting(int ms);

    // JPEG of the running preview (up to 5 grab attempts), or null.
    static QCoro::Task<std::optional<QByteArray>> buildStudioThumb(Stage onStage = {});
    // The keyed frame at the play position on a canvas-size transparent PNG in the files
    // folder (logo_thumb_<ms>.png); its path, or null.
    static QCoro::Task<std::optional<QString>> buildLogoThumb(const StudioEditorModel& m, Stage onStage);
    // The foreground drawn where it sits in the composite, on a transparent W x H canvas.
    static QImage composeLogoThumb(const QImage& picture, const StudioData& data, int canvasW, int canvasH);
    // The foreground's picture at source time t: decoded here for still pictures, else
    // through the engine. Null when there is none.
    static QCoro::Task<QImage> fgFrame(QString path, bool isImage, double t);
    // Where the live thumbnail goes: <files>/live_scene_thumb/frame_<ms>.jpg; its path.
    static std::optional<QString> writeLiveThumb(const QByteArray& jpeg);
};
