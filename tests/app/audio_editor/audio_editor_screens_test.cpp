// The audio editor as the user sees and drives it: mouse input on the waveform, the
// views and the pictures of each state (<build>/screenshots/audio_editor_*.png; under
// Xvfb the whole screen, so dialogs are in the picture).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <optional>

#include "app/config/app_theme.h"
#include "app/widgets/navigator.h"
#include "app/widgets/audio_editor_sheet/audio_editor_playback.h"
#include "app/widgets/audio_editor_sheet/audio_editor_sheet.h"
#include "app/widgets/audio_editor_sheet/waveform_view.h"
#include "app/widgets/notice.h"
#include "audio_fixtures.h"
#include "fake_audio_player.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace fx = audiofixtures;

namespace {

// Returns false when the grab is empty or the file cannot be written. On a real display the grab
// covers the primary screen and not just `w`; on the offscreen platform it holds only `w` and its
// children.
bool audioShot(QWidget* w, const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    // Gives pending layout, painting and short animations time to finish before the grab.
    testsupport::spin(200);
    const bool onDisplay = QGuiApplication::platformName() != QLatin1String("offscreen");
    const QImage image = onDisplay ? QGuiApplication::primaryScreen()->grabWindow(0).toImage() : w->grab().toImage();
    return !image.isNull() && image.save(dir + QStringLiteral("/audio_editor_") + name + QStringLiteral(".png"));
}

// Delivers the event straight to the widget and returns after its handlers have run, so a test can
// check the state on the next line. No real pointer or window focus is involved.
void mouse(QWidget* w, QEvent::Type type, QPointF at)
{
    // Qt reports the buttons still held after the event, so a release carries none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The clock is shared with the fake players the sheet creates, so a test can read their recorded
// seeks without holding a player.
class AudioEditorScreens : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    std::shared_ptr<FakePlayerClock> clock = std::make_shared<FakePlayerClock>();
    QString tones;

    void SetUp() override
    {
        // ffmpeg does not create missing folders, so this one must exist before the fixture file
        // is written.
        QDir().mkpath(home.path("media"));
        tones = home.path("media/tones.flac");
        ASSERT_TRUE(fx::toneCoded(tones));
        qApp->setPalette(AppTheme::current().palette);
    }

    // Loading also ends when it fails, so a returned sheet may carry an error instead of a
    // waveform. Passing false for waitForLoad returns the sheet while it is still loading. A
    // timeout is recorded as a failure, but the sheet is returned all the same.
    std::unique_ptr<AudioEditorSheet> open(const QString& path, bool waitForLoad = true, QColor accent = QColor(0x21, 0x96, 0xF3))
    {
        auto sheet = std::make_unique<AudioEditorSheet>(AudioEditorSheet::Options{
            path, accent, QStringLiteral("Background music"), FakeAudioPlayer::factory(clock)});
        sheet->resize(760, 900);
        sheet->show();
        if (waitForLoad) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isLoading(); }, 60000));
        }
        return sheet;
    }

    // Split mode with 3..6 of the ten seconds deleted, cursor on 7.
    void cutMiddle(AudioEditorSheet& sheet)
    {
        sheet.switchMode(AudioEditorState::Mode::split);
        testsupport::spin(50);
        // Two splits make the regions 0..3, 3..6 and 6..10. The cursor at 4 then picks the middle
        // one for deletion, which leaves 3 + 4 = 7 seconds.
        for (const double at : {3.0, 6.0}) {
            sheet.state().cursorSec = at;
            sheet.splitAtCursor();
        }
        sheet.state().cursorSec = 4;
        sheet.deleteAtCursor();
        sheet.setCursorSec(7);
    }
};

} // namespace

TEST_F(AudioEditorScreens, TapAndDragOnTheWaveform)
{
    auto sheet = open(tones);
    cutMiddle(*sheet);
    WaveformView* wave = sheet->waveformView();
    ASSERT_TRUE(wave->isVisible());
    // Pixels per second of the collapsed view, in which deleted regions take no width.
    const double pps = sheet->state().effectivePps();
    // Unzoomed, the seven kept seconds fill the view after the delete.
    EXPECT_NEAR(pps, wave->width() / 7.0, 1e-9);

    // A tap: cursor under it (collapsed 5 s is file time 8), the menu, playback from there.
    const QPointF tap(5 * pps, 70);
    mouse(wave, QEvent::MouseButtonPress, tap);
    mouse(wave, QEvent::MouseButtonRelease, tap);
    // Of the 5 collapsed seconds, 3 come from the region 0..3 and the other 2 from the region that
    // starts at 6, hence 6 + 2 = 8.
    EXPECT_NEAR(sheet->state().cursorSec, 8, 0.01);
    EXPECT_TRUE(sheet->contextMenu()->isVisible());
    // Playback starts asynchronously after the release, so it is waited for and not checked at
    // once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->playback().isPlaying(); }, 5000));
    // The player seeks in whole milliseconds: a cursor at 8 s becomes 8000.
    EXPECT_EQ(clock->seeks.back(), std::llround(sheet->state().cursorSec * 1000));

    // A drag that starts on the cursor stops playback and moves the cursor.
    const double x = sheet->state().cursorScreenX();
    // A press 10 pixels beside the cursor line still takes hold of it, and the next move starts
    // the drag.
    mouse(wave, QEvent::MouseButtonPress, QPointF(x + 10, 60));
    mouse(wave, QEvent::MouseMove, QPointF(x + 20, 60));
    EXPECT_TRUE(sheet->state().draggingCursor);
    EXPECT_FALSE(sheet->playback().isPlaying());
    EXPECT_FALSE(sheet->contextMenu()->isVisible());
    mouse(wave, QEvent::MouseMove, QPointF(1 * pps, 60));
    // One second lies before the cut at 3, so here collapsed time and file time are the same.
    EXPECT_NEAR(sheet->state().cursorSec, 1, 0.05);
    mouse(wave, QEvent::MouseButtonRelease, QPointF(1 * pps, 60));
    EXPECT_FALSE(sheet->state().draggingCursor);
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->playback().isPlaying(); }, 5000));

    // The menu's Delete removes the region under the cursor; the last one cannot go.
    sheet->state().cursorSec = 1;
    // The cursor was set to 1 again because playback has been running since the release. The
    // delete therefore hits 0..3 and leaves only 6..10, which is 4 seconds.
    sheet->deleteAtCursor();
    EXPECT_DOUBLE_EQ(sheet->state().model().enabledDuration(), 4);
    // Only one region is left, so this call changes nothing and shows a notice.
    sheet->deleteAtCursor();
    ASSERT_TRUE(Notice::current(sheet.get()));
    EXPECT_EQ(Notice::current(sheet.get())->text(), "At least one region must remain");
    EXPECT_DOUBLE_EQ(sheet->state().model().enabledDuration(), 4);
    // Undo brings back the last deletion only: 4 + 3 = 7 seconds, with 3..6 still gone.
    sheet->undoDelete();
    EXPECT_DOUBLE_EQ(sheet->state().model().enabledDuration(), 7);
    EXPECT_DOUBLE_EQ(sheet->state().cursorSec, 0);
}

TEST_F(AudioEditorScreens, OpenedOverAPageStackItAnswersThroughTheStack)
{
    Navigator nav;
    // This widget hides the fixture's isolated home of the same name for the rest of the test.
    auto* home = new QWidget;
    nav.push(home);
    nav.resize(760, 900);
    nav.show();
    // The outer optional says whether the coroutine has finished, the inner one whether the editor
    // gave a result. Leaving without a result is therefore a set outer value holding an empty
    // inner one.
    std::optional<std::optional<AudioEditorResult>> answer;
    // The lambda must stay in a named variable: its coroutine reaches the captures through the
    // lambda object, and a temporary would be gone by the time it resumes.
    auto openingBody = [&]() -> QCoro::Task<void> {
        auto shown = AudioEditorSheet::open(home, tones, QColor(Qt::blue), QStringLiteral("Voice-over"));
        answer = co_await shown;
    };
    // Runs as far as the first suspension and then returns; the rest happens while the waits below
    // process events.
    auto opening = openingBody();
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<AudioEditorSheet*>(nav.currentPage()); }, 5000));
    auto* sheet = qobject_cast<AudioEditorSheet*>(nav.currentPage());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isLoading(); }, 60000));
    testsupport::run(sheet->processAndReturn()); // nothing changed: the input comes back
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }, 5000));
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->path, tones);
    // The editor has left the stack, so the page under it is current again.
    EXPECT_EQ(nav.currentPage(), home);

    // Escape leaves without a result.
    answer.reset();
    // Named for the same reason as the first body: the captures must outlive the suspended
    // coroutine.
    auto againBody = [&]() -> QCoro::Task<void> {
        auto shown = AudioEditorSheet::open(home, tones, QColor(Qt::blue), QStringLiteral("Voice-over"));
        answer = co_await shown;
    };
    auto again = againBody();
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<AudioEditorSheet*>(nav.currentPage()); }, 5000));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent directly to the page, so the test does not depend on which window has the keyboard
    // focus.
    QApplication::sendEvent(nav.currentPage(), &escape);
    // The first answer was cleared before this opening, so a value here can only come from the
    // second one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.has_value(); }, 5000));
    EXPECT_FALSE(answer->has_value());
}

TEST_F(AudioEditorScreens, StartDialogSetsTheTypedTime)
{
    auto sheet = open(tones);
    // True selects the start field; its dialog opens with the current start, 0.0.
    QDialog* dialog = sheet->openTrimFieldDialog(true);
    auto* edit = dialog->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "0.0");
    // The file lasts 10 s and the start must stay 0.1 s before the end, so 9.9 is the highest
    // start offered.
    EXPECT_EQ(edit->placeholderText(), "0.0 - 9.9");
    // A value beyond the range is not refused: 12 is brought down to 9.9 when Set is clicked.
    edit->setText("12");
    // The button is found by its text. If none matched, nothing would be clicked and the check on
    // trimStart would fail.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == "Set")
            b->click();
    EXPECT_NEAR(sheet->state().trimStart, 9.9, 1e-9);
    EXPECT_EQ(sheet->state().cursorSec, 0); // the fields move neither cursor nor playback
}

TEST_F(AudioEditorScreens, Pictures)
{
    {
        // The sheet lives in its own block so that it is gone before the next picture, which may
        // show the whole screen.
        auto loading = open(tones, false);
        EXPECT_TRUE(loading->isLoading());
        EXPECT_TRUE(audioShot(loading.get(), "loading"));
    }
    {
        const QString video = home.path("media/picture_only.mp4");
        ASSERT_TRUE(fx::silentVideo(video));
        // The wait inside open() ends here through the failure, since a file without sound has no
        // waveform to load.
        auto failed = open(video);
        EXPECT_EQ(failed->error(), "Cannot extract waveform");
        EXPECT_TRUE(audioShot(failed.get(), "error"));
    }
    // Under the application's own style sheet (white text on its filled buttons), the
    // tab not chosen and the Start / End fields stay readable on the sheet.
    qApp->setStyleSheet(AppTheme::current().styleSheet);
    // A shared_ptr runs its deleter even for a null pointer, so this acts as a scope guard: the
    // style sheet is cleared on each way out, including a failed ASSERT. The sheets declared after
    // it are destroyed first.
    const std::shared_ptr<void> plainAgain(nullptr, [](void*) { qApp->setStyleSheet(QString()); });
    auto sheet = open(tones);
    sheet->state().trimSliderChanged(1.5, 8.2);
    sheet->setCursorSec(4.2);
    EXPECT_TRUE(audioShot(sheet.get(), "trim"));
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("audio_editor_trim")));
    // In trim mode the split tab is the one not chosen; after the switch below, the trim tab is
    // checked in the same role.
    for (const char* name : {"modeTabSplit", "trimStartField", "trimEndField"}) {
        auto* control = sheet->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(control) << name;
        EXPECT_EQ(testsupport::readingFaultsOf(control), QString()) << name << " cannot be read";
    }
    sheet->switchMode(AudioEditorState::Mode::split);
    testsupport::spin(50);
    EXPECT_EQ(testsupport::readingFaultsOf(sheet->findChild<QPushButton*>(QStringLiteral("modeTabTrim"))), QString());
    sheet->switchMode(AudioEditorState::Mode::trim);

    cutMiddle(*sheet);
    EXPECT_TRUE(audioShot(sheet.get(), "split_deleted_seam"));

    WaveformView* wave = sheet->waveformView();
    const double x = sheet->state().cursorScreenX();
    // The button stays down until after the picture, so the shot shows the drag in progress.
    mouse(wave, QEvent::MouseButtonPress, QPointF(x + 5, 60));
    mouse(wave, QEvent::MouseMove, QPointF(x + 60, 60));
    EXPECT_TRUE(sheet->state().draggingCursor);
    EXPECT_TRUE(audioShot(sheet.get(), "cursor_dragged"));
    mouse(wave, QEvent::MouseButtonRelease, QPointF(x + 60, 60));
    // Releasing a dragged cursor resumes playback, which would move the cursor through the next
    // pictures.
    sheet->playback().stopPlayback();

    // With seven seconds across the view, 0.45 of the width is 3.15 collapsed seconds. That lies
    // just past the seam, at file time 6.15.
    const QPointF tap(wave->width() * 0.45, 80);
    mouse(wave, QEvent::MouseButtonPress, tap);
    mouse(wave, QEvent::MouseButtonRelease, tap);
    // Stops the playback the tap began but leaves the context menu open for the picture.
    sheet->playback().stopPlayback();
    EXPECT_TRUE(sheet->contextMenu()->isVisible());
    EXPECT_TRUE(audioShot(sheet.get(), "context_menu"));

    sheet->switchMode(AudioEditorState::Mode::trim);
    QDialog* dialog = sheet->openTrimFieldDialog(true);
    // Places the dialog over the sheet, so both can be seen together in a whole-screen picture.
    dialog->move(sheet->mapToGlobal(QPoint(200, 300)));
    EXPECT_TRUE(audioShot(sheet.get(), "start_dialog"));
    // An offscreen grab of the sheet does not contain the dialog, which is a window of its own, so
    // it gets a separate picture.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        EXPECT_TRUE(audioShot(dialog, "start_dialog_alone"));
    }
    dialog->reject();

    // The processing view while a long file is written.
    const QString longFile = home.path("media/long.flac");
    // Five minutes of sound keep the export running long enough to be caught in the middle.
    ASSERT_TRUE(fx::expression(longFile, "0.4*sin(2*PI*330*t)", 300));
    auto exporting = open(longFile);
    // The selection must differ from the whole file, because an unchanged trim returns the input
    // at once without any processing.
    exporting->state().trimStart = 10;
    exporting->state().trimEnd = 290;
    auto run = exporting->processAndReturn();
    // Also stops waiting when the export has already ended, so the check below fails at once
    // instead of after a minute.
    ASSERT_TRUE(testsupport::waitUntil([&] { return exporting->progress() > 0.1 || run.isReady(); }, 60000));
    EXPECT_TRUE(exporting->isProcessing());
    EXPECT_TRUE(audioShot(exporting.get(), "processing"));
}

// Trim and split modes with the context menu in the light appearance and after
// Settings -> Appearance -> Dark, with the accents the audio panel opens it with (music
// orange, voice-over teal): the sheet takes the theme's page, chip and text colours, and
// every text and icon reads on what lies behind it.
TEST_F(AudioEditorScreens, ReadsInBothAppearances)
{
    // The style sheet belongs to the whole application and outlasts this test, so the earlier one
    // is kept to be put back.
    const QString sheetBefore = qApp->styleSheet();
    struct Accent {
        QColor colour;
        const char* name;
    };
    for (const bool dark : {false, true}) {
        for (const Accent& accent : {Accent{QColor(0xFB, 0x8C, 0x00), "music"}, Accent{QColor(0x00, 0x96, 0x88), "voice"}}) {
            // Created only for the dark rounds. It is declared before the sheet, so the sheet is
            // destroyed while the appearance is still in force.
            std::optional<testsupport::DarkAppearance> appearance;
            if (dark)
                appearance.emplace();
            else
                AppTheme::apply(AppTheme::current());
            // Follows the change of appearance, so current() is already the theme of this round,
            // and precedes the sheet, which opens with that palette.
            qApp->setPalette(AppTheme::current().palette);
            // Keeps the pictures of the four rounds apart, for example "_music_light" and
            // "_voice_dark".
            const QString suffix = QStringLiteral("_%1%2").arg(QLatin1String(accent.name), dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
            auto sheet = open(tones, true, accent.colour);
            sheet->state().trimSliderChanged(1.5, 8.2);
            sheet->setCursorSec(4.2);
            testsupport::expectReadable(sheet.get(), QStringLiteral("look_audio_editor_trim") + suffix);
            cutMiddle(*sheet);
            WaveformView* wave = sheet->waveformView();
            // The same spot as in Pictures: 3.15 collapsed seconds, just behind the deleted part.
            const QPointF tap(wave->width() * 0.45, 80);
            mouse(wave, QEvent::MouseButtonPress, tap);
            mouse(wave, QEvent::MouseButtonRelease, tap);
            // The cursor has to stand still while the sheet is checked for readability.
            sheet->playback().stopPlayback();
            ASSERT_TRUE(sheet->contextMenu()->isVisible());
            testsupport::expectReadable(sheet.get(), QStringLiteral("look_audio_editor_split") + suffix);
        }
    }
    qApp->setStyleSheet(sheetBefore);
}
