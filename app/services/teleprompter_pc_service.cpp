/*
 * Drives a teleprompter output from the PC by sending commands over a method channel, and keeps
 * its rundown and display preferences as texts in the settings store. Commands that need an answer
 * go through tpInvoke and have their reply checked for type before use; the others go through
 * tpCall, which drops the result. Preferences are made valid on reading as well as on writing, so
 * a hand-edited or old value cannot reach the callers out of range. Hotkey calls arriving on the
 * channel and most actions given to dispatch end in the same stored handler. That handler, the
 * live state, the rundown revision and the notifier are process-wide objects created on first use.
 */
#include "app/services/teleprompter_pc_service.h"

#include "app/services/channel_call.h"
#include "app/services/settings_service.h"
#include "app/models/json_read.h"
#include "app/utils/app_logger.h"
#include "app/utils/json_reader.h"
#include "app/utils/logged_task.h"

#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using TpJson = nlohmann::ordered_json;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

const QString kTpRundownKey = QStringLiteral("tp_pc_rundown");
const QString kTpRundownAtKey = QStringLiteral("tp_pc_rundown_at");

// Entries of an initializer list are const, so each value is copied into the map. Large payloads
// should be moved in afterwards, as setScript does with its pixels. A repeated key keeps its last
// value.
EncodableMap tpArgs(std::initializer_list<std::pair<const char*, EncodableValue>> entries)
{
    EncodableMap map;
    for (const auto& [key, value] : entries)
        map[EncodableValue(key)] = value;
    return map;
}

// Converts recursively. A null or a type not tested here becomes an invalid QVariant; inside a
// list it still takes its place, so the positions of later elements hold.
QVariant tpToVariant(const EncodableValue& v)
{
    if (const auto* b = v.getIf<bool>())
        return *b;
    if (const auto* i = v.getIf<int32_t>())
        return *i;
    if (const auto* l = v.getIf<int64_t>())
        return qint64(*l);
    if (const auto* d = v.getIf<double>())
        return *d;
    if (const auto* s = v.getIf<std::string>())
        return QString::fromStdString(*s);
    if (const auto* bytes = v.getIf<std::vector<uint8_t>>())
        return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    if (const auto* list = v.getIf<EncodableList>()) {
        QVariantList out;
        for (const EncodableValue& e : *list)
            out.append(tpToVariant(e));
        return out;
    }
    if (const auto* map = v.getIf<EncodableMap>()) {
        QVariantMap out;
        // Entries whose key is not a string are dropped, since QVariantMap has only string keys.
        for (const auto& [key, value] : *map)
            if (const auto* name = key.getIf<std::string>())
                out.insert(QString::fromStdString(*name), tpToVariant(value));
        return out;
    }
    return {};
}

QCoro::Task<ChannelCall::RawReply> tpInvoke(QString method, EncodableValue args = {})
{
    auto call = ChannelCall::invokeRaw(QString::fromLatin1(TeleprompterPcService::kChannel), method, std::move(args));
    co_return co_await call;
}

// A call whose result nobody needs: failures, a missing handler included, are ignored.
QCoro::Task<void> tpCall(QString method, EncodableValue args = {})
{
    auto call = tpInvoke(std::move(method), std::move(args));
    co_await call;
}

// Strict on type: no value, or a value that is not a bool, counts as false, so a number 1 is not
// taken as success.
bool tpReplyBool(const ChannelCall::RawReply& reply)
{
    if (!reply.value)
        return false;
    const bool* b = reply.value->getIf<bool>();
    return b && *b;
}

// Goes through double so that any numeric reply type is accepted. The clamp comes before the cast
// because casting an out-of-range double to int is undefined; anything unreadable gives 0, which
// openOutput then rejects as a size.
int tpReplyInt(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? int(std::clamp(d, -2147483648.0, 2147483647.0)) : 0;
}

// A stored number; "nan", "inf" and other unreadable texts give nothing.
std::optional<double> tpParseReal(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The fallback is used for a missing or unreadable value, while a readable one outside the range
// is pulled to the nearer bound: with bounds 1 to 260, a stored "500" gives 260 and "abc" gives
// the fallback.
QCoro::Task<double> tpClampedNum(QString key, double fallback, double lo, double hi)
{
    auto read = TeleprompterPcService::_num(std::move(key), fallback);
    const double v = co_await read;
    co_return std::clamp(v, lo, hi);
}

QCoro::Task<void> tpPutReal(QString key, double value, double lo, double hi)
{
    // std::clamp passes NaN through, and a stored "nan" would read back as no value at all. Both
    // NaN and the infinities are therefore stored as the lower bound.
    const double v = std::isfinite(value) ? std::clamp(value, lo, hi) : lo;
    auto put = TeleprompterPcService::_put(std::move(key), TeleprompterPcService::realText(v));
    co_await put;
}

QCoro::Task<void> tpPutBool(QString key, bool on)
{
    auto put = TeleprompterPcService::_put(std::move(key), on ? QStringLiteral("true") : QStringLiteral("false"));
    co_await put;
}

// A double holds every 32-bit colour exactly, so nothing is lost by sharing _num.
QCoro::Task<quint32> tpColor(QString key, quint32 fallback)
{
    auto read = TeleprompterPcService::_num(std::move(key), double(fallback));
    const double v = co_await read;
    // The step through qint64 lets a colour saved as a signed number wrap to its unsigned form:
    // -16777216 becomes 0xFF000000. Casting a negative double straight to quint32 would be
    // undefined.
    co_return quint32(qint64(std::clamp(v, -4294967296.0, 4294967295.0)));
}

TpScriptItem tpItemFromJson(const TpJson& j)
{
    TpScriptItem item;
    item.id = jsonread::textForm(jsonread::find(j, "id"));
    item.title = jsonread::textForm(jsonread::find(j, "title"));
    item.text = jsonread::textForm(jsonread::find(j, "text"));
    return item;
}

TpJson tpItemToJson(const TpScriptItem& item)
{
    return TpJson{{"id", item.id.toStdString()}, {"title", item.title.toStdString()}, {"text", item.text.toStdString()}};
}

// Missing, empty, unreadable and non-array texts all give an empty list, so a caller cannot tell
// damage from an empty rundown; tpKeepDamagedRundown parses the text again for that reason. Array
// entries that are not objects are skipped.
QList<TpScriptItem> tpParseRundown(const std::optional<QString>& stored)
{
    QList<TpScriptItem> out;
    if (!stored || stored->isEmpty())
        return out;
    const std::optional<TpJson> doc = readJson(stored->toUtf8(), kJsonMessageCap);
    if (!doc || !doc->is_array())
        return out;
    for (const TpJson& e : *doc)
        if (e.is_object())
            out.append(tpItemFromJson(e));
    return out;
}

// The rundown is a JSON text held inside a string setting, not a nested array, so a value of
// another type is treated as missing.
std::optional<QString> tpStoredText(const TpJson& settings, const QString& key)
{
    const auto it = settings.find(key.toStdString());
    if (it == settings.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A stored rundown that is not a list would be lost by the save that follows: its
// text is kept beside it under a dated key.
void tpKeepDamagedRundown(TpJson& settings, const std::optional<QString>& stored)
{
    if (!stored || stored->trimmed().isEmpty())
        return;
    const std::optional<TpJson> doc = readJson(stored->toUtf8(), kJsonMessageCap);
    if (doc && doc->is_array())
        return;
    const QString key = QStringLiteral("tp_pc_rundown_damaged_%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Goes into the same settings object as the new rundown, so both belong to the one change the
    // caller makes.
    settings[key.toStdString()] = stored->toStdString();
    AppLogger::warn(QStringLiteral("Teleprompter"), QStringLiteral("saved rundown unreadable; kept as ") + key);
}

QString tpRundownText(const QList<TpScriptItem>& items)
{
    TpJson list = TpJson::array();
    for (const TpScriptItem& item : items)
        list.push_back(tpItemToJson(item));
    return QString::fromStdString(list.dump());
}

// Raised only by addToRundown, once for each call that added something. Saves through setRundown
// leave it as it is.
int& tpRundownRevValue()
{
    static int rev = 0;
    return rev;
}

// The one slot shared by onHotkey, the channel callback and dispatch; it is an empty function
// until onHotkey fills it.
TeleprompterPcService::HotkeyHandler& tpHandler()
{
    static TeleprompterPcService::HotkeyHandler handler;
    return handler;
}


} // namespace

// Height per word times words per second. For example, a text 6000 px high with 300 words at 120
// wpm gives 20 px per word and 2 words per second, so 40 px/s. Without words or height the speed
// is 0, which also avoids a division by zero.
double TpLive::pixelsPerSecond() const
{
    if (words > 0 && textHeight > 0)
        return textHeight / words * wpm / 60.0;
    return 0;
}

// Created at the first call and never deleted here, so connections to it stay usable until the
// process ends.
TeleprompterPcService* TeleprompterPcService::notifier()
{
    static TeleprompterPcService* object = new TeleprompterPcService();
    return object;
}

// Returns the shared state itself, not a copy: what a caller changes here is what dispatch checks
// its actions against.
TpLive& TeleprompterPcService::live()
{
    static TpLive state;
    return state;
}

int TeleprompterPcService::rundownRev()
{
    return tpRundownRevValue();
}

// ---- channel -------------------------------------------------------------------------

QCoro::Task<QList<QVariantMap>> TeleprompterPcService::listMonitors()
{
    auto call = tpInvoke(QStringLiteral("listMonitors"));
    const ChannelCall::RawReply reply = co_await call;
    QList<QVariantMap> out;
    if (!reply.value)
        co_return out;
    const auto* list = reply.value->getIf<EncodableList>();
    if (!list)
        co_return out;
    // Entries that are not maps are skipped. A failed call gives the same empty list as a reply
    // without monitors.
    for (const EncodableValue& e : *list)
        if (e.getIf<EncodableMap>())
            out.append(tpToVariant(e).toMap());
    co_return out;
}

// Gives a size only when the reply is a map with a true bool "ok" and both sides above zero. A
// reply of ok true, 1920 and 1080 gives 1920x1080; the same reply with a width of 0, or without
// "height", gives nothing.
QCoro::Task<std::optional<QSize>> TeleprompterPcService::openOutput(QString monitor, bool windowed)
{
    auto call = tpInvoke(QStringLiteral("openOutput"),
                         tpArgs({{"monitor", monitor.toStdString()}, {"windowed", windowed}}));
    const ChannelCall::RawReply reply = co_await call;
    if (!reply.value || !reply.value->getIf<EncodableMap>())
        co_return std::nullopt;
    const QVariantMap map = tpToVariant(*reply.value).toMap();
    const QVariant ok = map.value(QStringLiteral("ok"));
    const int w = tpReplyInt(map.value(QStringLiteral("width")));
    const int h = tpReplyInt(map.value(QStringLiteral("height")));
    if (ok.typeId() != QMetaType::Bool || !ok.toBool() || w <= 0 || h <= 0)
        co_return std::nullopt;
    co_return QSize(w, h);
}

QCoro::Task<bool> TeleprompterPcService::openOperator()
{
    auto call = tpInvoke(QStringLiteral("openOperator"));
    co_return tpReplyBool(co_await call);
}

QCoro::Task<void> TeleprompterPcService::closeOperator()
{
    auto call = tpCall(QStringLiteral("closeOperator"));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::closeOutput()
{
    auto call = tpCall(QStringLiteral("closeOutput"));
    co_await call;
}

QCoro::Task<bool> TeleprompterPcService::setScript(int width, int height, QByteArray rgba, bool keep)
{
    // Copies the pixels into the type the channel value holds; the moved vector then selects the
    // other overload.
    std::vector<uint8_t> bytes(rgba.begin(), rgba.end());
    // Lets go of this task's hold on the source before the wait. A 1920x1080 RGBA picture is
    // 8,294,400 bytes, so a second copy kept through the call would be costly.
    rgba.clear();
    co_return co_await setScript(width, height, std::move(bytes), keep);
}

QCoro::Task<bool> TeleprompterPcService::setScript(int width, int height, std::vector<uint8_t> bytes, bool keep)
{
    EncodableMap args = tpArgs({{"width", int32_t(width)}, {"height", int32_t(height)}});
    // Moved in separately because tpArgs would copy the whole picture.
    args[EncodableValue("rgba")] = EncodableValue(std::move(bytes));
    // The key is sent only when set; a false `keep` reaches the other side as a missing key.
    if (keep)
        args[EncodableValue("keep")] = EncodableValue(true);
    auto call = tpInvoke(QStringLiteral("setScript"), std::move(args));
    co_return tpReplyBool(co_await call);
}

QCoro::Task<void> TeleprompterPcService::play(double pixelsPerSecond)
{
    auto call = tpCall(QStringLiteral("play"), tpArgs({{"pixelsPerSecond", pixelsPerSecond}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pause()
{
    auto call = tpCall(QStringLiteral("pause"));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::goToTop()
{
    auto call = tpCall(QStringLiteral("goToTop"));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::setSpeed(double pixelsPerSecond)
{
    auto call = tpCall(QStringLiteral("setSpeed"), tpArgs({{"pixelsPerSecond", pixelsPerSecond}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::seekBy(double dy)
{
    auto call = tpCall(QStringLiteral("seekBy"), tpArgs({{"dy", dy}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::seekTo(double y)
{
    auto call = tpCall(QStringLiteral("seekTo"), tpArgs({{"y", y}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pushPauses(QList<double> ys)
{
    EncodableList list;
    // Each position goes out as a double, in the order given. An empty list is still sent, as an
    // empty "ys".
    for (double y : ys)
        list.emplace_back(y);
    auto call = tpCall(QStringLiteral("setPauses"), tpArgs({{"ys", EncodableValue(std::move(list))}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pushLoop(bool loop)
{
    auto call = tpCall(QStringLiteral("setLoop"), tpArgs({{"loop", loop}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pushLineStep(double px)
{
    auto call = tpCall(QStringLiteral("setLineStep"), tpArgs({{"px", px}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pushMirror(bool horizontal, bool vertical)
{
    auto call = tpCall(QStringLiteral("setMirror"), tpArgs({{"horizontal", horizontal}, {"vertical", vertical}}));
    co_await call;
}

// Colours go out as int64 because an opaque one does not fit in int32: 0xFF000000 is 4278190080.
QCoro::Task<void> TeleprompterPcService::pushBackground(quint32 color)
{
    auto call = tpCall(QStringLiteral("setBackground"), tpArgs({{"color", int64_t(color)}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::pushCueLine(quint32 color, double position)
{
    auto call = tpCall(QStringLiteral("setCueLine"), tpArgs({{"position", position}, {"color", int64_t(color)}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::setOverlay(QString text)
{
    auto call = tpCall(QStringLiteral("setOverlay"), tpArgs({{"text", text.toStdString()}}));
    co_await call;
}

QCoro::Task<void> TeleprompterPcService::setInfo(QString text)
{
    auto call = tpCall(QStringLiteral("setInfo"), tpArgs({{"text", text.toStdString()}}));
    co_await call;
}

// A failed call or a reply that is not a map gives an empty map, which statusFlag reads as false
// and statusScrollY as 0.
QCoro::Task<QVariantMap> TeleprompterPcService::status()
{
    auto call = tpInvoke(QStringLiteral("status"));
    const ChannelCall::RawReply reply = co_await call;
    if (!reply.value || !reply.value->getIf<EncodableMap>())
        co_return QVariantMap();
    co_return tpToVariant(*reply.value).toMap();
}

// Uses the status call as a probe: any value in the reply proves that something answers, whatever
// it holds.
QCoro::Task<bool> TeleprompterPcService::isSupported()
{
    auto call = tpInvoke(QStringLiteral("status"));
    const ChannelCall::RawReply reply = co_await call;
    if (reply.value)
        co_return true;
    // Only a missing native side counts; a handler that fails is there.
    co_return reply.code != QLatin1String("not_implemented") && reply.code != QLatin1String("no_embedding");
}

// The type is checked first because toBool alone would also accept a number or a text such as "1".
bool TeleprompterPcService::statusFlag(const QVariantMap& status, const QString& key)
{
    const QVariant v = status.value(key);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

// A missing, unreadable or non-finite position reads as 0, the same as a real position of 0.
double TeleprompterPcService::statusScrollY(const QVariantMap& status)
{
    bool ok = false;
    const double y = status.value(QStringLiteral("scrollY")).toDouble(&ok);
    return ok && std::isfinite(y) ? y : 0.0;
}

void TeleprompterPcService::onHotkey(HotkeyHandler handler)
{
    // Stored before the embedding is looked up, so dispatch can use the handler even when there is
    // no channel to listen on. A later call replaces the earlier handler.
    tpHandler() = std::move(handler);
    engine_qt::Embedding* embedding = engine_qt::Embedding::current();
    if (!embedding)
        return;
    // Installed on the current embedding each time: the receiver lives in the messenger.
    engine::MethodChannel channel(embedding->messenger(), kChannel);
    // The callback captures nothing and looks the handler up at each call, so a replaced handler
    // takes effect at once.
    channel.setMethodCallHandler(
        [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            if (call.methodName() != "hotkey") {
                result->notImplemented();
                return;
            }
            QString action;
            // Arguments without a string "action" leave the name empty: the call is still answered
            // with success, but no handler runs.
            if (const auto* map = call.args().getIf<EncodableMap>()) {
                const auto it = map->find(EncodableValue("action"));
                if (it != map->end())
                    if (const auto* s = it->second.getIf<std::string>())
                        action = QString::fromStdString(*s);
            }
            // Answered first: the handler may open dialogs or wait.
            result->success(EncodableValue());
            // A copy, so the function being run stays alive if it calls onHotkey and replaces the
            // stored one.
            const HotkeyHandler handler = tpHandler();
            if (!action.isEmpty() && handler)
                handler(action);
        });
}

// A reference to the shared slot: its content changes with the next onHotkey, so copy it before
// running it if that may happen.
const TeleprompterPcService::HotkeyHandler& TeleprompterPcService::hotkeyHandler()
{
    return tpHandler();
}

// ---- rundown -------------------------------------------------------------------------

QCoro::Task<QList<TpScriptItem>> TeleprompterPcService::getRundown()
{
    // Gives the rundown as it is at this moment. Scripts may be added before the caller saves its
    // own version, which is why setRundown asks for the ids the caller has seen.
    auto read = SettingsService::readRaw(kTpRundownKey);
    const std::optional<QString> stored = co_await read;
    co_return tpParseRundown(stored);
}

// Saves the caller's list without losing scripts added behind its back. `seen` holds the ids the
// caller has known, deleted ones included. Say it loaded A and B, deleted B, and C was added
// meanwhile: items [A] with seen {A, B} against a stored [A, B, C] saves [A, C]. If B were missing
// from `seen`, it would come back.
QCoro::Task<void> TeleprompterPcService::setRundown(QList<TpScriptItem> items, QSet<QString> seen)
{
    for (const TpScriptItem& item : items)
        seen.insert(item.id);
    auto write = SettingsService::mutate([items, seen](SettingsService::Json& settings) {
        QList<TpScriptItem> next = items;
        // Unknown scripts go after the caller's own, in stored order. A stored script without an
        // id cannot be matched, so it is not carried over.
        for (const TpScriptItem& stored : tpParseRundown(tpStoredText(settings, kTpRundownKey)))
            if (!stored.id.isEmpty() && !seen.contains(stored.id))
                next.append(stored);
        settings[kTpRundownKey.toStdString()] = tpRundownText(next).toStdString();
        return true;
    });
    co_await write;
}

QCoro::Task<int> TeleprompterPcService::addToRundown(QList<std::pair<QString, QString>> scripts)
{
    // Shared between this task and the change below, so the count made inside it can be read after
    // the wait.
    auto added = std::make_shared<int>(0);
    // One time stamp for the whole call; the running number after it keeps the ids apart, as
    // stamp_0, stamp_1 and so on.
    const QString stamp = QString::number(qint64(std::chrono::duration_cast<std::chrono::microseconds>(
                                                     std::chrono::system_clock::now().time_since_epoch())
                                                     .count()));
    // Read, appended and written in one turn of the settings chain, so a rundown the
    // screen writes meanwhile cannot lose these scripts.
    auto write = SettingsService::mutate([scripts, added, stamp](SettingsService::Json& settings) {
        const std::optional<QString> stored = tpStoredText(settings, kTpRundownKey);
        QList<TpScriptItem> list = tpParseRundown(stored);
        for (const auto& [title, text] : scripts) {
            // Blank scripts are skipped and use up no number, neither in the ids nor in the count
            // returned.
            if (text.trimmed().isEmpty())
                continue;
            TpScriptItem item;
            item.id = stamp + "_" + QString::number(*added);
            const QString trimmed = title.trimmed();
            // The number counts the scripts already in the list: with two stored, a script with a
            // blank title becomes "Script 3". The title is trimmed, the text is stored as given.
            item.title = trimmed.isEmpty() ? QStringLiteral("Script %1").arg(list.size() + 1) : trimmed;
            item.text = text;
            list.append(item);
            ++*added;
        }
        // Leaves before anything in the settings is touched; the count of 0 also holds back the
        // signal below.
        if (*added == 0)
            return false;
        // Works on the text read before the change, and only when a new rundown is about to
        // replace it.
        tpKeepDamagedRundown(settings, stored);
        settings[kTpRundownKey.toStdString()] = tpRundownText(list).toStdString();
        return true;
    });
    co_await write;
    // Comes after the wait for the write, so a listener that reads the rundown again does not do
    // so ahead of the save. Three scripts added in one call raise the revision by one.
    if (*added > 0) {
        ++tpRundownRevValue();
        emit notifier()->rundownChanged(tpRundownRevValue());
    }
    co_return *added;
}

QCoro::Task<int> TeleprompterPcService::getRundownIndex()
{
    auto read = _num(kTpRundownAtKey, 0);
    const double v = co_await read;
    // The fraction is cut off and the value held to the int range, but not to the length of the
    // rundown: the caller must check it against the list.
    co_return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

QCoro::Task<void> TeleprompterPcService::setRundownIndex(int index)
{
    auto put = _put(kTpRundownAtKey, QString::number(index));
    co_await put;
}

// ---- preferences ---------------------------------------------------------------------

QString TeleprompterPcService::realText(double value)
{
    // The shortest text that reads back as the same double, so saving and loading does not shift a
    // value.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Whole numbers get a decimal part, so 120 is stored as "120.0", while 0.4 and texts with an
    // exponent stay as they are. Infinity and NaN are left out, as ".0" would make no sense after
    // them.
    if (std::isfinite(value) && !text.contains('.') && !text.contains('e'))
        text += QStringLiteral(".0");
    return text;
}

QCoro::Task<void> TeleprompterPcService::_put(QString key, QString text)
{
    auto write = SettingsService::write(key, text);
    co_await write;
}

QCoro::Task<double> TeleprompterPcService::_num(QString key, double fallback)
{
    auto read = SettingsService::readRaw(key);
    const std::optional<QString> stored = co_await read;
    co_return tpParseReal(stored).value_or(fallback);
}

// Only a missing or empty text gives the fallback. "1" and "true" in any case are on; every other
// text, "yes" included, is off even where the fallback is on.
QCoro::Task<bool> TeleprompterPcService::_bool(QString key, bool fallback)
{
    auto read = SettingsService::readRaw(key);
    const std::optional<QString> stored = co_await read;
    if (!stored || stored->isEmpty())
        co_return fallback;
    co_return *stored == QLatin1String("1") || stored->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Unlike _bool, this returns a stored empty text as it is; the fallback stands in only for a
// missing key.
QCoro::Task<QString> TeleprompterPcService::_raw(QString key, QString fallback)
{
    auto read = SettingsService::readRaw(key);
    const std::optional<QString> stored = co_await read;
    co_return stored.value_or(fallback);
}

// Getter and setter repeat the same bounds here and in the pairs below. Change them together, or a
// value that was saved will read back as another one.
QCoro::Task<double> TeleprompterPcService::getWpm()
{
    return tpClampedNum(QStringLiteral("tp_pc_wpm"), 120, 1, 260);
}
QCoro::Task<void> TeleprompterPcService::setWpm(double wpm)
{
    return tpPutReal(QStringLiteral("tp_pc_wpm"), wpm, 1, 260);
}
QCoro::Task<double> TeleprompterPcService::getFontSize()
{
    return tpClampedNum(QStringLiteral("tp_pc_font"), 64, 24, 200);
}
QCoro::Task<void> TeleprompterPcService::setFontSize(double size)
{
    return tpPutReal(QStringLiteral("tp_pc_font"), size, 24, 200);
}
QCoro::Task<double> TeleprompterPcService::getLineHeight()
{
    return tpClampedNum(QStringLiteral("tp_pc_line_height"), 1.5, 1.0, 3.0);
}
QCoro::Task<void> TeleprompterPcService::setLineHeight(double height)
{
    return tpPutReal(QStringLiteral("tp_pc_line_height"), height, 1.0, 3.0);
}
QCoro::Task<double> TeleprompterPcService::getTextWidth()
{
    return tpClampedNum(QStringLiteral("tp_pc_text_width"), 0.8, 0.4, 1.0);
}
QCoro::Task<void> TeleprompterPcService::setTextWidth(double fraction)
{
    return tpPutReal(QStringLiteral("tp_pc_text_width"), fraction, 0.4, 1.0);
}
QCoro::Task<int> TeleprompterPcService::getCountdown()
{
    auto read = _num(QStringLiteral("tp_pc_countdown"), 3);
    const double v = co_await read;
    // The inner clamp keeps the cast to int defined for huge stored numbers; the outer one sets
    // the real range. "2.9" gives 2 and "99" gives 10.
    co_return std::clamp(int(std::clamp(v, -1e9, 1e9)), 0, 10);
}
QCoro::Task<void> TeleprompterPcService::setCountdown(int seconds)
{
    return _put(QStringLiteral("tp_pc_countdown"), QString::number(std::clamp(seconds, 0, 10)));
}
// The style is neither checked here nor when saved; countdownText shows plain numbers for a name
// it does not know.
QCoro::Task<QString> TeleprompterPcService::getCountdownStyle()
{
    return _raw(QStringLiteral("tp_pc_cd_style"), QStringLiteral("numbers"));
}
QCoro::Task<void> TeleprompterPcService::setCountdownStyle(QString style)
{
    return _put(QStringLiteral("tp_pc_cd_style"), style);
}
QCoro::Task<bool> TeleprompterPcService::getCueLine()
{
    return _bool(QStringLiteral("tp_pc_cue_line"), true);
}
QCoro::Task<void> TeleprompterPcService::setCueLine(bool on)
{
    return tpPutBool(QStringLiteral("tp_pc_cue_line"), on);
}
QCoro::Task<double> TeleprompterPcService::getCuePosition()
{
    return tpClampedNum(QStringLiteral("tp_pc_cue_pos"), 0.4, 0.1, 0.9);
}
QCoro::Task<void> TeleprompterPcService::setCuePosition(double fraction)
{
    return tpPutReal(QStringLiteral("tp_pc_cue_pos"), fraction, 0.1, 0.9);
}
QCoro::Task<bool> TeleprompterPcService::getMirrorH()
{
    return _bool(QStringLiteral("tp_pc_mirror_h"), false);
}
// Saves the preference only; pushMirror is what sends the mirroring to the output. The loop, cue
// line and background settings are split from their push calls in the same way.
QCoro::Task<void> TeleprompterPcService::setMirrorH(bool on)
{
    return tpPutBool(QStringLiteral("tp_pc_mirror_h"), on);
}
QCoro::Task<bool> TeleprompterPcService::getMirrorV()
{
    return _bool(QStringLiteral("tp_pc_mirror_v"), false);
}
QCoro::Task<void> TeleprompterPcService::setMirrorV(bool on)
{
    return tpPutBool(QStringLiteral("tp_pc_mirror_v"), on);
}
QCoro::Task<bool> TeleprompterPcService::getLoop()
{
    return _bool(QStringLiteral("tp_pc_loop"), false);
}
QCoro::Task<void> TeleprompterPcService::setLoopSetting(bool on)
{
    return tpPutBool(QStringLiteral("tp_pc_loop"), on);
}
QCoro::Task<QString> TeleprompterPcService::getFontFamily()
{
    return _raw(QStringLiteral("tp_pc_font_family"), QString());
}
QCoro::Task<void> TeleprompterPcService::setFontFamily(QString family)
{
    return _put(QStringLiteral("tp_pc_font_family"), family);
}
// Opaque white when nothing usable is stored. The setter writes the colour as a decimal number,
// 4294967295 for this one, which tpColor reads back exactly.
QCoro::Task<quint32> TeleprompterPcService::getTextColor()
{
    return tpColor(QStringLiteral("tp_pc_text_color"), 0xFFFFFFFFu);
}
QCoro::Task<void> TeleprompterPcService::setTextColor(quint32 argb)
{
    return _put(QStringLiteral("tp_pc_text_color"), QString::number(argb));
}
QCoro::Task<quint32> TeleprompterPcService::getBgColor()
{
    return tpColor(QStringLiteral("tp_pc_bg_color"), 0xFF000000u);
}
QCoro::Task<void> TeleprompterPcService::setBgColor(quint32 argb)
{
    return _put(QStringLiteral("tp_pc_bg_color"), QString::number(argb));
}
// Anything but exactly "left" counts as "center", on reading and on saving, so callers have two
// values to handle.
QCoro::Task<QString> TeleprompterPcService::getAlign()
{
    auto read = _raw(QStringLiteral("tp_pc_align"), QStringLiteral("center"));
    const QString v = co_await read;
    co_return v == QLatin1String("left") ? QStringLiteral("left") : QStringLiteral("center");
}
QCoro::Task<void> TeleprompterPcService::setAlign(QString align)
{
    return _put(QStringLiteral("tp_pc_align"),
                align == QLatin1String("left") ? QStringLiteral("left") : QStringLiteral("center"));
}
// The comparison is case-sensitive: "rtl" is kept, while "RTL" or an unknown word becomes "auto".
QCoro::Task<QString> TeleprompterPcService::getDirection()
{
    auto read = _raw(QStringLiteral("tp_pc_dir"), QStringLiteral("auto"));
    const QString v = co_await read;
    co_return v == QLatin1String("ltr") || v == QLatin1String("rtl") ? v : QStringLiteral("auto");
}
QCoro::Task<void> TeleprompterPcService::setDirection(QString direction)
{
    const bool known = direction == QLatin1String("ltr") || direction == QLatin1String("rtl");
    return _put(QStringLiteral("tp_pc_dir"), known ? direction : QStringLiteral("auto"));
}
QCoro::Task<QString> TeleprompterPcService::getHotkeysText()
{
    return _raw(QStringLiteral("tp_pc_hotkeys"), QString());
}
// Stored as given, without parsing, so whoever reads the text back must handle invalid JSON.
QCoro::Task<void> TeleprompterPcService::setHotkeysText(QString json)
{
    return _put(QStringLiteral("tp_pc_hotkeys"), json);
}
QCoro::Task<void> TeleprompterPcService::setLastMonitor(QString id)
{
    return _put(QStringLiteral("tp_pc_monitor"), id);
}

// ---- texts and actions ---------------------------------------------------------------

int TeleprompterPcService::wordCount(const QString& text)
{
    // Trimmed first because split would otherwise count an empty part at each blank end: "  one
    // two " has 2 words, not 4.
    const QString trimmed = text.trimmed();
    // Splitting an empty text still gives one part, which would count as a word.
    if (trimmed.isEmpty())
        return 0;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return int(trimmed.split(space).size());
}

// The words cover only the last three steps, so a count from 5 shows 5, 4, Ready, Set, Go. An
// unknown style shows the number.
QString TeleprompterPcService::countdownText(const QString& style, int n)
{
    if (style == QLatin1String("words")) {
        if (n == 3)
            return QStringLiteral("Ready");
        if (n == 2)
            return QStringLiteral("Set");
        if (n == 1)
            return QStringLiteral("Go");
        return QString::number(n);
    }
    if (style == QLatin1String("dots")) {
        QStringList dots;
        // At least one dot and at most ten: 3 gives three dots, 0 still gives one.
        for (int i = 0; i < std::clamp(n, 1, 10); ++i)
            dots << QStringLiteral("●");
        return dots.join(' ');
    }
    return QString::number(n);
}

// A returned text is the reason for a refusal, meant to be shown; no text means the action was
// passed on or silently ignored. `y` is used by "seek_to" alone.
std::optional<QString> TeleprompterPcService::dispatch(const QString& action, std::optional<double> y)
{
    const TpLive& state = live();
    if (!state.open)
        return QStringLiteral("The teleprompter is closed.");
    // A phone can neither close the teleprompter nor hide its operator window.
    if (action == QLatin1String("close") || action == QLatin1String("hide_operator"))
        return std::nullopt;
    if (action == QLatin1String("seek_to")) {
        // Started without waiting for it, so the caller gets its answer before the seek is done. A
        // missing or non-finite position does nothing.
        if (y && std::isfinite(*y))
            runLogged(seekTo(*y), "TeleprompterPcService");
        return std::nullopt;
    }
    const bool next = action == QLatin1String("next_script");
    if (next || action == QLatin1String("prev_script")) {
        if (!state.pageOpen)
            return QStringLiteral("Open the Teleprompter page on the PC to change scripts.");
        // scriptAt counts from 0: with three scripts, 2 is the last one, and "next" is refused
        // there. With no scripts at all it is refused too.
        if (next && state.scriptAt >= state.scriptCount - 1)
            return QStringLiteral("No more scripts.");
        if (!next && state.scriptAt < 1)
            return QStringLiteral("This is the first script.");
    }
    // Names are not checked here, so the handler must cope with unknown ones. Without a handler
    // the action is dropped, and the result is the same as on success.
    if (const HotkeyHandler handler = tpHandler())
        handler(action);
    return std::nullopt;
}
