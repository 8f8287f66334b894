#pragma once
// Web page boxes: the address dialog with its rewrite of video links into the services'
// player pages, the page sizes, the one page that takes mouse and keyboard, the desk's
// paused and muted marks, the Web pages list and the two polls of the program engine
// (media state for the player bars, and whether interaction is still open).
//
// Both polls are single flight: a tick that finds its poll waiting skips, so an older
// reply never overwrites a newer one. The interaction poll also drops a reply when the
// operator switched interaction while it was on its way.

#include "app/screens/live_studio/sources/screen_part.h"
#include "app/services/live/browser_media.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class LiveSource;
class LiveStudio;

class WebPages : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinPageW = 160;
    static constexpr int kMaxPageW = 3840;
    static constexpr int kMinPageH = 120;
    static constexpr int kMaxPageH = 2160;

    static WebPages* attach(LiveStudio* screen);
    static WebPages* of(const LiveStudio* screen);

    // ---- Addresses ----
    // The address in the player-only form: video links of the two services become their
    // embed player addresses; any other text comes back trimmed, as typed.
    static QString playerOnlyUrl(const QString& text);
    // A start time ("90", "1m30s", "1H2M3S") in whole seconds, 0 … 2^31-1.
    static int youTubeSeconds(const std::optional<QString>& text);
    static bool hasBuiltInPlayer(const std::optional<QString>& url);

    // ---- Page sizes ----
    struct SizeChoice {
        QString key;
        QString label;
    };
    // The five presets, then "fit" and "custom".
    static std::vector<SizeChoice> sizeChoices();
    static QString currentSizeChoice(const LiveSource& source);
    static bool pageSizeAllowed(int width, int height);
    // A "Use size" press: the pair when both fields hold an allowed size, else none.
    static std::optional<std::pair<int, int>> readPageSize(const QString& width, const QString& height);

    // ---- Dialogs ----
    // None when cancelled, "" when left empty, else the player-only form of the address.
    QCoro::Task<std::optional<QString>> askBrowserUrl(std::optional<QString> initial = std::nullopt);
    QCoro::Task<std::optional<std::pair<int, int>>> askBrowserSize(int width, int height);

    // ---- The desk's marks (program scene window indexes; not saved) ----
    void toggleBrowserInteract(int win);
    std::optional<int> interactWin() const { return interactWin_; }
    const QSet<int>& paused() const { return paused_; }
    const QSet<int>& muted() const { return muted_; }
    // The list's play/pause and mute buttons.
    void togglePaused(int win);
    void toggleMuted(int win);
    // Every push of the active scene plays and unmutes all pages again.
    void clearMarks();
    // A new program scene forgets the interacting page.
    void sceneSelected();

    // ---- The program scene's pages ----
    std::vector<std::pair<int, LiveSource>> browserWindowsInScene() const;
    QCoro::Task<void> openBrowserList();

    // ---- Polls ----
    QCoro::Task<void> pollBrowserMedia();
    QCoro::Task<void> pollBrowserInteract();
    const std::map<int, BrowserMedia>& browserMedia() const { return media_; }
    std::uint64_t playerBarTick() const { return barTick_; }
    // The player bars repaint with the values they hold now.
    void bumpPlayerBarTick();

signals:
    void playerBarTicked();

private:
    explicit WebPages(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void setInteractWin(std::optional<int> win);
    void rebuild();
    void fire(QCoro::Task<void>&& task);

    LiveStudio* screen_;
    std::optional<int> interactWin_;
    std::uint64_t interactSwitches_ = 0;
    QSet<int> paused_;
    QSet<int> muted_;
    std::map<int, BrowserMedia> media_;
    std::uint64_t barTick_ = 0;
    bool mediaPolling_ = false;
    bool interactPolling_ = false;
};
