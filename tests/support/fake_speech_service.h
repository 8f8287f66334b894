#pragma once
// A fake of the two cloud speech services over FakeBackend (127.0.0.1): WAV answers
// made at test time, base64 PCM with a `mimeType` rate, the model list, and scripted
// failures. It points the service addresses at itself.

#include "support/fake_backend.h"
#include "support/ffmpeg_tool.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace testsupport {

class FakeSpeechService {
public:
    static constexpr const char* kGroqPath = "/openai/v1/audio/speech";

    FakeSpeechService()
    {
        server.start();
        ::setenv("TARNWICK_GROQ_API", server.baseUrl().c_str(), 1);
        ::setenv("TARNWICK_GEMINI_API", server.baseUrl().c_str(), 1);
    }
    ~FakeSpeechService()
    {
        ::unsetenv("TARNWICK_GROQ_API");
        ::unsetenv("TARNWICK_GEMINI_API");
    }

    // A real WAV of `seconds` of a sine tone (ffmpeg lavfi), 24 kHz mono s16.
    std::string wav(double seconds)
    {
        const QString path = dir.path() + QStringLiteral("/tone_%1.wav").arg(seconds);
        if (!QFile::exists(path))
            ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-ar", "24000",
                    "-ac", "1", "-c:a", "pcm_s16le", path});
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll().toStdString();
    }

    FakeResponse groqWav(double seconds, int remaining = 99)
    {
        FakeResponse r = FakeResponse::bytes(wav(seconds), "audio/wav");
        r.headers["x-ratelimit-remaining-requests"] = std::to_string(remaining);
        r.headers["x-ratelimit-remaining-tokens"] = "5000.5";
        r.headers["x-ratelimit-reset-requests"] = "2m59.56s";
        return r;
    }

    // generateContent answer: `bytes` of PCM as base64, with this MIME type (none: no field).
    static FakeResponse geminiPcm(int bytes, const std::string& mime)
    {
        std::string pcm(size_t(bytes), '\0');
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = char((i * 37) & 0xff);
        nlohmann::ordered_json inlineData;
        if (!mime.empty())
            inlineData["mimeType"] = mime;
        inlineData["data"] = QByteArray::fromStdString(pcm).toBase64().toStdString();
        nlohmann::ordered_json body{
            {"candidates", {{{"content", {{"parts", {{{"inlineData", inlineData}}}}}}}}}};
        return FakeResponse::json(body);
    }

    static std::string geminiPath(const std::string& model) { return "/v1beta/models/" + model + ":generateContent"; }

    FakeBackend server;
    QTemporaryDir dir;
};

} // namespace testsupport
