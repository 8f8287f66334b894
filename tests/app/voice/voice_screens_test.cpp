// The recorder sheet, floating bar, teleprompter and audio panel over a recorder that
// needs no device (a lavfi sine becomes the take), with an injected clock.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <nlohmann/json.hpp>

#include "app/config/app_theme.h"
#include "app/models/step_data.h"
#include "app/models/template_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/voice_recorder_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/recording_settings_dialog.h"
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/audio_edit_panel/audio_panel_seams.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/voice_recorder/floating_recorder_bar.h"
#include "app/widgets/voice_recorder/recorder_result.h"
#include "app/widgets/voice_recorder/teleprompter_sheet.h"
#include "app/widgets/voice_recorder/voice_recorder_sheet.h"
#include "fake_capture_backend.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/root_shot.h"
#include "support/run_task.h"

using testsupport::waitUntil;

namespace {

// Builds a step whose template has an empty input list, which leaves the audio fields as the only
// thing the panel tests work on. One JSON source feeds both the raw template and the parsed model,
// so the two agree.
StepData plainStep()
{
    Json body = {{"width", 1280}, {"height", 720}, {"isvideo", "false"}, {"input", Json::array()}};
    Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("1"));
}

// Shared ground for the widget tests: an isolated home, the fake recorder behind
// VoiceRecorderService and a clock that moves only when a test adds to nowMs_. The service and the
// seams are global, so SetUp installs them and TearDown puts them back for the next test.
class VoiceScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        VoiceRecorderService::resetForTesting();
        auto fake = std::make_unique<voicetest::FakeCaptureBackend>();
        // The raw pointer has to be taken before the move, which hands the backend over and leaves
        // the local pointer empty. Tests use fake_ to switch its flags in the middle of a take.
        fake_ = fake.get();
        VoiceRecorderService::setBackend(std::move(fake));
        // The lambda reads the member at every call, so adding to nowMs_ moves recording time
        // forward without waiting. It captures the fixture, which is why TearDown resets the seam
        // before the fixture is destroyed.
        RecorderSeams::current().nowMs = [this] { return nowMs_; };
        // Several tests list this folder to prove that no .m4a was left behind. If it did not
        // exist the list would be empty anyway and those checks would prove nothing.
        QDir().mkpath(AppDirs::files());
        window_.resize(1280, 800);
        window_.show();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave a take running. It is cancelled first,
        // before the service and then both sets of seams are reset.
        testsupport::run(VoiceRecorderService::cancelRecording());
        VoiceRecorderService::resetForTesting();
        RecorderSeams::reset();
        AudioPanelSeams::reset();
    }
    // Gives the first descendant of the window with that type, or null when there is none, so it
    // doubles as the test for whether a screen is open.
    template <typename T>
    T* find() { return window_.findChild<T*>(); }

    // Members are destroyed in reverse order, so the window and any widgets still in it go before
    // the isolated home that their files live in.
    testsupport::IsolatedHome home_;
    voicetest::FakeCaptureBackend* fake_ = nullptr;
    qint64 nowMs_ = 1000;
    QWidget window_;
};

// Checks the plain conversion functions with no window or recorder, hence TEST and not TEST_F.
TEST(RecorderTexts, TimeLabelsAndVolumeLabels)
{
    struct TimeCase { qint64 ms; const char* text; };
    // Tenths are cut, not rounded, and minutes run on past 59 with no hours: 3725999 ms is 62 min
    // 5.999 s and reads 62:05.9.
    for (const TimeCase& c : {TimeCase{0, "00:00.0"}, {12340, "00:12.3"}, {61250, "01:01.2"}, {3725999, "62:05.9"}})
        EXPECT_EQ(RecorderResult::formatElapsed(c.ms), QLatin1String(c.text)) << c.ms;
    struct VolumeCase { double v; const char* text; };
    // The decibel part is 20 * log10(volume): 1.4125 gives +3.0 and 0.5 gives -6.0, while the
    // percentage drops its fraction (141.25 becomes 141). Zero has no logarithm, so its label is
    // the percentage alone.
    for (const VolumeCase& c : {VolumeCase{1.0, "100%  0dB"}, {1.4125, "141%  +3.0dB"}, {0.5, "50%  -6.0dB"}, {3.0, "300%  +9.5dB"}, {0.0, "0%"}})
        EXPECT_EQ(AudioEditPanel::volumeLabel(c.v), QLatin1String(c.text)) << c.v;
    struct LevelCase { double dbfs, amplitude; };
    // The expected values lie on a straight line over 160 dB, (dbfs + 160) / 160, held between 0
    // and 1: -80 gives 80 / 160 = 0.5, while -200 and 3 land on the ends.
    for (const LevelCase& c : {LevelCase{-200, 0}, {-160, 0}, {-80, 0.5}, {0, 1}, {3, 1}})
        EXPECT_DOUBLE_EQ(VoiceRecorderService::amplitudeFromDbfs(c.dbfs), c.amplitude) << c.dbfs;
    EXPECT_EQ(FloatingRecorderBar::barHeightFor(0), 4);
    EXPECT_EQ(FloatingRecorderBar::barAlphaFor(0), 150);
    EXPECT_EQ(FloatingRecorderBar::barHeightFor(1), 34);
    // Opacity grows in step with the level from its floor of 150: 150 + 0.4 * 105 = 192, where 105
    // is what is left up to 255.
    EXPECT_EQ(FloatingRecorderBar::barAlphaFor(0.4), 192);
    EXPECT_EQ(AudioEditPanel::formatDurationSec(75.4), QStringLiteral("01:15"));
    EXPECT_EQ(AudioEditPanel::formatDurationSec(3725), QStringLiteral("62:05"));
    // A length of zero is shown as unknown, not as 00:00.
    EXPECT_EQ(AudioEditPanel::formatDurationSec(0), QStringLiteral("--:--"));
    // A map holding just the action must still give usable arguments, so this pins the value each
    // absent key falls back to.
    const auto defaults = RecorderResult::BarArgs::fromMap({{"action", "minimize_recording"}});
    EXPECT_EQ(defaults.elapsedMs, 0);
    EXPECT_FALSE(defaults.highQuality);
    EXPECT_TRUE(defaults.noiseReductionEnabled && defaults.agcEnabled);
    EXPECT_FALSE(defaults.deviceId.has_value());
}

// Walks the whole path in one go: panel, sheet, floating bar, review sheet, enhancement, playback,
// and back into the step. Each stage opens the next one asynchronously, so every step forward
// waits for a widget or state to appear before touching it.
TEST_F(VoiceScreens, TheVoiceOverRoadEndsWithTheTakeAsTheStepsVoiceOver)
{
    StepData step = plainStep();
    int changes = 0;
    auto* panel = new AudioEditPanel({QStringLiteral("vo"), &step, [&] { ++changes; }, {}, {}}, &window_);
    panel->resize(380, 700);
    panel->show();
    // openRecorder() does not finish until the user is done with the recorder, so it is started in
    // the background. Waiting for it here would leave nobody to press the buttons.
    runReported(panel->openRecorder(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return find<VoiceRecorderSheet>() != nullptr; }, 5000));
    auto* sheet = find<VoiceRecorderSheet>();
    // The device list is filled in after the sheet appears, so the sheet being there is not enough
    // to go on.
    ASSERT_TRUE(waitUntil([&] { return !sheet->devices().empty(); }, 10000));
    testsupport::saveShot(&window_, "voice_sheet_idle_dialog");
    runReported(sheet->startRecording(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return find<FloatingRecorderBar>() != nullptr; }, 5000));
    auto* bar = find<FloatingRecorderBar>();
    EXPECT_TRUE(VoiceRecorderService::isRecording());
    // The clock goes from 1000 to 13340, so 12340 ms have passed and the label cuts that to 12.3
    // s. Calling tick() refreshes the bar at once without waiting for its timer.
    nowMs_ += 12340;
    bar->tick();
    EXPECT_EQ(bar->timeLabel(), QStringLiteral("00:12.3"));
    testsupport::saveShot(&window_, "voice_bar_recording");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the bar, so the result does not depend on which widget has the keyboard
    // focus.
    QApplication::sendEvent(bar, &escape);
    EXPECT_TRUE(bar->isVisible()) << "Escape must not close the bar";
    runReported(bar->stop(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] {
        // Looked up afresh on each try, with null allowed, so the wait does not lean on the
        // pointer to the first sheet, which gave way to the bar.
        auto* s = find<VoiceRecorderSheet>();
        return s && s->phase() == VoiceRecorderSheet::Phase::recorded;
    }, 15000));
    auto* review = find<VoiceRecorderSheet>();
    // The time comes from the recorder's clock and not from the file, whose sine is just 2 s long.
    EXPECT_EQ(review->timeLabel(), QStringLiteral("00:12.3"));
    // Copied out now because enhancing changes takePath(); the old path is needed afterwards to
    // see that its file is gone.
    const QString take = *review->takePath();
    EXPECT_TRUE(QFile::exists(take));
    runReported(review->enhanceAudio(), nullptr, "test");
    // The coroutine runs until it first has to wait and then returns here, so the busy state can
    // be checked before the event loop turns again.
    EXPECT_TRUE(review->isEnhancing());
    testsupport::saveShot(&window_, "voice_review_enhancing");
    ASSERT_TRUE(waitUntil([&] { return !review->isEnhancing(); }, 30000));
    ASSERT_TRUE(review->takePath().has_value());
    EXPECT_TRUE(review->takePath()->contains(QStringLiteral("vo_enhanced_")));
    EXPECT_FALSE(QFile::exists(take)) << "the enhanced copy replaces the take";
    EXPECT_EQ(voicetest::streamField(*review->takePath(), "codec_type"), QStringLiteral("audio"));
    // The take plays (from the WAV copy decoded for it) and stops on a second click.
    auto* play = review->findChild<QPushButton*>(QStringLiteral("playTake"));
    ASSERT_TRUE(play);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return review->isPlaying(); }, 15000)) << "the take never played";
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !review->isPlaying(); }, 5000)) << "the take did not stop";
    review->useRecording();
    // The sheet's answer travels back through the pending openRecorder() call, so the step
    // receives the path a little later than the click.
    ASSERT_TRUE(waitUntil([&] { return step.voiceOverPath.has_value(); }, 5000));
    EXPECT_TRUE(step.voiceOverPath->contains(QStringLiteral("vo_enhanced_")));
    EXPECT_GE(changes, 1);
    testsupport::saveShot(&window_, "voice_panel_file_view");
}

// Follows one bar through pause, resume, a refused pause and a reset, with the injected clock
// deciding every label.
TEST_F(VoiceScreens, PauseFreezesTheTimeAndResetStartsANewTake)
{
    // The bar displays a take that is already running and does not start one itself, so the test
    // starts it on the service first.
    testsupport::run(VoiceRecorderService::startRecording(128000, std::nullopt, VoiceRecorderService::generateOutputPath(), 44100, false));
    const QString first = VoiceRecorderService::currentPath();
    auto* bar = new FloatingRecorderBar({}, &window_);
    bar->setGeometry(window_.rect());
    bar->show();
    nowMs_ += 5000;
    testsupport::run(bar->togglePause());
    EXPECT_TRUE(bar->isPaused());
    testsupport::saveShot(&window_, "voice_bar_paused");
    // These 10 s pass while paused and must not count: the label stays at 5.0 both here and right
    // after resuming, which shows that the gap is taken out and not added later.
    nowMs_ += 10000;
    EXPECT_EQ(bar->timeLabel(), QStringLiteral("00:05.0"));
    testsupport::run(bar->togglePause());
    EXPECT_FALSE(bar->isPaused());
    EXPECT_EQ(bar->timeLabel(), QStringLiteral("00:05.0"));
    // A refused pause leaves the display as it was.
    fake_->refusePause = true;
    testsupport::run(bar->togglePause());
    EXPECT_FALSE(bar->isPaused());
    fake_->refusePause = false;
    // Paused again on purpose, so that the reset below begins from a paused bar and has to clear
    // that state as well as the time.
    testsupport::run(bar->togglePause());
    ASSERT_TRUE(bar->isPaused());
    testsupport::run(bar->reset());
    EXPECT_FALSE(bar->isPaused());
    EXPECT_EQ(bar->timeLabel(), QStringLiteral("00:00.0"));
    EXPECT_NE(VoiceRecorderService::currentPath(), first);
    EXPECT_TRUE(VoiceRecorderService::isRecording());
    // One start came from the test and one from reset(), so a reset really begins a second
    // recording, under a new path, and does not rewind the first.
    EXPECT_EQ(fake_->starts, 2);
    delete bar; // a bar removed any other way discards its take
    EXPECT_FALSE(VoiceRecorderService::isRecording());
}

// A reset drops the current take and starts another. When that second start fails there is nothing
// left to show, so the bar has to close itself and report a cancel.
TEST_F(VoiceScreens, ResetWithoutAMicrophoneClosesWithCancel)
{
    testsupport::run(VoiceRecorderService::startRecording(128000, std::nullopt, VoiceRecorderService::generateOutputPath(), 44100, false));
    std::optional<QVariantMap> result;
    bool done = false;
    // The coroutine reaches its captures through the lambda object, so the lambda is kept in a
    // named variable that outlives it. Called as a temporary, it would leave the coroutine with
    // dangling references once it resumed.
    auto task = [&]() -> QCoro::Task<void> {
        result = co_await FloatingRecorderBar::open(&window_, {});
        // A separate flag, because an empty result is also a possible answer and could not be told
        // apart from a bar that is still open.
        done = true;
    };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return find<FloatingRecorderBar>() != nullptr; }, 10000));
    // Set only after the first take has begun, so the first start succeeds and the restart inside
    // reset() is the one to fail.
    fake_->noDevice = true;
    runReported(find<FloatingRecorderBar>()->reset(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return done; }, 5000));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(RecorderResult::actionOf(*result), QStringLiteral("cancel"));
    ASSERT_NE(Notice::current(&window_), nullptr);
    EXPECT_EQ(Notice::current(&window_)->text(), QStringLiteral("Please connect a microphone to start recording"));
}

// Covers two refusals of the sheet's start button: no device at all, and a recorder that is busy
// with somebody else's take. In both the sheet stays open and a notice gives the reason.
TEST_F(VoiceScreens, NoMicrophoneKeepsTheSheetIdleAndASecondStartSaysAlreadyRecording)
{
    fake_->noDevice = true;
    auto* sheet = new VoiceRecorderSheet(true, std::nullopt, 0, &window_);
    sheet->show();
    testsupport::run(sheet->startRecording());
    EXPECT_EQ(sheet->phase(), VoiceRecorderSheet::Phase::idle);
    EXPECT_EQ(Notice::current(&window_)->text(), QStringLiteral("Please connect a microphone to start recording"));
    // A failed start must not leave a file behind.
    EXPECT_TRUE(voicetest::filesEndingWith(AppDirs::files(), ".m4a").isEmpty());
    fake_->noDevice = false;
    // Started on the service behind the sheet's back, so the sheet finds out that a take is
    // running only when it tries to start its own.
    testsupport::run(VoiceRecorderService::startRecording(128000, std::nullopt, VoiceRecorderService::generateOutputPath(), 44100, false));
    bool handed = false;
    sheet->onFinished = [&](std::optional<QVariantMap>) { handed = true; };
    testsupport::run(sheet->startRecording());
    EXPECT_FALSE(handed) << "nothing is handed over while another take runs";
    EXPECT_EQ(Notice::current(&window_)->text(), QStringLiteral("Already recording"));
    delete sheet;
}

// The chosen recording quality stands out from the other choice.
TEST_F(VoiceScreens, TheChosenQualityLooksChosen)
{
    // Under the application's own style sheet, which fills every push button alike.
    qApp->setStyleSheet(AppTheme::current().styleSheet);
    // A shared_ptr runs its deleter even for a null pointer, so this acts as a scope guard: the
    // style sheet is cleared on every way out, including an ASSERT that returns early.
    const std::shared_ptr<void> plainAgain(nullptr, [](void*) { qApp->setStyleSheet(QString()); });
    auto* sheet = new VoiceRecorderSheet(true, std::nullopt, 0, &window_);
    sheet->show();
    testsupport::spin(100);
    auto* standard = sheet->findChild<QPushButton*>(QStringLiteral("qualityStandard"));
    auto* high = sheet->findChild<QPushButton*>(QStringLiteral("qualityHigh"));
    ASSERT_TRUE(standard && high);
    // Averages the colour over the whole rendered button, text and border included, so the
    // comparison is about what is seen and not about which style rule applied.
    const auto meanColour = [](QPushButton* b) {
        const QImage image = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        double r = 0, g = 0, bl = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p), g += qGreen(p), bl += qBlue(p);
            }
        // Keeps the division valid if the grabbed image is empty.
        const double n = std::max(1, image.width() * image.height());
        return std::array<double, 3>{r / n, g / n, bl / n};
    };
    // Sum of the differences in red, green and blue, from 0 to 765. With the limit of 60 below, a
    // shift of exactly 20 in each channel still counts as looking the same.
    const auto distance = [](std::array<double, 3> a, std::array<double, 3> b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    const bool highChosen = high->isChecked();
    // Exactly one of the two must be checked. Which one is read from the buttons, so the test
    // holds whatever the default quality is.
    ASSERT_NE(highChosen, standard->isChecked());
    const auto chosen = meanColour(highChosen ? high : standard);
    const auto other = meanColour(highChosen ? standard : high);
    EXPECT_GT(distance(chosen, other), 60) << "the two quality buttons look the same";
    (highChosen ? standard : high)->click();
    testsupport::spin(50);
    // The click swapped the roles while highChosen still holds the old choice, so the two picks
    // are reversed compared with the first measurement.
    EXPECT_GT(distance(meanColour(highChosen ? standard : high), meanColour(highChosen ? high : standard)), 60);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("recorder_quality")));
    delete sheet;
}

// Deletes the page while its start is still waiting for permission, then grants it. The late start
// has no page to belong to any more, so no recording and no file may remain.
TEST_F(VoiceScreens, ALateTeleprompterStartCancelsItsTake)
{
    bool allow = false;
    VoiceRecorderService::setPermissionAsker([&]() -> QCoro::Task<bool> {
        // Holds the permission open until the test allows it. Each sleep gives control back to the
        // event loop, so the test can press again and delete the page in the meantime.
        while (!allow)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        co_return true;
    });
    auto* page = new TeleprompterSheet({}, &window_);
    page->setGeometry(window_.rect());
    page->show();
    page->setScript(QStringLiteral("Good evening.\nTonight's top story."));
    page->enterReadMode();
    runReported(page->startRecording(), nullptr, "test");
    runReported(page->startRecording(), nullptr, "test"); // a second press meanwhile: ignored
    delete page;
    allow = true;
    // Many times the 10 ms polling step, which leaves the waiting start time to see the permission
    // and clean up.
    testsupport::spin(200);
    EXPECT_FALSE(VoiceRecorderService::isRecording());
    // Either outcome is accepted: the recorder was never started, or it was started once and then
    // cancelled. Two starts would mean that the second press got through.
    EXPECT_LE(fake_->starts, 1);
    EXPECT_TRUE(voicetest::filesEndingWith(AppDirs::files(), ".m4a").isEmpty());
}

// Takes the teleprompter from an empty script to a saved take: when reading is allowed, how the
// text is laid out, and what a recording locks and returns.
TEST_F(VoiceScreens, TeleprompterReadsAndRecords)
{
    auto* page = new TeleprompterSheet({}, &window_);
    page->setGeometry(window_.rect());
    page->show();
    EXPECT_FALSE(page->readEnabled());
    // Spaces and line breaks alone do not count as a script.
    page->setScript(QStringLiteral("  \n "));
    EXPECT_FALSE(page->readEnabled());
    page->setScript(QStringLiteral("Good evening. Tonight's top story: the river has reached its highest level in forty years, "
                                   "and the town council has opened the school gym to families from the lower streets."));
    testsupport::saveShot(&window_, "voice_teleprompter_editing");
    page->enterReadMode();
    // The script stands 80 px under the bars, 24 px in from the sides, with 200 px to
    // scroll past its end.
    auto* script = page->findChild<QLabel*>(QStringLiteral("scriptText"));
    ASSERT_TRUE(script);
    // The margins are only meaningful once the layout has run, so pending events are worked off
    // before measuring.
    testsupport::settle();
    const QRect text = script->contentsRect();
    EXPECT_EQ(text.top(), 80);
    EXPECT_EQ(text.left(), 24);
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1. In a label 1280 px
    // wide with 24 px margins it is 1255, and 1280 - 1 - 1255 = 24. The bottom margin is worked
    // out the same way.
    EXPECT_EQ(script->width() - 1 - text.right(), 24);
    EXPECT_EQ(script->height() - 1 - text.bottom(), 200);
    for (int i = 0; i < 20; ++i)
        page->larger();
    EXPECT_EQ(page->fontSize(), 80);
    testsupport::saveShot(&window_, "voice_teleprompter_reading");
    testsupport::run(page->startRecording());
    EXPECT_EQ(page->phase(), TeleprompterSheet::Phase::recording);
    nowMs_ += 61250;
    // The next tick of the sheet's clock shows it.
    testsupport::waitUntil([&] { return page->timeLabel() == QStringLiteral("01:01.2"); }, 10000);
    // The result of the wait above is not checked; if it runs out, this line fails and prints the
    // label that was actually shown.
    EXPECT_EQ(page->timeLabel(), QStringLiteral("01:01.2"));
    testsupport::saveShot(&window_, "voice_teleprompter_recording");
    // Going back during a recording is refused with a notice, and the take goes on: the stop below
    // still returns it whole.
    page->backAction();
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Stop recording first"));
    std::optional<QVariantMap> result;
    page->onFinished = [&](std::optional<QVariantMap> r) { result = r; };
    testsupport::run(page->stopRecording());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(RecorderResult::actionOf(*result), QStringLiteral("save"));
    // Exact to the millisecond, since the injected clock stands still between the jump and the
    // stop.
    EXPECT_EQ(RecorderResult::elapsedOf(*result), 61250);
    EXPECT_TRUE(RecorderResult::pathOf(*result).has_value());
}

// The teleprompter (writing, reading, recording) and the recording settings dialog keep
// their own dark look in either appearance of the app: every text reads on it, in light
// and after Settings -> Appearance -> Dark.
TEST_F(VoiceScreens, TeleprompterAndRecordingSettingsReadInBothAppearances)
{
    for (const bool dark : {false, true}) {
        // Filled only on the dark pass and destroyed at the end of it. Declared ahead of the page
        // and the dialog, it keeps the appearance in force for as long as they exist.
        std::optional<testsupport::DarkAppearance> appearance;
        if (dark)
            appearance.emplace();
        const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        auto* page = new TeleprompterSheet({}, &window_);
        page->setGeometry(window_.rect());
        page->show();
        page->setScript(QStringLiteral("Good evening. Tonight's top story: the river has reached its highest level in forty years."));
        testsupport::expectReadable(&window_, QStringLiteral("look_teleprompter_writing") + suffix);
        page->enterReadMode();
        testsupport::expectReadable(&window_, QStringLiteral("look_teleprompter_reading") + suffix);
        page->toggleAutoScroll();
        testsupport::expectReadable(&window_, QStringLiteral("look_teleprompter_manual") + suffix);
        testsupport::run(page->startRecording());
        ASSERT_EQ(page->phase(), TeleprompterSheet::Phase::recording);
        testsupport::expectReadable(&window_, QStringLiteral("look_teleprompter_recording") + suffix);
        // Each pass has to end with an idle recorder, or the start in the second pass would meet a
        // take that is still running.
        testsupport::run(VoiceRecorderService::cancelRecording());
        delete page;

        // A local object with a parent: it is destroyed at the end of the pass, which also takes
        // it out of the window's children, so the window does not delete it again.
        RecordingSettingsDialog settings(30, 8, &window_);
        settings.show();
        testsupport::spin(100);
        testsupport::expectReadable(&settings, QStringLiteral("look_recording_settings") + suffix);
    }
}

// Compares the music and voice-over panels, then takes a voice-over through picking, trimming,
// boosting and removing. Seams answer in place of the chooser and the editor, so no dialog opens.
TEST_F(VoiceScreens, PanelViewsSourcesAndKeptRanges)
{
    const QString clip = home_.path("part.m4a");
    ASSERT_TRUE(voicetest::sineTake(clip, 440, 25));
    StepData step = plainStep();
    AudioPanelSeams::current().hasSavedParts = [] { return true; };
    AudioPanelSeams::current().pickSavedPart = [&](QWidget*) -> QCoro::Task<std::optional<SavedVideoPart>> {
        StudioData studio;
        studio.fgPath = clip;
        SavedVideoPart part(QStringLiteral("Part"), 0, studio, std::nullopt);
        part.studio.fgPath = clip;
        co_return part;
    };
    AudioPanelSeams::current().openAudioEditor = [&](QWidget*, QString path, QColor, QString) -> QCoro::Task<std::optional<AudioEditorResult>> {
        // Hands back the path it was given, which is how the editor answers when the user closes
        // it without changing anything.
        co_return AudioEditorResult{path};
    };
    auto* bg = new AudioEditPanel({QStringLiteral("bg"), &step, [] {}, {}, {}}, &window_);
    bg->resize(380, 600);
    bg->show();
    // The music panel must offer neither chip; the voice-over panel built below has to show the
    // Record one.
    EXPECT_EQ(bg->findChild<QWidget*>(QStringLiteral("chip_All steps")), nullptr);
    EXPECT_EQ(bg->findChild<QWidget*>(QStringLiteral("chip_Record")), nullptr);
    delete bg;
    auto* vo = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window_);
    vo->resize(380, 600);
    vo->show();
    EXPECT_NE(vo->findChild<QWidget*>(QStringLiteral("chip_Record")), nullptr);
    testsupport::saveShot(vo, "voice_panel_empty_vo");
    testsupport::run(vo->pickAudioFromSavedPart());
    ASSERT_EQ(step.voiceOverPath, clip);
    // The kept range is set by hand after the pick. It lies inside the 25 s clip, and the
    // unchanged editor result must leave it alone.
    step.voSplitData = AudioSplitData{};
    step.voSplitData->startSec = 12.5;
    step.voSplitData->endSec = 20;
    const double start = step.voSplitData ? step.voSplitData->startSec : -1;
    testsupport::run(vo->openAudioEditor());
    EXPECT_EQ(step.voiceOverPath, clip);
    ASSERT_TRUE(step.voSplitData.has_value()) << "Trim with no change keeps the kept range";
    EXPECT_EQ(step.voSplitData->startSec, start);
    vo->setVolume(1.4125);
    EXPECT_NE(vo->findChild<QLabel*>(QStringLiteral("boostNote")), nullptr);
    testsupport::saveShot(vo, "voice_panel_boost_note");
    // Removing clears the path in the step and nothing more: the volume stays for the next file,
    // and the user's own file stays on disk.
    vo->removeAudio();
    EXPECT_FALSE(step.voiceOverPath.has_value());
    EXPECT_DOUBLE_EQ(step.voiceOverVolume, 1.4125);
    EXPECT_TRUE(QFile::exists(clip));
    delete vo;
}

// A volume above 1 is played from a louder WAV copy. The test checks its name, its reuse, its
// level and its removal.
TEST_F(VoiceScreens, TheBoostCopyIsMadeOnceAndIsThreeDecibelsLouder)
{
    const QString source = home_.path("voice.m4a");
    ASSERT_TRUE(voicetest::sineTake(source, 1000, 3));
    StepData step = plainStep();
    step.voiceOverPath = source;
    step.voiceOverVolume = 1.4125;
    auto* vo = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window_);
    const auto first = testsupport::run(vo->resolvePlaybackPath());
    ASSERT_TRUE(first.has_value());
    // The suffix is the volume in percent without its fraction: 1.4125 gives 141.
    EXPECT_TRUE(first->endsWith(QStringLiteral("_141.wav"))) << first->toStdString();
    const QDateTime made = QFileInfo(*first).lastModified();
    // Lets the clock move on, so a copy written a second time would carry a later modification
    // time than the one just noted.
    testsupport::spin(20);
    EXPECT_EQ(testsupport::run(vo->resolvePlaybackPath()), first);
    EXPECT_EQ(QFileInfo(*first).lastModified(), made) << "the copy is made once";
    // 20 * log10(1.4125) is 3.0 dB. Both files are measured from 0.5 to 2.5 s of the 3 s tone,
    // which keeps the codec's edges out of the figure.
    EXPECT_NEAR(voicetest::rmsDb(*first, 0.5, 2.5) - voicetest::rmsDb(source, 0.5, 2.5), 3.0, 0.2);
    EXPECT_EQ(voicetest::ffprobe({"-show_entries", "stream=codec_type", "-of", "csv=p=0", *first}), QStringLiteral("audio"));
    delete vo;
    EXPECT_FALSE(QFile::exists(*first)) << "copies go when the panel closes";
}

} // namespace

namespace {

// At 900 px wide, against the fixture's 1280, the recorder opens as a bottom sheet. The test then
// dismisses it and closes the speech chooser without a choice, and the step must stay untouched.
TEST_F(VoiceScreens, NarrowWindowsGetTheBottomSheetAndTheChoosersShow)
{
    window_.resize(900, 800);
    StepData step = plainStep();
    auto* vo = new AudioEditPanel({QStringLiteral("vo"), &step, [] {}, {}, {}}, &window_);
    vo->resize(380, 700);
    vo->show();
    runReported(vo->openRecorder(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return window_.findChild<QWidget*>(QStringLiteral("voiceRecorderBottomSheet")) != nullptr; }, 5000));
    testsupport::spin(300);
    testsupport::saveShot(&window_, "voice_sheet_idle_bottom");
    find<VoiceRecorderSheet>()->dismiss();
    // Waits until the first sheet is really gone, so the chooser is opened and photographed on its
    // own.
    ASSERT_TRUE(waitUntil([&] { return find<VoiceRecorderSheet>() == nullptr; }, 5000));
    runReported(vo->openTts(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return window_.findChild<QWidget*>(QStringLiteral("ttsSourceChooser")) != nullptr; }, 5000));
    testsupport::spin(300);
    testsupport::saveShot(&window_, "voice_tts_chooser");
    // Looked up as a plain QWidget and then cast without a check, so the object name must stay on
    // a BottomSheet. The -1 closes it with no entry chosen.
    static_cast<BottomSheet*>(window_.findChild<QWidget*>(QStringLiteral("ttsSourceChooser")))->finish(-1);
    testsupport::spin(100);
    EXPECT_FALSE(step.voiceOverPath.has_value());
    delete vo;
}

// Saves a music file to the quick list, removes it from the step and picks it again, which shows
// that the list does not depend on the step still using the file.
TEST_F(VoiceScreens, QuickSaveThenQuickPickReturnsTheFile)
{
    const QString file = home_.path("story.m4a");
    ASSERT_TRUE(voicetest::sineTake(file, 440, 1));
    StepData step = plainStep();
    step.bgMusicPath = file;
    auto* bg = new AudioEditPanel({QStringLiteral("bg"), &step, [] {}, {}, {}}, &window_);
    bg->resize(380, 600);
    bg->show();
    testsupport::run(bg->toggleQuickSave());
    EXPECT_TRUE(bg->isQuickSaved());
    EXPECT_EQ(Notice::current(&window_)->text(), QStringLiteral("Saved to Quick Files"));
    bg->removeAudio();
    EXPECT_FALSE(step.bgMusicPath.has_value());
    // The list is loaded in the background, so the picker is opened only once the saved file is in
    // it.
    ASSERT_TRUE(waitUntil([&] { return !bg->quickFiles().empty(); }, 5000));
    runReported(bg->openAudioQuickPick(), nullptr, "test");
    ASSERT_TRUE(waitUntil([&] { return window_.findChild<QWidget*>(QStringLiteral("audioQuickPick")) != nullptr; }, 5000));
    testsupport::spin(300);
    auto* count = window_.findChild<QLabel*>(QStringLiteral("quickPickCount"));
    ASSERT_NE(count, nullptr);
    // The isolated home starts with no saved files, so the one saved above is the only entry.
    EXPECT_EQ(count->text(), QStringLiteral("1 item"));
    testsupport::saveShot(&window_, "voice_quick_pick");
    window_.findChild<QPushButton*>(QStringLiteral("quickPickRow"))->click();
    ASSERT_TRUE(waitUntil([&] { return step.bgMusicPath.has_value(); }, 5000));
    // The step gets the original path back, not that of a copy.
    EXPECT_EQ(*step.bgMusicPath, file);
    delete bg;
}

} // namespace
