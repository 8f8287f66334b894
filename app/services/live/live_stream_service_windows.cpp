// Scene windows and web-page windows: the property wrappers and the line parsers.
#include "app/services/live/live_stream_service.h"

#include <QStringList>

#include <limits>

#include <qcoro/qcorotask.h>

#include "app/services/live/live_channel_call.h"

using engine::EncodableMap;
using engine::EncodableValue;
using Call = LiveChannelCall;

namespace {

// Answers of many thousand lines are not status lines; read no further than this.
constexpr int kBrowserLinesMax = 4096;

// Shared by the window and web-page wrappers. It owns its method name and arguments, so both stay
// valid while the call is pending. It returns no value; the methods that read an answer use Call
// directly.
QCoro::Task<void> sendWindowCall(QString method, EncodableMap arguments)
{
    auto sending = Call::command(std::move(method), std::move(arguments));
    co_await sending;
}

double windowNumberOr(const QString& field, double fallback)
{
    bool ok = false;
    const double value = field.trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

// Takes whole numbers only: "12.5" gives the fallback, not 12. A number too large for int gives
// the fallback as well.
int windowIntOr(const QString& field, int fallback)
{
    bool ok = false;
    const int value = field.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

QCoro::Task<void> LiveStreamService::updateWindowCrop(int win, double left, double top, double right, double bottom)
{
    auto sending = sendWindowCall(QStringLiteral("updateWindowCrop"),
                                  Call::args({{"win", win}, {"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::updateWindowRotation(int win, double degrees)
{
    auto sending = sendWindowCall(QStringLiteral("updateWindowRotation"), Call::args({{"win", win}, {"degrees", degrees}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowBoxRotation(int win, double degrees)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowBoxRotation"), Call::args({{"win", win}, {"degrees", degrees}}));
    co_await sending;
}

// Sends the complete set of values each time, so a caller that changes only one must pass the
// current values of the others. As in the other window wrappers, the numbers are not checked or
// limited here.
QCoro::Task<void> LiveStreamService::updateWindowTransform(int win, double scale, double offX, double offY,
                                                           double alpha, int srcFit, double stretchX, double stretchY)
{
    auto sending = sendWindowCall(QStringLiteral("updateWindowTransform"), Call::args({{"win", win},
                                                                                      {"scale", scale},
                                                                                      {"offX", offX},
                                                                                      {"offY", offY},
                                                                                      {"alpha", alpha},
                                                                                      {"srcFit", srcFit},
                                                                                      {"stretchX", stretchX},
                                                                                      {"stretchY", stretchY}}));
    co_await sending;
}

// The two optional values are treated differently: a missing `fit` is sent as -1, while a missing
// `always` is left out of the map. Sending false for the latter would mean something else to the
// engine.
QCoro::Task<void> LiveStreamService::updateWindowBg(int win, double offX, double offY, double scale,
                                                    std::optional<int> fit, std::optional<bool> always)
{
    EncodableMap a = Call::args({{"win", win}, {"scale", scale}, {"offX", offX}, {"offY", offY}, {"fit", fit.value_or(-1)}});
    // The engine tells an absent `always` from false.
    if (always)
        a[EncodableValue("always")] = *always;
    auto sending = sendWindowCall(QStringLiteral("updateWindowBg"), std::move(a));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowFitBlur(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowFitBlur"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

// A missing reflection is also handed to Call::reflectionArgs, so the engine is called in both
// cases.
QCoro::Task<void> LiveStreamService::setWindowReflection(int win, std::optional<EncodableMap> reflection)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowReflection"), Call::reflectionArgs(win, reflection));
    co_await sending;
}

// The length of `pin` is not tested here; the list goes to Call::pinArgs as it is.
QCoro::Task<void> LiveStreamService::setWindowPin(int win, std::vector<double> pin)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowPin"), Call::pinArgs(win, pin));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowAudioEnabled(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowAudioEnabled"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowMonitor(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowMonitor"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowPaused(int win, bool paused)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowPaused"), Call::args({{"win", win}, {"paused", paused}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowLoop(int win, bool loop)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowLoop"), Call::args({{"win", win}, {"loop", loop}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setWindowClip(int win, int index)
{
    auto sending = sendWindowCall(QStringLiteral("setWindowClip"), Call::args({{"win", win}, {"index", index}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::seekWindow(int win, double fraction)
{
    auto sending = sendWindowCall(QStringLiteral("seekWindow"), Call::args({{"win", win}, {"fraction", fraction}}));
    co_await sending;
}

// Gives nullopt both when no text came back and when the line can't be parsed, so callers have a
// single case for "unknown".
QCoro::Task<std::optional<LiveWindowStatus>> LiveStreamService::windowStatus(int win)
{
    auto asking = Call::text(QStringLiteral("windowStatus"), Call::args({{"win", win}}));
    const std::optional<QString> answer = co_await asking;
    co_return answer ? parseWindowStatus(*answer) : std::nullopt;
}

// Reads a line of comma-separated fields: position, duration, paused, loop, and for a playlist
// three more. "1500,60000,false,true" gives posMs 1500, durMs 60000, not paused, looping. Fewer
// than four fields give nullopt.
std::optional<LiveWindowStatus> LiveStreamService::parseWindowStatus(const QString& line)
{
    if (line.isEmpty())
        return std::nullopt;
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() < 4)
        return std::nullopt;
    LiveWindowStatus s;
    // An unreadable number becomes 0 instead of discarding the line, so the flags after it are
    // still used.
    s.posMs = windowIntOr(fields[0], 0);
    s.durMs = windowIntOr(fields[1], 0);
    // The flags are compared exactly, without trimming: " true" or "1" reads as false.
    s.paused = fields[2] == QLatin1String("true");
    s.loop = fields[3] == QLatin1String("true");
    // The playlist fields count only when all three are there; with five or six fields the extra
    // ones are ignored. "0,9000,true,false,2,5,false" gives clipIndex 2, clipCount 5 and a
    // playlist that has not ended.
    if (fields.size() >= 7) {
        s.hasPlaylist = true;
        s.clipIndex = windowIntOr(fields[4], 0);
        // Falls back to 1 rather than 0, so an unreadable count still stands for one clip.
        s.clipCount = windowIntOr(fields[5], 1);
        s.playlistEnded = fields[6] == QLatin1String("true");
    }
    return s;
}

QCoro::Task<void> LiveStreamService::setBrowserMuted(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setBrowserMuted"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setBrowserPaused(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setBrowserPaused"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::setBrowserInteractive(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("setBrowserInteractive"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::reloadBrowser(int win)
{
    auto sending = sendWindowCall(QStringLiteral("reloadBrowser"), Call::args({{"win", win}}));
    co_await sending;
}

// The engine's key is "v", not the parameter's name. browserSeek likewise sends its seconds as
// "sec". These short keys belong to the call and must stay when a parameter is renamed.
QCoro::Task<void> LiveStreamService::browserVolume(int win, double volume)
{
    auto sending = sendWindowCall(QStringLiteral("browserVolume"), Call::args({{"win", win}, {"v", volume}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::browserSeek(int win, double seconds)
{
    auto sending = sendWindowCall(QStringLiteral("browserSeek"), Call::args({{"win", win}, {"sec", seconds}}));
    co_await sending;
}

QCoro::Task<void> LiveStreamService::browserPlay(int win, bool on)
{
    auto sending = sendWindowCall(QStringLiteral("browserPlay"), Call::args({{"win", win}, {"on", on}}));
    co_await sending;
}

// Asks for the titles of the web-page windows in one call, keyed by window number. A failed call,
// a null and an answer that isn't text all give an empty map.
QCoro::Task<std::map<int, QString>> LiveStreamService::browserTitles()
{
    auto asking = Call::call(QStringLiteral("browserTitles"));
    const Call::Outcome outcome = co_await asking;
    if (!outcome.ok())
        co_return std::map<int, QString>{};
    if (outcome.value->isNull())
        co_return std::map<int, QString>{};
    const auto* text = outcome.value->getIf<std::string>();
    co_return text ? parseBrowserTitles(QString::fromStdString(*text)) : std::map<int, QString>{};
}

// Reads one "number|title" pair per line. Only the first bar separates, so a title may contain
// bars itself: "3|News | Live" gives window 3 the title "News | Live".
std::map<int, QString> LiveStreamService::parseBrowserTitles(const QString& text)
{
    std::map<int, QString> titles;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines beyond the limit are ignored, and what was read up to there is kept.
    for (qsizetype i = 0; i < lines.size() && i < kBrowserLinesMax; ++i) {
        const QString& line = lines[i];
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        // Covers a line without a bar (-1) and one that starts with it (0), where no window number
        // could stand.
        if (bar < 1)
            continue;
        bool ok = false;
        const int win = line.left(bar).trimmed().toInt(&ok);
        const QString title = line.mid(bar + 1).trimmed();
        // A window with a blank title gets no entry, so callers find it missing rather than empty.
        if (!ok || title.isEmpty())
            continue;
        // When a window number is repeated, the last line wins.
        titles[win] = title;
    }
    return titles;
}

// Works like browserTitles: anything but a text answer gives an empty map, so a missing window may
// also mean that the call failed.
QCoro::Task<std::map<int, BrowserMedia>> LiveStreamService::browserMedia()
{
    auto asking = Call::call(QStringLiteral("browserMedia"));
    const Call::Outcome outcome = co_await asking;
    if (!outcome.ok() || outcome.value->isNull())
        co_return std::map<int, BrowserMedia>{};
    const auto* text = outcome.value->getIf<std::string>();
    co_return text ? parseBrowserMedia(QString::fromStdString(*text)) : std::map<int, BrowserMedia>{};
}

// Reads six fields per line, split at each bar. "2|12.5|300|0|1|0.8" gives window 2 a position of
// 12.5, a duration of 300, not paused, live, volume 0.8. Further fields are ignored, and a line
// with fewer is skipped.
std::map<int, BrowserMedia> LiveStreamService::parseBrowserMedia(const QString& text)
{
    std::map<int, BrowserMedia> media;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size() && i < kBrowserLinesMax; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('|'));
        if (fields.size() < 6)
            continue;
        bool ok = false;
        const int win = fields[0].trimmed().toInt(&ok);
        // Without a window number there is no key to store under, so the line is dropped. The
        // other fields have fallbacks instead.
        if (!ok)
            continue;
        BrowserMedia m;
        m.positionSec = windowNumberOr(fields[1], 0);
        m.durationSec = windowNumberOr(fields[2], 0);
        // Flags are "1" here, not "true" as in parseWindowStatus, and spaces around them are
        // allowed.
        m.paused = fields[3].trimmed() == QLatin1String("1");
        m.live = fields[4].trimmed() == QLatin1String("1");
        // An unreadable volume counts as 1, so that it isn't taken for silence.
        m.volume = windowNumberOr(fields[5], 1);
        media[win] = m;
    }
    return media;
}

// Returns the window number the engine reports, given either as an integer or as text. A failed
// call, a negative number and an unusable answer all give nullopt.
QCoro::Task<std::optional<int>> LiveStreamService::browserInteracting()
{
    auto asking = Call::call(QStringLiteral("browserInteracting"));
    const Call::Outcome outcome = co_await asking;
    if (!outcome.ok())
        co_return std::nullopt;
    // Starting at -1 lets a null or a value of another type fall through to the "none" result
    // below.
    std::int64_t index = -1;
    // The engine's value may hold either integer width. Both are read into 64 bits, so nothing is
    // cut off before the range check.
    if (outcome.value->is<int32_t>() || outcome.value->is<int64_t>()) {
        index = outcome.value->longValue();
    } else if (const auto* text = outcome.value->getIf<std::string>()) {
        bool ok = false;
        const int parsed = QString::fromStdString(*text).trimmed().toInt(&ok);
        index = ok ? parsed : -1;
    }
    // Checked before narrowing to int: 3000000000 is above 2147483647 and gives nullopt instead of
    // a wrong window number.
    if (index < 0 || index > std::numeric_limits<int>::max())
        co_return std::nullopt;
    co_return int(index);
}
