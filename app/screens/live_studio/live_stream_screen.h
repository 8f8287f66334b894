#pragma once
// The live studio opened on one live project (the active one when opened without an
// id): it loads the project's scene book, runs the program engine's preview, pushes the
// program scene to the engine and saves the book back. The desk's other parts plug
// their steps into `StudioHooks` and see the screen as a `LiveStudio`; only the screen's
// own source, the desk frame and the app's entry include this header.
//
// Nothing here holds a reference into the scene book across a wait: a step that waited
// finds its scene again by id, and gives up when the book was loaded anew meanwhile
// (`LiveStudioState::loadEpoch`) or the screen is gone.

#include "app/screens/live_studio/base/live_studio.h"
#include "app/services/live/live_poll_clock.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>

class LiveStudioDesk;
class QLabel;
class PcLayout;
struct LiveStudioState;
struct StudioHooks;
enum class StudioOrientation;

class LiveStreamScreen : public LiveStudio {
    Q_OBJECT
public:
    explicit LiveStreamScreen(QString projectId = {}, QWidget* parent = nullptr);
    LiveStreamScreen(QString projectId, QWidget* parent, StudioHooks hooks);
    ~LiveStreamScreen() override;

    QString projectId() const override;
    LiveStudioState& state() override { return *state_; }
    const LiveStudioState& state() const override { return *state_; }
    StudioHooks& hooks() override { return *hooks_; }
    // The opening steps ran (project loaded, preview asked for).
    bool opened() const override { return opened_; }
    // The text of the toast shown last (empty before the first).
    QString lastToast() const override { return lastToast_; }

    // ---- The scene book ----
    QCoro::Task<void> loadProject(QString id) override;
    // Encodes the book; with a project open stores it on the record and queues the write
    // without waiting; then the after-save steps. An encoding failure reaches the caller.
    void saveScenes() override;
    void onSceneChanged() override;
    void msCommit() override;
    QCoro::Task<void> switchLiveProject(QString id) override;

    // ---- Scenes ----
    QCoro::Task<void> selectScene(int index) override;
    // A program switch is held for a moment after the last one while the engine runs.
    bool switchHeld() const override;
    // Starts that hold (only while the engine preview runs).
    void holdSwitch() override;
    QCoro::Task<void> setOrientation(StudioOrientation orientation) override;
    // The engine map of the program scene, with the preset audio entries; empty when
    // there is no program scene.
    QString activeNativePayload() override;
    QCoro::Task<void> pushActiveScene(bool withTransition = false) override;

    // ---- The engine preview ----
    // Starts the preview when it does not run, else stops it; true when it runs after.
    QCoro::Task<bool> addCamera() override;
    QCoro::Task<void> restartPreview() override;
    QCoro::Task<void> pcAutoStartProgram() override;

    void toast(const QString& text) override;

    // ---- Leaving ----
    // The exit question; confirmed, the studio closes (stopping the output) and leaves.
    QCoro::Task<void> confirmExit() override;

    // ---- Canvas editing ----
    // The edited scene, layout mode, undo and redo, snapping and drawing order.
    PcLayout& pcLayout() override { return *pcLayout_; }
    StudioCanvas& canvas() override;

    // ---- The desk frame ----
    LiveStudioDesk* desk() const { return desk_; }
    StudioDesk* deskFrame() const override;

private:
    QCoro::Task<void> open(QString id);
    QCoro::Task<void> afterFirstFrame();
    void initState();
    void saveScenesAfter();
    void queueStore(const QString& text);
    void storeOutcome(bool written);
    void applyLayerHidesWhenChanged();
    void pollTick();
    void closeStudio();
    void rebuildWhenHoldEnds();
    // The page's leave guard: holds every leave until the question was answered.
    bool mayLeave();
    void refresh();

    // Held apart so the screen's includers need not compile the scene book.
    std::unique_ptr<LiveStudioState> state_;
    std::unique_ptr<StudioHooks> hooks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool opened_ = false;
    bool closed_ = false;
    bool storeFailing_ = false;
    bool autoStarting_ = false;
    bool stopping_ = false;
    bool leaveConfirmed_ = false;
    bool askingLeave_ = false;
    std::int64_t switchHeldUntil_ = 0;
    std::unique_ptr<LivePollClock::Ticker> pollTicker_;
    QString lastToast_;
    QLabel* summary_ = nullptr;
    QLabel* picture_ = nullptr;

    // ---- Canvas editing ----
    std::unique_ptr<PcLayout> pcLayout_;

    // ---- The desk frame ----
    LiveStudioDesk* desk_ = nullptr;
};
