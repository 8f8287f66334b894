#pragma once
// The frame of the edited scene: picking one (a GIF becomes a 25 fps clip, a video goes
// through the trim dialog), trimming it again, removing and selecting it, picking its
// key colour on the Preview, putting back a template frame's playable copy and baking
// the trimmed clip before a template is saved.
//
// Every step that waits finds the edited scene again afterwards and drops its result
// when the scene or the studio changed meanwhile.

#include "app/models/studio_data.h"
#include "app/screens/live_studio/frames/frame_trim_dialog.h"

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class LiveScene;
class StudioCanvas;

class SceneFrameOverlay {
public:
    static constexpr int kThumbTimeoutMs = 10000;

    struct Picked {
        QString path;
        bool isImage = false;
    };
    explicit SceneFrameOverlay(StudioCanvas& layout);

    // Seams the studio fills and tests replace: the media picker, the trim dialog and the
    // frame's thumbnail.
    std::function<QCoro::Task<std::optional<Picked>>()> pickFile;
    std::function<QCoro::Task<std::optional<FrameTrimDialog::Result>>(QString path, double probedSec,
                                                                      FrameTrimDialog::Build build)>
        trimDialog;
    std::function<QCoro::Task<std::optional<QByteArray>>(QString path, bool isImage)> thumbnail;

    bool busy() const { return busy_; }
    // Marks the frame as busy (its actions disabled) for work of another part, such as a
    // template package being written.
    void setBusy(bool on);

    // The composite a newly picked frame gets: fitted whole, keyed green when `keyed` (a
    // picked video; a photo or a GIF is not).
    static StudioData newComposite(const QString& path, bool isImage, double seconds, bool keyed);
    // ffmpeg takes its arguments as a list, so any path reaches it as it is: nothing is
    // copied (a copy in a shared folder could be planted).
    static QString ffmpegSafeSrc(const QString& path) { return path; }

    QCoro::Task<void> pickFrame();
    QCoro::Task<std::optional<FrameTrimDialog::Result>> trimOverlayFile(QString path);
    QCoro::Task<void> retrimOverlay();
    void removeFrame();
    void selectFrame();
    void framePickOn();
    void framePickOff();
    // A template frame's playable copy, made again when its file is gone.
    // True when the scene got a new copy.
    QCoro::Task<bool> ensureFrameFile(QString sceneId, bool portrait);
    // Every template frame of the book that lost its copy (the news editor deletes its
    // temporary copies when it closes) gets one again; the program scene goes out again.
    QCoro::Task<void> ensureAllFrameFiles();
    // Before a template is saved: the kept parts baked into one stored clip and a fresh
    // thumbnail. False stops the save.
    QCoro::Task<bool> commitFrame();

private:
    // A frame change of the scene on program goes to the program engine at once.
    void pushIfOnProgram(const QString& sceneId);
    LiveScene* stillEdited(const QString& sceneId, bool portrait);
    // The frames per second of a clip on disk; 0 when it cannot be read.
    static QCoro::Task<double> clipFps(QString path);
    QCoro::Task<void> refreshThumb(QString sceneId, bool portrait, QString path, bool isImage);

    StudioCanvas& layout_;
    bool busy_ = false;
};
