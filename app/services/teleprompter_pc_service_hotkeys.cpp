// The teleprompter's hotkey table, its arming on the native side, and headless control.

#include "app/services/teleprompter_pc_service.h"

#include "app/services/channel_call.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/teleprompter_remote_server.h"
#include "app/utils/json_reader.h"
#include "app/utils/logged_task.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QTimer>

#include <algorithm>

namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// Process-wide state shared by the headless actions, so that a "stop" arriving while a countdown
// is suspended can reach it. `countdownRunning` keeps a second countdown from starting;
// `countdownCancelled` asks the running one to end.
struct TpHeadlessState {
    bool countdownRunning = false;
    bool countdownCancelled = false;
    // The connection to the hotkey master switch, kept so that it can be cut again; a default-made
    // one means nothing is connected.
    QMetaObject::Connection master;
};

TpHeadlessState& tpHeadless()
{
    static TpHeadlessState state;
    return state;
}

// The default for `headlessWait`. The timer lives in the coroutine's frame, so it survives the
// suspension, and it cannot fire before the await because no event loop runs in between.
QCoro::Task<void> tpWaitMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer, &QTimer::timeout);
}

// Drops the list of failed actions, giving a task without a result that `runLogged` can take in
// `shutDownOutside`.
QCoro::Task<void> tpArmWithoutAnswer(TeleprompterPcService::Hotkeys table)
{
    co_await TeleprompterPcService::armHotkeys(std::move(table));
}

} // namespace

const QList<TeleprompterPcService::HotkeyAction>& TeleprompterPcService::hotkeyActions()
{
    static const QList<HotkeyAction> actions{
        {"start_stop", "Start / Pause"},      {"stop", "Stop (back to top)"},
        {"speed_up", "Speed up"},             {"speed_down", "Speed down"},
        {"go_top", "Go to top"},              {"line_back", "Back one line"},
        {"line_fwd", "Forward one line"},     {"prev_script", "Previous script"},
        {"next_script", "Next script"},
    };
    return actions;
}

// An action outside the table comes back as its own label.
QString TeleprompterPcService::hotkeyLabel(const QString& action)
{
    for (const HotkeyAction& a : hotkeyActions())
        if (action == QLatin1String(a.action))
            return QString::fromLatin1(a.label);
    return action;
}

// Takes the text after the last "+" as the key and looks for modifiers in the rest: "Ctrl+Alt+F5"
// gives ctrl and alt true, shift false, key "F5". Modifiers match by exact spelling. A text
// without a key, such as "Ctrl+", gives none.
std::optional<QVariantMap> TeleprompterPcService::parseCombo(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString rest = text;
    QString key;
    // "+" is both separator and key, so a plus or space at the end is settled before splitting.
    // "Ctrl++" becomes key PLUS with "Ctrl" left over; splitting it directly would leave an empty
    // key.
    if (text == QLatin1String("+")) {
        rest.clear();
        key = QStringLiteral("PLUS");
    } else if (text.endsWith(QLatin1String("++"))) {
        key = QStringLiteral("PLUS");
        rest.chop(2);
    } else if (text.endsWith(QLatin1String("+ "))) {
        key = QStringLiteral("SPACE");
        rest.chop(2);
    }
    QStringList parts = rest.split(QLatin1Char('+'));
    for (QString& part : parts)
        part = part.trimmed();
    if (key.isEmpty()) {
        // The key is not trimmed first: a lone space names the space bar.
        const QStringList raw = rest.split(QLatin1Char('+'));
        key = raw.last() == QLatin1String(" ") ? QStringLiteral(" ") : raw.last().trimmed().toUpper();
        // The last part is the key and must not be searched for modifiers. In the branches above,
        // the key was already cut from `rest`.
        parts.removeLast();
    }
    // Gives punctuation keys their spoken names; "=" and "+" both end up as PLUS. Other keys pass
    // through unchanged.
    static const QMap<QString, QString> named{{" ", "SPACE"}, {"=", "PLUS"}, {"-", "MINUS"}, {",", "COMMA"},
                                              {".", "PERIOD"}};
    key = named.value(key, key);
    if (key.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("ctrl"), parts.contains(QLatin1String("Ctrl"))},
                       {QStringLiteral("alt"), parts.contains(QLatin1String("Alt"))},
                       {QStringLiteral("shift"), parts.contains(QLatin1String("Shift"))},
                       {QStringLiteral("key"), key}};
}

// Reads the stored JSON by walking the known actions, so stored entries for unknown actions are
// left out. Text that does not parse, or is not an object, gives an empty table.
QCoro::Task<TeleprompterPcService::Hotkeys> TeleprompterPcService::getHotkeys()
{
    const QString text = co_await getHotkeysText();
    Hotkeys table;
    const nlohmann::ordered_json json = readJson(text.toStdString(), kJsonMessageCap).value_or(nlohmann::ordered_json());
    if (!json.is_object())
        co_return table;
    for (const HotkeyAction& a : hotkeyActions()) {
        const auto it = json.find(a.action);
        if (it == json.end())
            continue;
        // A value that is not a string is kept as its JSON text, so the number 5 becomes "5";
        // whether it is a usable combo is decided later by `parseCombo`.
        table.insert(QString::fromLatin1(a.action),
                     it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump()));
    }
    co_return table;
}

QCoro::Task<void> TeleprompterPcService::setHotkeys(Hotkeys table)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        json[it.key().toStdString()] = it.value().toStdString();
    co_await setHotkeysText(QString::fromStdString(json.dump()));
}

// Sends the whole set in one call, in table order. Actions without an entry or with a combo that
// does not parse are skipped and do not appear in the returned list, which holds only what the
// native side reports.
QCoro::Task<QStringList> TeleprompterPcService::armHotkeys(Hotkeys table)
{
    EncodableList keys;
    for (const HotkeyAction& a : hotkeyActions()) {
        const auto entry = table.constFind(QString::fromLatin1(a.action));
        if (entry == table.cend())
            continue;
        const std::optional<QVariantMap> combo = parseCombo(*entry);
        if (!combo)
            continue;
        EncodableMap key;
        key[EncodableValue("action")] = EncodableValue(a.action);
        for (const char* flag : {"ctrl", "alt", "shift"})
            key[EncodableValue(flag)] = EncodableValue(combo->value(QString::fromLatin1(flag)).toBool());
        key[EncodableValue("key")] = EncodableValue(combo->value(QStringLiteral("key")).toString().toStdString());
        keys.emplace_back(std::move(key));
    }
    EncodableMap args;
    // Sent even when the list is empty: that is how the callers release all hotkeys.
    args[EncodableValue("keys")] = EncodableValue(std::move(keys));
    auto call = ChannelCall::invokeRaw(QString::fromLatin1(kChannel), QStringLiteral("armHotkeys"),
                                       EncodableValue(std::move(args)));
    const ChannelCall::RawReply reply = co_await call;
    QStringList failed;
    // A missing reply or one that is not a list counts as no failures.
    if (reply.value)
        if (const auto* list = reply.value->getIf<EncodableList>())
            for (const EncodableValue& v : *list)
                if (const auto* s = v.getIf<std::string>())
                    failed.append(QString::fromStdString(*s));
    co_return failed;
}

// ---- headless --------------------------------------------------------------------------

std::function<QCoro::Task<void>(int ms)>& TeleprompterPcService::headlessWait()
{
    static std::function<QCoro::Task<void>(int)> wait = tpWaitMs;
    return wait;
}

bool TeleprompterPcService::headlessCountdownRunning()
{
    return tpHeadless().countdownRunning;
}

// Routes native hotkey calls to `headless` and follows the master switch from now on. It does not
// arm anything itself; arming happens when the switch changes.
void TeleprompterPcService::goHeadless()
{
    onHotkey([](const QString& action) { runLogged(headless(action), "TeleprompterPcService"); });
    // Cuts an earlier connection first, so calling this twice does not make each switch change run
    // `_headlessMaster` twice.
    leaveHeadless();
    tpHeadless().master = QObject::connect(&LiveHotkeysOn::instance(), &LiveHotkeysOn::changed, notifier(),
                                           [] { runLogged(_headlessMaster(), "TeleprompterPcService"); });
}

// Cuts only the master switch connection; the hotkey handler stays in place until it is replaced
// or `shutDownOutside` clears it.
void TeleprompterPcService::leaveHeadless()
{
    QObject::disconnect(tpHeadless().master);
    tpHeadless().master = {};
}

QCoro::Task<void> TeleprompterPcService::_headlessMaster()
{
    if (!live().open)
        co_return;
    // With the switch off the table stays empty, and arming an empty table releases the keys.
    Hotkeys table;
    if (LiveHotkeysOn::value())
        table = co_await getHotkeys();
    auto call = armHotkeys(table);
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::headless(QString action)
{
    TpLive& state = live();
    if (!state.open)
        co_return;
    TpHeadlessState& flags = tpHeadless();
    if (action == QLatin1String("start_stop")) {
        // A second press during the countdown is ignored; "stop" is the action that ends it.
        if (flags.countdownRunning)
            co_return;
        const QVariantMap now = co_await status();
        if (statusFlag(now, QStringLiteral("playing"))) {
            co_await pause();
            co_return;
        }
        const double end = state.endPosition();
        // Starting at the end begins again from the top, unless looping. With a raster of 3000 and
        // an output height of 1080 the end is 2460, so any position from 2458 on counts as the
        // end.
        if (!state.loop && end > 0 && statusScrollY(now) >= end - 2)
            co_await goToTop();
        flags.countdownRunning = true;
        flags.countdownCancelled = false;
        // Cancelling is noticed after the current wait, not in the middle of it. A countdown of 0
        // skips the loop and plays at once.
        for (int n = state.countdown; n >= 1 && !flags.countdownCancelled; --n) {
            // Not awaited, so the reply time of the channel is not added to each second.
            runLogged(setOverlay(countdownText(state.countdownStyle, n)), "TeleprompterPcService");
            co_await headlessWait()(1000);
        }
        runLogged(setOverlay(QString()), "TeleprompterPcService");
        flags.countdownRunning = false;
        // Checked again because "stop" or a shutdown may have come during the waits.
        if (!flags.countdownCancelled && live().open)
            co_await play(live().pixelsPerSecond());
    } else if (action == QLatin1String("stop")) {
        flags.countdownCancelled = true;
        runLogged(setOverlay(QString()), "TeleprompterPcService");
        co_await pause();
        co_await goToTop();
    } else if (action == QLatin1String("speed_up") || action == QLatin1String("speed_down")) {
        const bool up = action == QLatin1String("speed_up");
        // The half word less makes stepping down use the step of the range below, so up and down
        // mirror each other: 40 goes up to 50 but down to 35, and from 35 up leads back to 40.
        const double base = up ? state.wpm : state.wpm - 0.5;
        const double step = base < 10 ? 1 : base < 40 ? 5 : 10;
        state.wpm = std::clamp(state.wpm + (up ? step : -step), 1.0, 260.0);
        // Copied because the live value can change while the calls below are awaited.
        const double wpm = state.wpm;
        co_await setWpm(wpm);
        const QVariantMap now = co_await status();
        if (statusFlag(now, QStringLiteral("playing")))
            co_await setSpeed(live().pixelsPerSecond());
        co_await setInfo(QString::number(std::llround(wpm)) + QStringLiteral(" wpm"));
    } else if (action == QLatin1String("go_top")) {
        co_await goToTop();
    } else if (action == QLatin1String("line_back") || action == QLatin1String("line_fwd")) {
        co_await seekBy(action == QLatin1String("line_back") ? -state.lineStep : state.lineStep);
    } else if (action == QLatin1String("close")) {
        // The output's close can fail; everything outside still ends.
        co_await closeOutput();
        shutDownOutside();
    } else if (action == QLatin1String("hide_operator")) {
        co_await closeOperator();
    }
}

// Closes the gate first: with `open` false and the master connection cut, later actions return
// early and a switch change cannot arm the keys again. A countdown still waiting sees the cancel
// flag and does not play.
void TeleprompterPcService::shutDownOutside()
{
    live().open = false;
    leaveHeadless();
    onHotkey(nullptr);
    tpHeadless().countdownCancelled = true;
    runLogged(tpArmWithoutAnswer({}), "TeleprompterPcService");
    TeleprompterRemoteServer::instance().stop();
}
