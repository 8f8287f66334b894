#pragma once

#include "app/services/cloud_tts_catalog.h"
#include "app/services/cloud_tts_provider.h"

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// What a service said about its allowance.
struct TtsRateInfo {
    std::optional<int> remainingRequests;
    std::optional<QString> resetRequests;
};

// The outcome of a synthesis or a preview.
struct CloudTtsResult {
    std::optional<QString> path;
    std::optional<TtsRateInfo> rateInfo;
    std::optional<QString> error; // a sentence for the user; never holds a key
    bool limitReached = false;
    // The refusal was for a used-up day (the daily allowance, or the service's own 429),
    // not for a model outside the free tier or a text too long for what is left.
    bool dayUsedUp = false;
    bool ok() const { return path && !error; }
};

// Speech from the two cloud services with the user's own key (sealed in the settings;
// it goes only into its request header and never into a log or a text). Texts are cut
// into chunks, each chunk is one request on the limiter's allowance, and the parts are
// joined into ctts_<ms>.wav in the data folder.
class CloudTtsService {
public:
    using ChunkFn = std::function<void(int done, int count, bool joining)>;
    using ProgressFn = std::function<void(double fraction)>;
    using WaitFn = std::function<void(const QString& status)>;
    using CancelFn = std::function<bool()>;
    using SleepFn = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    static QCoro::Task<CloudTtsResult> synthesize(CloudTtsProvider provider, QString model, QString voice, QString text,
                                                  std::optional<QString> stylePrompt = std::nullopt,
                                                  ChunkFn onChunk = {}, ProgressFn onProgress = {},
                                                  WaitFn onWait = {}, CancelFn isCancelled = {});
    static QCoro::Task<CloudTtsResult> previewVoice(QString model, CloudTtsProvider provider,
                                                    std::optional<QString> sampleText, QString voice,
                                                    std::optional<QString> stylePrompt = std::nullopt);
    static QCoro::Task<std::vector<TtsModel>> fetchGeminiModels();

    static int chunkLimit(CloudTtsProvider provider) { return provider == CloudTtsProvider::gemini ? 3000 : 2000; }
    static std::optional<TtsRateInfo> rateFromHeaders(const QByteArray& remainingRequests,
                                                      const QByteArray& remainingTokens, const QByteArray& reset);
    static int sampleRateFromMime(const std::optional<QString>& mime);
    static QString statusMessage(int status);
    static QString sampleFileName(CloudTtsProvider provider, const QString& model, const QString& voice,
                                  const QString& text);
    static QString fnv1a64Hex(const QByteArray& bytes);

    // Test seams: the 90 s and 30 s deadlines, and the waits of the minute window.
    static void setDeadlinesForTesting(std::chrono::milliseconds synthesis, std::chrono::milliseconds listing);
    static void setSleepForTesting(SleepFn sleep);
};
