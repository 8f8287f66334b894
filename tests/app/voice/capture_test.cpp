// Microphone takes through the real recorder service and its QAudioSource + AAC
// recorder, with a private PulseAudio server as the only sound device: a 1 kHz sine is
// played into its null sink and heard by a microphone remapped from the sink's monitor.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <cmath>

#include "app/utils/app_dirs.h"
#include "app/services/voice_recorder_service.h"
#include "app/services/wav_player.h"
#include "private_pulse.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "voice_fixtures.h"

using testsupport::run;
using testsupport::spin;

namespace {

class VoiceCapture : public ::testing::Test {
protected:
    // One server for all the cases of a suite: the sound system stays with the first
    // server it reached for the rest of the process, so a second one would go unheard.
    static void SetUpTestSuite()
    {
        pulseHome_ = new testsupport::TempDir;
        pulse_ = new voicetest::PrivatePulse(QString::fromStdString((*pulseHome_ / "pulse").string()));
        // The tone every case plays, made once: cases only read it.
        sine_ = QString::fromStdString((*pulseHome_ / "sine.wav").string());
        if (voicetest::sineWav(sine_, 1000, 30))
            playedDb_ = voicetest::rmsDb(sine_);
        else
            sine_.clear();
    }
    static void TearDownTestSuite()
    {
        delete pulse_;
        pulse_ = nullptr;
        delete pulseHome_;
        pulseHome_ = nullptr;
        sine_.clear();
    }

    void SetUp() override
    {
        VoiceRecorderService::resetForTesting();
        ASSERT_TRUE(pulse_ && pulse_->ready()) << "the private PulseAudio server did not start";
        ASSERT_FALSE(sine_.isEmpty()) << "the tone could not be made";
        // The cases that need the tone wait for the microphone to hear it (waitForSound).
        ASSERT_TRUE(pulse_->play(sine_));
    }
    void TearDown() override
    {
        run(VoiceRecorderService::cancelRecording());
        VoiceRecorderService::resetForTesting();
        if (pulse_)
            pulse_->stopPlaying();
    }

    // The device delivers its first samples a moment after the start; recorded time
    // counts from there.
    static void waitForSound()
    {
        testsupport::waitUntil([] { return run(VoiceRecorderService::getAmplitude()) > 0.5; }, 5000);
    }

    std::optional<AudioInputDevice> testMicrophone()
    {
        for (const AudioInputDevice& d : run(VoiceRecorderService::listInputDevices()))
            if (d.label == QLatin1String(voicetest::kMicLabel))
                return d;
        return std::nullopt;
    }

    // Records for `ms` and returns the finished take.
    QString recordFor(int ms, int rate, int bitRate)
    {
        const QString path = VoiceRecorderService::generateOutputPath();
        const auto started = run(VoiceRecorderService::startRecording(bitRate, testMicrophone(), path, rate, false));
        EXPECT_EQ(started, VoiceRecorderService::StartOutcome::started);
        waitForSound();
        spin(ms);
        return run(VoiceRecorderService::stopRecording()).value_or(QString());
    }

    static inline testsupport::TempDir* pulseHome_ = nullptr;
    static inline voicetest::PrivatePulse* pulse_ = nullptr;
    static inline QString sine_;
    static inline double playedDb_ = 0;
    testsupport::IsolatedHome home_;
};

TEST_F(VoiceCapture, TheTestMicrophoneIsListedWithItsDescription)
{
    const auto mic = testMicrophone();
    ASSERT_TRUE(mic.has_value());
    EXPECT_FALSE(mic->id.isEmpty());
}

struct QualityCase {
    const char* name;
    int rate;
    int bitRate;
};

class VoiceCaptureQuality : public VoiceCapture, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(VoiceCaptureQuality, ATakeIsMonoAacWithTheToneAndLevelPlayed)
{
    const QualityCase q = GetParam();
    // 2.5 s hold the 1.5 s the tone and level are measured over, with room at the end.
    const QString take = recordFor(2500, q.rate, q.bitRate);
    ASSERT_FALSE(take.isEmpty());
    ASSERT_TRUE(QFile::exists(take));
    EXPECT_TRUE(take.startsWith(AppDirs::files() + QStringLiteral("/vo_recording_")));
    const QMap<QString, QString> stream =
        voicetest::streamFields(take, {"codec_name", "profile", "channels", "sample_rate", "bit_rate"});
    EXPECT_EQ(stream.value("codec_name"), QStringLiteral("aac"));
    EXPECT_EQ(stream.value("profile"), QStringLiteral("LC"));
    EXPECT_EQ(stream.value("channels"), QStringLiteral("1"));
    EXPECT_EQ(stream.value("sample_rate").toInt(), q.rate);
    const double kbps = stream.value("bit_rate").toDouble() / 1000.0;
    // FFmpeg's AAC encoder spends less than its target on a pure tone (about 80 % at
    // 192k), never more.
    EXPECT_GT(kbps, q.bitRate / 1000.0 * 0.75);
    EXPECT_LT(kbps, q.bitRate / 1000.0 * 1.1);
    // Past the first half second, where the stream may still be settling.
    EXPECT_NEAR(voicetest::capturedToneOf(take, 0.5, 2.0), 1000.0, 5.0);
    EXPECT_NEAR(voicetest::rmsDb(take, 0.5, 2.0), playedDb_, 1.0);
    EXPECT_TRUE(voicetest::filesEndingWith(AppDirs::files(), ".part").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Qualities, VoiceCaptureQuality,
                         ::testing::Values(QualityCase{"Standard", 44100, 128000}, QualityCase{"High", 48000, 192000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VoiceCapture, TheLevelFollowsThePlayedSound)
{
    const QString path = VoiceRecorderService::generateOutputPath();
    run(VoiceRecorderService::startRecording(128000, testMicrophone(), path, 44100, false));
    waitForSound();
    spin(300);
    const double amplitude = run(VoiceRecorderService::getAmplitude());
    EXPECT_NEAR(amplitude, (playedDb_ + 160.0) / 160.0, 1.0 / 160.0) << amplitude;
    run(VoiceRecorderService::cancelRecording());
    EXPECT_EQ(run(VoiceRecorderService::getAmplitude()), 0.0);
}

TEST_F(VoiceCapture, APauseIsMissingFromTheTake)
{
    const QString path = VoiceRecorderService::generateOutputPath();
    QElapsedTimer clock;
    run(VoiceRecorderService::startRecording(128000, testMicrophone(), path, 44100, false));
    waitForSound();
    clock.start();
    spin(800);
    ASSERT_TRUE(run(VoiceRecorderService::pauseRecording()));
    const qint64 before = clock.elapsed();
    EXPECT_TRUE(VoiceRecorderService::isPaused());
    EXPECT_FALSE(run(VoiceRecorderService::pauseRecording())) << "a second pause changes nothing";
    // Four times the tolerance below: a pause kept in the take cannot pass for it.
    spin(600);
    clock.restart();
    ASSERT_TRUE(run(VoiceRecorderService::resumeRecording()));
    spin(800);
    const auto take = run(VoiceRecorderService::stopRecording());
    const qint64 recordedMs = before + clock.elapsed();
    ASSERT_TRUE(take.has_value());
    EXPECT_NEAR(voicetest::durationSec(*take), recordedMs / 1000.0, 0.15);
    EXPECT_FALSE(run(VoiceRecorderService::resumeRecording())) << "nothing records any more";
}

TEST_F(VoiceCapture, CancelDeletesTheTakeAndASecondStartLeavesTheFirstAlone)
{
    const QString first = VoiceRecorderService::generateOutputPath();
    run(VoiceRecorderService::startRecording(128000, testMicrophone(), first, 44100, false));
    spin(300);
    const QString second = first + QStringLiteral(".other.m4a");
    EXPECT_EQ(run(VoiceRecorderService::startRecording(128000, testMicrophone(), second, 44100, false)),
              VoiceRecorderService::StartOutcome::alreadyRecording);
    EXPECT_EQ(VoiceRecorderService::currentPath(), first);
    spin(300);
    run(VoiceRecorderService::cancelRecording());
    EXPECT_FALSE(VoiceRecorderService::isRecording());
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(voicetest::filesEndingWith(AppDirs::files(), ".part").isEmpty());
    EXPECT_FALSE(run(VoiceRecorderService::stopRecording()).has_value());
}

// Without any sound server: no devices, and a start fails before any file exists.
TEST(VoiceCaptureNoServer, StartingSaysNoMicrophoneAndLeavesNoFile)
{
    testsupport::IsolatedHome home;
    ::setenv("PULSE_SERVER", (QStringLiteral("unix:") + home.path("no-server/native")).toUtf8().constData(), 1);
    VoiceRecorderService::resetForTesting();
    EXPECT_TRUE(run(VoiceRecorderService::listInputDevices()).empty());
    const QString path = VoiceRecorderService::generateOutputPath();
    EXPECT_THROW(run(VoiceRecorderService::startRecording(128000, std::nullopt, path, 44100, false)), NoMicrophoneException);
    EXPECT_FALSE(VoiceRecorderService::isRecording());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

} // namespace

namespace {

// A voice preview through a real sound device: the WAV's samples go to the speaker and
// the player ends with the file.
TEST_F(VoiceCapture, AWavPreviewPlaysThroughTheSpeakerAndEnds)
{
    const QString wav = home_.path("preview.wav");
    ASSERT_TRUE(voicetest::sineWav(wav, 440, 1));
    WavPlayer player;
    ASSERT_TRUE(player.load(wav)) << player.errorText().toStdString();
    player.play();
    EXPECT_TRUE(player.hasSound()) << "the private server's speaker takes the samples";
    ASSERT_TRUE(testsupport::waitUntil([&] { return player.isCompleted(); }, 10000));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.hasSound()) << "the device is let go at the end";
    EXPECT_EQ(player.positionMs(), player.durationMs());
}

} // namespace
