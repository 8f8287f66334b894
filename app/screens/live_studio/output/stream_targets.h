#pragma once
// Where the next live goes: the ingest URL and stream key of every platform
// ("youtube", "facebook", "custom"), the current platform with its two editable
// fields, and the state of the YouTube and Facebook links on the backend (available,
// connected, account, details of the next live, own key or linked account).
//
// Keys and URLs are secrets: the settings layer seals them, and nothing here writes
// them to a log.

#include "app/screens/live_studio/output/platform_texts.h"

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class LiveStudio;
class QTimer;
class QWidget;

// How YouTube is used for the next live.
enum class YtRoute { titled, connect, plain, handBack };

struct YtRouteAnswer {
    YtRoute route = YtRoute::plain;
    std::optional<QString> message;
};

class StreamTargets : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveDelayMs = 600;
    static inline const QStringList kPlatforms = {QStringLiteral("youtube"), QStringLiteral("facebook"),
                                                  QStringLiteral("custom")};
    // The ingest hosts used when none is stored; the settings "live_youtube_ingest_host"
    // and "live_facebook_ingest_host" replace them. Schemes, port and paths are fixed.
    static constexpr const char* kYoutubeIngestHost = "a.rtmp.youtube.com";
    static constexpr const char* kFacebookIngestHost = "live-api-s.facebook.com";

    explicit StreamTargets(LiveStudio* screen);
    ~StreamTargets() override;

    static QString platformName(const QString& platform);   // "YouTube", "Facebook", "Custom server"
    QString defaultIngestUrl(const QString& platform) const;

    // ---- Stream targets ----
    QString livePlatform = QStringLiteral("youtube");
    PlatformTexts platformUrls;
    PlatformTexts platformKeys;
    // The current platform's URL and key as the fields show them.
    QString urlText;
    QString keyText;
    // A typed edit of a field: written at once (the pending delayed save is dropped).
    void editUrl(const QString& text);
    void editKey(const QString& text);
    // A text the studio puts into a field: written after the delay, once changes settle.
    void setUrlField(const QString& text);
    void setKeyField(const QString& text);
    void scheduleTargetSave();
    bool saveScheduled() const;

    // ---- YouTube link ----
    bool ytAvailable = false;
    bool ytConnected = false;
    bool ytTitlesAvailable = true;
    bool ytLimitHit = false;
    std::optional<QString> ytChannelTitle;
    bool ytOwnKey = false;
    QString ytTitle;
    QString ytDescription;
    QString ytPrivacy = QStringLiteral("public");
    std::optional<QString> ytThumb;
    std::optional<QString> ytBroadcastId;

    // ---- Facebook link ----
    bool fbAvailable = false;
    bool fbConnected = false;
    QString fbUserName;
    bool fbOwnKey = true;
    QString fbTitle;
    QString fbDescription;
    QString fbTargetId;
    QString fbTargetName;

    // ---- Operations ----
    // Folds the fields into the maps and writes the four target keys in one write.
    void persistStreamTargets();
    void onPlatformChanged(const std::optional<QString>& platform);
    void applyStreamTarget(const QString& url, const QString& key);
    QCoro::Task<YtRouteAnswer> youtubeRoute();
    // `askAt` is the window the question is shown over (the studio when none): a sheet
    // open over the studio asks over itself, or its modal hides the question.
    QCoro::Task<bool> disconnectPlatform(QString platform, QWidget* askAt = nullptr);
    void forgetYoutubeLink();
    void forgetFacebookLink();
    void persistYoutubeDetails();
    void persistFacebookDetails();
    QCoro::Task<void> loadFacebookStatus();
    QCoro::Task<void> loadYoutubeStatus();
    // Reads the stored ingest hosts, targets and details into the fields.
    QCoro::Task<void> loadStored();
    QCoro::Task<void> loadStreamTargets();
    QCoro::Task<void> loadYoutubeDetails();
    QCoro::Task<void> loadFacebookDetails();
    // The platform a stored address of the old single-target form belongs to. A plain
    // substring test, used only for that one-time read.
    static QString platformFromUrl(const QString& url);
    static constexpr const char* kFacebookCdnLabel = "fbcdn";

    // ---- Seams ----
    // The disconnect question; true when confirmed. The studio dialog by default.
    std::function<QCoro::Task<bool>(QWidget* at, QString title, QString message)> confirm;

    static inline const QString kReachFailure =
        QStringLiteral("Could not reach YouTube. Go live with your own server URL and stream key.");
    static inline const QString kDisconnectFailure =
        QStringLiteral("Couldn\u2019t disconnect. Please check your internet and try again.");

signals:
    void changed();

private:
    bool shown() const;
    bool onAir() const;
    void toast(const QString& text);
    void takeYoutubeStatus(const nlohmann::ordered_json& reply);

    QPointer<LiveStudio> screen_;
    QTimer* saveTimer_ = nullptr;
    QString youtubeHost_ = QString::fromLatin1(kYoutubeIngestHost);
    QString facebookHost_ = QString::fromLatin1(kFacebookIngestHost);
};
