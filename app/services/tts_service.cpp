/*
 * Turns text into speech with espeak-ng, either played at once or saved as a WAV file. Engine work
 * runs on a pool of one thread, while the UI thread keeps the voice settings, hands each job a
 * copy and awaits the result. A job writes raw samples to a file through the engine's callback,
 * and PcmWav then joins such files into a WAV. stop and speak raise a shared generation number;
 * work started under an older number gives up at its next check. Saved files are built under a
 * temporary name and renamed once complete.
 */
#include "app/services/tts_service.h"

#include "app/services/pcm_wav.h"
#include "app/services/speech_chunker.h"
#include "app/services/wav_player.h"
#include "app/utils/app_dirs.h"

#include <espeak-ng/speak_lib.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <atomic>
#include <set>

namespace {

// ---- worker thread: the only place libespeak-ng is touched ---------------------------

QThreadPool& ttsPool()
{
    // One thread takes the jobs in turn, which is why the engine state and the sink need no lock.
    // The pool is never deleted, so no static destructor waits for a running job at exit.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1); // keep the one thread for the life of the process
        return p;
    }();
    return *pool;
}

template <class F>
auto onTtsWorker(F f)
{
    return QtConcurrent::run(&ttsPool(), std::move(f));
}

// Raised by stop(): a synthesis started under an older generation aborts.
std::atomic<quint64> ttsGeneration{0};

struct TtsEngine {
    bool tried = false;
    int sampleRate = 0; // 0: initialisation failed
    bool listed = false;
    std::vector<TtsSystemVoice> voices;
};
TtsEngine ttsEngine; // worker only

// Carries the target file into the callback and the outcome back. The flags tell a stop from a
// write error, and `bytes` shows whether any sound came out.
struct TtsSink {
    QFile* out = nullptr;
    quint64 generation = 0;
    qint64 bytes = 0;
    bool aborted = false;
    bool writeFailed = false;
};
TtsSink* ttsSink = nullptr; // worker only, set during one espeak_Synth

int ttsSynthCallback(short* wav, int samples, espeak_EVENT*)
{
    TtsSink* sink = ttsSink;
    if (!sink)
        return 1;
    // Checked for each block of samples, so a stop takes effect in the middle of a text. Returning
    // 1 tells the engine to end the synthesis, 0 to go on.
    if (ttsGeneration.load() != sink->generation) {
        sink->aborted = true;
        return 1;
    }
    // The engine also calls with a null buffer to mark the end; there is nothing to write then.
    if (wav && samples > 0) {
        // Samples are 16 bits wide, two bytes each: 1000 samples make 2000 bytes.
        const qint64 n = qint64(samples) * 2;
        if (sink->out->write(reinterpret_cast<const char*>(wav), n) != n) {
            sink->writeFailed = true;
            return 1;
        }
        sink->bytes += n;
    }
    return 0;
}

bool ttsEnsureEngine()
{
    if (!ttsEngine.tried) {
        // Set before the attempt, so a failed start is not repeated; sampleRate then stays 0 and
        // each later call returns false.
        ttsEngine.tried = true;
        // In synchronous mode espeak_Synth returns only after the callback has received all the
        // sound, and the engine opens no audio device itself.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (rate > 0) {
            ttsEngine.sampleRate = rate;
            espeak_SetSynthCallback(ttsSynthCallback);
            espeak_SetVoiceByName("en");
        } else {
            qWarning() << "TTS: the speech engine could not start";
        }
    }
    return ttsEngine.sampleRate > 0;
}

std::vector<TtsSystemVoice> ttsListVoices()
{
    // Listed once: a new listing rebuilds the engine's voice table, which the selected
    // voice may still point into.
    if (ttsEngine.listed || !ttsEnsureEngine())
        return ttsEngine.voices;
    ttsEngine.listed = true;
    std::vector<TtsSystemVoice>& out = ttsEngine.voices;
    // The array ends with a null pointer and belongs to the engine, so names are copied into
    // QStrings before they leave the worker.
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const espeak_VOICE* v = voices[i];
        // `languages`: a priority byte, then a zero-terminated name, repeated.
        const QString locale = v->languages && v->languages[0] ? QString::fromUtf8(v->languages + 1) : QString();
        out.push_back({QString::fromUtf8(v->name ? v->name : ""), locale});
    }
    return out;
}

// "en_US" and "en-us" both become "en-us", so codes from callers and from the engine can be
// compared.
QString ttsNormLocale(QString code) { return code.toLower().replace(u'_', u'-'); }

// The voice, rate and pitch one synthesis runs with (copied to the worker).
struct TtsSettings {
    QString language;
    QString voiceName;
    // Left unset, ttsApply uses 0.5, which is 175 words per minute.
    std::optional<double> rate;
    // Left unset, ttsApply uses 1.0, the engine value 50.
    std::optional<double> pitch;
};

TtsSettings ttsSettings; // UI thread
std::function<void()> ttsOnComplete;
std::optional<TtsProblem> ttsNoProblem;
TtsService::SleepFn ttsSleep;
// -1 matches no chunk, so nothing is made to fail unless a test asks for it.
int ttsFailingChunk = -1;
qint64 ttsLastStamp = 0;

void ttsApply(const TtsSettings& s)
{
    // The language goes first and the name second, so a known voice name wins over the voice
    // picked for the language.
    if (!s.language.isEmpty()) {
        const QByteArray lang = s.language.toLower().replace(u'_', u'-').toUtf8();
        // `wanted` only points at the bytes of `lang`, which therefore must live until the call
        // below is done.
        espeak_VOICE wanted{};
        wanted.languages = lang.constData();
        espeak_SetVoiceByProperties(&wanted);
    }
    if (!s.voiceName.isEmpty())
        espeak_SetVoiceByName(s.voiceName.toUtf8().constData()); // unknown: the voice stays
    // Set for each synthesis, defaults included, because the engine keeps its parameters between
    // jobs; the pitch of an earlier speak would otherwise carry over into a saved file.
    espeak_SetParameter(espeakRATE, TtsService::wordsPerMinute(s.rate.value_or(0.5)), 0);
    espeak_SetParameter(espeakPITCH, TtsService::pitchValue(s.pitch.value_or(1.0)), 0);
}

// Speaks one text as raw PCM into `path` (worker). False on any failure or abort; the
// file is then removed.
bool ttsSynthToPcm(const QString& text, const QString& path, const TtsSettings& s, quint64 generation)
{
    if (!ttsEnsureEngine())
        return false;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ttsApply(s);
    TtsSink sink;
    sink.out = &out;
    sink.generation = generation;
    // Points at a local object, so it is cleared straight after the call and the callback cannot
    // reach a sink that is gone.
    ttsSink = &sink;
    const QByteArray utf8 = text.toUtf8();
    // The size includes the terminating zero that QByteArray keeps after its data.
    const espeak_ERROR err = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                          espeakCHARS_UTF8, nullptr, nullptr);
    ttsSink = nullptr;
    // A text that yields no sound counts as a failure. flush runs last, so that bytes still
    // buffered can report a write error too.
    const bool ok = err == EE_OK && !sink.aborted && !sink.writeFailed && sink.bytes > 0 && out.flush();
    out.close();
    if (!ok)
        QFile::remove(path);
    return ok;
}

void ttsRemoveAll(const QStringList& paths)
{
    for (const QString& p : paths)
        QFile::remove(p);
}

// Milliseconds for a file stamp: never the previous stamp again, never an existing name.
qint64 ttsStamp(const QString& folder)
{
    // If the last stamp was 5000 and the clock says 5000 or has gone back to 4990, this gives
    // 5001.
    qint64 ms = std::max(QDateTime::currentMSecsSinceEpoch(), ttsLastStamp + 1);
    while (QFileInfo::exists(folder + QStringLiteral("/tts_%1.wav").arg(ms)))
        ++ms;
    ttsLastStamp = ms;
    return ms;
}

// ---- speaking aloud (UI thread) --------------------------------------------------------

// Played from memory, never through a media pipeline: those can deadlock while they
// load on this thread.
WavPlayer* ttsPlayer()
{
    static WavPlayer* player = [] {
        auto* p = new WavPlayer;
        QObject::connect(p, &WavPlayer::completed, p, [] {
            // Read when the sound ends, so a handler set during playback is the one called.
            if (ttsOnComplete)
                ttsOnComplete();
        });
        return p;
    }();
    return player;
}

} // namespace

int TtsService::wordsPerMinute(double rate)
{
    // NaN and infinity become the default, not an end of the range.
    rate = std::clamp(std::isfinite(rate) ? rate : 0.5, 0.0, 1.0);
    // Two straight lines meet at 0.5: 0 gives 80, 0.25 gives 127.5 and so 128, 0.5 gives 175, 0.75
    // gives 313 and 1 gives 450.
    const double wpm = rate <= 0.5 ? 80.0 + rate / 0.5 * (175.0 - 80.0) : 175.0 + (rate - 0.5) / 0.5 * (450.0 - 175.0);
    return int(std::lround(wpm));
}

int TtsService::pitchValue(double pitch)
{
    pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0, 0.5, 2.0);
    // The lower half is steeper so that 1.0 falls on 50: 0.5 gives 0, 0.75 gives 25, 1.5 gives 75
    // and 2.0 gives 100.
    const double v = pitch <= 1.0 ? (pitch - 0.5) / 0.5 * 50.0 : 50.0 + (pitch - 1.0) * 50.0;
    return int(std::lround(v));
}

void TtsService::setSleepForTesting(SleepFn sleep) { ttsSleep = std::move(sleep); }
void TtsService::setFailingChunkForTesting(int index) { ttsFailingChunk = index; }

QCoro::Task<bool> TtsService::isAvailable()
{
    // Up to four tries with a second before each but the first, so at most three waits.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) {
            if (ttsSleep)
                co_await ttsSleep(std::chrono::seconds(1));
            else
                co_await QCoro::sleepFor(std::chrono::seconds(1));
        }
        const QStringList languages = co_await getLanguages();
        if (!languages.isEmpty())
            co_return true;
    }
    co_return false;
}

QCoro::Task<QStringList> TtsService::getLanguages()
{
    auto listing = onTtsWorker(&ttsListVoices);
    const std::vector<TtsSystemVoice> voices = co_await listing;
    // The set drops repeated locales and sorts the rest.
    std::set<QString> distinct;
    for (const auto& v : voices)
        if (!v.locale.isEmpty())
            distinct.insert(v.locale);
    co_return QStringList(distinct.begin(), distinct.end());
}

QCoro::Task<std::vector<TtsSystemVoice>> TtsService::getVoicesForLanguage(QString code)
{
    auto listing = onTtsWorker(&ttsListVoices);
    std::vector<TtsSystemVoice> voices = co_await listing;
    const QString wanted = ttsNormLocale(code);
    // The whole code must match, so "en" does not find "en-us". Nameless voices are dropped
    // because ttsApply picks a voice by its name and reads an empty one as no choice.
    std::erase_if(voices, [&](const TtsSystemVoice& v) { return v.name.isEmpty() || ttsNormLocale(v.locale) != wanted; });
    std::stable_sort(voices.begin(), voices.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    co_return voices;
}

QCoro::Task<void> TtsService::setLanguage(QString code)
{
    // Takes effect with the next synthesis; a running one has its own copy of the settings.
    ttsSettings.language = code;
    co_return;
}

QCoro::Task<void> TtsService::setVoice(TtsSystemVoice voice)
{
    ttsSettings.voiceName = voice.name;
    co_return;
}

QCoro::Task<void> TtsService::setSpeechRate(double rate)
{
    ttsSettings.rate = rate;
    co_return;
}

QCoro::Task<void> TtsService::setPitch(double pitch)
{
    ttsSettings.pitch = pitch;
    co_return;
}

void TtsService::setOnComplete(std::function<void()> onComplete) { ttsOnComplete = std::move(onComplete); }

std::optional<QString> TtsService::lastError() { return std::nullopt; }

QCoro::Task<void> TtsService::openInstallVoiceData() { co_return; }
QCoro::Task<void> TtsService::openTtsSettings() { co_return; }

QCoro::Task<std::optional<TtsProblem>> TtsService::diagnose()
{
    // The checks go from engine to voices to language, so the most basic cause is the one
    // reported.
    auto starting = onTtsWorker(&ttsEnsureEngine);
    const bool engine = co_await starting;
    if (!engine)
        co_return TtsProblem::noEngine;
    const QStringList languages = co_await getLanguages();
    if (languages.isEmpty())
        co_return TtsProblem::noVoices;
    const QString wanted = ttsNormLocale(ttsSettings.language);
    // No language chosen means that there is nothing to miss.
    if (!wanted.isEmpty()
        && std::none_of(languages.begin(), languages.end(), [&](const QString& l) { return ttsNormLocale(l) == wanted; }))
        co_return TtsProblem::languageMissing;
    // Nothing sets this value, so it is the empty answer: no problem found.
    co_return ttsNoProblem;
}

QCoro::Task<void> TtsService::stop()
{
    // Raised without waiting for the worker, which notices at its next block of samples.
    ++ttsGeneration;
    ttsPlayer()->stop();
    co_return;
}

QCoro::Task<void> TtsService::speak(QString text)
{
    ttsPlayer()->stop();
    // Raising the number makes an earlier speak, and a synthesizeToFile still under way, give up.
    const quint64 generation = ++ttsGeneration;
    const QString folder = AppDirs::cacheSync();
    if (folder.isEmpty() || text.trimmed().isEmpty())
        co_return;
    // Fixed names are enough: the single worker runs the jobs in turn, so two calls never write
    // these files at the same time.
    const QString pcm = folder + QStringLiteral("/tts_speak.pcm");
    const QString wav = folder + QStringLiteral("/tts_speak.wav");
    const TtsSettings settings = ttsSettings;
    // Captures copies, because the job runs on another thread. The sample rate is read inside it,
    // after the engine has been started there.
    auto speaking = onTtsWorker([=] {
        if (!ttsSynthToPcm(text, pcm, settings, generation))
            return false;
        const bool joined = PcmWav::joinPcmFiles({pcm}, wav, ttsEngine.sampleRate);
        QFile::remove(pcm);
        return joined;
    });
    const bool ok = co_await speaking;
    // A stop or a newer speak during the wait makes this result stale, and it must not start
    // playing over the newer one.
    if (!ok || ttsGeneration.load() != generation)
        co_return;
    WavPlayer* player = ttsPlayer();
    if (!player->load(wav)) {
        qDebug().noquote() << "TTS: playback failed:" << player->errorText();
        // Reported although nothing was heard, so that a caller waiting for the end is not left
        // hanging.
        if (ttsOnComplete)
            ttsOnComplete();
        co_return;
    }
    player->play();
}

QCoro::Task<std::optional<QString>> TtsService::synthesizeToFile(QString text, ChunkFn onChunk, ProgressFn onProgress)
{
    const auto chunk = [&](int done, int count, bool joining) {
        if (onChunk)
            onChunk(done, count, joining);
    };
    const auto progress = [&](double f) {
        if (onProgress)
            onProgress(f);
    };
    const QStringList chunks = SpeechChunker::split(text, kChunkChars);
    const int n = int(chunks.size());
    if (n == 0)
        co_return std::nullopt;
    qDebug().noquote() << QStringLiteral("TTS: %1 chunk(s), total %2 chars").arg(n).arg(text.size());

    const QString files = AppDirs::files();
    const QString scratch = AppDirs::cacheSync();
    if (scratch.isEmpty() || !QDir().mkpath(files))
        co_return std::nullopt;
    // The stamp names the result and the chunk files alike, so two runs do not share scratch
    // files.
    const qint64 ms = ttsStamp(files);
    const QString result = files + QStringLiteral("/tts_%1.wav").arg(ms);
    const QString partial = result + QStringLiteral(".part");
    // Read but not raised: saving a file leaves other speech alone, yet a later stop or speak
    // cancels it.
    const quint64 generation = ttsGeneration.load();
    // The pitch is left out on purpose here, so saved files use the default 1.0 whatever setPitch
    // was given.
    const TtsSettings settings{ttsSettings.language, ttsSettings.voiceName, ttsSettings.rate, std::nullopt};
    QStringList parts;

    if (n == 1) {
        progress(0.0);
        chunk(0, 1, false);
    } else {
        chunk(0, n, false);
    }
    for (int i = 0; i < n; ++i) {
        // Joining counts as one more step: three chunks report 0, 0.25 and 0.5, then 0.75 before
        // the join and 1.0 at the end.
        if (n > 1)
            progress(double(i) / (n + 1));
        const QString part = scratch + QStringLiteral("/tts_chunk_%1_%2.pcm").arg(ms).arg(i);
        const bool failHere = i == ttsFailingChunk;
        const QString chunkText = chunks[i];
        bool ok = false;
        // Checked before queuing, so a cancelled run does not start another chunk.
        if (!failHere && ttsGeneration.load() == generation) {
            auto synthesising = onTtsWorker([=] { return ttsSynthToPcm(chunkText, part, settings, generation); });
            ok = co_await synthesising;
        }
        if (!ok) {
            qDebug().noquote() << QStringLiteral("TTS: chunk %1/%2 FAILED").arg(i).arg(n);
            // One lost chunk would leave a gap in the speech, so the whole run is dropped along
            // with the parts already made.
            ttsRemoveAll(parts);
            QFile::remove(part);
            co_return std::nullopt;
        }
        parts << part;
        chunk(i + 1, n, false);
        if (n > 1)
            qDebug().noquote() << QStringLiteral("TTS: chunk %1/%2 done").arg(i + 1).arg(n);
    }
    if (n > 1) {
        progress(double(n) / (n + 1));
        chunk(n, n, true);
    }
    bool joined = false;
    if (ttsGeneration.load() == generation) {
        // A single chunk is joined as well, since raw samples need a WAV header. Writing to the
        // ".part" name keeps an unfinished file from appearing under the final one.
        auto joining = onTtsWorker([=] { return PcmWav::joinPcmFiles(parts, partial, ttsEngine.sampleRate); });
        joined = co_await joining;
    }
    ttsRemoveAll(parts);
    // The generation is tested again because a stop may have come during the join. The rename
    // stands last, so a cancelled run leaves no finished file.
    if (!joined || ttsGeneration.load() != generation || !QFile::rename(partial, result)) {
        QFile::remove(partial);
        qDebug() << "TTS: joining the parts failed";
        co_return std::nullopt;
    }
    progress(1.0);
    if (n > 1)
        qDebug().noquote() << QStringLiteral("TTS: merged %1 chunks → %2").arg(n).arg(result);
    co_return result;
}
