#pragma once
// What the logo and overlay panels do: choose a logo picture or clip, key a clip in the
// studio editor, show or hide the logo, its position per scene, and the overlay
// library's picks, choice, removal, switch and zoom. The media picker and the studio
// editor are seams. After every wait a step touches the state only while the studio
// is still there; a dismissed picker, a cancelled editor or a picked item without a
// path changes nothing. The logo cannot change while the show is live.

#include "app/models/studio_data.h"
#include "app/models/video_file_item.h"
#include "app/services/studio_editor_opener.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveChannelGraphics;
class QWidget;
enum class PickerMode;

class LiveLogoActions : public QObject {
    Q_OBJECT
public:
    using PickMedia =
        std::function<QCoro::Task<std::vector<VideoFileItem>>(QWidget* context, PickerMode mode, bool multiple)>;
    using EditStudio =
        std::function<QCoro::Task<std::optional<StudioData>>(QWidget* context, StudioEditorOpener::Request request)>;

    // The studio editor's canvas for a logo clip.
    static constexpr int kStudioSide = 500;

    // The actions of the graphics (made on first use, living as long as the graphics).
    static LiveLogoActions* of(LiveChannelGraphics* graphics);

    // ---- Seams ----
    // The media picker: the picked items, none when dismissed.
    PickMedia pickMedia;
    // The studio editor: the edited composite, none when cancelled.
    EditStudio editStudio;

    LiveChannelGraphics* graphics() const { return graphics_; }
    // Streaming or recording runs.
    bool live() const;

    // ---- Logo ----
    QCoro::Task<void> pickLogo(QWidget* context);
    QCoro::Task<void> openStudio(QWidget* context, StudioData composite);
    // The studio editor on a copy of the logo's composite, so a cancel leaves it alone.
    QCoro::Task<void> openGreenShade(QWidget* context);
    void setLogoVisible(bool visible);
    void setLogoPerScene(bool perScene);
    // A picked clip as the editor gets it: the clip as foreground with the green key on.
    static StudioData clipComposite(const VideoFileItem& clip);

    // ---- Overlay library ----
    QCoro::Task<void> pickOverlay(QWidget* context);
    QCoro::Task<void> selectOverlay(QString path);
    void removeOverlayAt(const QString& path);
    void setOverlayVisible(bool visible);
    // A zoom slider move (held within 1 .. 4) goes to the engine; its end saves.
    void slideOverlayZoom(double zoom);
    void endOverlayZoom();

private:
    explicit LiveLogoActions(LiveChannelGraphics* graphics);
    bool there() const;
    void mirrorLogo();
    void changed();
    // Restarts the engine preview when it runs and the show is not live: the logo file
    // travels in the preview's start message.
    QCoro::Task<void> restartPreviewForLogo();
    void sendOverlayValues();

    QPointer<LiveChannelGraphics> graphics_;
};
