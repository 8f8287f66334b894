#pragma once
// The studio's output: stream or record, output size and orientation, camera and
// stream quality, the stream targets with their platform links, the multistream
// choice and the go-live destination sheet. Created as a child of the studio screen;
// it fills the screen's output steps (quality, account statuses, target save on close,
// orientation changes) and the desk's "mSettings" and "mTransition" slots.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveStudio;
class PcMultistream;
class StreamTargets;
class QWidget;
struct LiveStudioState;

// What the YouTube live set-up screen gives back.
struct YoutubeLiveSetup {
    bool connected = false;
    QString title;
    QString description;
    QString privacy = QStringLiteral("public");
    std::optional<QString> thumb;
};

// The callbacks a connect card reports through.
struct ConnectCardActions {
    std::function<void(const QString& url, const QString& key)> streamTarget;   // YouTube only
    std::function<void(bool connected)> connection;
    std::function<void()> accessRemoved;
    bool flag = true;
};

class LiveOutput : public QObject {
    Q_OBJECT
public:
    ~LiveOutput() override;
    static LiveOutput* attach(LiveStudio* screen);
    static LiveOutput* of(const LiveStudio* screen);

    LiveStudio* screen() const;
    // The start's loads of the targets (the stored ones, then both platforms' status) have ended.
    bool targetsLoaded() const { return targetsLoaded_; }
    StreamTargets& targets() const { return *targets_; }
    PcMultistream& multistream() const { return *multistream_; }

    // ---- Quality ----
    bool autoQuality = true;
    int liveFps = 30;
    int videoBitrate = 0;        // kbps, 0 when not chosen
    int audioBitrate = 160000;
    bool keyHidden = true;
    std::optional<QString> recordingPath;
    int effectiveFps() const;
    int effectiveVideoBitrate() const;
    // "800 kbps", "3 Mbps", "2.5 Mbps": one decimal in tenths rounded half up.
    static QString bitrateLabel(int kbps);
    QString ytSubtitle() const;
    // "Automatic · 30 fps · 2.5 Mbps": the mode, the frame rate and the bitrate label.
    QString qualitySubtitle() const;

    // ---- Operations ----
    // Applies a change of output size or orientation; refused while the output runs.
    void setOutput(const std::function<void(LiveStudioState&)>& change);
    void setRecordMode(bool record);
    QCoro::Task<void> loadQualitySettings();
    QCoro::Task<void> openCameraQuality(QWidget* at);
    QCoro::Task<void> openYoutubeSetup(QWidget* at);
    QCoro::Task<void> deleteLastLive(QWidget* at);
    QCoro::Task<void> openRecordings(QWidget* at);
    void openDeckLinkOutput(QWidget* at);
    bool hotkeysShownOn() const;
    QCoro::Task<void> setHotkeysOn(bool on);
    // Asks where the live goes; true when the choice was stored and the live may start.
    QCoro::Task<bool> confirmLiveDestination();

    // ---- Seams (the studio's screens and dialogs fill them) ----
    std::function<QCoro::Task<void>(QWidget* at, int quality)> openQualityScreen;
    std::function<QCoro::Task<void>(QWidget* at, std::optional<QString> writing)> openRecordingsScreen;
    std::function<QCoro::Task<std::optional<YoutubeLiveSetup>>(
        QWidget* at, YoutubeLiveSetup current, bool titlesAvailable,
        std::function<void(const QString& url, const QString& key)> takeOver)>
        openYoutubeSetupScreen;
    std::function<QCoro::Task<bool>(QWidget* at, QString title, QString message)> confirmDelete;
    std::function<void(QWidget* at, int width, int height, int fps)> openDeckLink;
    std::function<void()> openHotkeys;
    std::function<QWidget*(QWidget* parent, ConnectCardActions actions)> youtubeCard;
    std::function<QWidget*(QWidget* parent, ConnectCardActions actions)> facebookCard;
    // The picked picture's path, or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* at)> pickImage;
    // The text boxes' builds and panel inputs, dropped when the output size changes.
    std::function<void()> forgetTextBuilds;
    std::function<void()> dropTextInputs;
    // Every go-live sheet is handed here once it is shown (tests drive it).
    std::function<void(QWidget* sheet)> sheetShown;

signals:
    void changed();

private:
    explicit LiveOutput(LiveStudio* screen);
    void installSteps();
    void rebuildLater();

    QPointer<LiveStudio> screen_;
    StreamTargets* targets_ = nullptr;
    PcMultistream* multistream_ = nullptr;
    bool rebuildPending_ = false;
    bool targetsLoaded_ = false;
};
