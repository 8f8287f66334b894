#pragma once
// The live studio as its desk areas see it: the open show's state and hooks, the scene
// book's save, the program scene's switch and push, the engine preview, the toasts and
// the canvas editing. `LiveStudio` (on top of the studio) is the one
// implementation; an area takes a `LiveStudio&` and never the screen itself, so the
// areas sit below the screen and the desk frame that compose them.
//
// Nothing here holds a reference into the scene book across a wait: a step that waited
// finds its scene again by id, and gives up when the book was loaded anew meanwhile
// (`LiveStudioState::loadEpoch`) or the studio is gone.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

class PcLayout;
class StudioCanvas;
class StudioDesk;
struct LiveStudioState;
struct StudioHooks;
enum class StudioOrientation;

class LiveStudio : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToastMs = 1800;
    static constexpr int kPollMs = 400;
    static constexpr int kSwitchHoldMs = 1000;
    static constexpr int kAutoStartMs = 1500;
    static constexpr int kAfterFirstFrameMs = 600;

    using QWidget::QWidget;
    ~LiveStudio() override;

    virtual QString projectId() const = 0;
    virtual LiveStudioState& state() = 0;
    virtual const LiveStudioState& state() const = 0;
    virtual StudioHooks& hooks() = 0;
    // The opening steps ran (project loaded, preview asked for).
    virtual bool opened() const = 0;
    // The text of the toast shown last (empty before the first).
    virtual QString lastToast() const = 0;

    // ---- The scene book ----
    virtual QCoro::Task<void> loadProject(QString id) = 0;
    // Encodes the book; with a project open stores it on the record and queues the write
    // without waiting; then the after-save steps. An encoding failure reaches the caller.
    virtual void saveScenes() = 0;
    virtual void onSceneChanged() = 0;
    virtual void msCommit() = 0;
    virtual QCoro::Task<void> switchLiveProject(QString id) = 0;

    // ---- Scenes ----
    virtual QCoro::Task<void> selectScene(int index) = 0;
    // A program switch is held for a moment after the last one while the engine runs.
    virtual bool switchHeld() const = 0;
    // Starts that hold (only while the engine preview runs).
    virtual void holdSwitch() = 0;
    virtual QCoro::Task<void> setOrientation(StudioOrientation orientation) = 0;
    // The engine map of the program scene, with the preset audio entries; empty when
    // there is no program scene.
    virtual QString activeNativePayload() = 0;
    virtual QCoro::Task<void> pushActiveScene(bool withTransition = false) = 0;

    // ---- The engine preview ----
    // Starts the preview when it does not run, else stops it; true when it runs after.
    virtual QCoro::Task<bool> addCamera() = 0;
    virtual QCoro::Task<void> restartPreview() = 0;
    virtual QCoro::Task<void> pcAutoStartProgram() = 0;

    virtual void toast(const QString& text) = 0;

    // ---- Leaving ----
    // The exit question; confirmed, the studio closes (stopping the output) and leaves.
    virtual QCoro::Task<void> confirmExit() = 0;

    // ---- Canvas editing ----
    // The edited scene, layout mode, undo and redo, snapping and drawing order.
    virtual PcLayout& pcLayout() = 0;
    // The same, as the areas below the canvas (frames, graphics) see it.
    virtual StudioCanvas& canvas() = 0;

    // ---- The desk frame, as far as the areas ask it (none before it is built) ----
    virtual StudioDesk* deskFrame() const = 0;

signals:
    // Every toast, also while the studio is hidden.
    void toasted(const QString& text);
    void studioChanged();
};
