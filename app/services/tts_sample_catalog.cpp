/*
 * Holds a list of sample addresses found by provider, model, voice and language, and copies single
 * samples to disk. ensureLoaded reads the cache file once and then lets refresh replace the list
 * with the backend's and rewrite the file; if the backend gives no usable answer, the earlier list
 * stays. The lookups scan samples_ and compare pieces of its joined keys, so results follow the
 * order in which the keys were first seen. localSample does not use the list and needs only an
 * address.
 */
#include "app/services/tts_sample_catalog.h"

#include "app/services/auth_service.h"
#include "app/services/cloud_tts_service.h"
#include "app/services/speech_http.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace {

std::chrono::milliseconds sampleDownloadDeadline{30000};

// Gives a scalar field as text, so an id sent as 7 or "7" makes the same key. A missing field,
// null, object or array gives an empty string.
QString sampleField(const nlohmann::ordered_json& element, const char* name)
{
    if (!element.contains(name))
        return {};
    const auto& v = element[name];
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Tested before the general number case, which also accepts integers: as a double, 12345678
    // would become "1.23457e+07".
    if (v.is_number_integer())
        return QString::number(v.get<long long>());
    if (v.is_number())
        return QString::number(v.get<double>());
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

} // namespace

TtsSampleCatalog& TtsSampleCatalog::instance()
{
    static TtsSampleCatalog catalog;
    return catalog;
}

void TtsSampleCatalog::setDownloadDeadlineForTesting(std::chrono::milliseconds deadline)
{
    sampleDownloadDeadline = deadline;
}

void TtsSampleCatalog::resetForTesting()
{
    // The cache file stays, so the next ensureLoaded reads it again.
    loaded_ = false;
    samples_.clear();
}

QString TtsSampleCatalog::key(const QString& provider, const QString& model, const QString& voice, const QString& language)
{
    // The pieces must not contain "|" themselves: languagesFor and voiceIdsFor split the key again
    // and skip it unless it has exactly four parts.
    return provider + u'|' + model + u'|' + voice + u'|' + language;
}

QString TtsSampleCatalog::cacheFile() { return AppDirs::files() + QStringLiteral("/tts_sample_catalog.json"); }

QString TtsSampleCatalog::extensionFor(const QString& url)
{
    // "voice.MP3?x=1" gives "MP3?x=1", then "MP3", then "mp3". An ending outside the list falls
    // back to "wav".
    const QString ext = url.split(u'.').last().section(u'?', 0, 0).toLower();
    static const QStringList known{"wav", "mp3", "m4a", "aac", "ogg"};
    return known.contains(ext) ? ext : QStringLiteral("wav");
}

// A template because the document read from disk and the backend reply may differ in JSON type.
template <class Array>
void TtsSampleCatalog::ingest(const Array& samples)
{
    for (const auto& element : samples) {
        if (!element.is_object())
            continue;
        const QString url = sampleField(element, "url");
        if (url.isEmpty())
            continue;
        const QString k = key(sampleField(element, "provider"), sampleField(element, "model"),
                              sampleField(element, "voice"), sampleField(element, "language"));
        const auto it = std::find_if(samples_.begin(), samples_.end(), [&](const auto& s) { return s.first == k; });
        // A repeated key takes the later address but keeps its first place in the order.
        if (it != samples_.end())
            it->second = url;
        else
            samples_.emplace_back(k, url);
    }
}

void TtsSampleCatalog::loadFromDisk()
{
    const auto doc = AtomicJsonFile::readSync(cacheFile(), AtomicJsonFile::Shape::Array);
    if (doc.is_array())
        ingest(doc);
}

QCoro::Task<void> TtsSampleCatalog::ensureLoaded()
{
    if (!loaded_) {
        loadFromDisk();
        // Set even if the file gave nothing, so the disk is read once and cannot later overwrite a
        // fresher list. The refresh below still runs on each call.
        loaded_ = true;
    }
    co_await refresh();
}

QCoro::Task<void> TtsSampleCatalog::refresh()
{
    nlohmann::ordered_json reply;
    try {
        reply = co_await AuthService::instance().getTtsSamples();
    } catch (const std::exception& e) {
        qDebug() << "TtsSampleCatalog: refresh failed:" << e.what();
        co_return;
    }
    // The status has to be the boolean true; a 1 or "true" is refused. Any unfit reply returns
    // before samples_ is touched.
    if (!reply.is_object() || !reply.contains("status") || reply["status"] != true || !reply.contains("samples")
        || !reply["samples"].is_array())
        co_return;
    const nlohmann::ordered_json samples = reply["samples"];
    // Cleared only once the reply has passed the checks, and refilled with no co_await in between,
    // so code on the same thread never sees a half-filled list. An empty backend list does empty
    // the catalogue.
    samples_.clear();
    ingest(samples);
    // The raw array is stored, not the joined keys, so loading it goes through the same ingest. A
    // failed write costs only the offline copy.
    if (!co_await AtomicJsonFile::write(cacheFile(), samples))
        qDebug() << "TtsSampleCatalog: the cache file could not be written";
}

bool TtsSampleCatalog::hasSamplesFor(const QString& provider, const QString& model) const
{
    return !languagesFor(provider, model).isEmpty();
}

QStringList TtsSampleCatalog::languagesFor(const QString& provider, const QString& model) const
{
    // The closing "|" keeps model "a" from matching "ab".
    const QString prefix = provider + u'|' + model + u'|';
    QStringList out;
    for (const auto& [k, url] : samples_) {
        if (!k.startsWith(prefix))
            continue;
        const QStringList parts = k.split(u'|');
        if (parts.size() == 4 && !out.contains(parts[3]))
            out << parts[3];
    }
    return out;
}

QStringList TtsSampleCatalog::voiceIdsFor(const QString& provider, const QString& model, const QString& language) const
{
    const QString prefix = provider + u'|' + model + u'|';
    // The leading "|" keeps language "US" from matching "en-US".
    const QString suffix = u'|' + language;
    QStringList out;
    for (const auto& [k, url] : samples_) {
        if (!k.startsWith(prefix) || !k.endsWith(suffix))
            continue;
        const QStringList parts = k.split(u'|');
        if (parts.size() == 4 && !out.contains(parts[2]))
            out << parts[2];
    }
    return out;
}

std::optional<QString> TtsSampleCatalog::urlFor(const QString& provider, const QString& model, const QString& voice,
                                                const QString& language) const
{
    const QString k = key(provider, model, voice, language);
    for (const auto& [key_, url] : samples_)
        if (key_ == k)
            return url;
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> TtsSampleCatalog::localSample(QString url)
{
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if ((scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || address.host().isEmpty())
        co_return std::nullopt;
    const QString folder = AppDirs::filesSubDirSync(QStringLiteral("cache/tts_server_samples"));
    if (folder.isEmpty())
        co_return std::nullopt;
    // The name is derived from the address, so the same address finds its earlier download and a
    // changed one is fetched anew.
    const QString target = folder + QStringLiteral("/srv_") + CloudTtsService::fnv1a64Hex(url.toUtf8()) + u'.'
                           + extensionFor(url);
    // size() is 0 for a missing file too, so one test covers both missing and empty.
    if (QFileInfo(target).size() > 0)
        co_return target;
    const QString partial = target + QStringLiteral(".part");
    QFile sink(partial);
    if (!sink.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return std::nullopt;
    const SpeechHttpReply reply =
        co_await SpeechHttp::send(QNetworkRequest(address), "GET", {}, sampleDownloadDeadline, kMaxSampleBytes, &sink);
    // flush comes last because buffered bytes may still fail to reach a full disk, which has to
    // count as a failed download.
    const bool ok = !reply.timedOut && !reply.failed && !reply.tooLarge && reply.status == 200 && sink.size() > 0
                    && sink.flush();
    sink.close();
    // QFile::rename does not overwrite, so an old target is removed first. The comma drops that
    // result, since usually there is nothing to remove.
    if (!ok || !(QFile::remove(target), QFile::rename(partial, target))) {
        QFile::remove(partial);
        co_return std::nullopt;
    }
    co_return target;
}
