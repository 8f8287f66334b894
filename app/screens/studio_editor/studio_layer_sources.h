#pragma once
// The media of a composite's three layers: picking and removing the background, the
// foreground and the overlay, preparing a GIF or a long clip for a live frame, and the
// foreground crop. Shared by the studio editor and the frame studio; the screen owns it
// and hands in how it shows its busy card.

#include <QPointer>
#include <QString>

#include <qcoro/qcorofwd.h>

#include <functional>

class QWidget;
class StudioEditorController;
struct StudioData;

class StudioLayerSources {
public:
    using Busy = std::function<void(bool on, double progress, const QString& label)>;

    StudioLayerSources(StudioEditorController& controller, QWidget* host, Busy busy);

    QCoro::Task<void> pickForeground();
    QCoro::Task<void> pickBackground();
    QCoro::Task<void> pickOverlay();
    void removeBackground();
    void removeOverlay();
    // Studio editor: the crop screen on the foreground clip (free crop, or the crop
    // modes in clip mode).
    QCoro::Task<void> openFgCrop();

    // The frame studio's foreground centred and filling the canvas.
    static void fitFrameToCanvas(StudioData& data);
    static bool isGif(const QString& path);
    // Above this length a live frame's clip is cut to a window first.
    static constexpr double kLongFrameSec = 10.5;

private:
    bool gone() const;
    // Applies a new foreground in one step after an undo snapshot.
    void setForeground(const QString& path, bool still, bool gif, double durationSec, int rotation);
    QCoro::Task<bool> prepareGif(QString* path, double* durationSec, double probed);
    QCoro::Task<void> trimLongFrame();

    StudioEditorController& c_;
    QPointer<QWidget> host_;
    Busy busy_;
};
