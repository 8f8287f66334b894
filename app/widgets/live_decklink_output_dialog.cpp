/*
 * Builds the output form, keeps its state and drives the engine's output from it. load() scans the
 * driver, reads the saved setting into working_ and starts a ticker for pollStatus(). Edits go
 * through setValue(), which redraws, saves and, while an output plays, asks for a restart.
 * redraw() fills the widgets from devices_, working_ and status_, so state is changed first and
 * redraw() called after. A wait may outlive the dialog, so the coroutines hold a QPointer and test
 * it before touching a member again.
 */
#include "app/widgets/live_decklink_output_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <utility>

#include "app/config/live_palette.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_decklink_driver.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"

namespace {

constexpr int kOutputPollMs = 500;
constexpr int kOutputStartSettleMs = 600;
constexpr quint32 kOutputErrorOrange = 0xFFFF9800;

using OJson = nlohmann::ordered_json;
using Form = LiveDeviceForm;

// The saved setting over the dialog's defaults; keys the dialog does not know stay.
OJson outputWorkingMap(const OJson& saved)
{
    // Starting from these defaults, a saved keyer of 2 replaces the 0 while forceSdr stays true; a
    // saved value that is no object gives the bare defaults.
    OJson map = {{"device", ""}, {"mode", 0}, {"keyer", 0}, {"forceSdr", true}, {"autoStart", false}};
    if (saved.is_object())
        for (auto it = saved.begin(); it != saved.end(); ++it)
            map[it.key()] = it.value();
    return map;
}

} // namespace

// Builds the three pages in the order redraw() selects them by number: 0 progress, 1 message, 2
// form. The closing redraw() shows page 0, since devices_ stays unset until load() has its
// answers.
LiveDeckLinkOutputDialog::LiveDeckLinkOutputDialog(int outputWidth, int outputHeight, int outputFps, QWidget* parent)
    : QWidget(parent)
    , outputWidth_(outputWidth)
    , outputHeight_(outputHeight)
    , outputFps_(outputFps)
{
    const LivePalette& pal = LivePalette::of(parent);
    pages_ = new QStackedLayout(this);

    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    auto* progressPage = new QWidget;
    auto* progressColumn = new QVBoxLayout(progressPage);
    progressColumn->addStretch(1);
    progressColumn->addWidget(progress);
    progressColumn->addStretch(1);
    pages_->addWidget(progressPage);

    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMinimumHeight(120);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(Form::css(pal.textSoft)));
    pages_->addWidget(message_);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QLabel(tr("Output"));
    heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(Form::css(pal.text)));
    column->addWidget(heading);
    deviceBox_ = Form::dropDown();
    modeBox_ = Form::dropDown();
    keyerBox_ = Form::dropDown();
    column->addWidget(Form::row(tr("Device"), deviceBox_, pal));
    column->addWidget(Form::row(tr("Mode"), modeBox_, pal));
    autoStartBox_ = new QCheckBox(tr("Auto start on launch"));
    forceSdrBox_ = new QCheckBox(tr("Force SDR"));
    column->addWidget(Form::checkRow(autoStartBox_, pal));
    column->addWidget(Form::checkRow(forceSdrBox_, pal));
    column->addWidget(Form::row(tr("Keyer"), keyerBox_, pal));
    auto* last = new QHBoxLayout;
    statusLine_ = new QLabel;
    statusLine_->setTextFormat(Qt::PlainText);
    statusLine_->setWordWrap(true);
    startButton_ = new QPushButton(tr("Start"));
    last->addWidget(statusLine_, 1);
    last->addWidget(startButton_);
    column->addLayout(last);
    pages_->addWidget(form);

    // A drop-down reports a choice only when it differs from the value it shows.
    auto chosen = [this](QComboBox* box, const char* key) {
        // activated comes from the operator's choice and not from setCurrentIndex(), so filling
        // the boxes in redraw() does not write settings back. It also comes when the same entry is
        // picked again, which the comparison below filters out.
        connect(box, &QComboBox::activated, this, [this, box, key](int index) {
            if (drawing_ || index < 0)
                return;
            const QVariant v = box->itemData(index);
            // Compared with working_ and not with the shown row: a keyer box that fell back to
            // Disabled can still have another value in working_, and picking Disabled then counts
            // as a change.
            const bool differs = std::string(key) == "device"
                                     ? v.toString().toStdString() != Form::textOf(working_, "device").toStdString()
                                     : v.toLongLong() != Form::intOf(working_, key);
            if (!differs)
                return;
            if (std::string(key) == "device")
                setValue(key, v.toString().toStdString());
            else
                setValue(key, v.toLongLong());
        });
    };
    chosen(deviceBox_, "device");
    chosen(modeBox_, "mode");
    chosen(keyerBox_, "keyer");
    connect(autoStartBox_, &QCheckBox::clicked, this, [this](bool on) { setValue("autoStart", on); });
    connect(forceSdrBox_, &QCheckBox::clicked, this, [this](bool on) { setValue("forceSdr", on); });
    connect(startButton_, &QPushButton::clicked, this, [this] {
        runLogged(running() ? stop() : start(), "DeckLinkOutput");
    });
    redraw();
}

LiveDeckLinkOutputDialog::~LiveDeckLinkOutputDialog() = default;

// Looks for the current id first, then tries looser matches in list order. For a 1080 x 1920
// output at 30 the target is 1080 lines, and a progressive mode at 29.97 fits.
std::int64_t LiveDeckLinkOutputDialog::pickMode(const nlohmann::json& modes, std::int64_t current, int outputWidth,
                                                int outputHeight, int outputFps)
{
    std::vector<const nlohmann::json*> list;
    if (modes.is_array())
        for (const auto& m : modes)
            if (m.is_object())
                list.push_back(&m);
    // The id must be present, so that a mode without one is not taken for the current mode when
    // current is 0.
    for (const auto* m : list)
        if (m->contains("id") && Form::intOf(*m, "id") == current)
            return current;
    auto atRate = [outputFps](const nlohmann::json& m) {
        const auto it = m.find("fps");
        // The tolerance lets 29.97 pass for 30 (0.03 off) and 23.976 for 24, but not 59.94 for 60
        // (0.06 off).
        return it != m.end() && it->is_number() && std::abs(it->get<double>() - outputFps) < 0.05;
    };
    const std::int64_t target = std::min(outputWidth, outputHeight);
    const nlohmann::json* pick = nullptr;
    for (const auto* m : list)
        if (Form::intOf(*m, "h") == target && atRate(*m) && !Form::textOf(*m, "name").contains(QLatin1Char('i'))) {
            pick = m;
            break;
        }
    // This pass does not look at the name, so an interlaced 1080 mode is accepted here.
    if (!pick)
        for (const auto* m : list)
            if (Form::intOf(*m, "h") == 1080 && atRate(*m)) {
                pick = m;
                break;
            }
    if (!pick && !list.empty())
        pick = list.front();
    return pick ? Form::intOf(*pick, "id") : 0;
}

// devices_ is set only after both answers are in, so the progress page stays up until the form can
// be filled with the saved values.
QCoro::Task<void> LiveDeckLinkOutputDialog::load()
{
    QPointer<LiveDeckLinkOutputDialog> self(this);
    auto scanning = LiveDeckLinkDriver::scan(this, &LiveStreamService::deckLinkOutputDevices);
    LiveDeckLinkDriver::Scan found = co_await scanning;
    if (!self)
        co_return;
    auto reading = SettingsService::getDeckLinkOutput();
    const OJson saved = co_await reading;
    if (!self)
        co_return;
    driverUsable_ = found.issue.isEmpty();
    driverIssue_ = found.issue;
    devices_ = std::move(found.devices);
    working_ = outputWorkingMap(saved);
    // A saved device that is not listed gives way to the first one, and mode 0 lets fixMode()
    // choose afresh. This changes working_ alone; it is saved with the next setValue() or start().
    if (!devices_->empty() && !currentDevice()) {
        working_["device"] = Form::textOf(devices_->front(), "key").toStdString();
        working_["mode"] = 0;
    }
    fixMode();
    redraw();
    auto first = pollStatus();
    co_await first;
    if (!self)
        co_return;
    poll_ = LivePollClock::every(kOutputPollMs, [this] { runLogged(pollStatus(), "DeckLinkOutput"); });
}

// Each answer replaces status_ as a whole and redraws. A call that finds another one waiting
// returns without a fresh status.
QCoro::Task<void> LiveDeckLinkOutputDialog::pollStatus()
{
    // A slow engine would otherwise collect one waiting call per tick.
    if (polling_)
        co_return;
    polling_ = true;
    QPointer<LiveDeckLinkOutputDialog> self(this);
    auto asking = LiveStreamService::deckLinkOutputStatus();
    nlohmann::json status = co_await asking;
    if (!self)
        co_return;
    polling_ = false;
    status_ = status.is_object() ? std::move(status) : nlohmann::json::object();
    redraw();
}

// Saves the setting, sends the start and polls after a pause. Each step waits for the one before,
// and a dialog destroyed during the save sends no start.
QCoro::Task<void> LiveDeckLinkOutputDialog::start()
{
    QPointer<LiveDeckLinkOutputDialog> self(this);
    const OJson map = working_;
    auto saving = SettingsService::setDeckLinkOutput(map);
    co_await saving;
    if (!self)
        co_return;
    // working_ is read again here, so a change made while the save was waiting reaches the engine.
    auto sending = LiveStreamService::deckLinkOutputStart(LiveDeckLinkDriver::callArgs(working_));
    co_await sending;
    if (!self)
        co_return;
    auto settling = LivePollClock::wait(kOutputStartSettleMs);
    co_await settling;
    if (!self)
        co_return;
    auto polling = pollStatus();
    co_await polling;
}

QCoro::Task<void> LiveDeckLinkOutputDialog::stop()
{
    QPointer<LiveDeckLinkOutputDialog> self(this);
    auto sending = LiveStreamService::deckLinkOutputStop();
    co_await sending;
    if (!self)
        co_return;
    auto polling = pollStatus();
    co_await polling;
}

// Joins changes that arrive while a start is under way: three of them set restartAgain_ three
// times but cause one more start(), with the latest working_. No stop is sent in between.
QCoro::Task<void> LiveDeckLinkOutputDialog::restart()
{
    if (restarting_) {
        restartAgain_ = true;
        co_return;
    }
    restarting_ = true;
    QPointer<LiveDeckLinkOutputDialog> self(this);
    do {
        // Cleared before start(), since a change during the wait sets it again; clearing it
        // afterwards would lose that change.
        restartAgain_ = false;
        auto starting = start();
        co_await starting;
        if (!self)
            co_return;
    } while (restartAgain_);
    restarting_ = false;
}

// The path by which the form's edits reach working_. Modes and keyers belong to a device, so a new
// device resets both and fixMode() picks one of its modes.
void LiveDeckLinkOutputDialog::setValue(const char* key, Map value)
{
    working_[key] = std::move(value);
    const std::string name(key);
    if (name == "device") {
        working_["mode"] = 0;
        working_["keyer"] = 0;
        fixMode();
    }
    redraw();
    runLogged(SettingsService::setDeckLinkOutput(working_), "DeckLinkOutput");
    // autoStart matters only at launch, so ticking it does not interrupt a playing output.
    if (running() && name != "autoStart")
        runLogged(restart(), "DeckLinkOutput");
}

// The pointer leads into devices_ and holds until that list is replaced. An entry without a key is
// passed over, or it could match an empty device setting.
const nlohmann::json* LiveDeckLinkOutputDialog::currentDevice() const
{
    if (!devices_)
        return nullptr;
    const std::string key = Form::textOf(working_, "device").toStdString();
    for (const auto& d : *devices_)
        if (d.is_object() && Form::textOf(d, "key").toStdString() == key && d.contains("key"))
            return &d;
    return nullptr;
}

// Keeps the set mode when the device offers it. Without a listed device the mode list is empty and
// the mode becomes 0.
void LiveDeckLinkOutputDialog::fixMode()
{
    const nlohmann::json* device = currentDevice();
    const nlohmann::json modes = device && device->contains("modes") ? device->at("modes") : nlohmann::json::array();
    working_["mode"] = pickMode(modes, Form::intOf(working_, "mode"), outputWidth_, outputHeight_, outputFps_);
}

bool LiveDeckLinkOutputDialog::running() const { return Form::flagOf(status_, "running"); }

// An error wins over a running output. The counts appear together once either is above 0, so late
// 3 and dropped 0 are both shown.
QString LiveDeckLinkOutputDialog::statusLine(const nlohmann::json& status)
{
    const QString error = Form::textOf(status, "error");
    if (!error.isEmpty())
        return error;
    if (!Form::flagOf(status, "running"))
        return {};
    QString line = QStringLiteral("Playing ") + Form::textOf(status, "mode");
    const std::int64_t late = Form::intOf(status, "late");
    const std::int64_t dropped = Form::intOf(status, "dropped");
    if (late > 0 || dropped > 0)
        line += QStringLiteral("  ·  late ") + QString::number(late) + QStringLiteral(", dropped ") + QString::number(dropped);
    return line;
}

QString LiveDeckLinkOutputDialog::statusText() const { return statusLine_->text(); }

QString LiveDeckLinkOutputDialog::messageText() const
{
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

void LiveDeckLinkOutputDialog::redraw()
{
    drawing_ = true;
    const LivePalette& pal = LivePalette::of(this);
    if (!devices_) {
        pages_->setCurrentIndex(0);
    } else if (!driverUsable_ || devices_->empty()) {
        message_->setText(driverUsable_ ? tr("No Blackmagic device with an output found.") : driverIssue_);
        pages_->setCurrentIndex(1);
    } else {
        pages_->setCurrentIndex(2);
        Form::Entries devices;
        for (const auto& d : *devices_)
            if (d.is_object())
                devices.emplace_back(Form::textOf(d, "name"), Form::textOf(d, "key"));
        Form::fill(deviceBox_, devices, Form::textOf(working_, "device"));

        const nlohmann::json* device = currentDevice();
        Form::Entries modes;
        if (device)
            for (const auto* m : Form::mapsIn(*device, "modes"))
                modes.emplace_back(Form::textOf(*m, "name"), Form::id(Form::intOf(*m, "id")));
        Form::fill(modeBox_, modes, Form::id(Form::intOf(working_, "mode")));

        Form::Entries keyers{{tr("Disabled"), Form::id(0)}};
        if (device && Form::flagOf(*device, "internalKey"))
            keyers.emplace_back(tr("Internal"), Form::id(1));
        if (device && Form::flagOf(*device, "externalKey"))
            keyers.emplace_back(tr("External"), Form::id(2));
        Form::fill(keyerBox_, keyers, Form::id(Form::intOf(working_, "keyer")));
        // A stored keyer the device does not offer leaves no row selected; the box then shows
        // Disabled while working_ keeps its value.
        if (keyerBox_->currentIndex() < 0)
            keyerBox_->setCurrentIndex(0);

        autoStartBox_->setChecked(Form::flagOf(working_, "autoStart"));
        forceSdrBox_->setChecked(Form::flagOf(working_, "forceSdr"));

        const bool hasError = !Form::textOf(status_, "error").isEmpty();
        statusLine_->setText(statusLine(status_));
        statusLine_->setStyleSheet(
            QStringLiteral("color: %1;").arg(Form::css(hasError ? kOutputErrorOrange : pal.textFaint)));
        startButton_->setText(running() ? tr("Stop") : tr("Start"));
        // A running output can be stopped even when its device is not listed; starting needs a
        // listed one.
        startButton_->setEnabled(running() || device != nullptr);
    }
    drawing_ = false;
    emit redrawn();
}

// load() is started but not waited for, so the dialog opens on the progress page and fills in
// later. The body is a child of frame and goes with it.
QCoro::Task<void> showDeckLinkOutputDialog(QWidget* at, int outputWidth, int outputHeight, int outputFps)
{
    auto* frame = new LiveDialog(QObject::tr("Decklink Output"));
    auto* body = new LiveDeckLinkOutputDialog(outputWidth, outputHeight, outputFps, frame);
    auto* close = new QToolButton;
    close->setToolTip(QObject::tr("Close"));
    close->setAutoRaise(true);
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(18, QColor::fromRgba(LivePalette::of(at).textSoft)));
    QObject::connect(close, &QToolButton::clicked, frame, [frame] { frame->close(std::nullopt); });
    frame->setTrailing(close);
    frame->setContent(body);
    runLogged(body->load(), "DeckLinkOutput");
    auto running = LiveDialog::run(at, frame);
    co_await running;
}

// Works from the saved map without a dialog, a driver check or the form's defaults. Mode 0 stands
// for no mode chosen, so such a setting starts nothing.
QCoro::Task<void> deckLinkOutputAutoStart()
{
    auto reading = SettingsService::getDeckLinkOutput();
    const OJson saved = co_await reading;
    if (!saved.is_object() || !Form::flagOf(saved, "autoStart"))
        co_return;
    const QString device = Form::textOf(saved, "device");
    if (device.isEmpty() || !saved.contains("mode") || Form::intOf(saved, "mode") == 0)
        co_return;
    auto sending = LiveStreamService::deckLinkOutputStart(LiveDeckLinkDriver::callArgs(saved));
    co_await sending;
}
