#pragma once
// The full-screen editor of one 3D studio, opened from the studio source of the live
// desk for one studio window of a scene. It edits the studio document and the window's
// settings, shows the studio live in the preview engine (window 900) with edits sent
// 50 ms after the last change, saves "studio.json" and hands the settings back on Done.

#include "app/config/zq_colors.h"
#include "app/models/live/studio_box_choice.h"
#include "app/screens/live_studio_workspace/studio_edit_history.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"
#include "app/services/live/live_poll_clock.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class StudioPointer;
class StudioTextBox;
class StudioViewport;
class StudioViews;
class StudioTimeline;
class StudioPeoplePanel;
class StudioLightsPanel;
class StudioLookPanel;
class ZqSegmented;

class LiveStudioWorkspace : public QWidget {
public:
    using Json = nlohmann::ordered_json;

    enum class Tab { Look, People, Lights, Camera };

    static constexpr const char* kRoute = "liveStudioWorkspace";

    // Opens the workspace as a full-window page and completes when it closes: with the
    // window settings Done gave, or nothing.
    static QCoro::Task<std::optional<Json>> open(QWidget* context, std::vector<StudioBoxChoice> choices, int outW,
                                                 int outH, QString folder, Json settings);

    LiveStudioWorkspace(std::vector<StudioBoxChoice> choices, int outW, int outH, QString folder, Json settings,
                        QWidget* parent = nullptr);
    ~LiveStudioWorkspace() override;

    // The one way to change the document or the settings.
    void edit(const std::function<void()>& change, const QString& key = {}, bool restart = false);
    void select(StudioWorkspaceModel::Sel kind, const QString& id = {});
    void schedulePush();
    void pushNow();
    void undoStep();
    void redoStep();
    void deleteSelected();
    QCoro::Task<void> save();
    QCoro::Task<void> done();
    QCoro::Task<void> close();

    // The first of "<prefix>_1", "<prefix>_2", … not among `ids`.
    static QString newId(const QString& prefix, const std::vector<QString>& ids);

    // Panels fill these; each is rebuilt only when its tab, the selection or its rows
    // change (`rows` names the set of rows); between rebuilds its controls follow the
    // maps through the refreshers it adds.
    using PanelBuilder = std::function<void(QVBoxLayout* rows)>;
    using PanelRows = std::function<QString()>;
    void setPanel(Tab tab, PanelBuilder builder, PanelRows rows = {});
    // The panel of a selected motion key, shown whatever tab is open.
    void setKeyPanel(PanelBuilder builder, PanelRows rows)
    {
        keyPanel_ = std::move(builder);
        keyRows_ = std::move(rows);
    }
    // Runs after every change while the current panel stands.
    void addRefresher(std::function<void()> refresh);
    // Runs after every change for the life of the workspace (the views strip, the timeline).
    void addRebuildHook(std::function<void()> hook);
    // Runs on every frame while a motion plays and on the frame it stops (the timeline's
    // playhead); nothing else is rebuilt while playing.
    void addPlaybackHook(std::function<void()> hook) { playbackHooks_.push_back(std::move(hook)); }
    bool isAdvanced() const { return advanced_; }
    std::map<QString, QByteArray>& viewThumbs() { return viewThumbs_; }
    const QString& folder() const { return folder_; }
    QWidget* viewsStripSlot() const { return viewsSlot_; }
    QWidget* timelineSlot() const { return timelineSlot_; }

    StudioWorkspaceModel& model() { return model_; }
    Json& asset() { return model_.asset; }
    Json& inst() { return inst_; }
    bool isDirty() const { return dirty_; }
    bool isSaving() const { return saving_; }
    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    int panelBuilds() const { return panelBuilds_; }
    StudioViewport* viewport() const { return viewport_; }
    StudioTextBox* nameField() const { return name_; }
    StudioPointer& pointer() { return *pointer_; }
    StudioViews& views() { return *views_; }
    StudioTimeline& timeline() { return *timeline_; }
    StudioPeoplePanel& people() { return *people_; }
    StudioLightsPanel& lights() { return *lights_; }
    StudioLookPanel& look() { return *look_; }
    const std::vector<StudioBoxChoice>& boxChoices() const { return choices_; }
    // Refreshes the screen from the maps after a change that is no edit (selection, playhead).
    void rebuildNow() { rebuild(); }
    bool isClosed() const { return closed_; }

    // Test seam: what answers "Save changes?" ("cancel", "leave", "save" or nothing).
    using SaveChangesPrompt = std::function<QCoro::Task<std::optional<QString>>(QWidget*)>;
    void setSaveChangesPromptForTesting(SaveChangesPrompt prompt) { prompt_ = std::move(prompt); }
    // Runs the frame tick once at the clock's time.
    void tickForTesting() { tick(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTopBar();
    QWidget* buildRail();
    void buildKeys();
    QCoro::Task<void> start();
    // The app's own navigation (the side menu, a route) leaving a studio with changes.
    QCoro::Task<void> askBeforeLeaving();
    void shutDown();
    QCoro::Task<void> pollStatus();
    void tick();
    void rebuild();
    void rebuildPanel(bool force = false);
    void refreshTopBar();
    void finish(std::optional<Json> result);
    bool isOpen() const;
    static QCoro::Task<std::optional<QString>> askSaveChanges(QWidget* at);
    QCoro::Task<void> showSaveFailed();

    const ZqColors& colors_;
    std::vector<StudioBoxChoice> choices_;
    int outW_, outH_;
    QString folder_;
    Json inst_;
    StudioWorkspaceModel model_;
    StudioEditHistory history_;
    bool dirty_ = false;
    bool saving_ = false;
    bool advanced_ = false;
    bool ownsPreview_ = false;
    bool stoppedPreview_ = false;
    bool closed_ = false;
    bool askingToLeave_ = false;
    std::vector<std::function<void()>> playbackHooks_;
    Tab tab_ = Tab::Look;
    std::optional<StudioCam> sentCam_;
    std::map<QString, QByteArray> viewThumbs_;
    std::int64_t openedAtMs_;
    std::unique_ptr<LivePollClock::Ticker> ticker_;
    std::unique_ptr<LivePollClock::Ticker> poll_;
    std::unique_ptr<LivePollClock::Ticker> pushTicker_;
    int panelBuilds_ = 0;
    std::map<Tab, PanelBuilder> panels_;
    std::map<Tab, PanelRows> panelRows_;
    PanelBuilder keyPanel_;
    PanelRows keyRows_;
    QString keyRows() const { return keyRows_ ? keyRows_() : QString(); }
    std::vector<std::function<void()>> refreshers_;
    std::vector<std::function<void()>> rebuildHooks_;
    QString panelShape_;
    SaveChangesPrompt prompt_;
    std::unique_ptr<StudioPointer> pointer_;
    std::unique_ptr<StudioViews> views_;
    std::unique_ptr<StudioTimeline> timeline_;
    std::unique_ptr<StudioPeoplePanel> people_;
    std::unique_ptr<StudioLightsPanel> lights_;
    std::unique_ptr<StudioLookPanel> look_;
    int addBarTab_ = -1;

    StudioTextBox* name_ = nullptr;
    QAbstractButton* undoButton_ = nullptr;
    QAbstractButton* redoButton_ = nullptr;
    QAbstractButton* saveButton_ = nullptr;
    QAbstractButton* doneButton_ = nullptr;
    ZqSegmented* mode_ = nullptr;
    QWidget* rail_ = nullptr;
    StudioViewport* viewport_ = nullptr;
    QScrollArea* panelArea_ = nullptr;
    QWidget* viewsSlot_ = nullptr;
    QWidget* timelineSlot_ = nullptr;
};
