// The recordings screen over a temporary data root: what one load lists, cleans up and
// leaves alone, the deletes, one save at a time (with a slow fake save), playing a file
// that has gone, and the texts of a tile.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <string>

#include <qcoro/qcorosignal.h>

#include "app/screens/live_recordings_screen.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_error_dialog.h"
#include "platform/desktop_color_scheme.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using Screen = LiveRecordingsScreen;
using Json = nlohmann::ordered_json;

namespace {

// Runs the screen over real files: recordings of a chosen size go into the record folder and
// entries into the index, a test opens the screen and waits for its load, then calls the screen's
// own steps and compares its lists, its tiles and the disk. Deletes and saves stop at a dialog or
// a gate, so their task is kept, the stop is answered, and the task is run to its end. Files and
// index are written before the screen opens, unless the test wants it not to know of them.
QString recordingsFile(const QString& name, qint64 size)
{
    const QString path = LiveRecordingFiles::recordDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::writeFile(path, QByteArray(size, 'r')));
    return path;
}

// Replaces the whole index with the given array. A failed write marks the test as failed but
// leaves only this helper.
void writeRecordingsIndex(const Json& entries)
{
    ASSERT_TRUE(testsupport::writeFile(LiveRecordingFiles::indexPath(), QByteArray::fromStdString(entries.dump())));
}

// Builds an entry without touching the disk, so it can name a file that does not exist, and size
// is only what the entry claims. savedAt carries no zone, and its 21:07 is shown as 9:07 PM. A
// null where leaves that key out.
Json savedEntry(const QString& path, const char* where, qint64 size = 5000)
{
    Json e = {{"path", path.toStdString()}, {"name", QFileInfo(path).fileName().toStdString()}, {"size", size},
              {"savedAt", "2025-03-05T21:07:00.000"}};
    if (where)
        e["where"] = where;
    return e;
}

class LiveRecordingsScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The save hook is static. Left in place, it would carry a lambda with references to this
        // test's dead locals into the next test.
        Screen::setSaveFunctionForTesting({});
        // Deleting the screen here also takes it out of the window's children, so the window does
        // not delete it a second time.
        delete screen;
    }

    // Can be called again within a test, as the old screen goes first. active is the final path of
    // the recording in progress, not the path of its part file; nullopt means that none is
    // running.
    Screen* open(std::optional<QString> active = std::nullopt)
    {
        delete screen;
        screen = new Screen(std::move(active), &window);
        window.resize(720, 640);
        screen->resize(720, 640);
        window.show();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !screen->loading(); }));
        return screen;
    }
    // The listed file names, newest first, joined with commas.
    std::string listed() const
    {
        QStringList names;
        for (const Screen::UnsavedFile& f : screen->unsaved())
            names << QFileInfo(f.path).fileName();
        return names.join(QLatin1Char(',')).toStdString();
    }
    // Finds a tile by the path it carries and accepts it only while it sits in the list's layout.
    // findChildren() would also return a tile that a rebuild has taken out of the layout but not
    // yet destroyed, with its old text.
    QWidget* tileOf(const QString& objectName, const QString& path) const
    {
        for (QWidget* tile : screen->findChildren<QWidget*>(objectName))
            if (tile->property("recordingPath").toString() == path &&
                screen->findChild<QWidget*>(QStringLiteral("recordingsList"))->layout()->indexOf(tile) >= 0)
                return tile;
        return nullptr;
    }
    // A missing tile gives an empty text, so a wait can poll before the tile exists and a
    // comparison fails without a crash.
    static QString detailOf(QWidget* tile)
    {
        return tile ? tile->findChild<QLabel*>(QStringLiteral("recordingDetail"))->text() : QString();
    }
    // Answers the delete question shown over the window.
    void answerDelete(bool yes)
    {
        // The delete has to be started already, with its task kept by the caller, who runs it
        // after this answer.
        ASSERT_TRUE(testsupport::waitUntil([&] { return ZqOverlay::topOf(&window) != nullptr; }));
        auto* dialog = qobject_cast<LiveDialog*>(ZqOverlay::topOf(&window)->card());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleText(), QStringLiteral("Delete recording?"));
        // Hands the answer to the dialog directly, without a click on its buttons.
        dialog->close(yes);
    }

    testsupport::IsolatedHome home;
    QWidget window;
    Screen* screen = nullptr;
};

TEST(LiveRecordingsTexts, NamesDatesWhenAndSizes)
{
    // The .part.mp4 ending goes as a whole, and .MP4 in capitals goes too, but another ending such
    // as .mov stays part of the name.
    EXPECT_EQ(Screen::_nameOf(QStringLiteral("/r/live_1741205220000.part.mp4")), QStringLiteral("live_1741205220000"));
    EXPECT_EQ(Screen::_nameOf(QStringLiteral("/r/Take.MP4")), QStringLiteral("Take"));
    EXPECT_EQ(Screen::_nameOf(QStringLiteral("/r/notes.mov")), QStringLiteral("notes.mov"));
    EXPECT_FALSE(Screen::_dateOf(QStringLiteral("/r/take.mp4")));
    EXPECT_FALSE(Screen::_dateOf(QStringLiteral("/r/live_12345678901.mp4"))); // 11 digits
    // The number in the name is read as milliseconds since 1970, so it comes back unchanged.
    EXPECT_EQ(Screen::_dateOf(QStringLiteral("/r/live_1741205220000.mp4"))->toMSecsSinceEpoch(), 1741205220000);

    // The times are built in the system's own zone, so the hour shown is the hour put in wherever
    // the test runs.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The edges of the 12-hour clock: 0:05 is 12:05 AM and 12:00 is 12:00 PM. The date is written
    // day first, so 5 March reads 05/03.
    const struct {
        int hour, minute;
        const char* shown;
    } times[] = {{0, 5, "05/03/2025  12:05 AM"}, {12, 0, "05/03/2025  12:00 PM"}, {21, 7, "05/03/2025  9:07 PM"},
                 {11, 59, "05/03/2025  11:59 AM"}};
    for (const auto& t : times)
        EXPECT_EQ(Screen::_when(QDateTime(QDate(2025, 3, 5), QTime(t.hour, t.minute), zone)), QString::fromUtf8(t.shown));
    EXPECT_EQ(Screen::_when(std::nullopt), QString());

    // The unit is chosen from the bytes before rounding: 1048575 is one byte short of a megabyte,
    // so it stays in KB and rounds to 1024 KB. The same happens one byte below a gigabyte.
    const struct {
        qint64 bytes;
        const char* shown;
    } sizes[] = {{0, "0 KB"}, {1048575, "1024 KB"}, {1048576, "1 MB"}, {1073741823, "1024 MB"}, {1073741824, "1.00 GB"}};
    for (const auto& s : sizes)
        EXPECT_EQ(Screen::_size(s.bytes), QString::fromUtf8(s.shown)) << s.bytes;
}

TEST_F(LiveRecordingsScreenTest, LoadListsKeepsAndCleansUp)
{
    // The limit for a worthless leftover includes 16384 bytes: this file is removed by the load,
    // while the next one, a single byte larger, is listed.
    const QString tiny = recordingsFile(QStringLiteral("live_1741205220001.mp4"), 16384);
    const QString small = recordingsFile(QStringLiteral("live_1741205220002.mp4"), 16385);
    const QString part = recordingsFile(QStringLiteral("live_1741205220003.part.mp4"), 40000);
    const QString bare = recordingsFile(QStringLiteral("take.mp4"), 20000);
    // At 100 bytes this is far below the clean-up limit, so it survives only because it is named
    // as the recording in progress.
    const QString active = recordingsFile(QStringLiteral("live_1741205220009.part.mp4"), 100);
    const QString savedDir = home.path("Saved");
    QDir().mkpath(savedDir);
    const QString kept = savedDir + QStringLiteral("/live_1741205220000.mp4");
    ASSERT_TRUE(testsupport::writeFile(kept, QByteArray(5000, 's')));
    // A recording a full disk cut short is entered as still in the app: its part file is
    // listed (and kept) with the others, never shown as saved; one whose files are gone goes.
    Json unfinished = savedEntry(LiveRecordingFiles::finalPathFor(part), "app");
    unfinished["finished"] = false;
    Json unfinishedGone = savedEntry(LiveRecordingFiles::recordDir() + "/live_1741205220007.mp4", "app");
    unfinishedGone["finished"] = false;
    // Five entries: a file that exists, one that is gone, a gallery address that cannot be looked
    // up on disk, and two unfinished recordings of which only the first still has its part file.
    writeRecordingsIndex(Json::array({savedEntry(kept, "files"), savedEntry(savedDir + "/live_1741205229999.mp4", "files"),
                                      savedEntry(QStringLiteral("content://gallery/7"), "gallery"), unfinished,
                                      unfinishedGone}));

    open(LiveRecordingFiles::finalPathFor(active));
    EXPECT_FALSE(QFileInfo::exists(tiny));
    EXPECT_EQ(listed(), "take.mp4,live_1741205220003.part.mp4,live_1741205220002.mp4");
    EXPECT_TRUE(QFileInfo::exists(active)) << "the recording in progress is never touched";
    ASSERT_EQ(screen->saved().size(), 2u) << "the entry whose file is gone is dropped";
    EXPECT_TRUE(QFileInfo::exists(part));
    const Json index = testsupport::run(LiveRecordingFiles::saved());
    // The existing file, the gallery entry and the unfinished recording stay, in their old order.
    // The screen counts only the first two as saved, since the third is listed through its part
    // file.
    ASSERT_EQ(index.size(), 3u) << index.dump();
    EXPECT_EQ(index[2]["path"], LiveRecordingFiles::finalPathFor(part).toStdString());

    const QString dot = QStringLiteral("  \u00B7  ");
    // Only the end is compared, because the date before it depends on the machine's zone. Sizes
    // round to whole units of 1024 bytes: 40000 / 1024 is 39.06, so 39 KB.
    EXPECT_TRUE(detailOf(tileOf("unsavedTile", part)).endsWith(dot + "39 KB" + dot + "Recovered"));
    EXPECT_TRUE(detailOf(tileOf("unsavedTile", small)).endsWith(dot + "16 KB"));
    // A name without a date leaves the date text empty, so the line starts with the dot.
    EXPECT_EQ(detailOf(tileOf("unsavedTile", bare)), dot + "20 KB");
    EXPECT_TRUE(detailOf(tileOf("savedTile", kept)).endsWith(dot + "5 KB" + dot + "In your files"));
    QWidget* gallery = tileOf("savedTile", QStringLiteral("content://gallery/7"));
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(detailOf(gallery), "05/03/2025  9:07 PM" + dot + "5 KB" + dot + "In gallery");
    // A gallery entry has no file to open here, so it gets no play button, and its delete button
    // speaks only of the list.
    EXPECT_EQ(gallery->findChild<QPushButton*>(QStringLiteral("play")), nullptr);
    EXPECT_EQ(gallery->findChild<QPushButton*>(QStringLiteral("delete"))->toolTip(), QStringLiteral("Remove from list"));

    QStringList headings;
    for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("sectionHeading")))
        headings << l->text();
    EXPECT_EQ(headings, (QStringList{"Not saved (3)", "Saved (2)"}));
    // The three unsaved files together: 16385 + 40000 + 20000 = 76385 bytes, or 74.6 KB, shown as
    // 75.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("sectionNote"))->text(), QStringLiteral("75 KB kept in the app"));
}

TEST_F(LiveRecordingsScreenTest, EachRecordingShowsItsLength)
{
    const QString path = LiveRecordingFiles::recordDir() + QStringLiteral("/live_1741205220004.mp4");
    // This test does not go through recordingsFile(), and ffmpeg does not create the folder it
    // writes to.
    QDir().mkpath(LiveRecordingFiles::recordDir());
    // A real video of 3 seconds is needed, because the filler bytes of the other tests have no
    // length to read.
    ASSERT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90:rate=10:duration=3", "-c:v", "mpeg4", path}));
    open();
    const QString dot = QStringLiteral("  \u00B7  ");
    // The length may come in after the load has ended, so the tile is looked up afresh on each
    // try. The dots on both sides place the length between the date and the size.
    EXPECT_TRUE(testsupport::waitUntil([&] { return detailOf(tileOf("unsavedTile", path)).contains(dot + "0:03" + dot); }, 10000))
        << detailOf(tileOf("unsavedTile", path)).toStdString();
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Below, 59.6 is rounded to 60 before it is
    // split, which gives 1:00 and not 0:60.
    EXPECT_EQ(Screen::_length(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(Screen::_length(59.6), QStringLiteral("1:00"));
    EXPECT_EQ(Screen::_length(0), QString()) << "an unknown length shows nothing";
}

TEST_F(LiveRecordingsScreenTest, EmptyFolderShowsNoRecordingsYet)
{
    open();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("recordingsEmpty"))->isVisible());
}

TEST_F(LiveRecordingsScreenTest, DeletingAPartFileTakesItsFinalFileOnlyWhenThatIsNotListed)
{
    // Recording 1 has both its part file and its final file when the screen loads; recording 2 has
    // only its part file.
    const QString partA = recordingsFile(QStringLiteral("live_1741205220001.part.mp4"), 20000);
    const QString finalA = recordingsFile(QStringLiteral("live_1741205220001.mp4"), 30000);
    const QString partB = recordingsFile(QStringLiteral("live_1741205220002.part.mp4"), 20000);
    open();
    ASSERT_EQ(screen->unsaved().size(), 3);
    auto first = screen->_deleteUnsaved({partA, 20000});
    answerDelete(true);
    testsupport::run(std::move(first));
    EXPECT_FALSE(QFileInfo::exists(partA));
    EXPECT_TRUE(QFileInfo::exists(finalA)) << "a listed complete recording goes only through its own tile";

    auto declined = screen->_deleteUnsaved({finalA, 30000});
    answerDelete(false);
    testsupport::run(std::move(declined));
    EXPECT_TRUE(QFileInfo::exists(finalA));

    // Written after the last load (the engine finishing it): not listed, so it goes along.
    const QString finalB = recordingsFile(QStringLiteral("live_1741205220002.mp4"), 30000);
    const Screen::UnsavedFile b{partB, 20000};
    auto second = screen->_deleteUnsaved(b);
    answerDelete(true);
    testsupport::run(std::move(second));
    EXPECT_FALSE(QFileInfo::exists(partB));
    EXPECT_FALSE(QFileInfo::exists(finalB));
    EXPECT_EQ(listed(), "live_1741205220001.mp4");
}

TEST_F(LiveRecordingsScreenTest, DeletingASavedEntryRemovesOnlyTheFileItNames)
{
    const QString folder = home.path("Saved");
    QDir().mkpath(folder);
    const QString own = folder + QStringLiteral("/live_1741205220001.mp4");
    const QString other = folder + QStringLiteral("/notes.txt");
    const QString bystander = folder + QStringLiteral("/live_1741205220002.mp4");
    for (const QString& f : {own, other, bystander})
        ASSERT_TRUE(testsupport::writeFile(f, QByteArray(5000, 's')));
    // A file is removed only when the entry's name matches the file its path points to. Here one
    // name differs altogether and the next only in its ending; both files stay, yet both entries
    // leave the list.
    Json pointed = savedEntry(other, "files");
    pointed["name"] = "live_1741205220003.mp4"; // an edited index pointing elsewhere
    Json renamed = savedEntry(bystander, "files");
    renamed["name"] = "live_1741205220002.MOV";
    writeRecordingsIndex(Json::array({savedEntry(own, "files"), pointed, renamed,
                                      savedEntry(QStringLiteral("content://gallery/7"), "gallery")}));
    open();
    ASSERT_EQ(screen->saved().size(), 4u);

    // Walks over a copy, since each delete changes the screen's own list during the loop.
    for (const Json& entry : Json(screen->saved())) {
        auto deleting = screen->_deleteSaved(entry);
        answerDelete(true);
        testsupport::run(std::move(deleting));
    }
    EXPECT_TRUE(screen->saved().empty());
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(QFileInfo::exists(bystander));
}

TEST_F(LiveRecordingsScreenTest, OneSaveAtATimeAndAReloadKeepsTheGrowingFile)
{
    const QString part = recordingsFile(QStringLiteral("live_1741205220001.part.mp4"), 20000);
    const QString other = recordingsFile(QStringLiteral("live_1741205220002.mp4"), 20000);
    // The gate's tick lets the slow save go on.
    QTimer gate;
    gate.setSingleShot(true);
    int saves = 0;
    // Keeps the progress callback, so the test can send a report at a moment of its choice.
    std::function<void(double)> report;
    // The lambda is a coroutine that uses its captures after the wait, so the closure and the
    // locals it refers to must live until the save has ended.
    Screen::setSaveFunctionForTesting([&](QString file, std::function<void(double)> onProgress) -> QCoro::Task<std::optional<QString>> {
        ++saves;
        report = onProgress;
        // The finishing step writes the final file beside the part file, growing from empty.
        testsupport::writeFile(LiveRecordingFiles::finalPathFor(file), QByteArray(100, 'g'));
        co_await qCoro(&gate, &QTimer::timeout);
        QFile::remove(file);
        // No place is returned, which the screen treats as a failed save and answers with the
        // error dialog.
        co_return std::nullopt;
    });
    open();

    // A QCoro task starts at once, so the fake save has already reached its wait when this call
    // returns, and the checks below need no event loop.
    auto saving = screen->_save({part, 20000});
    ASSERT_EQ(screen->savingPath(), part);
    EXPECT_FALSE(screen->saveProgress());
    auto* bar = tileOf("unsavedTile", part)->findChild<QProgressBar*>(QStringLiteral("saveProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate until the first report";
    report(0.4);
    // The bar counts in thousandths, so 0.4 becomes 400.
    EXPECT_EQ(bar->value(), 400);
    QWidget* otherTile = tileOf("unsavedTile", other);
    EXPECT_FALSE(otherTile->findChild<QPushButton*>(QStringLiteral("save"))->isEnabled());
    EXPECT_FALSE(otherTile->findChild<QPushButton*>(QStringLiteral("delete"))->isEnabled());
    EXPECT_TRUE(otherTile->findChild<QPushButton*>(QStringLiteral("play"))->isEnabled());

    // The gate has not been started, so this call can end only if it returns without saving.
    testsupport::run(screen->_save({other, 20000}));
    EXPECT_EQ(saves, 1) << "a second save waits for nothing and does nothing";

    // The growing final file has 100 bytes, which a load would normally clean up; only the running
    // save protects it. It is not listed beside its part file either.
    testsupport::run(screen->_reload());
    EXPECT_TRUE(QFileInfo::exists(LiveRecordingFiles::finalPathFor(part))) << "the growing file survives a reload";
    EXPECT_TRUE(QFileInfo::exists(part));
    EXPECT_EQ(listed(), "live_1741205220002.mp4,live_1741205220001.part.mp4");
    EXPECT_EQ(screen->savingPath(), part);

    // Fires on the next turn of the event loop. The fake save then goes on, removes the part file
    // and returns nothing.
    gate.start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ZqOverlay::topOf(&window) != nullptr; }));
    auto* error = qobject_cast<LiveErrorDialog*>(ZqOverlay::topOf(&window)->card());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->copyText().contains(QStringLiteral("saveToUserPlace returned null for ") + part), true);
    // The error dialog is still open here, so the save has to end without waiting for it to be
    // closed.
    testsupport::run(std::move(saving));
    EXPECT_FALSE(screen->savingPath());
}

TEST_F(LiveRecordingsScreenTest, PlayingAFileThatHasGoneSaysFileNotFoundAndDropsIt)
{
    const QString folder = home.path("Saved");
    QDir().mkpath(folder);
    const QString moved = folder + QStringLiteral("/live_1741205220001.mp4");
    ASSERT_TRUE(testsupport::writeFile(moved, QByteArray(5000, 's')));
    writeRecordingsIndex(Json::array({savedEntry(moved, "files")}));
    open();
    ASSERT_EQ(screen->saved().size(), 1u);
    // Removed after the load, so the list still holds the entry and playing is what finds the file
    // gone.
    QFile::remove(moved);

    testsupport::run(screen->_play(moved));
    auto* error = qobject_cast<LiveErrorDialog*>(ZqOverlay::topOf(&window)->card());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->copyText().count(moved), 1);
    EXPECT_TRUE(error->copyText().startsWith(QStringLiteral("File not found")));
    EXPECT_TRUE(screen->saved().empty());
}

// Both groups and a save running, as a user sees it on a real X server:
// <build>/screenshots/live_recordings_saving_xvfb.png.
TEST_F(LiveRecordingsScreenTest, ShotOfBothGroupsWithASaveRunning)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on Xvfb (app_live_recordings_xvfb)";
    // An unknown desktop scheme and a mode set to dark keep the picture independent of the
    // machine's theme. The appearance is one shared instance, so it is reset before and after.
    platform::DesktopColorScheme::instance().overrideForTesting(platform::DesktopColorScheme::Scheme::unknown);
    LiveAppearance::instance().resetForTesting();
    testsupport::run(LiveAppearance::instance().setMode(ThemeMode::dark));
    const QString saving = recordingsFile(QStringLiteral("live_1741205220003.part.mp4"), 8 * 1048576);
    recordingsFile(QStringLiteral("live_1741205220002.mp4"), 1048576 * 3 / 2);
    recordingsFile(QStringLiteral("interview_take_two_with_the_mayor_outside_city_hall_after_the_vote.mp4"), 20000);
    const QString folder = home.path("Saved");
    QDir().mkpath(folder);
    const QString kept = folder + QStringLiteral("/live_1741205220000.mp4");
    ASSERT_TRUE(testsupport::writeFile(kept, QByteArray(5000, 's')));
    // The entry claims 1288490189 bytes, about 1.2 GB, for a file of 5000, so no huge file has to
    // be written.
    writeRecordingsIndex(Json::array({savedEntry(kept, "files", 1288490189), savedEntry(QStringLiteral("content://gallery/7"), "gallery")}));
    QTimer gate;
    gate.setSingleShot(true);
    std::function<void(double)> report;
    Screen::setSaveFunctionForTesting([&](QString, std::function<void(double)> onProgress) -> QCoro::Task<std::optional<QString>> {
        report = onProgress;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return std::nullopt;
    });
    open();
    auto running = screen->_save({saving, 8 * 1048576});
    report(0.42);
    EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_recordings_saving_xvfb")));
    // Lets the save finish before the gate and the callback it uses go out of scope.
    gate.start(0);
    testsupport::run(std::move(running));
    LiveAppearance::instance().resetForTesting();
}

} // namespace
