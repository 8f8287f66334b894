/*
 * Turns text into WAV files through two cloud speech services and lists the Gemini models that can
 * speak. A synthesis reads the key, cuts the text into chunks, checks the budget for them, then
 * sends one request per chunk, each after waiting for a minute slot and being recorded. The parts
 * go to a scratch folder and are copied or joined into a temporary file, which is renamed at the
 * end. A preview takes the same path for a single request but keeps its result as a cached sample.
 * Failures travel back as result values with a sentence for the user. The deadlines, the sleep
 * hook and the last file stamp are shared by all calls.
 */
#include "app/services/cloud_tts_service.h"

#include "app/config/env.h"
#include "app/services/cloud_rate_limiter.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/pcm_wav.h"
#include "app/services/settings_service.h"
#include "app/services/speech_chunker.h"
#include "app/services/speech_http.h"
#include "app/utils/app_dirs.h"
#include "app/utils/json_reader.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace {

using CttsJson = nlohmann::ordered_json;

const QString kCttsFailed = QStringLiteral("Could not generate voice. Try again.");
const QString kCttsTimeout = QStringLiteral("The request timed out. Check your connection and try again.");
const QString kCttsFreeLimit = QStringLiteral("Free limit reached for now. Check your usage and try later.");

// How long one request may take before the reply counts as timed out. The values are process-wide,
// so a change stays in force for later calls until it is set again.
std::chrono::milliseconds cttsSynthDeadline{90000};
std::chrono::milliseconds cttsListDeadline{30000};
// When empty, the waits use the real timer.
CloudTtsService::SleepFn cttsSleep;
// The newest stamp handed out by cttsStamp, kept so that the next one is always larger, even if
// the system clock steps back.
qint64 cttsLastStamp = 0;

// The outcome of one request. On success bytes holds a complete WAV file and error is empty; on
// failure it is the other way round. Only a 429 sets limitReached. The Gemini path leaves rateInfo
// empty.
struct CttsChunkResult {
    std::optional<QByteArray> bytes;
    std::optional<TtsRateInfo> rateInfo;
    std::optional<QString> error;
    bool limitReached = false;
};

CttsChunkResult cttsError(QString text, bool limit = false, std::optional<TtsRateInfo> rate = std::nullopt)
{
    return {std::nullopt, std::move(rate), std::move(text), limit};
}

// Leaves path empty and sets error, so ok() is false for everything built here.
CloudTtsResult cttsFail(QString text, bool limit = false, bool dayUsedUp = false)
{
    return {std::nullopt, std::nullopt, std::move(text), limit, dayUsedUp};
}

// Yields the stored key of the chosen service. A key made only of spaces is treated as absent, so
// callers need a single test before using it.
QCoro::Task<std::optional<QString>> cttsKeyFor(CloudTtsProvider provider)
{
    auto reading = provider == CloudTtsProvider::gemini ? SettingsService::getGeminiApiKey() : SettingsService::getGroqApiKey();
    std::optional<QString> key = co_await reading;
    if (key && key->trimmed().isEmpty())
        key.reset();
    co_return key;
}

QNetworkRequest cttsJsonRequest(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

// The model id as one path segment, whatever a server list put into it.
QString cttsModelSegment(const QString& model) { return QString::fromLatin1(QUrl::toPercentEncoding(model)); }

// One Groq request for one chunk. The strings are taken by value because the coroutine keeps them
// across its suspension, where a reference to a caller's temporary could dangle.
QCoro::Task<CttsChunkResult> cttsSynthGroq(QString key, QString model, QString voice, QString text)
{
    QNetworkRequest request = cttsJsonRequest(Env::groqApiBase() + QStringLiteral("/openai/v1/audio/speech"));
    request.setRawHeader("Authorization", "Bearer " + key.toUtf8());
    CttsJson body;
    body["model"] = model.toStdString();
    body["voice"] = voice.toStdString();
    body["input"] = text.toStdString();
    body["response_format"] = "wav";
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const SpeechHttpReply reply = co_await SpeechHttp::send(request, "POST", payload, cttsSynthDeadline);
    // Timeout and transport failure are tested before the status, since neither comes with a
    // usable HTTP answer.
    if (reply.timedOut)
        co_return cttsError(kCttsTimeout);
    if (reply.failed) {
        qDebug() << "CloudTTS groq chunk error: transport failure";
        co_return cttsError(kCttsFailed);
    }
    // Read before the status is looked at, so a refused request carries its allowance numbers as
    // well. The token count only helps decide whether there is anything to report.
    const auto rate = CloudTtsService::rateFromHeaders(reply.header("x-ratelimit-remaining-requests"),
                                                       reply.header("x-ratelimit-remaining-tokens"),
                                                       reply.header("x-ratelimit-reset-requests"));
    // A WAV header has "RIFF" in bytes 0 to 3, a size in 4 to 7 and "WAVE" in 8 to 11, hence the
    // minimum of 12 bytes.
    if (reply.status == 200) {
        // Only a WAV file is a voice: an error page would become the voice-over.
        if (reply.body.size() < 12 || !reply.body.startsWith("RIFF") || reply.body.mid(8, 4) != "WAVE")
            co_return cttsError(kCttsFailed, false, rate);
        co_return CttsChunkResult{reply.body, rate, std::nullopt, false};
    }
    // Handled apart from statusMessage, because this status must also raise the limit flag that
    // the caller passes on.
    if (reply.status == 429)
        co_return cttsError(kCttsFreeLimit, true, rate);
    co_return cttsError(CloudTtsService::statusMessage(reply.status), false, rate);
}

// One Gemini request for one chunk. The service answers with base64 audio inside JSON, which is
// decoded and given a WAV header here, so both services hand the same kind of bytes to the caller.
QCoro::Task<CttsChunkResult> cttsSynthGemini(QString key, QString model, QString voice, QString text,
                                             std::optional<QString> stylePrompt)
{
    // This request has no separate style field, so the style is spoken of in the text itself:
    // style " calm " with text "Hello" is sent as "calm: Hello". A blank style leaves the text
    // unchanged.
    const QString style = stylePrompt ? stylePrompt->trimmed() : QString();
    const QString spoken = style.isEmpty() ? text : style + QStringLiteral(": ") + text;
    // The encoding keeps the id inside its path segment: "a/b" becomes "a%2Fb" and cannot add a
    // path level.
    QNetworkRequest request = cttsJsonRequest(Env::geminiApiBase() + QStringLiteral("/v1beta/models/")
                                              + cttsModelSegment(model) + QStringLiteral(":generateContent"));
    request.setRawHeader("x-goog-api-key", key.toUtf8());
    CttsJson body;
    // Builds contents: [{parts: [{text: ...}]}]. The explicit array calls and inner CttsJson
    // objects matter, because nlohmann can read bare nested braces as either an object or an
    // array.
    body["contents"] = CttsJson::array({CttsJson{{"parts", CttsJson::array({CttsJson{{"text", spoken.toStdString()}}})}}});
    body["generationConfig"] = CttsJson{
        {"responseModalities", CttsJson::array({"AUDIO"})},
        {"speechConfig", {{"voiceConfig", {{"prebuiltVoiceConfig", {{"voiceName", voice.toStdString()}}}}}}}};
    const QByteArray payload = QByteArray::fromStdString(body.dump());
    const SpeechHttpReply reply = co_await SpeechHttp::send(request, "POST", payload, cttsSynthDeadline);
    if (reply.timedOut)
        co_return cttsError(kCttsTimeout);
    if (reply.failed) {
        qDebug() << "CloudTTS gemini chunk error: transport failure";
        co_return cttsError(kCttsFailed);
    }
    if (reply.status == 429)
        co_return cttsError(kCttsFreeLimit, true);
    if (reply.status != 200)
        co_return cttsError(CloudTtsService::statusMessage(reply.status));
    // A body that does not parse becomes a JSON null, which fails the is_object test below and
    // ends in the general error.
    const CttsJson doc = readJson(reply.body, std::size_t(256) << 20).value_or(CttsJson());
    const CttsJson* parts = nullptr;
    // Each level is checked for presence and type before it is indexed: operator[] on a const
    // nlohmann value must not be used with a missing key.
    if (doc.is_object() && doc.contains("candidates") && doc["candidates"].is_array() && !doc["candidates"].empty()) {
        const CttsJson& first = doc["candidates"][0];
        if (first.is_object() && first.contains("content") && first["content"].is_object()
            && first["content"].contains("parts"))
            parts = &first["content"]["parts"];
    }
    if (!parts || !parts->is_array())
        co_return cttsError(kCttsFailed);
    // Parts without inlineData, such as plain text, are skipped. The first part that has it
    // decides the outcome, and later parts are not looked at.
    for (const CttsJson& part : *parts) {
        if (!part.is_object() || !part.contains("inlineData") || !part["inlineData"].is_object())
            continue;
        const CttsJson& inline_ = part["inlineData"];
        const std::string data = inline_.contains("data") && inline_["data"].is_string() ? inline_["data"].get<std::string>() : "";
        if (data.empty())
            co_return cttsError(kCttsFailed);
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(data));
        if (!decoded || decoded.decoded.isEmpty())
            co_return cttsError(kCttsFailed);
        std::optional<QString> mime;
        if (inline_.contains("mimeType") && inline_["mimeType"].is_string())
            mime = QString::fromStdString(inline_["mimeType"].get<std::string>());
        // The payload is raw samples, so the header needs the sample rate from the MIME type; a
        // wrong rate would change speed and pitch.
        co_return CttsChunkResult{PcmWav::wrap(decoded.decoded, CloudTtsService::sampleRateFromMime(mime)), std::nullopt,
                                  std::nullopt, false};
    }
    co_return cttsError(kCttsFailed);
}

// Picks the service for a chunk. The style reaches only Gemini; the Groq request has no place for
// it.
QCoro::Task<CttsChunkResult> cttsSynthChunk(CloudTtsProvider provider, QString key, QString model, QString voice,
                                            QString text, std::optional<QString> style)
{
    if (provider == CloudTtsProvider::gemini)
        co_return co_await cttsSynthGemini(key, model, voice, text, style);
    co_return co_await cttsSynthGroq(key, model, voice, text);
}

// Waits until the current minute has room for another request, telling the caller the remaining
// seconds before each nap. It does not book the slot: the caller must call record straight
// afterwards. With 24 rounds of at most 5 seconds it naps for no more than 120 seconds, then
// returns in any case.
QCoro::Task<void> cttsAwaitMinuteSlot(CloudTtsProvider provider, QString model, CloudTtsService::WaitFn onWait)
{
    for (int wait = 0; wait < 24; ++wait) {
        const int cap = CloudRateLimiter::rpmCap(provider, model);
        // A cap below 1 never counts as a free slot, so such a model goes through all the rounds.
        if (cap >= 1 && CloudRateLimiter::minuteCount(provider, model) < cap)
            co_return;
        const int s = CloudRateLimiter::secondsUntilMinuteSlot(provider, model);
        if (onWait)
            onWait(QStringLiteral("Waiting %1s for the per-minute limit...").arg(s));
        // Long waits are cut into short naps so the count is checked again and the message stays
        // current. With 42 seconds left it naps 5 and asks again; a negative value becomes 0.
        const std::chrono::milliseconds nap = std::chrono::seconds(std::clamp(s, 0, 5));
        if (cttsSleep)
            co_await cttsSleep(nap);
        else
            co_await QCoro::sleepFor(nap);
    }
}

void cttsCleanup(const QStringList& paths)
{
    for (const QString& p : paths)
        QFile::remove(p);
}

// Writes the whole content or leaves no file: a short write or a failed flush, as on a full disk,
// removes what was written. Callers therefore need not clean up a part that failed here.
bool cttsWriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
    f.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

// Gives a millisecond stamp that no earlier call in this process received and no result in the
// folder uses. Two calls within millisecond 1000 get 1000 and 1001; if ctts_1001.wav already
// exists, the second gets 1002.
qint64 cttsStamp(const QString& folder)
{
    qint64 ms = std::max(QDateTime::currentMSecsSinceEpoch(), cttsLastStamp + 1);
    while (QFileInfo::exists(folder + QStringLiteral("/ctts_%1.wav").arg(ms)))
        ++ms;
    cttsLastStamp = ms;
    return ms;
}

// The parts through ffmpeg's concat demuxer into `target` (argument lists only).
QCoro::Task<bool> cttsConcat(QStringList parts, QString target, QString listPath)
{
    QStringList lines;
    // Inside the single quotes of a concat list a quote must be closed, escaped and reopened: it's
    // is written as 'it'\''s'. Without this, a folder name with an apostrophe would break the
    // list.
    for (const QString& p : parts)
        lines << QStringLiteral("file '%1'").arg(QString(p).replace(u'\'', QStringLiteral("'\\''")));
    if (!cttsWriteFile(listPath, lines.join(u'\n').toUtf8()))
        co_return false;
    // "-safe 0" lets the list hold absolute paths and "-c copy" joins without re-encoding. "-f
    // wav" is needed because the target ends in .part, from which ffmpeg cannot tell the format.
    QStringList args{QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                     QStringLiteral("0"), QStringLiteral("-i"), listPath, QStringLiteral("-c"), QStringLiteral("copy"),
                     QStringLiteral("-f"), QStringLiteral("wav"), target};
    const FFmpegService::RunResult run = co_await FFmpegService::run(args);
    // The list is removed whether or not ffmpeg succeeded.
    QFile::remove(listPath);
    co_return run.ok;
}

} // namespace

void CloudTtsService::setDeadlinesForTesting(std::chrono::milliseconds synthesis, std::chrono::milliseconds listing)
{
    cttsSynthDeadline = synthesis;
    cttsListDeadline = listing;
}

// Passing an empty function brings back the real timer.
void CloudTtsService::setSleepForTesting(SleepFn sleep) { cttsSleep = std::move(sleep); }

// Maps an HTTP status to a sentence for the user. A 429 is not listed because both request
// functions handle it earlier; here it would get the general text.
QString CloudTtsService::statusMessage(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("Request failed. Check your API key, or try another voice.");
    case 401:
    case 403:
        return QStringLiteral("Invalid API key. Check the key and try again.");
    case 404:
        return QStringLiteral("This model is not available for your key. Pick another model.");
    case 413:
        return QStringLiteral("The text is too long. Shorten it and try again.");
    case 500:
    case 502:
    case 503:
        return QStringLiteral("The service is busy right now. Please try again.");
    default:
        return kCttsFailed;
    }
}

// Builds the allowance from reply headers, or nothing when neither count is readable. If only the
// token count is readable, the result exists but its remainingRequests is empty.
std::optional<TtsRateInfo> CloudTtsService::rateFromHeaders(const QByteArray& remainingRequests,
                                                            const QByteArray& remainingTokens, const QByteArray& reset)
{
    const auto count = [](const QByteArray& raw) -> std::optional<int> {
        if (raw.isNull())
            return std::nullopt;
        // Keeps the part before the decimal point, so "14.7" gives 14. Text that is not a number,
        // or is too large for an int, gives no value.
        const QString text = QString::fromLatin1(raw).trimmed().section(u'.', 0, 0);
        bool ok = false;
        const int v = text.toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    };
    const auto requests = count(remainingRequests);
    if (!requests && !count(remainingTokens))
        return std::nullopt;
    return TtsRateInfo{requests, reset.isNull() ? std::nullopt : std::optional<QString>(QString::fromLatin1(reset))};
}

// Reads the rate from a type such as "audio/L16;rate=16000", which gives 16000. With no type, no
// rate, a zero or a number too large for an int, it falls back to 24000.
int CloudTtsService::sampleRateFromMime(const std::optional<QString>& mime)
{
    if (!mime)
        return 24000;
    static const QRegularExpression rate(QStringLiteral("rate=(\\d+)"));
    const auto m = rate.match(*mime);
    const int v = m.hasMatch() ? m.captured(1).toInt() : 0;
    return v > 0 ? v : 24000;
}

// The 64-bit FNV-1a hash as lower-case hex without leading zeros, so the length can vary. It names
// cache files; changing it would orphan the samples already stored.
QString CloudTtsService::fnv1a64Hex(const QByteArray& bytes)
{
    quint64 h = 0xcbf29ce484222325ull;
    for (const char c : bytes) {
        // The cast matters for UTF-8 bytes from 0x80 up: as a signed char, 0xD8 would be negative
        // and flip the upper bits of the hash too.
        h ^= quint8(c);
        h *= 0x100000001b3ull;
    }
    return QString::number(h, 16);
}

// The file name of a cached sample. Characters in the ids other than ASCII letters and digits
// become underscores, so "x-1.5" turns into "x_1_5", while the text enters only as its hash, which
// keeps the name short.
QString CloudTtsService::sampleFileName(CloudTtsProvider provider, const QString& model, const QString& voice,
                                        const QString& text)
{
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9]"));
    return QStringLiteral("%1_%2_%3_%4.wav")
        .arg(cloudTtsProviderName(provider), QString(model).replace(unsafe, QStringLiteral("_")),
             QString(voice).replace(unsafe, QStringLiteral("_")), fnv1a64Hex(text.toUtf8()));
}

// Speaks a whole text and returns the path of one WAV file. Cancelling is noticed between steps:
// before and after each wait for a slot, and once more before joining. A request already sent runs
// to its end. Every early exit after the first part is written also deletes the parts.
QCoro::Task<CloudTtsResult> CloudTtsService::synthesize(CloudTtsProvider provider, QString model, QString voice,
                                                        QString text, std::optional<QString> stylePrompt,
                                                        ChunkFn onChunk, ProgressFn onProgress, WaitFn onWait,
                                                        CancelFn isCancelled)
{
    const std::optional<QString> key = co_await cttsKeyFor(provider);
    if (!key)
        co_return cttsFail(QStringLiteral("Add your API key first."));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return cttsFail(QStringLiteral("Enter some text to speak."));
    const QStringList chunks = SpeechChunker::split(trimmed, chunkLimit(provider));
    const int n = int(chunks.size());
    // Asks for all chunks at once, so a text that does not fit the allowance is refused before any
    // request is spent on it.
    const RateCheck budget = co_await CloudRateLimiter::checkBudget(provider, model, n);
    if (!budget.ok)
        co_return cttsFail(budget.message, true, budget.dayUsedUp);

    // Logs ids and sizes, not the text or the key.
    qDebug().noquote() << QStringLiteral("CloudTTS(%1/%2): %3 chunk(s), %4 chars")
                              .arg(cloudTtsProviderName(provider), model)
                              .arg(n)
                              .arg(trimmed.size());
    const QString files = AppDirs::files();
    const QString scratch = AppDirs::cacheSync();
    if (scratch.isEmpty() || !QDir().mkpath(files))
        co_return cttsFail(kCttsFailed);
    // One stamp ties the files of a run together: with stamp 5000 and two chunks, the parts are
    // ctts_5000_0.wav and ctts_5000_1.wav and the result is ctts_5000.wav.
    const qint64 ms = cttsStamp(files);
    // Joining counts as an extra step when there is more than one chunk. Three chunks make 4
    // steps, so progress goes 0, 0.25, 0.5, then 0.75 at the join and 1.0 at the end.
    const int steps = n > 1 ? n + 1 : n;
    // The callbacks are optional, and calling an empty std::function throws, so each goes through
    // a small guard.
    const auto chunkCall = [&](int d, int c, bool j) {
        if (onChunk)
            onChunk(d, c, j);
    };
    const auto progress = [&](double f) {
        if (onProgress)
            onProgress(f);
    };
    const auto cancelled = [&] { return isCancelled && isCancelled(); };
    const QString result = files + QStringLiteral("/ctts_%1.wav").arg(ms);
    // Lies in the same folder as the result, so the last step is a plain rename and the final name
    // never shows a half-written file.
    const QString partial = result + QStringLiteral(".part");
    QStringList parts;
    std::optional<TtsRateInfo> rate;

    chunkCall(0, n, false);
    for (int i = 0; i < n; ++i) {
        if (cancelled()) {
            cttsCleanup(parts);
            co_return cttsFail(QStringLiteral("Cancelled."));
        }
        progress(double(i) / steps);
        co_await cttsAwaitMinuteSlot(provider, model, onWait);
        // Asked again because the wait may have lasted long; a cancelled run should not use up a
        // request.
        if (cancelled()) {
            cttsCleanup(parts);
            co_return cttsFail(QStringLiteral("Cancelled."));
        }
        // Recorded before sending, so an attempt that fails or times out is counted as well.
        co_await CloudRateLimiter::record(provider, model);
        const CttsChunkResult answer = co_await cttsSynthChunk(provider, *key, model, voice, chunks[i], stylePrompt);
        if (answer.error || !answer.bytes || answer.bytes->isEmpty()) {
            cttsCleanup(parts);
            // The limit flag is passed twice on purpose: a 429 from the service is also reported
            // as a used-up day.
            co_return cttsFail(answer.error.value_or(kCttsFailed), answer.limitReached, answer.limitReached);
        }
        const QString part = scratch + QStringLiteral("/ctts_%1_%2.wav").arg(ms).arg(i);
        if (!cttsWriteFile(part, *answer.bytes)) {
            cttsCleanup(parts);
            co_return cttsFail(kCttsFailed);
        }
        parts << part;
        chunkCall(i + 1, n, false);
        // Keeps the latest allowance; a reply without one does not erase what an earlier chunk
        // reported.
        if (answer.rateInfo)
            rate = answer.rateInfo;
    }
    if (cancelled()) {
        cttsCleanup(parts);
        co_return cttsFail(QStringLiteral("Cancelled."));
    }
    bool joined = false;
    if (n == 1) {
        joined = QFile::copy(parts.front(), partial);
    } else {
        chunkCall(n, n, true);
        progress(double(n) / steps);
        joined = co_await cttsConcat(parts, partial, scratch + QStringLiteral("/ctts_concat_%1.txt").arg(ms));
    }
    cttsCleanup(parts);
    if (!joined) {
        QFile::remove(partial);
        co_return cttsFail(n == 1 ? kCttsFailed : QStringLiteral("Could not join the audio parts. Try again."));
    }
    // The size is also 0 when the file is missing, so this catches a join that reported success
    // but produced nothing.
    if (QFileInfo(partial).size() <= 0 || !QFile::rename(partial, result)) {
        QFile::remove(partial);
        co_return cttsFail(kCttsFailed);
    }
    progress(1.0);
    co_return CloudTtsResult{result, rate, std::nullopt, false, false};
}

// Speaks a short sample and keeps it on disk for the next time. A key is required even when the
// sample is already cached.
QCoro::Task<CloudTtsResult> CloudTtsService::previewVoice(QString model, CloudTtsProvider provider,
                                                          std::optional<QString> sampleText, QString voice,
                                                          std::optional<QString> stylePrompt)
{
    const std::optional<QString> key = co_await cttsKeyFor(provider);
    if (!key)
        co_return cttsFail(QStringLiteral("Add your API key first."));
    const QString folder = AppDirs::filesSubDirSync(QStringLiteral("cache/tts_samples"));
    // Without a sample text, a model whose id contains "arabic" gets the Arabic sentence and the
    // rest the English one.
    const QString text = sampleText && !sampleText->isEmpty()
                             ? *sampleText
                             : (model.contains(QStringLiteral("arabic")) ? CloudTtsCatalog::sampleSentence(QStringLiteral("ar"))
                                                                          : CloudTtsCatalog::sampleSentence(QStringLiteral("en")));
    const QString cached = folder + u'/' + sampleFileName(provider, model, voice, text);
    // A cached sample is returned before the budget is looked at, so replaying it costs no
    // request. A missing or empty file has size 0 and is made anew.
    if (!folder.isEmpty() && QFileInfo(cached).size() > 0)
        co_return CloudTtsResult{cached, std::nullopt, std::nullopt, false};
    const RateCheck budget = co_await CloudRateLimiter::checkBudget(provider, model, 1);
    if (!budget.ok)
        co_return cttsFail(budget.message, true, budget.dayUsedUp);
    // Unlike a synthesis, a preview does not wait for a slot; it tells the user how long to wait.
    if (!CloudRateLimiter::minuteSlotFree(provider, model))
        co_return cttsFail(QStringLiteral("Too many requests this minute. Wait about %1 seconds.")
                               .arg(CloudRateLimiter::secondsUntilMinuteSlot(provider, model)));
    co_await CloudRateLimiter::record(provider, model);
    const CttsChunkResult answer = co_await cttsSynthChunk(provider, *key, model, voice, text, stylePrompt);
    if (!answer.bytes || answer.error)
        co_return cttsFail(answer.error.value_or(kCttsFailed), answer.limitReached, answer.limitReached);
    // Written aside and renamed, so a torn write is never served as the sample.
    if (folder.isEmpty() || !cttsWriteFile(cached + QStringLiteral(".part"), *answer.bytes)
        || !(QFile::remove(cached), QFile::rename(cached + QStringLiteral(".part"), cached))) {
        // The old sample is removed just before the rename because QFile::rename does not
        // overwrite an existing file.
        QFile::remove(cached + QStringLiteral(".part"));
        co_return cttsFail(QStringLiteral("Could not play sample. Try again."));
    }
    co_return CloudTtsResult{cached, answer.rateInfo, std::nullopt, false};
}

// Asks Gemini for its models and keeps the speech ones. A missing key, a failed request, an
// unexpected body or an empty selection all give the built-in list, so the caller gets no error to
// handle.
QCoro::Task<std::vector<TtsModel>> CloudTtsService::fetchGeminiModels()
{
    const std::vector<TtsModel> fallback = CloudTtsCatalog::geminiModels();
    const std::optional<QString> key = co_await cttsKeyFor(CloudTtsProvider::gemini);
    if (!key)
        co_return fallback;
    QUrl url(Env::geminiApiBase() + QStringLiteral("/v1beta/models"));
    url.setQuery(QStringLiteral("pageSize=1000"));
    QNetworkRequest request{url};
    request.setRawHeader("x-goog-api-key", key->toUtf8());
    const SpeechHttpReply reply = co_await SpeechHttp::send(request, "GET", {}, cttsListDeadline);
    if (reply.timedOut || reply.failed || reply.status != 200)
        co_return fallback;
    const CttsJson doc = readJson(reply.body, std::size_t(256) << 20).value_or(CttsJson());
    if (!doc.is_object() || !doc.contains("models") || !doc["models"].is_array())
        co_return fallback;
    std::vector<TtsModel> models;
    for (const CttsJson& m : doc["models"]) {
        if (!m.is_object())
            continue;
        // A missing or non-string field reads as empty, so one odd entry cannot make the JSON
        // library throw.
        const auto text = [&](const char* field) {
            return m.contains(field) && m[field].is_string() ? QString::fromStdString(m[field].get<std::string>()) : QString();
        };
        // Strips the "models/" prefix, which the request URL adds itself: "models/abc-tts" becomes
        // "abc-tts". If it stands further in, only that piece is cut out.
        QString id = text("name");
        if (id.startsWith(QStringLiteral("models/")))
            id.remove(0, 7);
        else if (const qsizetype at = id.indexOf(QStringLiteral("models/")); at >= 0)
            id.remove(at, 7);
        // Keeps ids containing "tts" and drops those containing "pro", in any letter case.
        const QString lower = id.toLower();
        if (id.isEmpty() || !lower.contains(QStringLiteral("tts")) || lower.contains(QStringLiteral("pro")))
            continue;
        const QString display = text("displayName");
        // The list gives no voices, so each model gets the whole built-in set and is marked as
        // taking a style.
        models.push_back({id, display.isEmpty() ? id : display, CloudTtsCatalog::geminiVoices(), true});
    }
    if (models.empty())
        co_return fallback;
    // Sorts by code unit, so capitals come before small letters; equal names stay in the service's
    // order.
    std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) { return a.displayName < b.displayName; });
    co_return models;
}
