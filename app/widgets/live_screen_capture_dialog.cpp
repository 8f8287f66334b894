/*
 * Lets the user pick a monitor or window to capture and edits the settings map that records it.
 * Loading fetches the list for the current mode into entries_, findSaved looks for the saved
 * choice in it, and choose writes a new one into working_. Choices and ticks end in changed, which
 * redraws and hands the owner a copy; a mode change instead clears the list and loads again.
 * showScreenCaptureProperties puts the widget in a dialog, starts the first load and uses the
 * redrawn signal to enable "OK".
 */
#include "app/widgets/live_screen_capture_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

#include "app/config/live_palette.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/live_device_form.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"

namespace {

constexpr int kCaptureLabelColumn = 90;

using Form = LiveDeviceForm;
using SMap = nlohmann::ordered_json;

// Outside text on one line: control characters and line breaks become spaces.
QString captureOneLine(QString text)
{
    // Tabs and newlines are control characters, but U+2028 and U+2029 have categories of their own
    // and are named separately. Each character is replaced one for one, so "\r\n" becomes two
    // spaces.
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

std::string captureText(const nlohmann::json& entry, const char* key) { return Form::textOf(entry, key).toStdString(); }

} // namespace

// The empty monitor id matches no entry in findSaved, so a new screen source gets its monitor from
// the first load that lists one.
SMap screenCaptureDefaults(bool window)
{
    return {{"scMode", window ? 1 : 0}, {"scMonitorId", ""},   {"scMonitor", 0},
            {"scWinTitle", ""},         {"scWinClass", ""},    {"scWinExe", ""},
            {"scCursor", true},         {"scClient", true},    {"scName", window ? "App window" : "Entire screen"}};
}

QString screenEntryLabel(const nlohmann::json& monitor)
{
    // The stored index counts from 0 and the label from 1. An entry with index 1, no name, width
    // 1920 and height 0 is just "Screen 2", because the size needs both numbers above zero.
    QStringList parts{QStringLiteral("Screen ") + QString::number(Form::intOf(monitor, "index") + 1)};
    const QString name = captureOneLine(Form::textOf(monitor, "name")).trimmed();
    if (!name.isEmpty())
        parts << name;
    const std::int64_t w = Form::intOf(monitor, "w"), h = Form::intOf(monitor, "h");
    if (w > 0 && h > 0)
        parts << QString::number(w) + QStringLiteral(" \u00d7 ") + QString::number(h);
    if (Form::flagOf(monitor, "primary"))
        parts << QStringLiteral("Main");
    return parts.join(QStringLiteral(" \u00b7 "));
}

QString windowEntryLabel(const nlohmann::json& window)
{
    const QString app = captureOneLine(Form::textOf(window, "app")).trimmed();
    const QString title = captureOneLine(Form::textOf(window, "title")).trimmed();
    return app.isEmpty() ? title : QStringLiteral("[") + app + QStringLiteral("] ") + title;
}

// Settings that are not a JSON object are replaced by an empty one, since writing a key into an
// array or a plain value would throw. The constructor lists nothing; the caller must start load.
LiveScreenCaptureDialog::LiveScreenCaptureDialog(Map settings, OnChanged onChanged, QWidget* parent)
    : QWidget(parent)
    , working_(settings.is_object() ? std::move(settings) : Map::object())
    , onChanged_(std::move(onChanged))
{
    const LivePalette& pal = LivePalette::of(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    modeBox_ = Form::dropDown();
    modeBox_->addItem(tr("Entire screen"), 0);
    modeBox_->addItem(tr("App window"), 1);
    column->addWidget(Form::row(tr("Capture"), modeBox_, pal, kCaptureLabelColumn));
    connect(modeBox_, &QComboBox::activated, this, [this](int index) { setMode(modeBox_->itemData(index).toInt()); });

    auto* entryArea = new QWidget;
    auto* entryLine = new QHBoxLayout(entryArea);
    entryLine->setContentsMargins(0, 0, 0, 0);
    entryLine->setSpacing(6);
    entryPages_ = new QStackedLayout;
    auto* progress = new QProgressBar;
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    // The order of adding matters: redraw switches by number, 0 for the busy bar, 1 for the empty
    // message and 2 for the drop-down.
    entryPages_->addWidget(progress);
    empty_ = new QLabel;
    empty_->setTextFormat(Qt::PlainText);
    empty_->setStyleSheet(QStringLiteral("color: %1;").arg(Form::css(pal.textSoft)));
    entryPages_->addWidget(empty_);
    entryBox_ = Form::dropDown();
    entryBox_->view()->setTextElideMode(Qt::ElideRight);
    entryBox_->setMinimumContentsLength(10);
    entryPages_->addWidget(entryBox_);
    entryLine->addLayout(entryPages_, 1);
    refresh_ = new QToolButton;
    refresh_->setToolTip(tr("Refresh"));
    refresh_->setAutoRaise(true);
    refresh_->setIcon(ZqIcon(ZqIcon::Glyph::undo).toIcon(18, QColor::fromRgba(pal.textSoft)));
    entryLine->addWidget(refresh_);
    connect(refresh_, &QToolButton::clicked, this, &LiveScreenCaptureDialog::refresh);
    QWidget* entryRow = Form::row(QString(), entryArea, pal, kCaptureLabelColumn);
    entryLabel_ = entryRow->findChild<QLabel*>(QStringLiteral("deviceFormLabel"));
    column->addWidget(entryRow);
    connect(entryBox_, &QComboBox::activated, this, [this](int index) {
        // Only an entry other than the one found for the saved settings is a choice.
        if (!entries_ || index < 0 || index >= int(entries_->size()) || index == findSaved(working_, *entries_))
            return;
        choose((*entries_)[std::size_t(index)]);
    });

    cursorBox_ = new QCheckBox(tr("Show mouse pointer"));
    clientBox_ = new QCheckBox(tr("Window content only"));
    column->addWidget(Form::checkRow(cursorBox_, pal, nullptr, kCaptureLabelColumn));
    clientRow_ = Form::checkRow(clientBox_, pal, nullptr, kCaptureLabelColumn);
    column->addWidget(clientRow_);
    // Wired to clicked, which setChecked does not emit, so the redraw that follows a tick cannot
    // report a second change.
    auto ticked = [this](const char* key, bool on) {
        working_[key] = on;
        changed();
    };
    connect(cursorBox_, &QCheckBox::clicked, this, [ticked](bool on) { ticked("scCursor", on); });
    connect(clientBox_, &QCheckBox::clicked, this, [ticked](bool on) { ticked("scClient", on); });
    redraw();
}

bool LiveScreenCaptureDialog::windowMode(const Map& map) { return Form::intOf(map, "scMode") == 1; }

// Windows are matched in two passes: title, class and program first, then class and program alone.
// A saved "Report" window now titled "Notes" is still found by the second pass; if several share
// class and program, the first in the list wins. Monitors are matched by id alone, never by the
// saved index.
int LiveScreenCaptureDialog::findSaved(const Map& map, const std::vector<nlohmann::json>& entries)
{
    if (windowMode(map)) {
        const std::string title = Form::textOf(map, "scWinTitle").toStdString();
        const std::string cls = Form::textOf(map, "scWinClass").toStdString();
        const std::string exe = Form::textOf(map, "scWinExe").toStdString();
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (captureText(entries[i], "title") == title && captureText(entries[i], "cls") == cls
                && captureText(entries[i], "exe") == exe)
                return int(i);
        // A window's title changes with what it shows; its class and program stay.
        if (!cls.empty())
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (captureText(entries[i], "cls") == cls && captureText(entries[i], "exe") == exe)
                    return int(i);
        return -1;
    }
    const std::string id = Form::textOf(map, "scMonitorId").toStdString();
    if (!id.empty())
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (captureText(entries[i], "id") == id)
                return int(i);
    return -1;
}

QCoro::Task<void> LiveScreenCaptureDialog::load()
{
    // With loads 1 and 2 both waiting, loadNumber_ is 2, so the reply to load 1 is dropped
    // whichever comes first. Since setMode also starts a new load, a reply that passes the check
    // still fits the mode read here.
    const int number = ++loadNumber_;
    const bool windows = windowMode(working_);
    // The widget can be destroyed while the list is awaited. This pointer lives in the coroutine,
    // so it can be tested first, before any member is touched.
    QPointer<LiveScreenCaptureDialog> self(this);
    std::vector<nlohmann::json> list;
    if (windows) {
        auto listing = LiveStreamService::screenWindows();
        list = co_await listing;
    } else {
        auto listing = LiveStreamService::screenMonitors();
        list = co_await listing;
    }
    // Quick mode changes or refreshes: only the newest load's reply counts.
    if (!self || number != loadNumber_)
        co_return;
    entries_ = std::move(list);
    redraw();
    // A saved choice that is still listed stays as it is, and an empty list leaves the settings
    // alone. Otherwise an entry is chosen for the user, so the owner's callback can run without a
    // click.
    if (entries_->empty() || findSaved(working_, *entries_) >= 0)
        co_return;
    // The first entry is the fallback: for windows, and for monitors when none is flagged as
    // primary.
    std::size_t pick = 0;
    if (!windows)
        for (std::size_t i = 0; i < entries_->size(); ++i)
            if (Form::flagOf((*entries_)[i], "primary")) {
                pick = i;
                break;
            }
    choose((*entries_)[pick]);
}

// The entry must come from a list of the current mode, because the mode decides which keys are
// read and written. For a monitor with index 1, scMonitor becomes 1 and scName "Screen 2".
void LiveScreenCaptureDialog::choose(const nlohmann::json& entry)
{
    if (windowMode(working_)) {
        working_["scWinTitle"] = captureText(entry, "title");
        working_["scWinClass"] = captureText(entry, "cls");
        working_["scWinExe"] = captureText(entry, "exe");
        working_["scName"] = windowEntryLabel(entry).toStdString();
    } else {
        working_["scMonitorId"] = captureText(entry, "id");
        working_["scMonitor"] = Form::intOf(entry, "index");
        working_["scName"] = "Screen " + std::to_string(Form::intOf(entry, "index") + 1);
    }
    changed();
}

// Redraws before calling out, so the widgets already show the new state when the owner hears of
// it.
void LiveScreenCaptureDialog::changed()
{
    redraw();
    if (onChanged_)
        onChanged_(Map(working_));
}

// Clears the identity of both kinds, so no choice from the other mode lingers, and leaves the two
// tick settings alone. The owner is not told here; it hears of the new mode when the load that
// follows chooses an entry. Asking for the current mode does nothing and keeps the choice.
void LiveScreenCaptureDialog::setMode(int mode)
{
    if (mode == Form::intOf(working_, "scMode"))
        return;
    working_["scMode"] = mode;
    working_["scMonitorId"] = "";
    working_["scWinTitle"] = "";
    working_["scWinClass"] = "";
    working_["scWinExe"] = "";
    working_["scMonitor"] = 0;
    working_["scName"] = mode == 1 ? "App window" : "Entire screen";
    refresh();
}

void LiveScreenCaptureDialog::refresh()
{
    // Dropping the list first shows the busy bar and makes canAccept false until the new list
    // arrives.
    entries_.reset();
    redraw();
    runLogged(load(), "ScreenCapture");
}

bool LiveScreenCaptureDialog::canAccept() const { return entries_ && findSaved(working_, *entries_) >= 0; }

QString LiveScreenCaptureDialog::emptyText() const
{
    return entryPages_->currentWidget() == empty_ ? empty_->text() : QString();
}

void LiveScreenCaptureDialog::redraw()
{
    const bool windows = windowMode(working_);
    {
        const QSignalBlocker quiet(modeBox_);
        modeBox_->setCurrentIndex(windows ? 1 : 0);
    }
    if (entryLabel_)
        entryLabel_->setText(windows ? tr("Window") : tr("Screen"));
    refresh_->setVisible(windows);
    clientRow_->setVisible(windows);
    // Only a stored boolean false clears the tick. A missing key or a value of another type, such
    // as the number 0, shows as ticked, and working_ is not corrected to match.
    auto tickedUnlessFalse = [this](const char* key) {
        auto it = working_.find(key);
        return !(it != working_.end() && it->is_boolean() && !it->get<bool>());
    };
    cursorBox_->setChecked(tickedUnlessFalse("scCursor"));
    clientBox_->setChecked(tickedUnlessFalse("scClient"));
    if (!entries_) {
        entryPages_->setCurrentIndex(0);
    } else if (entries_->empty()) {
        empty_->setText(windows ? tr("No open windows found.") : tr("No screen found."));
        entryPages_->setCurrentIndex(1);
    } else {
        Form::Entries entries;
        for (std::size_t i = 0; i < entries_->size(); ++i)
            entries.emplace_back(windows ? windowEntryLabel((*entries_)[i]) : screenEntryLabel((*entries_)[i]),
                                 int(i));
        const int found = findSaved(working_, *entries_);
        // The item data is the position in entries_; an invalid QVariant says that no entry
        // matches the saved settings.
        Form::fill(entryBox_, entries, found >= 0 ? QVariant(found) : QVariant());
        entryPages_->setCurrentIndex(2);
    }
    // Comes last, so listeners that call canAccept or emptyText see the finished state.
    emit redrawn();
}

// Edits reach onChanged while the dialog is open, and "Cancel" sends no call to take them back; a
// caller that applied them must return to its own settings.
QCoro::Task<std::optional<nlohmann::ordered_json>> showScreenCaptureProperties(
    QWidget* at, nlohmann::ordered_json settings, std::function<void(const nlohmann::ordered_json&)> onChanged)
{
    auto* frame = new LiveDialog(QObject::tr("Screen capture"));
    auto* body = new LiveScreenCaptureDialog(std::move(settings), std::move(onChanged), frame);
    // Filled by "OK" before the frame closes, so the result does not depend on the widget still
    // existing afterwards.
    auto kept = std::make_shared<std::optional<nlohmann::ordered_json>>();
    QPointer<LiveScreenCaptureDialog> watched(body);
    auto* cancel = LiveDialog::quietAction(QObject::tr("Cancel"), [frame] { frame->close(std::nullopt); });
    auto* ok = LiveDialog::primaryAction(QObject::tr("OK"), [frame, watched, kept] {
        if (!watched || !watched->canAccept())
            return;
        *kept = watched->working();
        frame->close(true);
    });
    // The constructor's redraw ran before the connection below existed, so the starting state is
    // set by hand.
    ok->setEnabled(false);
    QObject::connect(body, &LiveScreenCaptureDialog::redrawn, frame, [body, ok] { ok->setEnabled(body->canAccept()); });
    frame->setContent(body);
    frame->setActions({ok, cancel});
    frame->setDismissable(false);
    // Started after the connection, so even a list that arrives at once can enable "OK".
    runLogged(body->load(), "ScreenCapture");
    auto running = LiveDialog::run(at, frame);
    const std::optional<QVariant> result = co_await running;
    if (!result || !result->toBool())
        co_return std::nullopt;
    co_return *kept;
}
