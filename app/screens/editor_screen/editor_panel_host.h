#pragma once
// The editor's side area for its overlay, audio and sticker panels: at most one of the
// selected input, the audio track and the five panels is open at a time. The host owns
// the open, close and change handlers that the tool bar and the panels call, what each
// pushes to the canvas, saves and refreshes, and the delayed work behind them (one
// shared refresh delay, the stamp rebuild delay, the debounced defaults saves).
//
// The open panel lives in a stacked side area that survives the page's rebuilds: the
// page asks attach() for it on every rebuild, so a field being typed into keeps its
// focus and cursor.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class EditorDelay;
class EditorScreen;
class LogoOverlayCanvas;
class QStackedWidget;
class QWidget;
struct StepData;

class EditorPanelHost : public QObject {
    Q_OBJECT
public:
    enum class Kind { none, audio, logo, scroll, lband, sticker, timestamp };

    // Delays of the change handlers (milliseconds).
    static constexpr int kLogoRefreshMs = 120;
    static constexpr int kScrollRefreshMs = 350;
    static constexpr int kStickerRefreshMs = 180;
    static constexpr int kTimestampRebuildMs = 700;
    static constexpr int kDefaultsSaveMs = 500;

    // What the host calls that other parts of the editor provide; each may be left
    // empty (then nothing happens for it).
    struct Hooks {
        // Rebuilds or clears the selected step's stamp pictures.
        std::function<void()> ensureTimestampSegments;
        // Sends the logo's place and size to a running engine preview.
        std::function<void(double posX, double posY, double scale)> pushLiveLogo;
        // Sends the stamp's centre to a running engine preview.
        std::function<void(double posX, double posY)> pushLiveTimestamp;
        // Writes the stamp's new centre into every stamp segment of the selected step.
        std::function<void(double posX, double posY)> moveTimestampSegments;
        // Re-measures the voice-over length of the selected step.
        std::function<void()> probeVoDuration;
    };

    // Builds the audio or sticker panel for the open state, or null for the page's own
    // placeholder (those panels come from their own parts of the editor).
    using PanelFactory = std::function<QWidget*(EditorScreen& screen, EditorPanelHost& host)>;
    static void setAudioPanelFactory(PanelFactory factory);
    static void setStickerPanelFactory(PanelFactory factory);

    explicit EditorPanelHost(EditorScreen& screen);
    ~EditorPanelHost() override;

    Hooks& hooks() { return hooks_; }
    // The page is going away: pending defaults are written now, delayed work is dropped.
    void dispose();
    Kind openKind() const;

    // ---- the side area ----
    // Takes the side area out of the page about to be replaced (keeps what had focus).
    void detach();
    // The side area holding the open panel, reparented into `parent`; null when no
    // panel of this host is open (the page then shows its own list or placeholder).
    QWidget* attach(QWidget* parent);
    QWidget* currentPanel() const { return panel_; }
    // What the editor draws over its preview (ticker, band, stamp, logo handle).
    LogoOverlayCanvas* overlay() const;
    // Builds or updates that overlay from the page's state (after every rebuild).
    void syncOverlay();

    // ---- openers, closers, changes ----
    void openAudioEdit(const QString& track);
    void closeAudioEdit();
    void onAudioChanged();
    void openLogoPanel();
    void closeLogoPanel();
    void onLogoChanged();
    void openScrollPanel();
    void closeScrollPanel();
    void onScrollChanged();
    void openLbandPanel();
    void closeLbandPanel();
    void onLbandChanged();
    void openTimestampPanel();
    void closeTimestampPanel();
    void onTimestampChanged();
    void setTimestampCorner(const QString& corner);
    void openStickerPanel();
    void closeStickerPanel();
    void onStickerChanged();
    // The close handler of whichever panel or audio track is open (none: nothing).
    void closeOpen();

    // ---- the preview overlay's callbacks ----
    void onOverlayLogoDrag(double x, double y);
    void onOverlayLogoDrop(double x, double y);
    void onOverlayTimestampMove(double x, double y);
    void onOverlayTimestampDrop(double x, double y);

    // Where the stamp goes for a corner code ("tl", "tr", "br"; anything else is "bl"),
    // for a stamp of half extents hx, hy (fractions of the canvas).
    static std::pair<double, double> cornerPosition(const QString& corner, double hx, double hy);

private:
    bool playing() const;
    EditorDelay& delay(std::unique_ptr<EditorDelay>& slot);
    void beginOpen(Kind kind, const std::optional<QString>& track = std::nullopt);
    void finishOpen(std::optional<int> previousInput);
    void startRefresh(int ms, bool silent, bool skipWhilePlaying);
    void startTimestampRebuild();
    void saveScrollDefaultsLater();
    void saveLbandDefaultsLater();
    void flushDefaults();
    void writeDefaults(bool scroll, bool lband);
    void syncTimestampToCanvas();
    QWidget* makePanel(Kind kind);
    void dropPanel();

    EditorScreen& screen_;
    Hooks hooks_;
    QPointer<QStackedWidget> side_;
    QPointer<QWidget> panel_;
    Kind panelKind_ = Kind::none;
    StepData* panelStep_ = nullptr;
    QPointer<QWidget> focused_;
    QPointer<LogoOverlayCanvas> overlay_;
    std::unique_ptr<EditorDelay> refreshDelay_;
    std::unique_ptr<EditorDelay> timestampDelay_;
    std::unique_ptr<EditorDelay> scrollDefaultsDelay_;
    std::unique_ptr<EditorDelay> lbandDefaultsDelay_;
};
