#pragma once
// The studio's side of the live text boxes: builds them for the engine (one batch after
// each push for the texts without a build, a debounced render after each edit), updates
// an engine item in place while its text keeps one and pushes the whole scene when the
// set of items changed. It lives as a child of the studio screen and fills the screen's
// text slots.
//
// No step keeps a pointer to a text across a wait: it finds the text again by project,
// orientation, scene id and text id, and stops when the text or the screen is gone.

#include "app/models/json_read.h"

#include <qcoro/qcorofwd.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LiveScene;
class LiveStudio;
struct LiveText;
struct LiveFontSource;

// Where a text lives, so a step that waited finds it again.
struct LiveTextRef {
    QString projectId;
    bool portrait = false;
    QString sceneId;
    QString textId;
};

class LiveTextRenderer : public QObject {
    Q_OBJECT
public:
    ~LiveTextRenderer() override;
    static constexpr int kRenderDelayMs = 140;
    static constexpr int kBatchTries = 4;

    // Creates the renderer as a child of the screen and fills the screen's text slots;
    // the one already attached when there is one.
    static LiveTextRenderer* attach(LiveStudio* screen);
    static LiveTextRenderer* of(const LiveStudio* screen);

    // ---- Seams (the font service by default) ----
    std::function<LiveFontSource(const QString& fontFamily)> fontSource;
    std::function<QCoro::Task<void>(QString family)> ensureFont;

    // ---- Finding texts ----
    // The text's place in the current orientation's scenes; none when it is in none.
    std::optional<LiveTextRef> refOf(const QString& textId) const;
    LiveText* find(const LiveTextRef& ref) const;

    // ---- Building ----
    // Builds one text's engine lines, signatures and style; never fails.
    QCoro::Task<void> buildLiveText(LiveTextRef ref);
    // Starts a batch build of the texts without a build yet of the program scene and, in
    // studio mode, of the Preview scene.
    void maybeRenderTexts();
    // Done once the scene's texts are built: a batch under way is waited for, then what
    // the scene still lacks is built. A switch that waits for it airs the scene whole.
    QCoro::Task<void> textsReadyFor(QString sceneId);
    // Debounced render of one text after an edit; typing passes save false.
    void scheduleLiveTextRender(const QString& textId, int delayMs = kRenderDelayMs, bool save = true);
    QCoro::Task<void> runLiveTextRender(LiveTextRef ref, bool save);
    // Rebuilds the text and updates the engine: in place while its item stays, else the
    // whole program scene.
    QCoro::Task<void> applyTextEdit(LiveTextRef ref, bool save = true);

    // ---- Questions ----
    bool isTypingIn(const QString& textId) const;
    // The text's index among the stage scene's engine items, or -1.
    int engineTextIndex(const QString& textId) const;
    bool busyBatch() const { return batch_ != nullptr; }
    // Nothing under way: no render waiting out its delay or running, no batch, and no
    // push a batch sent (its end looks for unbuilt texts again and may start the next).
    bool idle() const { return !batch_ && renderTimers_.isEmpty() && rendering_.isEmpty() && batchPushes_ == 0; }
    int buildTries(const QString& textId) const { return buildTries_.value(textId); }
    bool settled(const QString& textId) const { return settled_.contains(textId); }
    int panelGeneration(const QString& textId) const { return panelGen_.value(textId); }

    // ---- Drafts (what is being typed into a box, not yet in its items) ----
    QString draft(const QString& textId) const { return drafts_.value(textId); }
    void setDraft(const QString& textId, const QString& text, std::optional<int> item = std::nullopt);
    void clearDraft(const QString& textId);
    std::optional<int> draftItem(const QString& textId) const;

    // ---- Caches ----
    void forgetDroppedTextCaches();
    void forgetTextBuilds();
    // A new project: every text is built afresh by the batch.
    void resetTextBatches();
    void textPanelStale(const QString& textId);
    // Drops the text's timer (a deleted text).
    void cancelRender(const QString& textId);
    // The screen closes: timers end, nothing runs after a wait.
    void dispose();

    // The locked texts a frame scene receives from its template.
    static std::vector<LiveText> lockedTextsFrom(const Json& texts);

signals:
    // A text's build changed what the desk shows.
    void textsChanged();
    // An auto-sized text got its size fitted (px at output resolution), for an open panel.
    void textFitted(const QString& textId, double px);
    // A text's panel state must be built afresh (its content changed elsewhere, or the
    // text is gone).
    void panelDropped(const QString& textId);
    // The caches now hold only these texts (those of the current orientation's scenes).
    void cachesPruned(const QSet<QString>& liveIds);

private:
    struct BatchInFlight;
    explicit LiveTextRenderer(LiveStudio* screen);
    // The scene's texts that have words and neither a build nor a settled try.
    std::vector<LiveTextRef> unbuiltIn(const LiveScene* scene) const;
    bool shown() const;
    // Builds `pending` as the batch under way (`batch_`), then pushes the program scene.
    QCoro::Task<void> runBatch(std::vector<LiveTextRef> pending);
    // The program scene pushed after a batch, counted in `batchPushes_` until it ends.
    QCoro::Task<void> pushAfterBatch();
    QCoro::Task<void> fireRender(LiveTextRef ref, std::uint64_t token, int delayMs, bool save);
    void refreshScreen();

    QPointer<LiveStudio> screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QHash<QString, QString> drafts_;
    QHash<QString, int> draftItems_;
    QHash<QString, std::uint64_t> renderTimers_;   // text id → token of its pending timer
    std::uint64_t timerSeq_ = 0;
    QSet<QString> rendering_;
    QSet<QString> renderAgain_;
    QSet<QString> settled_;
    QHash<QString, int> buildTries_;
    std::shared_ptr<BatchInFlight> batch_;
    int batchPushes_ = 0;
    QHash<QString, int> panelGen_;
};
