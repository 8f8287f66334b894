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
#include "app/widgets/live_dialog.h"
#include "engine/encodable_json.h"
#include "engine/encodable_value.h"

namespace {

constexpr int kOutputPollMs = 500;
constexpr int kOutputStartSettleMs = 600;
constexpr int kOutputLabelColumn = 150;
constexpr int kOutputListMaxHeight = 420;
constexpr quint32 kOutputErrorOrange = 0xFFFF9800;

using OJson = nlohmann::ordered_json;

std::int64_t outputInt(const nlohmann::json& map, const char* key)
{
    if (!map.is_object())
        return 0;
    auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return 0;
    return it->is_number_float() ? std::int64_t(it->get<double>()) : it->get<std::int64_t>();
}

QString outputText(const nlohmann::json& map, const char* key)
{
    if (!map.is_object())
        return {};
    auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool outputFlag(const nlohmann::json& map, const char* key)
{
    if (!map.is_object())
        return false;
    auto it = map.find(key);
    return it != map.end() && it->is_boolean() && it->get<bool>();
}

template <typename J>
std::int64_t outputWorkingInt(const J& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return 0;
    return it->is_number_float() ? std::int64_t(it->template get<double>()) : it->template get<std::int64_t>();
}

// The saved setting over the dialog's defaults; keys the dialog does not know stay.
OJson outputWorkingMap(const OJson& saved)
{
    OJson map = {{"device", ""}, {"mode", 0}, {"keyer", 0}, {"forceSdr", true}, {"autoStart", false}};
    if (saved.is_object())
        for (auto it = saved.begin(); it != saved.end(); ++it)
            map[it.key()] = it.value();
    return map;
}

engine::EncodableMap outputStartMap(const OJson& map)
{
    const engine::EncodableValue value = EncodableJson::toEncodable(map);
    const auto* asMap = value.getIf<engine::EncodableMap>();
    return asMap ? *asMap : engine::EncodableMap{};
}

// A row: the label right-aligned in the fixed column, then the control.
QWidget* outputRow(const QString& label, QWidget* control, const LivePalette& pal)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* name = new QLabel(label);
    name->setTextFormat(Qt::PlainText);
    name->setFixedWidth(kOutputLabelColumn);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(pal.textSoft).name(QColor::HexArgb)));
    line->addWidget(name);
    line->addWidget(control, 1);
    return row;
}

// A check box indented to the control column whose whole row toggles it.
class OutputCheckRow : public QWidget {
public:
    OutputCheckRow(QCheckBox* box)
        : box_(box)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(kOutputLabelColumn + 12, 0, 0, 0);
        line->addWidget(box);
        line->addStretch(1);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box_->click();
    }

private:
    QCheckBox* box_;
};

QComboBox* outputCombo()
{
    auto* box = new QComboBox;
    box->setMaxVisibleItems(kOutputListMaxHeight / 28);
    box->view()->setMaximumHeight(kOutputListMaxHeight);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QString outputColor(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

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
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(outputColor(pal.textSoft)));
    pages_->addWidget(message_);

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QLabel(tr("Output"));
    heading->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(outputColor(pal.text)));
    column->addWidget(heading);
    deviceBox_ = outputCombo();
    modeBox_ = outputCombo();
    keyerBox_ = outputCombo();
    column->addWidget(outputRow(tr("Device"), deviceBox_, pal));
    column->addWidget(outputRow(tr("Mode"), modeBox_, pal));
    autoStartBox_ = new QCheckBox(tr("Auto start on launch"));
    forceSdrBox_ = new QCheckBox(tr("Force SDR"));
    column->addWidget(new OutputCheckRow(autoStartBox_));
    column->addWidget(new OutputCheckRow(forceSdrBox_));
    column->addWidget(outputRow(tr("Keyer"), keyerBox_, pal));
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
        connect(box, &QComboBox::activated, this, [this, box, key](int index) {
            if (drawing_ || index < 0)
                return;
            const QVariant v = box->itemData(index);
            const bool differs = std::string(key) == "device"
                                     ? v.toString().toStdString() != working_.value("device", std::string())
                                     : v.toLongLong() != outputWorkingInt(working_, key);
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

std::int64_t LiveDeckLinkOutputDialog::pickMode(const nlohmann::json& modes, std::int64_t current, int outputWidth,
                                                int outputHeight, int outputFps)
{
    std::vector<const nlohmann::json*> list;
    if (modes.is_array())
        for (const auto& m : modes)
            if (m.is_object())
                list.push_back(&m);
    for (const auto* m : list)
        if (m->contains("id") && outputInt(*m, "id") == current)
            return current;
    auto atRate = [outputFps](const nlohmann::json& m) {
        const auto it = m.find("fps");
        return it != m.end() && it->is_number() && std::abs(it->get<double>() - outputFps) < 0.05;
    };
    const std::int64_t target = std::min(outputWidth, outputHeight);
    const nlohmann::json* pick = nullptr;
    for (const auto* m : list)
        if (outputInt(*m, "h") == target && atRate(*m) && !outputText(*m, "name").contains(QLatin1Char('i'))) {
            pick = m;
            break;
        }
    if (!pick)
        for (const auto* m : list)
            if (outputInt(*m, "h") == 1080 && atRate(*m)) {
                pick = m;
                break;
            }
    if (!pick && !list.empty())
        pick = list.front();
    return pick ? outputInt(*pick, "id") : 0;
}

QCoro::Task<void> LiveDeckLinkOutputDialog::load()
{
    QPointer<LiveDeckLinkOutputDialog> self(this);
    auto asking = LiveStreamService::deckLinkDriverIssue();
    const QString issue = co_await asking;
    if (!self)
        co_return;
    std::vector<nlohmann::json> devices;
    if (issue.isEmpty()) {
        auto listing = LiveStreamService::deckLinkOutputDevices();
        devices = co_await listing;
        if (!self)
            co_return;
    }
    auto reading = SettingsService::getDeckLinkOutput();
    const OJson saved = co_await reading;
    if (!self)
        co_return;
    driverUsable_ = issue.isEmpty();
    driverIssue_ = issue;
    devices_ = std::move(devices);
    working_ = outputWorkingMap(saved);
    if (!devices_->empty() && !currentDevice()) {
        working_["device"] = outputText(devices_->front(), "key").toStdString();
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

QCoro::Task<void> LiveDeckLinkOutputDialog::start()
{
    QPointer<LiveDeckLinkOutputDialog> self(this);
    const OJson map = working_;
    auto saving = SettingsService::setDeckLinkOutput(map);
    co_await saving;
    if (!self)
        co_return;
    auto sending = LiveStreamService::deckLinkOutputStart(outputStartMap(working_));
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

QCoro::Task<void> LiveDeckLinkOutputDialog::restart()
{
    if (restarting_) {
        restartAgain_ = true;
        co_return;
    }
    restarting_ = true;
    QPointer<LiveDeckLinkOutputDialog> self(this);
    do {
        restartAgain_ = false;
        auto starting = start();
        co_await starting;
        if (!self)
            co_return;
    } while (restartAgain_);
    restarting_ = false;
}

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
    if (running() && name != "autoStart")
        runLogged(restart(), "DeckLinkOutput");
}

const nlohmann::json* LiveDeckLinkOutputDialog::currentDevice() const
{
    if (!devices_)
        return nullptr;
    const std::string key = working_.value("device", std::string());
    for (const auto& d : *devices_)
        if (d.is_object() && outputText(d, "key").toStdString() == key && d.contains("key"))
            return &d;
    return nullptr;
}

void LiveDeckLinkOutputDialog::fixMode()
{
    const nlohmann::json* device = currentDevice();
    const nlohmann::json modes = device && device->contains("modes") ? device->at("modes") : nlohmann::json::array();
    working_["mode"] = pickMode(modes, outputWorkingInt(working_, "mode"), outputWidth_, outputHeight_, outputFps_);
}

bool LiveDeckLinkOutputDialog::running() const { return outputFlag(status_, "running"); }

QString LiveDeckLinkOutputDialog::statusLine(const nlohmann::json& status)
{
    const QString error = outputText(status, "error");
    if (!error.isEmpty())
        return error;
    if (!outputFlag(status, "running"))
        return {};
    QString line = QStringLiteral("Playing ") + outputText(status, "mode");
    const std::int64_t late = outputInt(status, "late");
    const std::int64_t dropped = outputInt(status, "dropped");
    if (late > 0 || dropped > 0)
        line += QStringLiteral("  ·  late ") + QString::number(late) + QStringLiteral(", dropped ") + QString::number(dropped);
    return line;
}

QString LiveDeckLinkOutputDialog::statusText() const { return statusLine_->text(); }

QString LiveDeckLinkOutputDialog::messageText() const
{
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

void LiveDeckLinkOutputDialog::fillBox(QComboBox* box, const std::vector<std::pair<QString, QVariant>>& entries,
                                       const QVariant& shown)
{
    box->clear();
    int index = -1;
    for (const auto& [label, value] : entries) {
        if (value == shown)
            index = box->count();
        box->addItem(label, value);
    }
    box->setCurrentIndex(index);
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
        std::vector<std::pair<QString, QVariant>> devices;
        for (const auto& d : *devices_)
            if (d.is_object())
                devices.emplace_back(outputText(d, "name"), outputText(d, "key"));
        fillBox(deviceBox_, devices, QString::fromStdString(working_.value("device", std::string())));

        const nlohmann::json* device = currentDevice();
        std::vector<std::pair<QString, QVariant>> modes;
        if (device && device->contains("modes") && device->at("modes").is_array())
            for (const auto& m : device->at("modes"))
                if (m.is_object())
                    modes.emplace_back(outputText(m, "name"), QVariant::fromValue<qlonglong>(outputInt(m, "id")));
        fillBox(modeBox_, modes, QVariant::fromValue<qlonglong>(outputWorkingInt(working_, "mode")));

        std::vector<std::pair<QString, QVariant>> keyers{{tr("Disabled"), QVariant::fromValue<qlonglong>(0)}};
        if (device && outputFlag(*device, "internalKey"))
            keyers.emplace_back(tr("Internal"), QVariant::fromValue<qlonglong>(1));
        if (device && outputFlag(*device, "externalKey"))
            keyers.emplace_back(tr("External"), QVariant::fromValue<qlonglong>(2));
        fillBox(keyerBox_, keyers, QVariant::fromValue<qlonglong>(outputWorkingInt(working_, "keyer")));
        if (keyerBox_->currentIndex() < 0)
            keyerBox_->setCurrentIndex(0);

        auto ticked = [this](const char* key) {
            auto it = working_.find(key);
            return it != working_.end() && it->is_boolean() && it->get<bool>();
        };
        autoStartBox_->setChecked(ticked("autoStart"));
        forceSdrBox_->setChecked(ticked("forceSdr"));

        const bool hasError = !outputText(status_, "error").isEmpty();
        statusLine_->setText(statusLine(status_));
        statusLine_->setStyleSheet(
            QStringLiteral("color: %1;").arg(outputColor(hasError ? kOutputErrorOrange : pal.textFaint)));
        startButton_->setText(running() ? tr("Stop") : tr("Start"));
        startButton_->setEnabled(running() || device != nullptr);
    }
    drawing_ = false;
    emit redrawn();
}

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

QCoro::Task<void> deckLinkOutputAutoStart()
{
    auto reading = SettingsService::getDeckLinkOutput();
    const OJson saved = co_await reading;
    if (!saved.is_object() || !outputFlag(nlohmann::json(saved), "autoStart"))
        co_return;
    const QString device = outputText(nlohmann::json(saved), "device");
    if (device.isEmpty() || !saved.contains("mode") || outputInt(nlohmann::json(saved), "mode") == 0)
        co_return;
    auto sending = LiveStreamService::deckLinkOutputStart(outputStartMap(saved));
    co_await sending;
}
