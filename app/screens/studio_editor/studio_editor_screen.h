#pragma once
// The studio editor: the editor of one studio composite on a canvas of a given size,
// over the native studio preview, with its timeline, tool bar, chroma sheet, undo and
// saving. It completes with the edited composite when the user saves (or, for a live
// frame, uses it in live), or with nothing when the user closes it. In logo mode saving
// writes the keyed logo "logo_thumb_<ms>.png" into the files folder, whose path the
// returned composite carries in `keyedPng` (and `thumb`).

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/models/studio_data.h"
#include "app/services/studio_editor_opener.h"

namespace engine_qt {
class TextureView;
}
class ChromaSampler;
class FrameBoxEditor;
class StudioLayerSources;
class StudioSavedParts;
class ChromaSheet;
class QVBoxLayout;
class QLabel;
class QPushButton;
class StudioBusyOverlay;
class StudioClipEffects;
class StudioEditorController;
class StudioPreviewBox;
class StudioTimelineView;
class StudioToolBar;
struct StudioEditorModel;

class StudioEditorScreen : public QWidget {
    Q_OBJECT
public:
    using Request = StudioEditorOpener::Request;
    using Opener = std::function<QCoro::Task<std::optional<StudioData>>(QWidget* parent, Request request)>;

    // Opens the editor in a window of its own and completes with its result.
    static QCoro::Task<std::optional<StudioData>> open(QWidget* parent, Request request);
    // Shows a screen made by the caller as a modal window, waits until it is done and
    // disposes of it; its result.
    static QCoro::Task<std::optional<StudioData>> showAndWait(StudioEditorScreen* screen);
    // Replaces the editor (tests install their own; null restores the real one).
    static void setOpener(Opener opener);
    static const QString& noForegroundMessage();

    explicit StudioEditorScreen(Request request, QWidget* parent = nullptr);
    ~StudioEditorScreen() override;

    StudioEditorController& controller() { return *controller_; }
    engine_qt::TextureView* textureView() const;
    StudioPreviewBox* previewBox() const { return preview_; }
    StudioTimelineView* timeline() const { return timeline_; }
    StudioToolBar* toolBar() const { return toolBar_; }
    StudioBusyOverlay* busyOverlay() const { return busy_; }
    ChromaSheet* chromaSheet() const { return chroma_; }
    QWidget* popup() const { return popup_; }
    // The clip editor's effect and watermark controls (null outside the clip editor).
    StudioClipEffects* clipEffects() const { return clip_; }

    // The edited composite once the user saved; nothing before or after a close.
    const std::optional<StudioData>& result() const { return result_; }
    bool isDone() const { return done_; }

    // False (with a notice where the user can act) while another save runs or nothing is picked.
    bool readyToSave();
    QCoro::Task<void> save();
    virtual QCoro::Task<void> useInLive();
    void closeWithoutResult();
    // A tool bar button, as if tapped.
    void triggerTool(const QString& id);
    void openChromaSheet();
    QCoro::Task<void> pickChromaColor();
    // Starts the engine preview (done once, after the screen's first paint).
    void start();
    // The deferred start has run to its end (settings read, preview started, filmstrip
    // and waveform loads begun), or stopped because the screen closed.
    bool startupFinished() const { return startupFinished_; }
    // "Proxy videos": the proxy manager over the screen; the preview restarts after it.
    QCoro::Task<void> openProxyManager();
    // Frame studio: the pick ring over the preview on or off.
    void setChromaPicking(bool on);
    ChromaSampler* chromaSampler() const { return sampler_; }
    StudioLayerSources& layerSources() { return *sources_; }
    StudioSavedParts& savedParts() { return *parts_; }
    // Frame studio: its source boxes and text sources (null in the studio editor).
    FrameBoxEditor* boxEditor() const { return boxes_.get(); }
    // Frame studio: the words dialog on the focused text.
    QCoro::Task<void> editTextWords();

signals:
    void done();

protected:
    StudioEditorScreen(Request request, bool frameStudio, QWidget* parent);
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Places the preview section, timeline and tool area for the current size.
    virtual void layoutSections();
    bool frameStudio() const;
    // The tool bar with the open popup above it.
    int toolAreaHeight() const;

    QWidget* appBar_ = nullptr;
    QWidget* previewSection_ = nullptr;
    StudioPreviewBox* preview_ = nullptr;
    StudioTimelineView* timeline_ = nullptr;
    QWidget* toolArea_ = nullptr;
    QVBoxLayout* toolAreaLayout_ = nullptr;
    StudioToolBar* toolBar_ = nullptr;

    void setBusy(bool on, double progress = 0, const QString& label = {});
    void refresh();
    void finish(std::optional<StudioData> result);

private:
    void build();
    void installShortcuts();
    QCoro::Task<void> startThenLoadThumbs();
    void toggleTool(const QString& id);
    bool frameTool(const QString& id);
    QWidget* framePopup(const QString& id);
    void showPopup();
    void closeTool();
    QCoro::Task<void> pickLayer(int layer);
    QString busyTitle() const;
    bool guarded() const;

    std::unique_ptr<StudioEditorController> controller_;
    std::unique_ptr<StudioLayerSources> sources_;
    std::unique_ptr<StudioSavedParts> parts_;
    std::unique_ptr<FrameBoxEditor> boxes_;
    QLabel* title_ = nullptr;
    QPushButton* action_ = nullptr;
    QWidget* popup_ = nullptr;
    ChromaSheet* chroma_ = nullptr;
    ChromaSampler* sampler_ = nullptr;
    StudioBusyOverlay* busy_ = nullptr;
    StudioClipEffects* clip_ = nullptr;
    std::optional<StudioData> result_;
    bool done_ = false;
    bool started_ = false;
    bool awaitingFirstPaint_ = false;
    bool startupFinished_ = false;
};
