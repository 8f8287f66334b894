/*
 * Runs the operator's page of a teleprompter: the text of the current script in a rundown is laid
 * out, turned into pixels and sent to a separate output through TeleprompterPcService. _load fills
 * the fields from the stored settings and takes over an output that is already open. Edits, look
 * changes and script changes then meet in _pushScript, and _syncLive copies the page's state into
 * the shared TpLive record, so the output can go on after the page is gone. Much of this runs in
 * coroutines that can outlive the page, so after a wait they check a QPointer and _disposed before
 * they touch members.
 */
#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"

#include "app/screens/teleprompter_pc_screen/tp_hotkey_capture_dialog.h"
#include "app/screens/teleprompter_pc_screen/tp_script_markup.h"
#include "app/services/font_service.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/settings_service.h"
#include "app/services/teleprompter_remote_server.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/font_picker_sheet.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPicture>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Quiet time after the last edit before the text is saved and pushed. Every edit starts it again,
// so nothing is written while somebody types without a pause.
constexpr int kTpSaveDelayMs = 500;
// In bytes. Both checks use "greater than", so a file of exactly this size is still accepted.
constexpr qint64 kTpMaxTextFile = 16 * 1024 * 1024;

// Used in _pushScript both when the laid-out size does not fit and when the pixels or tiles cannot
// be made.
const char* const kTpTooLong = "This script is too long for one read. Make the text smaller, or split it with + New script.";

// The text of a UTF-8 file, byte order mark dropped; none when it cannot be read, is not
// valid UTF-8 or is larger than any script.
std::optional<QString> tpReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kTpMaxTextFile)
        return std::nullopt;
    // Asks for one byte more than the limit, so a file that grew after the size check, or one that
    // reports no size, is caught by the next test without being read whole.
    const QByteArray bytes = file.read(kTpMaxTextFile + 1);
    if (bytes.size() > kTpMaxTextFile || file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless makes a character cut off at the end of the file an error; otherwise the decoder
    // would hold it back for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Nothing suspends here: the dialog blocks in its own event loop until it is closed. A cancelled
// dialog returns an empty path, which is passed on as none.
QCoro::Task<std::optional<QString>> tpPickTextFile(QWidget* context)
{
    const QString path = QFileDialog::getOpenFileName(context, QStringLiteral("Open a script"), QString(),
                                                      QStringLiteral("Text (*.txt)"));
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<QString>> tpAskName(QWidget* context, QString current)
{
    bool ok = false;
    const QString name = QInputDialog::getText(context, QStringLiteral("Script name"), QString(), QLineEdit::Normal,
                                               current, &ok);
    // Cancel gives none, while an accepted blank field gives an empty string; _renameScript
    // changes nothing in either case.
    co_return ok ? std::optional<QString>(name.trimmed()) : std::nullopt;
}

QCoro::Task<bool> tpConfirmRemove(QWidget* context, QString title)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Remove this script?"),
                    QLatin1Char('"') + title + QStringLiteral("\" will be removed from the rundown."),
                    QMessageBox::NoButton, context);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(QStringLiteral("Remove"), QMessageBox::AcceptRole);
    box.exec();
    // The answer is compared with the button itself, so anything but a click on Remove counts as
    // no.
    co_return box.clickedButton() == remove;
}

QCoro::Task<TeleprompterPcScreen::LeaveChoice> tpAskLeave(QWidget* context)
{
    using Choice = TeleprompterPcScreen::LeaveChoice;
    QMessageBox box(QMessageBox::Question, QStringLiteral("The teleprompter is open"),
                    QStringLiteral("Keep it running? Its own buttons, the hotkeys and the phone remote keep working, "
                                   "and its Close button ends it."),
                    QMessageBox::NoButton, context);
    QPushButton* stay = box.addButton(QStringLiteral("Stay here"), QMessageBox::RejectRole);
    QPushButton* close = box.addButton(QStringLiteral("Close it"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep running"), QMessageBox::AcceptRole);
    box.exec();
    if (box.clickedButton() == stay)
        co_return Choice::stay;
    if (box.clickedButton() == close)
        co_return Choice::closeIt;
    if (box.clickedButton() == keep)
        co_return Choice::keepRunning;
    // Reached when the answer matches none of the three buttons. onLeaveHeld treats it like
    // "stay": page and output are left as they are.
    co_return Choice::dismissed;
}

QCoro::Task<bool> tpAskClose(QWidget* context)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Close the teleprompter?"),
                    QStringLiteral("The script is being read right now."), QMessageBox::NoButton, context);
    box.addButton(QStringLiteral("Keep reading"), QMessageBox::RejectRole);
    QPushButton* close = box.addButton(QStringLiteral("Close"), QMessageBox::DestructiveRole);
    box.exec();
    co_return box.clickedButton() == close;
}

QCoro::Task<std::optional<QString>> tpPickFont(QWidget* context, QString family)
{
    const std::optional<FontPickResult> picked = co_await showFontPickerSheet(context, family);
    co_return picked ? std::optional<QString>(picked->family) : std::nullopt;
}

} // namespace

// Lets a caller go on without waiting for the task. The coroutine frame outlives this handle, so a
// detached task must keep what it needs by value or check that the page still exists after each
// wait.
void TeleprompterPcScreen::_detach(QCoro::Task<void>&& task)
{
    // Tasks start at once and free themselves when they end.
    QCoro::Task<void> running = std::move(task);
}

// The real dialogs and services behind the hooks; a caller can hand the constructor others.
// closeTop is not set here, which is why onLeaveHeld tests it before calling it.
TeleprompterPcScreen::Hooks TeleprompterPcScreen::defaultHooks()
{
    Hooks h;
    h.pickTextFile = tpPickTextFile;
    h.askName = tpAskName;
    h.confirmRemove = tpConfirmRemove;
    h.pickFont = tpPickFont;
    h.pickColour = [](QWidget* context, QColor current) { return showColorPickerDialog(context, current); };
    h.askLeave = tpAskLeave;
    h.fontReady = [](QString family) { return FontService::ensureFontReadyForExport(family); };
    h.confirmClose = tpAskClose;
    h.captureHotkey = [](QWidget* context, QString label) -> QCoro::Task<std::optional<QString>> {
        TpHotkeyCaptureDialog dialog(label, context);
        const bool used = dialog.exec() == QDialog::Accepted;
        // The combination is read while the dialog still exists. A rejected dialog gives none, and
        // _recordHotkey then leaves the table alone.
        co_return used ? std::optional<QString>(dialog.combo()) : std::nullopt;
    };
    h.moveHotkey = [](QWidget* context, QString text) -> QCoro::Task<bool> {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Key already in use"), text, QMessageBox::NoButton,
                        context);
        box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        QPushButton* move = box.addButton(QStringLiteral("Move it here"), QMessageBox::AcceptRole);
        box.exec();
        co_return box.clickedButton() == move;
    };
    h.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    h.wait = [](int ms) -> QCoro::Task<void> {
        // The timer lives in the coroutine frame, so it exists for exactly as long as the wait,
        // and the event loop keeps running meanwhile.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await qCoro(&timer, &QTimer::timeout);
    };
    return h;
}

TeleprompterPcScreen::TeleprompterPcScreen(QWidget* parent, Hooks hooks)
    : QWidget(parent)
    , _hooks(std::move(hooks))
{
    _saveTimer.setSingleShot(true);
    _saveTimer.setInterval(kTpSaveDelayMs);
    connect(&_saveTimer, &QTimer::timeout, this, [this] {
        if (!_pendingText)
            return;
        // Taken out before the save, so the destructor cannot find the same edit and save it a
        // second time.
        const QString text = *std::exchange(_pendingText, std::nullopt);
        _saveNow(text);
        _detach(_pushScript(true));
    });
    _resizeTimer.setSingleShot(true);
    connect(&_resizeTimer, &QTimer::timeout, this, [this] { _adoptSize(); });
    TeleprompterPcService::onHotkey([this](const QString& action) { _onHotkey(action); });
    // Headless control ends before _load asks for the status, so an output that is still open is
    // taken over by the page alone.
    TeleprompterPcService::leaveHeadless();
    connect(&LiveHotkeysOn::instance(), &LiveHotkeysOn::changed, this, [this] { _detach(_armHotkeys()); });
    connect(&TeleprompterRemoteServer::instance(), &TeleprompterRemoteServer::changed, this, [this] { _refresh(); });
    connect(TeleprompterPcService::notifier(), &TeleprompterPcService::rundownChanged, this,
            [this] { _detach(_onRundownAdded()); });
    // The widgets must exist before _load starts: a task runs at once and could reach
    // _setEditorText without ever having suspended.
    _build();
    _detach(_load());
}

TeleprompterPcScreen::~TeleprompterPcScreen()
{
    // A QPointer to this page is still set while this body runs, so this flag is what stops a task
    // that starts or resumes from here on.
    _disposed = true;
    // A pending edit is saved as the timer would have; nobody waits for it.
    if (_saveTimer.isActive() && _pendingText) {
        _saveTimer.stop();
        const QString text = *std::exchange(_pendingText, std::nullopt);
        _saveNow(text);
    }
    _releasePictures();
    // Cut before the hand-over below, so a signal raised during it cannot call _refresh on a page
    // that is being destroyed.
    disconnect(&TeleprompterRemoteServer::instance(), nullptr, this, nullptr);
    disconnect(TeleprompterPcService::notifier(), nullptr, this, nullptr);
    if (_open) {
        // The editor can still be read for the word count, as child widgets are deleted only after
        // this body has ended.
        _syncLive();
        // Has to follow _syncLive, which sets the flag to true.
        TeleprompterPcService::live().pageOpen = false;
        _goHeadless();
    } else {
        _shutDownOutside();
    }
}

void TeleprompterPcScreen::_goHeadless()
{
    // No editor any more: the whole table is armed while the switch is on.
    if (LiveHotkeysOn::value())
        _detach([](TeleprompterPcService::Hotkeys table) -> QCoro::Task<void> {
            // The table is a parameter and so lives in the coroutine frame. A capture would die
            // with the lambda object, and _hotkeys with the page, while the call may still be
            // waiting.
            co_await TeleprompterPcService::armHotkeys(table);
        }(_hotkeys));
    TeleprompterPcService::goHeadless();
}

void TeleprompterPcScreen::_shutDownOutside()
{
    TeleprompterPcService::shutDownOutside();
}

// ---- reading figures -------------------------------------------------------------------

int TeleprompterPcScreen::_words() const
{
    // Counts the editor's text as it stands, so edits not yet saved already change the reading
    // time and the speed.
    return TpScriptMarkup::words(_script ? _script->toPlainText() : QString());
}

double TeleprompterPcScreen::_pixelsPerSecond() const
{
    // The height comes from the last layout, the word count from the editor. The two agree again
    // only after a push, which is why _pushScript sends the speed anew while the script is
    // playing.
    return TpScriptMarkup::pixelsPerSecond(_textHeight, _words(), _wpm);
}

QString TeleprompterPcScreen::_readingTime() const
{
    return TpScriptMarkup::readingTime(_words(), _wpm);
}

// A snapshot for the layout. _pushScript takes it after the font wait, so a look changed during
// that wait is included. The mirror flags are not part of it.
TpLook TeleprompterPcScreen::_look() const
{
    TpLook look;
    look.outW = _outW;
    look.outH = _outH;
    look.fontSize = _fontSize;
    look.lineHeight = _lineHeight;
    look.textWidth = _textWidth;
    look.fontFamily = _fontFamily;
    look.textColor = _textColor;
    look.bgColor = _bgColor;
    look.align = _align;
    look.direction = _direction;
    look.cueLine = _cueLine;
    look.cuePos = _cuePos;
    return look;
}

void TeleprompterPcScreen::_message(const QString& text)
{
    if (!_alive())
        return;
    _lastMessage = text;
    _messageBar->setText(text);
    _messageBar->show();
    // Starting a running timer begins its time again, so a message that replaces another still
    // gets its full four seconds.
    _messageTimer.start(4000);
    emit messageShown(text);
}

// ---- start -----------------------------------------------------------------------------

QCoro::Task<void> TeleprompterPcScreen::_load()
{
    // All reads go into locals, and no member is touched until the check behind the last one. That
    // one check therefore covers every wait, and the page never shows half of its settings.
    QPointer<TeleprompterPcScreen> self(this);
    const QString seed = co_await SettingsService::getTeleprompterScript();
    QList<TpScriptItem> rundown = co_await TeleprompterPcService::getRundown();
    int index = co_await TeleprompterPcService::getRundownIndex();
    // With no rundown stored, the single saved script becomes its first entry, so the code below
    // can rely on at least one script.
    if (rundown.isEmpty()) {
        rundown = {{QStringLiteral("first"), QStringLiteral("Script 1"), seed}};
        co_await TeleprompterPcService::setRundown(rundown);
        index = 0;
    }
    // The stored index may be older than the list: index 7 with three scripts becomes 2.
    index = std::clamp(index, 0, int(rundown.size()) - 1);
    const QString countdownStyle = co_await TeleprompterPcService::getCountdownStyle();
    const double wpm = co_await TeleprompterPcService::getWpm();
    const double fontSize = co_await TeleprompterPcService::getFontSize();
    const double lineHeight = co_await TeleprompterPcService::getLineHeight();
    const double textWidth = co_await TeleprompterPcService::getTextWidth();
    const int countdown = co_await TeleprompterPcService::getCountdown();
    const bool cueLine = co_await TeleprompterPcService::getCueLine();
    const double cuePos = co_await TeleprompterPcService::getCuePosition();
    const bool mirrorH = co_await TeleprompterPcService::getMirrorH();
    const bool mirrorV = co_await TeleprompterPcService::getMirrorV();
    const bool loop = co_await TeleprompterPcService::getLoop();
    const QString family = co_await TeleprompterPcService::getFontFamily();
    const quint32 textColor = co_await TeleprompterPcService::getTextColor();
    const quint32 bgColor = co_await TeleprompterPcService::getBgColor();
    const QString align = co_await TeleprompterPcService::getAlign();
    const QString direction = co_await TeleprompterPcService::getDirection();
    const QString hotkeys = co_await TeleprompterPcService::getHotkeysText();
    const TeleprompterPcService::Hotkeys table = co_await TeleprompterPcService::getHotkeys();
    const QList<QVariantMap> monitors = co_await TeleprompterPcService::listMonitors();
    if (!self || _disposed)
        co_return;
    _rundown = rundown;
    // These ids go with the rundown when it is saved later. _deleteScript does not take an id out
    // again, so the set also holds scripts removed on this page.
    for (const TpScriptItem& item : rundown)
        _seenIds.insert(item.id);
    _rundownAt = index;
    _countdownStyle = countdownStyle;
    _wpm = wpm;
    _fontSize = fontSize;
    _lineHeight = lineHeight;
    _textWidth = textWidth;
    _countdown = countdown;
    _cueLine = cueLine;
    _cuePos = cuePos;
    _mirrorH = mirrorH;
    _mirrorV = mirrorV;
    _loop = loop;
    _fontFamily = family;
    _textColor = textColor;
    _bgColor = bgColor;
    _align = align;
    _direction = direction;
    _hotkeysText = hotkeys;
    _hotkeys = table;
    _monitors = monitors;
    _setEditorText(rundown.at(index).text);
    _loading = false;
    _refresh();

    co_await _armHotkeys();
    if (!self || _disposed)
        co_return;
    const QVariantMap status = co_await TeleprompterPcService::status();
    if (!self || _disposed || !TeleprompterPcService::statusFlag(status, QStringLiteral("open")))
        co_return;
    // An output left running by headless control: take it over where it stands.
    _open = true;
    _windowed = TeleprompterPcService::live().windowed;
    // A size the status does not report keeps the page's own value instead of turning into 0.
    if (status.contains(QStringLiteral("width")))
        _outW = status.value(QStringLiteral("width")).toInt();
    if (status.contains(QStringLiteral("height")))
        _outH = status.value(QStringLiteral("height")).toInt();
    _playing = TeleprompterPcService::statusFlag(status, QStringLiteral("playing"));
    _refresh();
    _pushLook();
    // The page has no tiles or measured heights yet, so it makes its own frame. With keep set,
    // _playing, just read from the status, is not cleared, and the speed is sent for the new
    // layout.
    co_await _pushScript(true);
    if (!self || _disposed)
        co_return;
    _pushInfo();
    _startStatusPoll();
    _startMirrorTicker();
}

QCoro::Task<void> TeleprompterPcScreen::_armHotkeys()
{
    // Runs after loading, when the switch changes, when the editor gains or loses focus and after
    // the table is edited. An empty table is sent when the keys must not be armed, so one call
    // serves both directions.
    QPointer<TeleprompterPcScreen> self(this);
    // Bare keys never steal typing from the script editor.
    const bool arm = LiveHotkeysOn::value() && !_editorFocus;
    // Named first: a temporary inside the awaited call would end before the call does.
    const TeleprompterPcService::Hotkeys table = arm ? _hotkeys : TeleprompterPcService::Hotkeys();
    auto call = TeleprompterPcService::armHotkeys(table);
    const QStringList failed = co_await call;
    if (!self || _disposed)
        co_return;
    // Failures count only when keys were meant to be armed; otherwise an old warning would stay on
    // the page.
    _failedHotkeys = arm ? failed : QStringList();
    _refresh();
    if (_failedHotkeys.isEmpty())
        co_return;
    QStringList labels;
    for (const QString& action : std::as_const(_failedHotkeys))
        labels.append(TeleprompterPcService::hotkeyLabel(action));
    _message(QStringLiteral("Already used by another app: ") + labels.join(QStringLiteral(", "))
             + QStringLiteral(". Please pick another key."));
}

bool TeleprompterPcScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _script && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Set before the call, because _armHotkeys reads it at its start. The event is passed on
        // below, so the editor still handles its own focus.
        _editorFocus = event->type() == QEvent::FocusIn;
        _detach(_armHotkeys());
    }
    return QWidget::eventFilter(watched, event);
}

// Gives one spelling per combination, so that two texts can be compared. "Shift + Ctrl + F5" first
// loses the spaces around the plus signs; once parsed into its parts it becomes CTRL+SHIFT+F5, as
// the modifiers are always put in the order ctrl, alt, shift. Text that cannot be parsed gives an
// empty string.
QString TeleprompterPcScreen::comboKey(const QString& text)
{
    QString normal = text;
    normal.replace(QStringLiteral(" + "), QStringLiteral("+"));
    const std::optional<QVariantMap> combo = TeleprompterPcService::parseCombo(normal.trimmed());
    if (!combo)
        return {};
    QStringList parts;
    for (const char* flag : {"ctrl", "alt", "shift"})
        if (combo->value(QString::fromLatin1(flag)).toBool())
            parts.append(QString::fromLatin1(flag).toUpper());
    parts.append(combo->value(QStringLiteral("key")).toString().toUpper());
    return parts.join(QLatin1Char('+'));
}

void TeleprompterPcScreen::_onHotkey(const QString& action)
{
    // Without an open output there is nothing to control, so every action is dropped.
    if (_disposed || !_open)
        return;
    auto is = [&](const char* name) { return action == QLatin1String(name); };
    if (is("start_stop")) {
        // While a countdown runs the key does nothing, so a second press cannot toggle the reading
        // before it has begun.
        if (_countdownLeft == 0)
            _detach(_togglePlay());
    } else if (is("stop")) {
        _detach(_stopRead());
    } else if (is("speed_up") || is("speed_down")) {
        _nudgeSpeed(is("speed_up") ? 10 : -10);
    } else if (is("go_top")) {
        _detach(_goTop());
    } else if (is("line_back") || is("line_fwd")) {
        _jumpLines(is("line_back") ? -1 : 1);
    } else if (is("prev_script") || is("next_script")) {
        // The range is left to _goScript: on the last of three scripts this asks for index 3,
        // which only brings up the message that there are no more.
        _detach(_goScript(_rundownAt + (is("next_script") ? 1 : -1)));
    } else if (is("font_up") || is("font_down")) {
        _changeLook(is("font_up") ? 4 : -4, 0, 0);
    } else if (is("space_up") || is("space_down")) {
        _changeLook(0, is("space_up") ? 0.1 : -0.1, 0);
    } else if (is("width_up") || is("width_down")) {
        _changeLook(0, 0, is("width_up") ? 0.05 : -0.05);
    } else if (is("cue")) {
        _setCueLine(!_cueLine);
    } else if (is("mirror_h") || is("mirror_v")) {
        const bool horizontal = is("mirror_h");
        _setMirror(horizontal, !(horizontal ? _mirrorH : _mirrorV));
    } else if (is("close")) {
        _detach(_confirmClose());
    } else if (is("hide_operator")) {
        _detach(_setOperator(false));
    }
}

QCoro::Task<void> TeleprompterPcScreen::_recordHotkey(QString action, QString label)
{
    // action and label are taken by value because they are used again after the dialogs, when the
    // caller's strings may be gone.
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QString> combo = co_await _hooks.captureHotkey(this, label);
    if (!self || _disposed || !combo || combo->isEmpty())
        co_return;
    const QString key = comboKey(*combo);
    QStringList holders;
    QStringList holderLabels;
    // Compares normalised keys, so a different spelling still counts as taken. The action itself
    // is left out: recording its present key again is no conflict.
    for (auto it = _hotkeys.cbegin(); it != _hotkeys.cend(); ++it)
        if (it.key() != action && comboKey(it.value()) == key) {
            holders << it.key();
            holderLabels << QLatin1Char('"') + TeleprompterPcService::hotkeyLabel(it.key()) + QLatin1Char('"');
        }
    if (!holders.isEmpty()) {
        const QString text = *combo + QStringLiteral(" is set for ") + holderLabels.join(QStringLiteral(", "))
                             + QStringLiteral(". Use it for \"") + label + QStringLiteral("\" instead?");
        const bool move = co_await _hooks.moveHotkey(this, text);
        if (!move || !self || _disposed)
            co_return;
    }
    // Works on a copy that replaces _hotkeys only after the save. Previous holders lose the key:
    // if F5 belonged to "stop" and is moved to "start_stop", "stop" is left without a key.
    TeleprompterPcService::Hotkeys table = _hotkeys;
    for (const QString& other : std::as_const(holders))
        table.remove(other);
    table.insert(action, *combo);
    co_await TeleprompterPcService::setHotkeys(table);
    if (!self || _disposed)
        co_return;
    _hotkeys = table;
    _failedHotkeys.clear();
    _refresh();
    co_await _armHotkeys();
}

// Here the table changes first and the save runs unattended. Arming again hands the service the
// table without this action.
void TeleprompterPcScreen::_clearHotkey(const QString& action)
{
    _hotkeys.remove(action);
    _detach(TeleprompterPcService::setHotkeys(_hotkeys));
    _refresh();
    _detach(_armHotkeys());
}

QCoro::Task<void> TeleprompterPcScreen::_useClicker()
{
    QPointer<TeleprompterPcScreen> self(this);
    // Most presenter clickers send Page Down and Page Up.
    TeleprompterPcService::Hotkeys table = _hotkeys;
    const QString down = comboKey(QStringLiteral("PAGE DOWN"));
    const QString up = comboKey(QStringLiteral("PAGE UP"));
    // Drops both clicker keys from whatever action holds them, or one key would stand for two
    // actions. erase already returns the next entry, so the loop header must not advance as well.
    for (auto it = table.begin(); it != table.end();) {
        const QString key = comboKey(it.value());
        it = key == down || key == up ? table.erase(it) : std::next(it);
    }
    // Replaces the keys these two actions had before; the other entries stay.
    table.insert(QStringLiteral("start_stop"), QStringLiteral("PAGE DOWN"));
    table.insert(QStringLiteral("line_back"), QStringLiteral("PAGE UP"));
    co_await TeleprompterPcService::setHotkeys(table);
    if (!self || _disposed)
        co_return;
    _hotkeys = table;
    _refresh();
    if (LiveHotkeysOn::value()) {
        _message(QStringLiteral("Page Down starts and pauses, Page Up goes back a line."));
        co_await _armHotkeys();
    } else {
        _message(QStringLiteral("Clicker keys are set. Turn Hotkeys on to use them."));
    }
}

// Takes steps, not absolute values, and a step of 0 leaves that setting unsaved. Rounding to
// tenths and hundredths keeps repeated steps from piling up floating-point error: spacing 1.4 plus
// 0.1 is rounded to 15 tenths and stored as 1.5, while width 0.98 plus 0.05 becomes 103
// hundredths, is held at 100 and stored as 1.0. Font size stays within 24 to 200.
void TeleprompterPcScreen::_changeLook(double font, double space, double width)
{
    _fontSize = std::clamp(_fontSize + font, 24.0, 200.0);
    _lineHeight = std::clamp(std::round((_lineHeight + space) * 10), 10.0, 30.0) / 10;
    _textWidth = std::clamp(std::round((_textWidth + width) * 100), 40.0, 100.0) / 100;
    if (font != 0)
        _detach(TeleprompterPcService::setFontSize(_fontSize));
    if (space != 0)
        _detach(TeleprompterPcService::setLineHeight(_lineHeight));
    if (width != 0)
        _detach(TeleprompterPcService::setTextWidth(_textWidth));
    _refresh();
    // Each of the three values can move the line breaks, so the script is laid out again; keep is
    // set because it is still the same script.
    _detach(_pushScript(true));
}

// Keeping the output running takes no more than leaving: the destructor finds _open set and hands
// over to headless control. For "Close it" the output is closed first and the page after it.
QCoro::Task<void> TeleprompterPcScreen::onLeaveHeld()
{
    QPointer<TeleprompterPcScreen> self(this);
    const LeaveChoice choice = co_await _hooks.askLeave(this);
    if (!self || _disposed)
        co_return;
    if (choice == LeaveChoice::closeIt) {
        co_await _closeOutput();
        if (self && !_disposed && _hooks.closeTop)
            _hooks.closeTop();
    } else if (choice == LeaveChoice::keepRunning && _hooks.closeTop) {
        _hooks.closeTop();
    }
}

// ---- push ------------------------------------------------------------------------------

QCoro::Task<void> TeleprompterPcScreen::_pushScript(bool keep)
{
    // Read before the font wait; an edit made during that wait brings its own push through the
    // save timer. Blank text is not sent, so this call then leaves the output as it is.
    const QString text = _script->toPlainText();
    if (!_open || text.trimmed().isEmpty())
        co_return;
    QPointer<TeleprompterPcScreen> self(this);
    // Pushes are not queued: one that waited longer than a newer one must not put an
    // older script on air, so every wait ends with a check that this is still the newest.
    const quint64 generation = ++_pushGeneration;
    // self must be tested first: the other two are members and may be read only while the page
    // exists.
    auto stale = [&] { return !self || _disposed || generation != _pushGeneration; };
    if (!_fontFamily.isEmpty() && _hooks.fontReady) {
        try {
            co_await _hooks.fontReady(_fontFamily);
        } catch (...) {
            // Layout goes on with whatever font the engine finds.
        }
        if (stale())
            co_return;
    }
    const TpLook look = _look();
    auto picture = std::make_shared<QPicture>();
    const TpLaidScript laid = TpScriptRaster::layOut(text, look, picture.get());
    _scrollLength = laid.height;
    _textHeight = laid.textHeight;
    _sections = laid.sections;
    // Checked on the measured size, before any pixel buffer is allocated for it.
    if (!TpScriptRaster::fits(laid.width, laid.height)) {
        _message(QString::fromLatin1(kTpTooLong));
        co_return;
    }
    std::optional<std::vector<uint8_t>> rgba = TpScriptRaster::rasterRgba(*picture, laid.width, laid.height);
    std::optional<TpScriptPics> pics
        = rgba ? TpScriptPics::make(*picture, laid.width, laid.height) : std::nullopt;
    if (!rgba || !pics) {
        _message(QString::fromLatin1(kTpTooLong));
        co_return;
    }
    // The pixels are moved into the call, not copied, as the buffer can be large; rgba must not be
    // read after this.
    const bool sent
        = co_await TeleprompterPcService::setScript(laid.width, laid.height, std::move(*rgba), keep);
    if (stale())
        co_return; // the tiles and picture made here go with this frame
    if (!sent)
        _message(QStringLiteral("The script could not be sent to the teleprompter. Close it and open it again."));
    // The new tiles take their place before the old ones are released, so _pics never refers to
    // released tiles.
    std::optional<TpScriptPics> previous = std::exchange(_pics, std::move(pics));
    std::shared_ptr<QPicture> previousPicture = std::exchange(_picture, std::move(picture));
    // A different script starts paused, while an edit or a new look leaves the reading running.
    if (!keep)
        _playing = false;
    if (previous)
        previous->release();
    previousPicture.reset();
    // One line of scrolling: font size 60 with line height 1.5 gives a step of 90.
    _detach(TeleprompterPcService::pushLineStep(_fontSize * _lineHeight));
    _detach(TeleprompterPcService::pushPauses(laid.pauses));
    _syncLive();
    _makeRemotePreview();
    // The text height has changed, so the same words per minute now need another pixel speed.
    if (keep && _playing)
        _detach(TeleprompterPcService::setSpeed(_pixelsPerSecond()));
    _refresh();
}

void TeleprompterPcScreen::_releasePictures()
{
    // Tiles need an explicit release before the optional is emptied. Calling this again with
    // nothing held does no harm.
    if (_pics)
        _pics->release();
    _pics.reset();
    _picture.reset();
}

// Skips the PNG work while no remote server is running. If encoding fails, the previous picture
// and its number stay together.
void TeleprompterPcScreen::_makeRemotePreview()
{
    if (!_pics || !_picture || !TeleprompterRemoteServer::instance().running())
        return;
    std::optional<QByteArray> png = TpScriptRaster::previewPng(*_picture, _pics->width, _pics->height);
    if (!png)
        return;
    TpLive& live = TeleprompterPcService::live();
    live.previewPng = std::move(*png);
    // Raised after the picture is in place, so a reader can tell by the number alone that there is
    // a new one.
    live.previewRev += 1;
}

void TeleprompterPcScreen::_syncLive()
{
    TpLive& live = TeleprompterPcService::live();
    live.open = _open;
    live.windowed = _windowed;
    live.wpm = _wpm;
    live.textHeight = _textHeight;
    live.rasterHeight = _scrollLength;
    live.words = _words();
    live.outW = _outW;
    live.outH = _outH;
    live.imgW = _pics ? _pics->width : 0;
    // One number carries two facts: 0 means the cue line is off, any other value is its position.
    live.cue = _cueLine ? _cuePos : 0;
    live.lineStep = _fontSize * _lineHeight;
    live.countdown = _countdown;
    live.countdownStyle = _countdownStyle;
    live.loop = _loop;
    live.scriptAt = _rundownAt;
    // An empty rundown still counts as one script, the one in the editor.
    live.scriptCount = _rundown.isEmpty() ? 1 : int(_rundown.size());
    live.scriptTitle = _rundownAt >= 0 && _rundownAt < _rundown.size() ? _rundown.at(_rundownAt).title : QString();
    live.pageOpen = true;
    live.sections = _sections;
}

// ---- editor ----------------------------------------------------------------------------

void TeleprompterPcScreen::_setEditorText(const QString& text)
{
    // Marks the change as coming from the code while the editor reports it, so it can be told
    // apart from typing. Callers that do want it saved call _onScriptChanged themselves.
    _settingText = true;
    _script->setPlainText(text);
    _settingText = false;
}

void TeleprompterPcScreen::_onScriptChanged(const QString& text)
{
    _saveTimer.stop();
    // Only the newest text is kept, so three quick edits lead to one save and one push. The timer
    // and this text belong together: code that drops an edit has to stop the one and clear the
    // other.
    _pendingText = text;
    _saveTimer.start();
    _refresh();
}

// Writes the text twice: as the single script setting, which _load uses when there is no rundown,
// and into the current entry. With an index outside the rundown only the first is written.
void TeleprompterPcScreen::_saveNow(const QString& text)
{
    _detach(SettingsService::setTeleprompterScript(text));
    if (_rundownAt >= 0 && _rundownAt < _rundown.size()) {
        _rundown[_rundownAt].text = text;
        _detach(TeleprompterPcService::setRundown(_rundown, _seenIds));
    }
}

// Changes memory only; callers save the rundown afterwards. It has to run before _rundownAt moves,
// or the text would land in the wrong script.
void TeleprompterPcScreen::_storeEditorIntoCurrent()
{
    if (_rundownAt >= 0 && _rundownAt < _rundown.size())
        _rundown[_rundownAt].text = _script->toPlainText();
}

QCoro::Task<void> TeleprompterPcScreen::_openTextFile()
{
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QString> path = co_await _hooks.pickTextFile(this);
    if (!path || !self || _disposed)
        co_return;
    const std::optional<QString> text = tpReadTextFile(*path);
    if (!text) {
        _message(QStringLiteral("This file could not be read."));
        co_return;
    }
    if (text->trimmed().isEmpty()) {
        _message(QStringLiteral("This file is empty."));
        co_return;
    }
    // The file replaces the text of the current script. The second call then schedules the save
    // and push that typing would have caused.
    _setEditorText(*text);
    _onScriptChanged(*text);
}

// ---- rundown ---------------------------------------------------------------------------

QCoro::Task<void> TeleprompterPcScreen::_goScript(int index)
{
    if (_rundown.isEmpty() || index == _rundownAt)
        co_return;
    if (index >= _rundown.size()) {
        _message(QStringLiteral("No more scripts. This is the last one."));
        co_return;
    }
    if (index < 0) {
        _message(QStringLiteral("This is the first script."));
        co_return;
    }
    // The edit goes into the rundown here and is saved by _putUp. A timer left running would fire
    // after the switch and write the old text into the new script.
    _saveTimer.stop();
    _pendingText.reset();
    _storeEditorIntoCurrent();
    const TpScriptItem item = _putUp(index, true);
    _syncLive();
    // _pushScript sends nothing for blank text, so the operator is told why the output does not
    // change.
    if (item.text.trimmed().isEmpty() && _open)
        _message(QLatin1Char('"') + item.title + QStringLiteral("\" has no words yet."));
    _knownY = 0;
    co_await _pushScript(false);
}

// Makes a script current in the page and in the stored settings, without sending it to the output.
// The index must be valid, as nothing is checked here. The item is returned as a copy, so it stays
// usable if the rundown changes.
TpScriptItem TeleprompterPcScreen::_putUp(int index, bool saveRundown)
{
    if (_open)
        _detach(TeleprompterPcService::pause());
    _rundownAt = index;
    const TpScriptItem item = _rundown.at(index);
    _setEditorText(item.text);
    _playing = false;
    _refresh();
    if (saveRundown)
        _detach(TeleprompterPcService::setRundown(_rundown, _seenIds));
    _detach(TeleprompterPcService::setRundownIndex(index));
    _detach(SettingsService::setTeleprompterScript(item.text));
    return item;
}

// Unlike _goScript, this also accepts the current index and does not store the editor's text
// first. _deleteScript needs both, because the editor may still show the removed script.
QCoro::Task<void> TeleprompterPcScreen::_goScriptForce(int index)
{
    if (_disposed || index < 0 || index >= _rundown.size())
        co_return;
    _putUp(index, false);
    co_await _pushScript(false);
}

QCoro::Task<void> TeleprompterPcScreen::_addScript()
{
    // Must come before the save below, which would otherwise write the current script without its
    // latest edits.
    _storeEditorIntoCurrent();
    // The title counts on from the list: with three scripts the new one is "Script 4", placed at
    // index 3.
    const TpScriptItem item{QString::number(QDateTime::currentMSecsSinceEpoch() * 1000),
                            QStringLiteral("Script ") + QString::number(_rundown.size() + 1), QString()};
    _rundown.append(item);
    _seenIds.insert(item.id);
    _refresh();
    _detach(TeleprompterPcService::setRundown(_rundown, _seenIds));
    co_await _goScript(int(_rundown.size()) - 1);
}

QCoro::Task<void> TeleprompterPcScreen::_renameScript()
{
    if (_rundownAt < 0 || _rundownAt >= _rundown.size())
        co_return;
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QString> name = co_await _hooks.askName(this, _rundown.at(_rundownAt).title);
    // The index is tested again because _onRundownAdded can replace the list while the dialog is
    // open.
    if (!self || _disposed || !name || name->trimmed().isEmpty() || _rundownAt >= _rundown.size())
        co_return;
    _rundown[_rundownAt].title = name->trimmed();
    _refresh();
    co_await TeleprompterPcService::setRundown(_rundown, _seenIds);
}

QCoro::Task<void> TeleprompterPcScreen::_deleteScript()
{
    // The last script is emptied, not removed, so the rundown keeps at least one entry.
    if (_rundown.size() <= 1) {
        _setEditorText(QString());
        _onScriptChanged(QString());
        co_return;
    }
    QPointer<TeleprompterPcScreen> self(this);
    // Fixed before the question is asked, so a hotkey that changes the script meanwhile does not
    // change which index is removed.
    const int at = _rundownAt;
    const bool remove = co_await _hooks.confirmRemove(this, _rundown.at(at).title);
    if (!remove || !self || _disposed || at >= _rundown.size())
        co_return;
    // A pending edit must not survive the removal: the timer would write it into the script that
    // moves up to this index.
    _saveTimer.stop();
    _pendingText.reset();
    _rundown.removeAt(at);
    _refresh();
    _detach(TeleprompterPcService::setRundown(_rundown, _seenIds));
    // The following script moves up and is shown. After the last of three (index 2) is removed,
    // two are left and the clamp gives 1.
    co_await _goScriptForce(std::clamp(at, 0, int(_rundown.size()) - 1));
}

QCoro::Task<void> TeleprompterPcScreen::_onRundownAdded()
{
    QPointer<TeleprompterPcScreen> self(this);
    const QList<TpScriptItem> rundown = co_await TeleprompterPcService::getRundown();
    // An empty reply is ignored. This also keeps the clamp below valid, as its upper bound would
    // otherwise be -1.
    if (!self || _disposed || rundown.isEmpty())
        co_return;
    _rundown = rundown;
    for (const TpScriptItem& item : rundown)
        _seenIds.insert(item.id);
    // The index is only kept within the new list. The editor and the output are not touched, so an
    // addition does not interrupt a reading.
    _rundownAt = std::clamp(_rundownAt, 0, int(_rundown.size()) - 1);
    _refresh();
    _message(QStringLiteral("Added to the teleprompter rundown."));
}
