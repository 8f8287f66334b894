#pragma once
// The studio's channel graphics on the engines: the clock, the two scroll tickers, the
// logo with its overlay library, the active scene's stickers and the scene background.
// It keeps their global settings (settings "live_stamp", "live_scroll", "live_scroll2",
// "live_logo"), resolves each graphic's applied position for the program scene, sends
// the program engine its messages, and gives the studio preview the preview-monitor
// gate its mirrored messages pass. The studio shell reaches it through its hooks; the panels call
// its members.
//
// Applies that wait for a font carry a serial per graphic (the clock, each ticker):
// every apply and every removal raises it, and an apply whose serial is no longer the
// newest after its wait sends nothing, so an older apply never undoes a newer one.

#include "app/models/json_read.h"
#include "app/screens/live_studio/graphics/live_logo_settings.h"
#include "app/screens/live_studio/graphics/live_pv_gate.h"
#include "app/screens/live_studio/graphics/live_stamp_settings.h"
#include "app/screens/live_studio/graphics/live_ticker_settings.h"
#include "app/services/font_service.h"
#include "app/services/live/live_poll_clock.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LiveScene;
class LiveStudio;
class QWidget;
struct LiveStudioState;

class LiveChannelGraphics : public QObject {
    Q_OBJECT
public:
    static constexpr int kNudgeMs = 30;
    static constexpr int kScrollTypingMs = 250;
    static constexpr int kScrollResizeMs = 120;

    // Creates the graphics as a child of the screen (the existing one when there is
    // one) and fills the shell's hooks; the screen attaches it before its start steps,
    // which load the three settings through those hooks.
    static LiveChannelGraphics* attach(LiveStudio* screen);
    static LiveChannelGraphics* of(const LiveStudio* screen);
    ~LiveChannelGraphics() override;

    // ---- Seams ----
    std::function<QCoro::Task<void>(QString family)> ensureFont;
    std::function<LiveFontSource(const QString& families)> fontSource;
    LiveStampSettings::Measure measure = LiveStampSettings::measureWithQt;
    // The image picker of the background: the chosen path, nothing when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;
    // Milliseconds on a clock that never goes back, for the ticker throttle (a wall clock
    // set back would hold every drag step until it caught up).
    std::function<std::int64_t()> monotonicMs = LivePollClock::steadyNow;

    // Copies the graphics' switches and global places into the studio state, where the
    // canvas lists them beside a scene's own elements; after every load and save.
    void publishState();

    // ---- Scroll tickers ----
    int scrollIdx = 0;
    std::array<Json, 2> scrolls{Json::object(), Json::object()};
    LiveTickerFields scrollFields;   // the working copy of the edited ticker
    double scrollGlobalPosY = 0;
    double scrollPosY = 0;           // applied on the program scene

    QCoro::Task<void> loadScroll();
    void scrollFieldsFromMap(const Json& map);
    Json currentScrollMap() const;
    void saveScroll();
    void saveScrollSlot(int index);
    void applyScroll();
    void applyOtherScroll();
    QCoro::Task<void> applyScrollMap(int index, Json map, double posY);
    static bool rtlFor(const QString& dir, const QString& text) { return tickerMovesRight(dir, text); }
    double scrollMaxPosY() const;
    double otherScrollPosY() const;
    double pvScrollPosY(int index) const;
    void nudgeScrollLive(bool force = false);
    // The one pending delayed apply of the edited ticker, on the poll clock; a new one
    // replaces it and the screen's end cancels it.
    void scheduleScrollApply(int delayMs = kScrollTypingMs);
    void cancelScrollApply() { scrollApplyTimer_.reset(); }
    bool scrollApplyPending() const { return bool(scrollApplyTimer_); }
    // Saves the edited ticker and makes `index` the edited one; the same index does nothing.
    void switchScrollTab(int index);

    // ---- Clock ----
    LiveStampSettings stamp;
    double stampAppliedX = LiveStampSettings::kDefaultX;
    double stampAppliedY = LiveStampSettings::kDefaultY;

    QCoro::Task<void> loadStamp();
    void saveStamp();
    void applyStamp();
    QSizeF pcClockSize(double canvasW, double canvasH) const;
    std::pair<double, double> pvStamp() const;
    void pvSetStamp(double x, double y);

    // ---- Logo, overlays, stickers ----
    LiveLogoState logo;
    int stickerReplay = 0;

    QCoro::Task<void> loadSavedLogo();
    // `filesChanged`: the user set or removed a logo or an overlay (only then may a value
    // that could not be read be removed).
    QCoro::Task<void> saveLogo(bool filesChanged = false);
    void syncActiveOverlay() { logo.syncActiveOverlay(); }
    static QCoro::Task<QString> stableLogo(QString source);
    static QCoro::Task<QString> stableOverlay(QString source);
    // Height over width of a picture's first frame, from its header; 1.0 when unreadable.
    static double overlayAspectOf(const QString& path);
    void pcFoldOverlayIntoStickers();
    void pushStickers();
    // A scene's stickers changed: the book is saved, the engine gets them, views rebuild.
    void onStickersChanged();
    // The "setStickers" list of a scene: stickers whose picture is there, in order.
    static engine::EncodableList stickerList(const LiveScene& scene);
    QString stickerSceneKey() const;
    void applyLogoForScene();

    // ---- Preview-monitor gate ----
    bool pvSep() const;
    LiveLogoPos pvLogo() const;
    PvGateScene gateScene() const;
    engine::EncodableMap gate(const QString& method, const engine::EncodableMap& arguments) const;
    void pcPvPresetRefresh();
    void pvRefreshLayer(const QString& layerKey);
    void pvSetLogo(double cx, double cy, double scale);
    void pvSetScroll(int index, double posY);
    void pvSaveLayers();

    // ---- Scene background ----
    QString lastBackground;
    void applySceneBackground(bool force = false);
    void setSceneBackground(std::optional<std::int64_t> color, std::optional<QString> path, bool clearPath = false);
    QCoro::Task<void> pickBackgroundImage(QWidget* context);
    static QString backgroundKey(const LiveScene& scene);

    // ---- Positions per scene ----
    static bool ownLayerPos(const LiveScene* scene, const QString& layerKey);
    void storeLayerPos(const QString& layerKey, Json position);
    void applyLayerPositions(bool force = false);
    void applySceneLayerHides();
    // The channel graphics after an engine start: logo, overlay, tickers, clock.
    void replayLayers();

    // ---- Steps after the current frame ----
    // Runs `step` once the event loop has finished this turn; steps asked for in one turn
    // share one zero-timer.
    void afterFrame(std::function<void()> step);

    LiveStudio* screen() const { return screen_; }

signals:
    void changed();

private:
    explicit LiveChannelGraphics(LiveStudio* screen);
    LiveStudioState& state() const;
    bool previewOn() const;
    bool previewEngineOn() const;
    QCoro::Task<void> applyStampTask(int serial);
    void sendToPreview(const QString& method, const engine::EncodableMap& arguments);
    void refresh();

    QPointer<LiveStudio> screen_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::array<int, 2> tickerSerial_{0, 0};
    int stampSerial_ = 0;
    std::int64_t lastNudgeMs_ = -1;
    std::unique_ptr<LivePollClock::Ticker> scrollApplyTimer_;
    QString layerPositionsKey_;
    // The stored logo value could not be read: it stays until the user changes the files.
    bool logoValueKept_ = false;
    std::vector<std::function<void()>> afterFrame_;
    bool afterFramePending_ = false;
};
