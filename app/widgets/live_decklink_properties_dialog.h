#pragma once
// The settings of a capture-card input source (device, connections, mode, colour, audio
// channels and options), edited while a live preview of the chosen input runs above the
// form; and the settings a new source starts with.

#include <qcoro/qcorofwd.h>

#include <QImage>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/live/live_poll_clock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QStackedLayout;
class LiveDialog;
class LiveDialogButton;

// The twelve keys of a capture input's settings, in their order.
nlohmann::ordered_json deckLinkDefaults(const QString& device = {}, const QString& name = {});

// The dialog's body; the frame's buttons call defaults() and finish().
class LiveDeckLinkPropertiesDialog : public QWidget {
    Q_OBJECT
public:
    using Map = nlohmann::ordered_json;
    using OnChange = std::function<void(const Map&)>;

    LiveDeckLinkPropertiesDialog(Map settings, OnChange onChange, QWidget* parent = nullptr);
    ~LiveDeckLinkPropertiesDialog() override;

    // Driver check and devices, the first apply, then the preview poll.
    QCoro::Task<void> load();
    // Fetches a frame and the status, unless the previous poll is still running.
    QCoro::Task<void> pollPreview();
    void defaults();
    // Stops the poll and the engine's preview; the picture goes.
    void finish();

    // What a preview frame means: width and height as little-endian 32-bit integers, then
    // RGBA pixels. Fewer than 8 bytes keep the picture; impossible sizes clear it.
    struct FrameRead {
        enum class Kind { keep, clear, picture } kind = Kind::keep;
        QImage image;
    };
    static FrameRead readFrame(const QByteArray& frame);

    // The text over the preview, from the last status and the no-frame flag.
    static QString previewMessage(const nlohmann::json& status, bool noFrame);
    static QString infoLine(const nlohmann::json& status);
    static QString titleFor(const Map& settings);

    const Map& working() const { return working_; }
    bool loaded() const { return devices_.has_value(); }
    bool deviceListed() const { return currentDevice() != nullptr; }
    const QImage& picture() const { return picture_; }
    QString message() const { return previewMessage(status_, noFrame_); }
    QString info() const { return infoLine(status_); }
    QString bodyMessage() const;
    QComboBox* box(const char* key) const;
    QCheckBox* check(const char* key) const;

signals:
    void redrawn();
    void titleChanged(const QString& title);

private:
    void apply();
    void choose(const char* key, nlohmann::ordered_json value);
    const nlohmann::json* currentDevice() const;
    void redraw();
    void paintPreview(QPainter& p, const QRect& area) const;

    Map working_;
    OnChange onChange_;
    std::optional<std::vector<nlohmann::json>> devices_;
    bool driverUsable_ = true;
    QString driverIssue_;
    std::unique_ptr<LivePollClock::Ticker> poll_;
    QImage picture_;
    bool noFrame_ = false;
    nlohmann::json status_ = nlohmann::json::object();
    bool pollBusy_ = false;
    bool finished_ = false;

    QWidget* preview_;
    QLabel* info_;
    QStackedLayout* pages_;
    QLabel* message_;
    std::vector<std::pair<const char*, QComboBox*>> boxes_;
    std::vector<std::pair<const char*, QCheckBox*>> checks_;
};

// Opens the dialog over the studio: a copy of the edited settings on "OK", nothing on
// "Cancel". `onChange` gets each applied map while a device is set.
QCoro::Task<std::optional<nlohmann::ordered_json>> showDeckLinkProperties(
    QWidget* at, nlohmann::ordered_json settings, std::function<void(const nlohmann::ordered_json&)> onChange = {});
