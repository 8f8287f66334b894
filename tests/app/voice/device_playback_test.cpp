// Sound the app plays, heard where it goes: a private PulseAudio server is the only sound
// device, and the monitor of its null sink is recorded while the audio editor and a voice
// preview play a tone. Every sample of the file must reach the device, in order and
// without a gap; a player that lets its device go once it has handed over the last bytes
// loses what the sound server still held.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/config/env.h"
#include "app/screens/cloud_tts/cloud_tts_screen.h"
#include "app/services/auth_service.h"
#include "app/services/cloud_tts_service.h"
#include "app/services/settings_service.h"
#include "app/services/tts_sample_catalog.h"
#include "app/services/wav_player.h"
#include "app/widgets/audio_editor_sheet/audio_editor_player.h"
#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"
#include "private_pulse.h"
#include "support/event_wait.h"
#include "support/fake_speech_service.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

namespace device_playback_test {
namespace {

constexpr int kRate = 44100;
// The server mixes at the file's rate and level: a sample arrives as it was written, or
// one step off where a mix rounds.
constexpr int kSampleSlack = 2;

// A tone that starts loud and grows louder: its first sample marks where it begins in a
// recording, and no stretch of it repeats another (a steady tone would match itself a
// whole number of periods later).
bool rampWav(const QString& path, double seconds)
{
    return testsupport::ffmpeg({"-f", "lavfi", "-i",
                                QStringLiteral("aevalsrc=(0.3+0.2*t)*cos(2*PI*431*t):s=%1:d=%2").arg(kRate).arg(seconds),
                                "-c:a", "pcm_s16le", path});
}

QVector<qint16> samplesOf(const QByteArray& pcm, int channels)
{
    QVector<qint16> left;
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    for (qsizetype i = 0; i + channels <= pcm.size() / 2; i += channels)
        left << s[i];
    return left;
}

QVector<qint16> fileSamples(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const std::optional<WavPlayer::Pcm> pcm = WavPlayer::parse(f.readAll());
    return pcm && pcm->bitsPerSample == 16 ? samplesOf(pcm->data, pcm->channels) : QVector<qint16>{};
}

// How much of the file arrived: the samples from its start that follow each other
// unchanged in the recording (the left channel of the monitor).
struct Arrival {
    bool found = false;
    qsizetype whole = 0;  // samples from the start that arrived in order
    qsizetype recordedAfter = 0;
    QString there; // what the recording holds where the file stopped arriving
};

Arrival arrivalOf(const QVector<qint16>& file, const QVector<qint16>& heard)
{
    Arrival a;
    const auto near = [](int x, int y) { return std::abs(x - y) <= kSampleSlack; };
    // The first sound heard, found in the file: what came before it never arrived.
    const auto firstSound = std::find_if(heard.begin(), heard.end(), [](qint16 v) { return std::abs(v) > 64; });
    for (qsizetype from = 0; firstSound != heard.end() && from + 16 < file.size(); ++from)
        if (std::equal(file.begin() + from, file.begin() + from + 16, firstSound, near)) {
            a.there = QStringLiteral("the first sound heard is the file's %1 ms;").arg(from * 1000 / kRate);
            break;
        }
    for (qsizetype at = 0; at + 64 <= heard.size() && !a.found; ++at) {
        bool match = true;
        for (qsizetype k = 0; k < 64 && match; ++k)
            match = near(heard[at + k], file[k]);
        if (!match)
            continue;
        a.found = true;
        while (a.whole < file.size() && at + a.whole < heard.size() && near(heard[at + a.whole], file[a.whole]))
            ++a.whole;
        a.recordedAfter = heard.size() - at;
        for (qsizetype k = a.whole; k < a.whole + 6 && at + k < heard.size() && k < file.size(); ++k)
            a.there += QStringLiteral(" %1/%2").arg(heard[at + k]).arg(file[k]);
        // Where the rest turned up, if it did (after a gap).
        for (qsizetype later = at + a.whole; a.whole < file.size() && later + 16 < heard.size(); ++later) {
            bool same = true;
            for (qsizetype k = 0; k < 16 && same; ++k)
                same = a.whole + k < file.size() && near(heard[later + k], file[a.whole + k]);
            if (same) {
                a.there += QStringLiteral("; the rest came %1 ms late").arg((later - at - a.whole) * 1000 / kRate);
                break;
            }
        }
    }
    return a;
}

class DevicePlayback : public ::testing::Test {
protected:
    // One server for the process: the sound system keeps the first server it reached.
    static void SetUpTestSuite()
    {
        pulseHome_ = new testsupport::TempDir;
        pulse_ = new voicetest::PrivatePulse(QString::fromStdString((*pulseHome_ / "pulse").string()));
    }
    static void TearDownTestSuite()
    {
        delete pulse_;
        pulse_ = nullptr;
        delete pulseHome_;
        pulseHome_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(pulse_ && pulse_->ready()) << "the private PulseAudio server did not start (pulseaudio is installed by "
                                                  "scripts/setup-deps)";
        tone_ = home_.path("tone.wav");
        ASSERT_TRUE(rampWav(tone_, 2.0));
        file_ = fileSamples(tone_);
        ASSERT_EQ(file_.size(), 2 * kRate);
        recording_ = home_.path("monitor.raw");
        ASSERT_TRUE(pulse_->record(recording_));
    }
    void TearDown() override { pulse_->stopRecording(); }

    // What the monitor heard once it holds the whole tone and half a second after
    // it (the tone's place found afresh as the recording grows).
    Arrival heard()
    {
        Arrival a;
        testsupport::waitUntil(
            [&] {
                QFile f(recording_);
                if (!f.open(QIODevice::ReadOnly))
                    return false;
                a = arrivalOf(file_, samplesOf(f.readAll(), 2));
                return a.found && a.recordedAfter >= file_.size() + kRate / 2;
            },
            15000);
        return a;
    }

    static double seconds(qsizetype samples) { return double(samples) / kRate; }

    static inline testsupport::TempDir* pulseHome_ = nullptr;
    static inline voicetest::PrivatePulse* pulse_ = nullptr;
    testsupport::IsolatedHome home_;
    QString tone_;
    QString recording_;
    QVector<qint16> file_;
};

// The audio editor's own player, played to the end of the file.
TEST_F(DevicePlayback, TheEditorsPlayerDeliversEverySampleOfTheFile)
{
    std::unique_ptr<AudioEditorPlayer> player = AudioEditorPlayer::forFile(tone_);
    ASSERT_TRUE(testsupport::run(player->prepare()));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !player->isPlaying(); }, 10000));
    EXPECT_EQ(player->positionMs(), 2000);
    const Arrival a = heard();
    ASSERT_TRUE(a.found) << "the tone never reached the device";
    EXPECT_EQ(a.whole, file_.size()) << "the device played " << seconds(a.whole) << " s of the 2 s tone; heard/file there:"
                                   << a.there.toStdString();
}

// The editor as the user plays it: its play button, pressed with the mouse, plays the
// tone from the cursor until the selection's end, which it catches within a tick's
// margin (50 ms) of the file's end.
TEST_F(DevicePlayback, TheEditorsPlayButtonPlaysTheToneToTheEndOfTheSelection)
{
    AudioEditorSheet sheet(AudioEditorSheet::Options{tone_, QColor(0x21, 0x96, 0xF3), QStringLiteral("Edit audio"), {}});
    sheet.resize(760, 900);
    sheet.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.isLoading(); }, 60000));
    auto* play = sheet.findChild<QWidget*>(QStringLiteral("audioEditorPlay"));
    ASSERT_TRUE(play);
    testsupport::clickOn(play);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.playback().isPlaying(); }, 10000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.playback().isPlaying(); }, 10000));
    const Arrival a = heard();
    ASSERT_TRUE(a.found) << "the tone never reached the device";
    EXPECT_GE(seconds(a.whole), 1.94) << "the device played " << seconds(a.whole) << " s of the 2 s tone";
}

// A voice sample from the backend, previewed with a tap on its row of the cloud voice page.
TEST_F(DevicePlayback, AVoicePreviewDeliversEverySampleOfTheSample)
{
    testsupport::FakeSpeechService fake;
    Env::setOverrides(QString::fromStdString(fake.server.baseUrl()), QStringLiteral("s"));
    testsupport::run(SettingsService::setGroqApiKey(QStringLiteral("k")));
    QFile toneFile(tone_);
    ASSERT_TRUE(toneFile.open(QIODevice::ReadOnly));
    fake.server.on("GET", "/s/austin.wav", testsupport::FakeResponse::bytes(toneFile.readAll().toStdString(), "audio/wav"));
    using Json = nlohmann::ordered_json;
    fake.server.on("GET", "/v19/index.php/tts_samples",
                   testsupport::FakeResponse::json(
                       {{"status", true},
                        {"samples", Json::array({{{"url", fake.server.baseUrl() + "/s/austin.wav"}, {"provider", "groq"},
                                                  {"model", "canopylabs/orpheus-v1-english"}, {"voice", "austin"},
                                                  {"language", "en"}}})}}));
    TtsSampleCatalog::instance().resetForTesting();
    testsupport::run(TtsSampleCatalog::instance().ensureLoaded());

    auto page = std::make_unique<CloudTtsScreen>(CloudTtsProvider::groq);
    page->resize(600, 900);
    page->show();
    testsupport::run(page->opened());
    page->setVoiceListOpen(true);
    QWidget* row = page->findChild<QPushButton*>(QStringLiteral("cttsVoiceRow_austin"));
    ASSERT_TRUE(row);
    testsupport::clickOn(row);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->playerPlaying(); }, 10000));
    // The row's stop sign goes when the sample has ended by itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->previewingVoice(); }, 10000));
    const Arrival a = heard();
    page.reset();
    AuthService::instance().resetForTesting();
    Env::clearOverrides();
    ASSERT_TRUE(a.found) << "the sample never reached the device";
    EXPECT_EQ(a.whole, file_.size()) << "the device played " << seconds(a.whole) << " s of the 2 s sample";
}

} // namespace
} // namespace device_playback_test
