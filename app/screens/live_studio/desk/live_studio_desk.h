#pragma once
// The live studio's desk: the frame every desk panel lives in. Wider than tall, the head
// bar (File menu, the show's name, the head buttons), the top bar, the monitors with the
// side panel at their right, and the bottom docks; taller than wide, the portrait layout
// (preview with the tool rail, scrub bars on air, guest strip, then the sources
// view, the scene grid or the properties panel). The full screen typing view and the full
// screen program picture replace either. Panels of the studio's other parts are named
// slots (DeskHooks::fillSlot) showing a placeholder until those parts fill them.
//
// A state change asks for a build; builds run once per event-loop turn, never inside a
// paint. The page is rebuilt only when what it is made of changed; slot widgets, the side
// panel, the docks and the controls are kept and moved, so a panel keeps its focus and
// its typing across builds.

#include "app/screens/live_studio/base/studio_desk.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DeskControls;
class DeskDocks;
class DeskFileMenu;
class DeskKeys;
class DeskMonitors;
class DeskPaletteKeeper;
class DeskSidePanel;
class SceneThumbs;
class StudioPreview;
class LiveStudio;
class QVBoxLayout;
enum class StudioInspector;
struct DeskHooks;
struct LiveStudioState;
struct ZqColors;

class LiveStudioDesk : public QWidget, public StudioDesk {
    Q_OBJECT
public:
    enum class Layout { landscape, portrait, textFull, fullscreenPreview };
    // The desk has one design, the desktop one.
    static constexpr bool zqDesktop = true;
    static constexpr const char* kTimelineDockName = "deskTimelineDock";

    explicit LiveStudioDesk(LiveStudio& screen, QWidget* parent = nullptr);
    ~LiveStudioDesk() override;

    LiveStudio& screen() { return screen_; }
    LiveStudioState& state();
    const LiveStudioState& state() const;
    DeskHooks& hooks();
    // The desk colour set.
    const ZqColors& colors() const;

    // ---- Builds ----
    // Asks for one build in this event-loop turn (several asks build once).
    void requestBuild() override;
    void buildNow();
    // Runs `step` after the current frame: all steps asked in one turn run in one
    // queued call, in the order asked.
    void afterFrame(std::function<void()> step);
    int builds() const { return builds_; }
    Layout layout() const { return layout_; }
    // The named slot's widget, kept for the desk's life (the filler's, or a placeholder).
    // A new one is made in `home`, the widget it goes into, when the caller names one
    // that is not shown yet (else in the parking): moving a built panel restyles it whole.
    QWidget* slot(const QString& name, const QString& title, QWidget* home = nullptr);
    // Moves the kept widgets inside `container` out of it before it goes.
    void park(QWidget* container);
    // Sends one kept slot widget back to the parking.
    void parkKept(QWidget* kept);

    // ---- Side panel and inspector ----
    void setSideTab(const QString& tab) override;
    // Leaves the full screen typing view, opens the kind's panel on the Properties tab.
    void zqOpenTool(StudioInspector kind) override;
    void zqOpenScroll(int index) override;
    void goHome();
    void inspectorBack();
    QString inspectorTitle() const;
    // The slot the Properties card shows: a selected box shows its source's panel.
    QString propsCardSlot() const;
    bool pcShowLayoutProps() const;
    bool pcItemPanel() const;
    std::optional<QString> pcInspectorGraphic() const override;
    bool pcGraphicGone() const;
    // No editing handles on the surface: in studio mode every surface but the stage,
    // outside it while on air.
    bool cleanPreview(bool stageSurface = false) const;
    bool hasSelection() const;
    void deselectAll();

    // ---- View tools ----
    // Studio mode with the stage monitor layout and the Program monitor not enlarged.
    bool stageMode() const;
    void zoomFit();
    void zoomTo(double zoom);

    // ---- Docks ----
    // The tab of the shared dock a narrow row folds its docks into.
    void setSharedDockTab(const QString& key);
    // "panels" or "timeline"; nothing when that view already shows.
    void setBottomView(const QString& view);
    DeskDocks* docks() const { return docks_; }
    DeskSidePanel* sidePanel() const { return side_; }
    DeskFileMenu* fileMenu() const { return fileMenu_; }
    DeskKeys* keys() const { return keys_; }
    DeskMonitors* monitors() const { return monitors_; }
    StudioPreview* preview() const { return preview_; }
    void syncStudioPreview() override;
    QWidget* deskWidget() override { return this; }
    SceneThumbs* thumbs() const { return thumbs_; }
    // After this frame: the linked texts, then one studio preview sync.
    void queuePreviewSync();

    // ---- Controls ----
    // Starts or stops the output with `record` as the start-mode preset.
    void zqStart(bool record);
    void toggleStudio();
    void exitStudio();
    QString outputPhase() const;
    bool outputPhaseRunning() const;

    // ---- File menu ----
    void newScene();

    // ---- Text views ----
    void toggleTextPortrait();
    // The device orientations a phone would allow; a desktop window has none to set.
    void applyOrientationLock() override {}

    // ---- Look ----
    // The live appearance changed: every piece of the desk takes its colours as it is
    // built, so the page, the side panel, the docks, the monitors and every kept panel
    // are built again in the colours now in force (a panel's typing and focus go with it).
    void restyle();
    int restyles() const { return restyles_; }

    // ---- Preferences ----
    QCoro::Task<void> loadStudioPrefs();
    void saveStudioPrefs() override;
    bool prefsLoaded() const { return prefsLoaded_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Everything the page shows; what its widgets are made of besides the landscape
    // page's bars (shapeKey); the parts that page shows in its head bar alone (barKey).
    QString pageKey() const;
    QString shapeKey() const;
    QString pageParts() const;
    QString barKey() const;
    QString headKey() const;
    void rebuildPage(const QString& shape);
    QWidget* buildPage();
    void swapTopBar();
    void swapHeadBar();
    QWidget* buildLandscape();
    QWidget* buildPortrait();
    QWidget* buildTextFull();
    QWidget* buildFullscreenPreview();
    QWidget* buildHeadBar(QWidget* parent);
    QWidget* buildTopBar(QWidget* parent);
    QWidget* buildBottomBar(QWidget* parent);
    QWidget* buildBottom(QWidget* parent);
    QString selectionKey() const;
    void applyStoredPrefs();
    void installPreviewHooks();
    void applyOwnLook();
    void buildKeptPanels();
    void dropKeptPanels();

    LiveStudio& screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QVBoxLayout* root_ = nullptr;
    QWidget* page_ = nullptr;
    QWidget* parking_ = nullptr;
    // The landscape page and its bottom holder the kept panels are made in, until the
    // first build takes them.
    QPointer<QWidget> firstPage_;
    QPointer<QWidget> firstBottom_;
    QString pageKey_;
    QString shapeKey_;
    // What the page's bars were built from beside its shape: the head bar's tags and the
    // top bar's layout-mode pills.
    QString headKey_;
    QString barKey_;
    QPointer<QWidget> headBar_;
    bool pageEditBoxes_ = false;
    QPointer<QWidget> topBar_;
    Layout layout_ = Layout::landscape;
    QHash<QString, QPointer<QWidget>> slots_;
    DeskSidePanel* side_ = nullptr;
    DeskDocks* docks_ = nullptr;
    DeskFileMenu* fileMenu_ = nullptr;
    DeskKeys* keys_ = nullptr;
    DeskMonitors* monitors_ = nullptr;
    StudioPreview* preview_ = nullptr;
    SceneThumbs* thumbs_ = nullptr;
    DeskPaletteKeeper* keeper_ = nullptr;
    int restyles_ = 0;
    std::function<void()> stopWatchingCalls_;
    bool buildPending_ = false;
    bool framePending_ = false;
    std::vector<std::function<void()>> frameSteps_;
    int builds_ = 0;
    QString lastSelection_;
    bool prefsLoaded_ = false;
    QString storedPrefs_;
    bool saveAfterLoad_ = false;
};
