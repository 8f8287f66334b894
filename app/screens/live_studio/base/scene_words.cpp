/*
 * Builds the short labels and measures that scene lists show, from plain values or from a
 * LiveSource. sourceLabel picks the wording by source type and hands screens, studios and web
 * addresses to the smaller helpers. Optional details fall back step by step to a generic word, so
 * a half-filled source still gets a label. The code keeps no state of its own, but guest and IP
 * camera labels depend on what VideoCallService knows at the time of the call.
 */
#include "app/screens/live_studio/base/scene_words.h"

#include "app/models/live/live_preset_set.h"
#include "app/models/live/live_source.h"
#include "app/services/video_call_service.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

QString SceneWords::shortName(const QString& name)
{
    // Counted in characters, not UTF-16 units: a cut never splits a surrogate pair.
    const QList<uint> points = name.toUcs4();
    // Exactly 18 characters pass unchanged; 19 are cut to 18 plus the ellipsis.
    if (points.size() <= kShortNameChars)
        return name;
    QString cut = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kShortNameChars);
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut + QChar(0x2026);
}

QString SceneWords::presetTitle(const QString& key)
{
    if (key == QLatin1String("calls"))
        return QStringLiteral("Video call audio");
    if (key.startsWith(QLatin1String("mic")))
        return QStringLiteral("Mic ") + key.mid(3);
    // Slots count from 0 but keys from 1, so "audio1" takes the title of slot 0, "Voice over".
    for (int slot = 0; slot < LivePresetSet::kSlots; ++slot)
        if (key == QStringLiteral("audio") + QString::number(slot + 1))
            return presetAudioTitle(slot);
    // Drops the five letters of "audio": a key past the known slots, such as "audio9", becomes
    // "Audio 9".
    return QStringLiteral("Audio ") + key.mid(5);
}

QString SceneWords::presetAudioTitle(int slot)
{
    static const char* titles[LivePresetSet::kSlots] = {"Voice over", "Background music", "Audio 3"};
    // Clamping keeps the index inside the table: -1 gives the first title, 7 the last.
    return QString::fromLatin1(titles[std::clamp(slot, 0, LivePresetSet::kSlots - 1)]);
}

QString SceneWords::clock(int seconds)
{
    // Negative times show as 0:00.
    const int s = seconds < 0 ? 0 : seconds;
    // 125 seconds give "2:05" and 3725 give "62:05", as there is no hours part.
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

double SceneWords::imageAspectNow(const QString& path)
{
    QImageReader reader(path);
    // Asks for the size without decoding the whole picture; an unreadable file gives an invalid
    // size and so the square fallback.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1)
        return 1.0;
    // A 1920 by 1080 picture gives 0.5625.
    return double(size.height()) / double(size.width());
}

// The path is taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<double> SceneWords::imageAspect(QString path)
{
    // Reading the header touches the disk; it runs off the UI thread.
    QFuture<double> reading = QtConcurrent::run([path] { return imageAspectNow(path); });
    const double aspect = co_await reading;
    co_return aspect;
}

namespace {

// The source words keep the box sources' translation context.
QString sceneWordsTr(const char* text)
{
    return QCoreApplication::translate("BoxSources", text);
}

QString sceneWordsTrimmed(const Json& map, const char* key)
{
    // The order matters: the const operator[] must not be used on a missing key, and
    // get<std::string>() throws on another type.
    if (!map.is_object() || !map.contains(key) || !map[key].is_string())
        return {};
    return QString::fromStdString(map[key].get<std::string>()).trimmed();
}

} // namespace

QString SceneWords::shortHost(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString host = url.isValid() ? url.host() : QString();
    return host.isEmpty() ? trimmed : host;
}

QString SceneWords::studioLabel(const LiveSource& source)
{
    const QString name = sceneWordsTrimmed(source.vstudio, "name");
    return name.isEmpty() ? sceneWordsTr("3D studio") : sceneWordsTr("3D studio") + QStringLiteral(" · ") + name;
}

QString SceneWords::screenLabel(const LiveSource& source)
{
    const QString name = sceneWordsTrimmed(source.screen, "scName");
    // A stored name wins over the generic words for a window or the entire screen.
    if (!name.isEmpty())
        return name;
    return source.isWindowCapture() ? sceneWordsTr("App window") : sceneWordsTr("Entire screen");
}

QString SceneWords::sourceLabel(const LiveSource& source)
{
    const QString dot = QStringLiteral(" · ");
    switch (source.type) {
    case LiveSourceType::screen: return screenLabel(source);
    case LiveSourceType::studio: return studioLabel(source);
    case LiveSourceType::decklink: {
        const Json& map = source.deckLink;
        if (map.is_object() && map.contains("dlDeviceName") && map["dlDeviceName"].is_string()) {
            const QString name = QString::fromStdString(map["dlDeviceName"].get<std::string>());
            if (!name.isEmpty())
                return name;
        }
        return sceneWordsTr("Blackmagic device");
    }
    case LiveSourceType::browser: {
        const QString url = source.browserUrl.value_or(QString());
        return url.isEmpty() ? sceneWordsTr("Web page") : sceneWordsTr("Web page") + dot + shortHost(url);
    }
    case LiveSourceType::network: {
        const QString name = source.netName.value_or(QString()).trimmed();
        // The camera's own name comes first, then the host of its address, then the bare kind.
        if (!name.isEmpty())
            return sceneWordsTr("Network camera") + dot + name;
        const QString path = source.path.value_or(QString());
        return path.isEmpty() ? sceneWordsTr("Network camera") : sceneWordsTr("Network camera") + dot + shortHost(path);
    }
    case LiveSourceType::camera: return sceneWordsTr("Camera");
    case LiveSourceType::video: return sceneWordsTr("Video");
    case LiveSourceType::guest: {
        // For a guest, path holds the key for the lookup, not a file; an unknown guest gets the
        // plain word.
        const VcGuest* g = VideoCallService::instance().findGuest(source.path.value_or(QString()));
        const QString text = g ? (g->name.isEmpty() ? g->label : g->name) : QString();
        return text.isEmpty() ? sceneWordsTr("Guest") : sceneWordsTr("Guest") + dot + text;
    }
    case LiveSourceType::ipcam: {
        const VcGuest* g = VideoCallService::instance().findGuest(source.path.value_or(QString()));
        if (!g)
            return sceneWordsTr("IP camera");
        // The name "Phone camera" counts as no name: label "Cam 2" then stands alone, while the
        // name "Door" gives "Cam 2 · Door".
        const QString name = g->name == QLatin1String("Phone camera") ? QString() : g->name;
        return name.isEmpty() ? g->label : g->label + dot + name;
    }
    // Images leave the switch for the shared return below, which also covers a type value outside
    // the listed cases.
    case LiveSourceType::image: break;
    }
    return sceneWordsTr("Image");
}
