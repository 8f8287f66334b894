#pragma once
// The capture card's program output: the dialog where the operator picks the output
// device, its display mode, the keyer and SDR, starts and stops the output and watches
// it play; and the start of the saved output when the studio's preview comes up.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/live/live_poll_clock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class LiveDialog;

// The body of the dialog, shown inside a LiveDialog. It edits a working copy of the
// saved setting and saves it whole after every change.
class LiveDeckLinkOutputDialog : public QWidget {
    Q_OBJECT
public:
    using Map = nlohmann::ordered_json;

    LiveDeckLinkOutputDialog(int outputWidth, int outputHeight, int outputFps, QWidget* parent = nullptr);
    ~LiveDeckLinkOutputDialog() override;

    // Driver check, devices, saved setting, then the status poll.
    QCoro::Task<void> load();

    // The `id` of the mode the output plays when `current` is not among `modes`: the
    // first progressive mode of the output's shorter side at its rate, else the first
    // 1080-line mode at the rate, else the first mode; 0 for none.
    static std::int64_t pickMode(const nlohmann::json& modes, std::int64_t current, int outputWidth,
                                 int outputHeight, int outputFps);

    const Map& working() const { return working_; }
    bool loaded() const { return devices_.has_value(); }
    QComboBox* deviceBox() const { return deviceBox_; }
    QComboBox* modeBox() const { return modeBox_; }
    QComboBox* keyerBox() const { return keyerBox_; }
    QCheckBox* autoStartBox() const { return autoStartBox_; }
    QCheckBox* forceSdrBox() const { return forceSdrBox_; }
    QPushButton* startButton() const { return startButton_; }
    QString statusText() const;
    // The centred message in place of the form ("" while the form or the progress shows).
    QString messageText() const;
    // The line as the status gives it: "Playing …", the error, or "".
    static QString statusLine(const nlohmann::json& status);

    // Fetches the status once, unless the previous fetch is still waiting.
    QCoro::Task<void> pollStatus();
    QCoro::Task<void> start();
    QCoro::Task<void> stop();

signals:
    void redrawn();

private:
    void setValue(const char* key, Map value);
    void fixMode();
    const nlohmann::json* currentDevice() const;
    void redraw();
    bool running() const;
    // A change while playing: restarts run one after the other, each with the map as it
    // is then, so the engine gets the last map last.
    QCoro::Task<void> restart();

    int outputWidth_, outputHeight_, outputFps_;
    std::optional<std::vector<nlohmann::json>> devices_;
    bool driverUsable_ = true;
    QString driverIssue_;
    Map working_ = Map::object();
    nlohmann::json status_ = nlohmann::json::object();
    std::unique_ptr<LivePollClock::Ticker> poll_;
    bool polling_ = false;
    bool drawing_ = false;
    bool restarting_ = false;
    bool restartAgain_ = false;

    QStackedLayout* pages_;
    QLabel* message_;
    QComboBox* deviceBox_;
    QComboBox* modeBox_;
    QComboBox* keyerBox_;
    QCheckBox* autoStartBox_;
    QCheckBox* forceSdrBox_;
    QLabel* statusLine_;
    QPushButton* startButton_;
};

// Opens the dialog over the studio and completes when it closes; a running output keeps
// running.
QCoro::Task<void> showDeckLinkOutputDialog(QWidget* at, int outputWidth, int outputHeight, int outputFps);

// Starts the saved output when it is set to start on launch with a device and a mode.
QCoro::Task<void> deckLinkOutputAutoStart();
