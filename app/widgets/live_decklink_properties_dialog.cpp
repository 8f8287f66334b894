/*
 * Lets the operator tune a capture device while watching its live picture. load() fills devices_
 * and calls apply(), which sends working_ to the engine's preview and to onChange_; choose() and
 * defaults() change working_, redraw and apply the same way. A ticker runs pollPreview(), which
 * keeps picture_, noFrame_ and status_ current. finish() ends the ticker and the engine's preview;
 * the buttons call it, and the destructor does so otherwise. showDeckLinkProperties() puts all
 * this in a dialog frame and returns the edited map or nothing.
 */
#include "app/widgets/live_decklink_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "app/config/live_palette.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/utils/raw_frame.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_decklink_driver.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"

namespace {

constexpr int kPropertiesPollMs = 100;
// 216 is 384 * 9 / 16: the preview grows with its width up to 384 pixels and keeps this height
// beyond.
constexpr int kPropertiesPreviewMaxHeight = 216;
constexpr quint32 kPropertiesMessageGrey = 0xFFBDBDBD;

using Form = LiveDeviceForm;
using PMap = nlohmann::ordered_json;

// The black 16:9 box the preview is painted into.
class PropertiesPreviewArea : public QWidget {
public:
    explicit PropertiesPreviewArea(std::function<void(QPainter&, const QRect&)> paint)
        : paint_(std::move(paint))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Kept low enough that the form below fits a laptop screen without scrolling.
    int heightForWidth(int w) const override { return std::min(w * 9 / 16, kPropertiesPreviewMaxHeight); }
    QSize sizeHint() const override { return {440, kPropertiesPreviewMaxHeight}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The largest 16:9 box that fits, centred: in 440 x 216 it is 384 x 216, starting 28
        // pixels from the left.
        const QSize box = QSize(16, 9).scaled(size(), Qt::KeepAspectRatio);
        paint_(p, QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
    }

private:
    std::function<void(QPainter&, const QRect&)> paint_;
};

// The shown connection: the map's when offered, else the device's current one, else the
// first; 0 when none is offered.
std::int64_t shownConnection(const nlohmann::json& device, const char* list, const char* current, std::int64_t mine)
{
    const auto conns = Form::mapsIn(device, list);
    auto offered = [&](std::int64_t id) {
        return std::any_of(conns.begin(), conns.end(), [&](const auto* c) { return Form::intOf(*c, "id") == id; });
    };
    if (offered(mine))
        return mine;
    const std::int64_t now = Form::intOf(device, current);
    if (offered(now))
        return now;
    return conns.empty() ? 0 : Form::intOf(*conns.front(), "id");
}

Form::Entries connectionEntries(const nlohmann::json& device, const char* list)
{
    Form::Entries entries;
    for (const auto* c : Form::mapsIn(device, list))
        entries.emplace_back(Form::textOf(*c, "name"), Form::id(Form::intOf(*c, "id")));
    return entries;
}

bool propertiesOffers(const Form::Entries& entries, const QVariant& value)
{
    return std::any_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == value; });
}

} // namespace

// Everything but the device and its name goes back to a fixed start value. A connection of 0 that
// the device does not offer makes shownConnection() fall back to the device's current one.
PMap deckLinkDefaults(const QString& device, const QString& name)
{
    return {{"dlDevice", device.toStdString()},
            {"dlDeviceName", name.toStdString()},
            {"dlVideoConn", 0},
            {"dlAudioConn", 0},
            {"dlMode", 0},
            {"dlColorSpace", 0},
            {"dlColorRange", 0},
            {"dlChannels", 2},
            {"dlSwapFcLfe", false},
            {"dlBuffering", false},
            {"dlDeactivate", false},
            {"dl10Bit", false}};
}

// Settings that are no object start as an empty map, so later writes by key work. redraw() selects
// the pages by the order they are added here: 0 progress, 1 message, 2 form.
LiveDeckLinkPropertiesDialog::LiveDeckLinkPropertiesDialog(Map settings, OnChange onChange, QWidget* parent)
    : QWidget(parent)
    , working_(settings.is_object() ? std::move(settings) : Map::object())
    , onChange_(std::move(onChange))
{
    const LivePalette& pal = LivePalette::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    preview_ = new PropertiesPreviewArea([this](QPainter& p, const QRect& r) { paintPreview(p, r); });
    column->addWidget(preview_);
    info_ = new QLabel;
    info_->setTextFormat(Qt::PlainText);
    info_->setStyleSheet(QStringLiteral("color: %1;").arg(Form::css(pal.textFaint)));
    column->addWidget(info_);

    pages_ = new QStackedLayout;
    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    pages_->addWidget(progress);
    message_ = new QLabel;
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMinimumHeight(80);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(Form::css(pal.textSoft)));
    pages_->addWidget(message_);

    auto* form = new QWidget;
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    const std::pair<const char*, QString> dropDowns[] = {
        {"dlDevice", tr("Device")},        {"dlVideoConn", tr("Video Connection")}, {"dlAudioConn", tr("Audio Connection")},
        {"dlMode", tr("Mode")},            {"dlColorSpace", tr("Color Space")},     {"dlColorRange", tr("Color Range")},
        {"dlChannels", tr("Channel")},
    };
    for (const auto& [key, label] : dropDowns) {
        QComboBox* drop = Form::dropDown();
        boxes_.emplace_back(key, drop);
        rows->addWidget(Form::row(label, drop, pal));
        // activated is raised by the operator's choice and not by filling the box, so redraw()
        // does not trigger choose(). The row is compared with shownIndex, which redraw() stores,
        // because the shown entry may be a fallback that working_ does not hold.
        connect(drop, &QComboBox::activated, this, [this, drop, key = key](int index) {
            // A drop-down reports a choice only when it differs from the value it shows.
            if (index < 0 || index == drop->property("shownIndex").toInt())
                return;
            const QVariant v = drop->itemData(index);
            if (std::string(key) == "dlDevice")
                choose(key, v.toString().toStdString());
            else
                choose(key, std::int64_t(v.toLongLong()));
        });
    }
    const std::pair<const char*, QString> checks[] = {
        {"dlSwapFcLfe", tr("Swap FC and LFE")},
        {"dlBuffering", tr("Use Buffering")},
        {"dlDeactivate", tr("Deactivate when not showing")},
        {"dl10Bit", tr("Allow 10 Bit (Required for SDI captions, may cause performance overhead)")},
    };
    for (const auto& [key, label] : checks) {
        auto* tick = new QCheckBox(label);
        checks_.emplace_back(key, tick);
        QLabel* help = nullptr;
        if (std::string(key) == "dlSwapFcLfe") {
            help = new QLabel;
            help->setPixmap(ZqIcon(ZqIcon::Glyph::infoOutline).toIcon(16, QColor::fromRgba(pal.textMuted)).pixmap(16));
            help->setToolTip(tr("Swaps the center and subwoofer channels"));
        }
        rows->addWidget(Form::checkRow(tick, pal, help));
        connect(tick, &QCheckBox::clicked, this, [this, key = key](bool on) { choose(key, on); });
    }
    pages_->addWidget(form);
    column->addLayout(pages_);
    redraw();
}

// Covers a dialog destroyed without OK or Cancel, whose preview would otherwise not be told to
// stop.
LiveDeckLinkPropertiesDialog::~LiveDeckLinkPropertiesDialog()
{
    if (!finished_)
        finish();
}

// The keys are compared as strings, since comparing the char pointers would compare addresses. An
// unknown key gives null, so redraw() must ask for keys from the constructor's list.
QComboBox* LiveDeckLinkPropertiesDialog::box(const char* key) const
{
    for (const auto& [k, b] : boxes_)
        if (std::string(k) == key)
            return b;
    return nullptr;
}

QCheckBox* LiveDeckLinkPropertiesDialog::check(const char* key) const
{
    for (const auto& [k, c] : checks_)
        if (std::string(k) == key)
            return c;
    return nullptr;
}

// Waits for the scan, settles on a listed device, starts the preview and then the ticker.
// finished_ is tested after the wait because a dialog already finished must not open the preview
// again.
QCoro::Task<void> LiveDeckLinkPropertiesDialog::load()
{
    QPointer<LiveDeckLinkPropertiesDialog> self(this);
    auto scanning = LiveDeckLinkDriver::scan(this, &LiveStreamService::deckLinkDevices);
    LiveDeckLinkDriver::Scan found = co_await scanning;
    if (!self || finished_)
        co_return;
    driverUsable_ = found.issue.isEmpty();
    driverIssue_ = found.issue;
    devices_ = std::move(found.devices);
    // A device that is not listed is replaced by the first one. Connections and mode belong to a
    // device and go back to 0; colour, channel and tick settings stay.
    if (!devices_->empty() && !currentDevice()) {
        const nlohmann::json& first = devices_->front();
        working_["dlDevice"] = Form::textOf(first, "key").toStdString();
        working_["dlDeviceName"] = Form::textOf(first, "name").toStdString();
        working_["dlVideoConn"] = 0;
        working_["dlAudioConn"] = 0;
        working_["dlMode"] = 0;
    }
    redraw();
    apply();
    poll_ = LivePollClock::every(kPropertiesPollMs, [this] { runLogged(pollPreview(), "DeckLinkProperties"); });
}

// Sends the whole map on each change. Without a device nothing goes out, neither to the engine nor
// to onChange_.
void LiveDeckLinkPropertiesDialog::apply()
{
    if (Form::textOf(working_, "dlDevice").isEmpty())
        return;
    runLogged(LiveStreamService::deckLinkPreview(LiveDeckLinkDriver::callArgs(working_)), "DeckLinkProperties");
    if (onChange_)
        onChange_(Map(working_));
}

// devices_ must be set and a device must come as a string, since get() throws on another type.
// Both hold for the form's handlers: the form page shows only once load() has stored the list.
void LiveDeckLinkPropertiesDialog::choose(const char* key, nlohmann::ordered_json value)
{
    if (std::string(key) == "dlDevice") {
        const std::string chosen = value.get<std::string>();
        working_["dlDevice"] = chosen;
        std::string name;
        for (const auto& d : *devices_)
            if (Form::textOf(d, "key").toStdString() == chosen)
                name = Form::textOf(d, "name").toStdString();
        working_["dlDeviceName"] = name;
        working_["dlVideoConn"] = 0;
        working_["dlAudioConn"] = 0;
        working_["dlMode"] = 0;
    } else {
        working_[key] = std::move(value);
    }
    redraw();
    apply();
}

void LiveDeckLinkPropertiesDialog::defaults()
{
    working_ = deckLinkDefaults(Form::textOf(working_, "dlDevice"), Form::textOf(working_, "dlDeviceName"));
    redraw();
    apply();
}

// finished_ is set first, so a load() or pollPreview() still waiting gives up when it resumes. The
// map in working_ is left as it is.
void LiveDeckLinkPropertiesDialog::finish()
{
    finished_ = true;
    poll_.reset();
    picture_ = QImage();
    runLogged(LiveStreamService::deckLinkPreviewStop(), "DeckLinkProperties");
}

// Sorts the bytes into kinds for pollPreview(). Fewer than 8 bytes return read as it was built; 8
// or more that give no image mean clear, and a readable frame means picture.
LiveDeckLinkPropertiesDialog::FrameRead LiveDeckLinkPropertiesDialog::readFrame(const QByteArray& frame)
{
    FrameRead read;
    if (frame.size() < 8)
        return read;
    // The header is checked in 64 bits against the bytes there: in 32 bits a huge frame
    // wraps round to a small one and passes.
    const std::optional<RawFrame> raw = RawFrame::read(frame);
    read.image = raw ? raw->image() : QImage();
    read.kind = read.image.isNull() ? FrameRead::Kind::clear : FrameRead::Kind::picture;
    return read;
}

// Fetches a frame and then the status, and redraws once with both. pollBusy_ spans the two waits:
// if they take 250 ms together, the ticks at 100 and 200 ms are dropped instead of piling up.
QCoro::Task<void> LiveDeckLinkPropertiesDialog::pollPreview()
{
    if (pollBusy_ || finished_)
        co_return;
    pollBusy_ = true;
    QPointer<LiveDeckLinkPropertiesDialog> self(this);
    auto fetching = LiveStreamService::deckLinkPreviewFrame();
    const std::optional<QByteArray> frame = co_await fetching;
    if (!self)
        co_return;
    auto asking = LiveStreamService::deckLinkPreviewStatus();
    nlohmann::json status = co_await asking;
    if (!self)
        co_return;
    pollBusy_ = false;
    // finish() may have run during the waits; storing the frame now would bring back the picture
    // it cleared.
    if (finished_)
        co_return;
    // No frame at all leaves the last picture and noFrame_ as they were; a clear frame removes the
    // picture and sets noFrame_.
    if (frame) {
        FrameRead read = readFrame(*frame);
        if (read.kind == FrameRead::Kind::clear) {
            picture_ = QImage();
            noFrame_ = true;
        } else if (read.kind == FrameRead::Kind::picture) {
            picture_ = std::move(read.image);
            noFrame_ = false;
        }
    }
    status_ = status.is_object() ? std::move(status) : nlohmann::json::object();
    redraw();
}

// The order decides: an error first, then nothing while the preview is not open, then No signal.
// An open preview with its signal flag set still reads No signal when noFrame is set.
QString LiveDeckLinkPropertiesDialog::previewMessage(const nlohmann::json& status, bool noFrame)
{
    const QString error = Form::textOf(status, "error");
    if (!error.isEmpty())
        return error;
    if (!Form::flagOf(status, "open"))
        return {};
    if (noFrame || !Form::flagOf(status, "signal"))
        return QStringLiteral("No signal");
    return {};
}

// Empty without a signal or a mode name. Mode 1080p50 with w 1920 and h 1080 gives 1080p50, then
// 1920 x 1080, then the format if there is one.
QString LiveDeckLinkPropertiesDialog::infoLine(const nlohmann::json& status)
{
    const QString mode = Form::textOf(status, "mode");
    if (!Form::flagOf(status, "signal") || mode.isEmpty())
        return {};
    QString line = mode + QStringLiteral("  ·  ") + QString::number(Form::intOf(status, "w")) + QStringLiteral(" x ")
                   + QString::number(Form::intOf(status, "h"));
    const QString format = Form::textOf(status, "format");
    if (!format.isEmpty())
        line += QStringLiteral("  ·  ") + format;
    return line;
}

// A map without dlDeviceName gets the general name. Needs no dialog, so the frame can have its
// title before the body exists.
QString LiveDeckLinkPropertiesDialog::titleFor(const Map& settings)
{
    const bool named = settings.is_object() && settings.contains("dlDeviceName");
    const QString name = named ? Form::textOf(settings, "dlDeviceName") : QStringLiteral("Blackmagic device");
    // One line: a name from the engine never breaks the title.
    QString line = QStringLiteral("Properties for '") + name + QStringLiteral("'");
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return line;
}

QString LiveDeckLinkPropertiesDialog::bodyMessage() const
{
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

const nlohmann::json* LiveDeckLinkPropertiesDialog::currentDevice() const
{
    if (!devices_)
        return nullptr;
    const std::string key = Form::textOf(working_, "dlDevice").toStdString();
    for (const auto& d : *devices_)
        if (d.is_object() && d.contains("key") && Form::textOf(d, "key").toStdString() == key)
            return &d;
    return nullptr;
}

// A message takes the place of the picture, so an old picture is not shown behind an error. With
// neither, the box stays plain black.
void LiveDeckLinkPropertiesDialog::paintPreview(QPainter& p, const QRect& area) const
{
    QPainterPath box;
    box.addRoundedRect(QRectF(area), 8, 8);
    p.fillPath(box, Qt::black);
    const QString text = message();
    if (!text.isEmpty() || picture_.isNull()) {
        p.setPen(QColor::fromRgba(kPropertiesMessageGrey));
        p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    p.setClipPath(box);
    const QSize fitted = picture_.size().scaled(area.size(), Qt::KeepAspectRatio);
    // QRect::center() counts the right edge as x + width - 1 and rounds down, hence the + 1. For a
    // 384 x 216 area at 0 and a 720 x 576 picture, fitted is 270 x 216 and x is 191 - 135 + 1 =
    // 57, leaving 57 on both sides.
    const QRect target(area.center().x() - fitted.width() / 2 + 1, area.center().y() - fitted.height() / 2 + 1,
                       fitted.width(), fitted.height());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

// Fills what is shown from devices_, working_ and the last poll, and runs again after each poll.
// Where a stored mode, connection or channel count is not offered, the box shows a fallback and
// working_ is not changed.
void LiveDeckLinkPropertiesDialog::redraw()
{
    info_->setText(info());
    preview_->update();
    emit titleChanged(titleFor(working_));
    if (!devices_) {
        pages_->setCurrentIndex(0);
    } else if (!driverUsable_ || devices_->empty()) {
        message_->setText(driverUsable_ ? tr("No Blackmagic device found.") : driverIssue_);
        pages_->setCurrentIndex(1);
    } else {
        pages_->setCurrentIndex(2);
        const nlohmann::json none = nlohmann::json::object();
        const nlohmann::json* found = currentDevice();
        const nlohmann::json& device = found ? *found : none;
        auto show = [this](const char* key, const Form::Entries& entries, const QVariant& shown) {
            QComboBox* drop = box(key);
            Form::fill(drop, entries, shown);
            // Read back by the activated handler, so it must be stored after the fill has set the
            // current row.
            drop->setProperty("shownIndex", drop->currentIndex());
        };

        Form::Entries devices;
        for (const auto& d : *devices_)
            if (d.is_object())
                devices.emplace_back(Form::textOf(d, "name"), Form::textOf(d, "key"));
        show("dlDevice", devices, Form::textOf(working_, "dlDevice"));
        show("dlVideoConn", connectionEntries(device, "videoConns"),
             Form::id(shownConnection(device, "videoConns", "curVideo", Form::intOf(working_, "dlVideoConn"))));
        show("dlAudioConn", connectionEntries(device, "audioConns"),
             Form::id(shownConnection(device, "audioConns", "curAudio", Form::intOf(working_, "dlAudioConn"))));

        Form::Entries modes;
        // Auto has id 0, the default of dlMode. For a device without detection, 0 may not be among
        // the modes, and the box shows the first mode instead.
        if (Form::flagOf(device, "detect"))
            modes.emplace_back(tr("Auto"), Form::id(0));
        for (const auto* m : Form::mapsIn(device, "modes"))
            modes.emplace_back(Form::textOf(*m, "name"), Form::id(Form::intOf(*m, "id")));
        const QVariant mode = Form::id(Form::intOf(working_, "dlMode"));
        show("dlMode", modes, propertiesOffers(modes, mode) ? mode : (modes.empty() ? Form::id(0) : modes.front().second));

        show("dlColorSpace",
             {{tr("Default"), Form::id(0)}, {tr("Rec. 601"), Form::id(1)}, {tr("Rec. 709"), Form::id(2)},
              {tr("Rec. 2020"), Form::id(3)}},
             Form::id(Form::intOf(working_, "dlColorSpace")));
        show("dlColorRange", {{tr("Default"), Form::id(0)}, {tr("Limited"), Form::id(1)}, {tr("Full"), Form::id(2)}},
             Form::id(Form::intOf(working_, "dlColorRange")));

        Form::Entries channels{{tr("None"), Form::id(0)}, {tr("2ch"), Form::id(2)}};
        // The ids are channel counts: 2.1ch is 3, 5.1ch is 6 and 7.1ch is 8. A device that names
        // no maxCh counts as having 2, which offers None and 2ch.
        const std::int64_t maxCh = device.contains("maxCh") ? Form::intOf(device, "maxCh") : 2;
        if (maxCh >= 8)
            channels.insert(channels.end(), {{tr("2.1ch"), Form::id(3)},
                                             {tr("4ch"), Form::id(4)},
                                             {tr("4.1ch"), Form::id(5)},
                                             {tr("5.1ch"), Form::id(6)},
                                             {tr("7.1ch"), Form::id(8)}});
        const QVariant mine = Form::id(working_.contains("dlChannels") ? Form::intOf(working_, "dlChannels") : 2);
        show("dlChannels", channels, propertiesOffers(channels, mine) ? mine : Form::id(2));

        for (const auto& [key, tick] : checks_)
            tick->setChecked(Form::flagOf(working_, key));
    }
    emit redrawn();
}

// Completes with the edited map on OK and with nothing otherwise. onChange is called while the
// dialog is open, and Cancel does not take back what it has been told.
QCoro::Task<std::optional<nlohmann::ordered_json>> showDeckLinkProperties(
    QWidget* at, nlohmann::ordered_json settings, std::function<void(const nlohmann::ordered_json&)> onChange)
{
    // The title is taken from settings before the next line moves them away.
    auto* frame = new LiveDialog(LiveDeckLinkPropertiesDialog::titleFor(settings));
    auto* body = new LiveDeckLinkPropertiesDialog(std::move(settings), std::move(onChange), frame);
    QPointer<LiveDeckLinkPropertiesDialog> watched(body);
    auto* defaults = LiveDialog::quietAction(QObject::tr("Defaults"), [watched] {
        if (watched)
            watched->defaults();
    });
    // Holds the map from the OK click until the dialog has closed; the frame's result carries only
    // true, and the body may be gone by then.
    auto kept = std::make_shared<std::optional<nlohmann::ordered_json>>();
    auto* ok = LiveDialog::primaryAction(QObject::tr("OK"), [frame, watched, kept] {
        if (!watched)
            return;
        *kept = watched->working();
        watched->finish();
        frame->close(true);
    });
    auto* cancel = LiveDialog::quietAction(QObject::tr("Cancel"), [frame, watched] {
        if (watched)
            watched->finish();
        frame->close(std::nullopt);
    });
    QObject::connect(body, &LiveDeckLinkPropertiesDialog::titleChanged, frame, &LiveDialog::setTitle);
    // Both buttons follow the device list through redrawn. The redraw in the constructor came
    // before this connection, so they are switched off by hand below.
    QObject::connect(body, &LiveDeckLinkPropertiesDialog::redrawn, frame, [body, defaults, ok] {
        defaults->setEnabled(body->deviceListed());
        ok->setEnabled(body->deviceListed());
    });
    defaults->setEnabled(false);
    ok->setEnabled(false);
    frame->setContent(body);
    frame->setActions({defaults, ok, cancel});
    frame->setDismissable(false);
    runLogged(body->load(), "DeckLinkProperties");
    auto running = LiveDialog::run(at, frame);
    const std::optional<QVariant> result = co_await running;
    if (!result || !result->toBool())
        co_return std::nullopt;
    co_return *kept;
}
