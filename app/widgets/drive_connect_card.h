#pragma once
// The card with which an agency links its own Google Drive to the backend. The card never
// sees Drive credentials: the backend hands out a web address where the user grants
// access in a browser, and the card asks the backend every 3 s (at most 40 times) until
// the link is reported as made. It also shows the linked account and removes the link.

#include <qcoro/qcorofwd.h>

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QUrl;

// The periodic tick of the connect poll. The card owns one; tests put a hand-driven one
// in its place.
class DrivePollTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void ticked();
};

class DriveConnectCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kMaxPolls = 40;

    struct Seams {
        // The poll timer (a QTimer-driven one when empty).
        std::function<std::unique_ptr<DrivePollTimer>()> makePollTimer;
        // Opens a web address outside the app; false when it cannot (the system's
        // link opener when empty).
        std::function<bool(const QUrl&)> openLink;
        // Accept plain http to 127.0.0.1 (a test backend) besides https.
        bool allowLoopbackHttp = false;
    };

    explicit DriveConnectCard(QWidget* parent = nullptr);
    DriveConnectCard(Seams seams, QWidget* parent = nullptr);
    ~DriveConnectCard() override;

    bool isLoading() const { return loading_; }
    bool isWaiting() const { return waiting_; }
    bool isConnected() const { return connected_; }
    std::optional<QString> email() const { return email_; }
    int polls() const { return polls_; }
    QString statusText() const;
    // Only an https address (or loopback http where the seam allows it) is copied or opened.
    bool acceptsAuthUrl(const QString& address) const;

    // The buttons (also for tests).
    QCoro::Task<void> connectDrive();
    QCoro::Task<void> copyLink();
    QCoro::Task<void> disconnectDrive();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void render();
    QCoro::Task<void> loadStatus();
    // The connect address, or none after an error notice. A transport failure reaches the caller.
    QCoro::Task<std::optional<QString>> fetchAuthUrl();
    void startPolling();
    void stopPolling();
    QCoro::Task<void> pollTick();
    void finishConnected(const QString& email);
    void showFailure(const QString& text);

    Seams seams_;
    std::unique_ptr<DrivePollTimer> pollTimer_;
    bool loading_ = true;
    bool waiting_ = false;
    bool connected_ = false;
    std::optional<QString> email_;
    int polls_ = 0;
    int pollGeneration_ = 0; // a new poll or its end drops what older ticks answer later
    bool statusRequested_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QLabel* badge_ = nullptr;
    QLabel* status_ = nullptr;
    QStackedWidget* trailing_ = nullptr;
    QWidget* checkingPage_ = nullptr;
    QWidget* waitingPage_ = nullptr;
    QWidget* connectedPage_ = nullptr;
    QWidget* connectPage_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QToolButton* copyButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
};
