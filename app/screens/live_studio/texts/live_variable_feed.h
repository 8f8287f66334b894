#pragma once
// Live variables on the studio's boxes: values reach every bound text, picture box and
// source window; the phones' characters server sets and deletes values and sends
// election states; the election board feeds the "el_" variables. Lives as a child of the
// studio screen, beside its text renderer, and owns the project's election board.
//
// Values that phones send are checked where they become paths: a picture or clip value
// is taken only when empty or a regular file inside the characters folder.

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class CharactersServer;
class LiveStudio;
class LiveTextRenderer;
struct LiveTextRef;

class LiveVariableFeed : public QObject {
    Q_OBJECT
public:
    ~LiveVariableFeed() override;
    static constexpr int kMaxRemoteIndex = 200;

    // Creates the feed (and the text renderer when missing) as children of the screen and
    // makes the feed the owner of the book's election board. Attach before the project
    // loads, right after the screen is made.
    static LiveVariableFeed* attach(LiveStudio* screen);
    static LiveVariableFeed* of(const LiveStudio* screen);

    // ---- Seams ----
    // The studio's media picker for one item: pictures only, or pictures and videos.
    std::function<QCoro::Task<std::optional<QString>>(bool picturesOnly)> pickMedia;
    // The copy of a picture the engine fills a box with (LiveFillImage by default).
    std::function<QCoro::Task<std::optional<QString>>(QString path)> optimizePicture;

    // ---- Values on boxes ----
    void pushVariableToBoxes(const QString& name, const std::optional<QString>& exceptTextId = std::nullopt);
    QCoro::Task<void> applyBoxPicture(LiveTextRef ref, std::optional<QString> path);
    void bindTextToVariable(const QString& textId, const std::optional<QString>& name);
    int boundBoxCount(const QString& name) const;
    QCoro::Task<std::optional<QString>> pickVariableValue(LiveVarType type);

    // ---- The characters server ----
    QCoro::Task<void> wireCharactersServer(CharactersServer& server);
    void setVariableValueRemotely(const QString& name, int index, const QString& value);
    void deleteVariableValueRemotely(const QString& name, int index);
    void applyRemoteElectionState(ElectionState state);
    // The folder phones upload into, as last answered; empty before the first wiring.
    QString charactersFolder() const { return charactersFolder_; }

    // ---- The election board ----
    ElectionBoard& board() { return board_; }
    int boardRevision() const { return board_.revision(); }
    void bumpBoardRevision();
    void onElectionSaved();
    void syncElectionVariables();

    static bool sameWords(const QStringList& a, const QStringList& b) { return a == b; }
    // A picture or clip value a phone may set: empty, or a regular file inside `folder`.
    static bool remoteMediaAllowed(const QString& value, const QString& folder);

signals:
    void boardChanged();

private:
    explicit LiveVariableFeed(LiveStudio* screen, LiveTextRenderer* renderer);
    bool shown() const;
    void refreshScreen();
    QCoro::Task<QString> answerFolder();

    QPointer<LiveStudio> screen_;
    QPointer<LiveTextRenderer> renderer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    ElectionBoard board_;
    QString charactersFolder_;
    // While the board is synced, saves and the program push wait for its end.
    bool deferred_ = false;
    bool deferredSave_ = false;
    bool deferredPush_ = false;
};
