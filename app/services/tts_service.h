#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// What keeps the system voices from working, for the failure dialog.
enum class TtsProblem { noEngine, noVoices, languageMissing };

// A voice installed on this computer: its listed name and its first language.
struct TtsSystemVoice {
    QString name;
    QString locale;
};

// The voices installed on the computer (libespeak-ng): listing, speaking aloud and
// writing a text to a WAV file.
//
// libespeak-ng keeps global state, so one worker thread owns it and every engine call
// goes there; the members here are called from the UI thread. Nothing raises: engine
// failures give an empty list, false or no path.
class TtsService {
public:
    static constexpr int kChunkChars = 3500;
    using ChunkFn = std::function<void(int done, int count, bool joining)>;
    using ProgressFn = std::function<void(double fraction)>;
    using SleepFn = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // True once the engine lists a language; four tries a second apart.
    static QCoro::Task<bool> isAvailable();
    static QCoro::Task<QStringList> getLanguages();
    // Voices whose language equals the code ("en_US" matches "en-us"), by name.
    static QCoro::Task<std::vector<TtsSystemVoice>> getVoicesForLanguage(QString code);
    static QCoro::Task<void> setLanguage(QString code);
    // An unknown name keeps the engine's current voice.
    static QCoro::Task<void> setVoice(TtsSystemVoice voice);
    // 0.0 .. 1.0, 0.5 normal.
    static QCoro::Task<void> setSpeechRate(double rate);
    // 0.5 .. 2.0, 1.0 normal; speaking aloud only.
    static QCoro::Task<void> setPitch(double pitch);
    static QCoro::Task<void> speak(QString text);
    // Stops playback and aborts any synthesis in flight.
    static QCoro::Task<void> stop();
    // Called each time speaking ends.
    static void setOnComplete(std::function<void()> onComplete);
    static QCoro::Task<std::optional<TtsProblem>> diagnose();
    static std::optional<QString> lastError();
    static QCoro::Task<void> openInstallVoiceData();
    static QCoro::Task<void> openTtsSettings();
    // The text as tts_<ms>.wav in the data folder (22050 Hz, 16-bit mono), or nothing.
    static QCoro::Task<std::optional<QString>> synthesizeToFile(QString text, ChunkFn onChunk = {},
                                                                ProgressFn onProgress = {});

    static int wordsPerMinute(double rate);
    static int pitchValue(double pitch);

    // Test seams: the wait between availability tries; a chunk index that fails.
    static void setSleepForTesting(SleepFn sleep);
    static void setFailingChunkForTesting(int index);
};
