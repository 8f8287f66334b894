#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;
class QVariantAnimation;
class UserRoles;

// The first screen a signed-in (or signed-out) user gets after the splash.
enum class FirstScreen { welcome, salesManager, adminPanel, userPanel };

// The start-up checks the splash runs, one function per step, so that each step is
// owned by its service and tests can replace any of them. standard() wires the real
// services; a step that is empty is skipped.
struct SplashSteps {
    using Json = nlohmann::ordered_json;
    using Step = std::function<QCoro::Task<void>()>;
    using Offer = std::shared_ptr<const Json>;

    Step settingsMigrations;                                     // the four one-time migrations, in order
    Step assetCache;                                             // template asset folders
    std::function<void()> startThumbnailSweep;                   // started, never awaited
    Step stationLogo;                                            // the global station logo
    Step fonts;                                                  // catalogue, cached and custom fonts
    std::function<QCoro::Task<bool>()> disclaimerAccepted;
    std::function<QCoro::Task<bool>()> restoreSession;           // true when a user is signed in
    std::function<bool()> serverContactRequired;
    std::function<QCoro::Task<std::optional<QString>>()> lastAppVersion;
    Step checkContentVersion;                                    // catalogue stamps, same version
    Step resetCatalogue;                                         // catalogue reset after an update
    Step storeAppVersion;                                        // remembers this version
    Step advertisingStart;
    std::function<void()> startConfigRefresh;                    // signed-in edition configuration
    std::function<QCoro::Task<Offer>()> checkForUpdate;          // null: no newer version
    std::function<QCoro::Task<bool>()> storageCheck;             // true when files can be saved

    std::function<QCoro::Task<void>(QWidget*)> showServerConnectionRequired;
    std::function<QCoro::Task<void>(QWidget*)> showDisclaimer;
    std::function<void(QWidget*, Offer)> showUpdateDialog;       // the update dialog over the first screen
    std::function<QCoro::Task<void>(QWidget*)> showStorageProblem;

    // The least time the splash stays on screen after the logo began; a test of what
    // follows the splash waits for that, not for the pause.
    static constexpr int kMinimumMs = 1200;
    int minimumMs = kMinimumMs;
    // How long after the first screen opens the disclaimer, the update dialog and the
    // storage check follow; a test of their order alone may shorten them.
    static constexpr int kDisclaimerDelayMs = 600;
    static constexpr int kUpdateDelayMs = 1000;
    static constexpr int kStorageDelayMs = 1500;
    int disclaimerDelayMs = kDisclaimerDelayMs;
    int updateDelayMs = kUpdateDelayMs;
    int storageDelayMs = kStorageDelayMs;

    static SplashSteps standard();
    // The steps new splash screens take (standard() until a test or a later start-up
    // step replaces some of them).
    static SplashSteps& active();
};

// The home of the root view and the second half of start-up: while the logo animates
// it runs the checks (checkAuth), then replaces itself with the first screen of the
// session's role no sooner than 1200 ms after the logo began, and schedules the
// disclaimer (+600 ms), the update dialog (+1 s) and the storage check (+1.5 s).
class SplashScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal logoProgress READ logoProgress WRITE setLogoProgress)
    Q_PROPERTY(qreal elementsProgress READ elementsProgress WRITE setElementsProgress)
public:
    static constexpr int kLogoMs = 600;
    static constexpr int kElementsMs = 900;
    static constexpr int kMinimumMs = SplashSteps::kMinimumMs;
    static constexpr int kDisclaimerDelayMs = SplashSteps::kDisclaimerDelayMs;
    static constexpr int kUpdateDelayMs = SplashSteps::kUpdateDelayMs;
    static constexpr int kStorageDelayMs = SplashSteps::kStorageDelayMs;
    // The build's version text, as the settings store remembers it for the catalogue
    // reset after an update.
    static QString appVersion();

    explicit SplashScreen(QWidget* parent = nullptr);
    SplashScreen(SplashSteps steps, QWidget* parent);
    ~SplashScreen() override;

    static FirstScreen chooseFirstScreen(bool restored, const UserRoles& roles);
    static QWidget* buildFirstScreen(FirstScreen screen);

    // The animated values.
    qreal logoScale() const;
    qreal logoOpacity() const;
    qreal barFactor() const;
    qreal taglineOpacity() const;
    qreal loaderOpacity() const;

    qreal logoProgress() const { return logoT_; }
    void setLogoProgress(qreal t);
    qreal elementsProgress() const { return elementsT_; }
    void setElementsProgress(qreal t);

    bool isReady() const { return ready_; }
    std::optional<FirstScreen> target() const { return target_; }
    bool showDisclaimerFlag() const { return showDisclaimer_; }
    // Milliseconds since the logo animation began while it runs, else 0.
    int logoElapsedMs() const;

signals:
    void checksFinished(FirstScreen target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QCoro::Task<void> checkAuth(QPointer<SplashScreen> self, SplashSteps steps);
    void finishChecks(FirstScreen target, bool showDisclaimer, SplashSteps::Offer offer);
    void navigateWhenReady();
    void replaceNow();
    void showUpdateDialog(SplashSteps::Offer offer);

    SplashSteps steps_;
    QPropertyAnimation* logoClock_;
    QPropertyAnimation* elementsClock_;
    QVariantAnimation* spinner_;
    QElapsedTimer logoElapsed_;
    qreal logoT_ = 0;
    qreal elementsT_ = 0;
    int spinnerAngle_ = 0;
    bool ready_ = false;
    std::optional<FirstScreen> target_;
    bool showDisclaimer_ = false;
    SplashSteps::Offer updateOffer_;
    QPixmap splashImage_;
};
