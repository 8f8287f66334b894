// The files of live recordings: part and final names, the saved index, the housekeeping
// sweep, the move out of the older folder, the repack against the scripted engine, and
// saving to the user's folder by rename and by chunked copy.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <unistd.h>
#include <string>
#include <vector>

#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/settings_service.h"
#include "app/services/storage_guard.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/looks_playable_mp4.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableValue;
using testsupport::encodableMap;
using testsupport::run;
using Answer = testsupport::FakeLiveChannel::Answer;
using RecFiles = LiveRecordingFiles;
using Json = nlohmann::ordered_json;

namespace {

// Makes the parent folder first, so a test can write straight into a folder that does not exist
// yet, such as the older one. The ASSERT leaves this helper alone, not the calling test. Distinct
// fill letters let a later read tell which file's bytes ended up under a name.
void writeRecordingBytes(const QString& path, qint64 size, char fill = 'r')
{
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray(size, fill)));
}

// Moves the modification time back by the given seconds, so 7200 makes a file look two hours old.
// The time is set through an open file, and ReadWrite is used because WriteOnly by itself would
// truncate the recording. Call it after the last write, since writing sets the time anew.
void ageRecordingBy(const QString& path, qint64 secs)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-secs), QFileDevice::FileModificationTime));
}

// Joins tag and message of the newest entry as "tag: message", so one comparison covers both. With
// no entries it gives an empty string instead of reading the back of an empty list.
QString lastRecordingLogLine()
{
    const auto& entries = AppLogger::instance().entries();
    return entries.empty() ? QString() : entries.back().tag + ": " + entries.back().message;
}

// Not a passive read: saved() also drops entries whose copy is gone and writes the index back, so
// a call can change the file on disk.
Json savedRecordingIndex() { return run(RecFiles::saved()); }

class LiveRecordings : public ::testing::Test {
protected:
    // The rename function is set through a static call and would outlive the test. Some tests
    // install lambdas that capture their own locals by reference, which must not be called once
    // the test body has ended.
    void TearDown() override { RecFiles::setRenameFunctionForTesting({}); }

    // GoogleTest builds a new fixture for each test, so each one starts with its own home. The
    // index test counts on this when it expects no index file at the start.
    testsupport::IsolatedHome home;
};

// A plain TEST without a home is enough, because these functions work on the text of a path and
// the listed files do not exist.
TEST(LiveRecordingPaths, PartAndFinalNames)
{
    // The ending is matched without regard to case but rewritten in lower case: "LIVE_1.MP4" gives
    // "LIVE_1.part.mp4". A name without the ending gets ".part.mp4" appended. A part name run
    // through partPathFor gains a second ".part", so callers must hand it the final name.
    // finalPathFor leaves a name that is no part file exactly as it is, and backslashes are kept.
    const struct {
        const char* path;
        bool part;
        const char* partPath;
        const char* finalPath;
    } cases[] = {
        {"/r/live_1.mp4", false, "/r/live_1.part.mp4", "/r/live_1.mp4"},
        {"/r/LIVE_1.MP4", false, "/r/LIVE_1.part.mp4", "/r/LIVE_1.MP4"},
        {"/r/live_1.part.mp4", true, "/r/live_1.part.part.mp4", "/r/live_1.mp4"},
        {"/r/live_1.PART.MP4", true, "/r/live_1.PART.part.mp4", "/r/live_1.mp4"},
        {"/r/clip", false, "/r/clip.part.mp4", "/r/clip"},
        {"C:\\rec\\a.mp4", false, "C:\\rec\\a.part.mp4", "C:\\rec\\a.mp4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecFiles::isPart(c.path), c.part) << c.path;
        EXPECT_EQ(RecFiles::partPathFor(c.path), c.partPath) << c.path;
        EXPECT_EQ(RecFiles::finalPathFor(c.path), c.finalPath) << c.path;
    }
}

// The sizes are all different, so the total in the last check shows which files were counted.
TEST_F(LiveRecordings, FoldersListsAndSizes)
{
    // Asking for the folder also creates it, as the next check shows. The older folder is not
    // created this way, and recordDirs() lists it only once something has been written there.
    const QString dir = RecFiles::recordDir();
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(dir, AppDirs::files() + "/live_recordings");
    EXPECT_EQ(RecFiles::recordDirs(), QStringList{dir});
    EXPECT_TRUE(RecFiles::legacyDir().startsWith(AppDirs::cache() + "/")) << "never a fixed name in the shared /tmp";

    writeRecordingBytes(dir + "/live_100.mp4", 100);
    writeRecordingBytes(dir + "/live_300.part.mp4", 300);
    writeRecordingBytes(dir + "/live_200.MP4", 200);
    writeRecordingBytes(dir + "/notes.txt", 50);
    // A folder with a video's name: neither it nor the file inside may show up, so the ending
    // alone does not decide and the listing does not go into subfolders.
    QDir().mkpath(dir + "/sub.mp4");
    writeRecordingBytes(dir + "/sub.mp4/inner.mp4", 70);
    writeRecordingBytes(RecFiles::legacyDir() + "/live_050.mp4", 5);
    EXPECT_EQ(RecFiles::recordDirs(), (QStringList{dir, RecFiles::legacyDir()}));

    // The files were written in the order 100, 300, 200 but come back as 300, 200, 100, so the
    // name sets the order and not the time of writing. Part files and upper-case endings are
    // listed, the text file is not.
    EXPECT_EQ(run(RecFiles::unsaved()), (QStringList{dir + "/live_300.part.mp4", dir + "/live_200.MP4", dir + "/live_100.mp4",
                                              RecFiles::legacyDir() + "/live_050.mp4"}));
    // The recording to leave out is given by its final name, yet what disappears is
    // live_300.part.mp4: the final name stands for its part file as well.
    EXPECT_EQ(run(RecFiles::unsaved(dir + "/live_300.mp4")),
              (QStringList{dir + "/live_200.MP4", dir + "/live_100.mp4", RecFiles::legacyDir() + "/live_050.mp4"}));
    // 100 + 300 + 200 in the current folder plus 5 in the older one. The 50 bytes of notes and the
    // 70 in the subfolder do not count.
    EXPECT_EQ(run(RecFiles::folderBytes()), 605);
}

TEST_F(LiveRecordings, TheIndexDropsGoneCopiesAndKeepsWhatItCannotRead)
{
    const QString index = RecFiles::indexPath();
    // With no index yet, reading gives an empty list and must not create the file.
    EXPECT_TRUE(savedRecordingIndex().empty());
    EXPECT_FALSE(QFile::exists(index));
    // The second text is valid JSON but an object instead of a list. Both are treated alike: read
    // as empty and left on disk byte for byte, even when an entry is to be forgotten.
    for (const QByteArray& unreadable : {QByteArray("not json"), QByteArray(R"({"path":"x"})")}) {
        testsupport::writeFile(index, unreadable);
        EXPECT_TRUE(savedRecordingIndex().empty());
        run(RecFiles::forget("/nothing"));
        EXPECT_EQ(testsupport::readFile(index), unreadable) << "an unreadable index is never written over";
    }

    const QString kept = home.path("saves/kept.mp4");
    writeRecordingBytes(kept, 10);
    // Five elements, three of which survive. "/gone/a.mp4" goes because its file is missing, and
    // the bare 3 because it is no entry. "b.mp4" stays although its path is empty, since there is
    // nothing to look up, and the "gallery" entry stays although no such file exists: only "files"
    // entries with a path are checked.
    Json stored = Json::parse(R"([
        {"path": "", "name": "kept.mp4", "where": "files", "savedAt": "2026-01-01T10:00:00.000", "size": 10, "extra": 1},
        {"path": "/gone/a.mp4", "name": "a.mp4", "where": "files", "size": 1},
        3,
        {"path": "", "name": "b.mp4", "where": "files"},
        {"path": "/gone/c.mp4", "name": "c.mp4", "where": "gallery"}
    ])");
    // The home differs from run to run, so the real path can only be filled in after parsing.
    stored[0]["path"] = kept.toStdString();
    testsupport::writeFile(index, QByteArray::fromStdString(stored.dump()));
    const Json entries = savedRecordingIndex();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], stored[0]) << "unknown keys are kept";
    EXPECT_EQ(entries[1]["name"], "b.mp4");
    EXPECT_EQ(entries[2]["where"], "gallery");
    EXPECT_EQ(Json::parse(testsupport::readFile(index).toStdString()), entries) << "written back without the gone copy";

    // An entry is forgotten by its path. That leaves two of the three, and the copy itself is not
    // what is being asked for.
    run(RecFiles::forget(kept));
    EXPECT_EQ(savedRecordingIndex().size(), 2u);
}

// The index is seeded with exactly 200 entries, so the one added next would make 201 and the last
// in the list has to go.
TEST_F(LiveRecordings, MarkSavedPutsTheNewestFirstAndKeepsTwoHundred)
{
    const QString folder = home.path("saves");
    Json seeded = Json::array();
    // Counting down puts old_199 at the front and old_0 at the end, the order markSaved itself
    // keeps.
    for (int i = 199; i >= 0; --i) { // the newest first
        const QString path = folder + QStringLiteral("/old_%1.mp4").arg(i);
        // Each seeded copy must really exist. Otherwise the next read would drop its entry as
        // gone, and the count of 200 would prove nothing about the limit.
        writeRecordingBytes(path, 1);
        seeded.push_back({{"path", path.toStdString()}, {"name", "n"}, {"where", "files"}, {"size", 1}});
    }
    testsupport::writeFile(RecFiles::indexPath(), QByteArray::fromStdString(seeded.dump()));
    const QString newest = folder + "/live_1.mp4";
    writeRecordingBytes(newest, 1234);

    // Without a size argument the size comes from the file, hence the 1234 below.
    run(RecFiles::markSaved(newest));
    Json entries = savedRecordingIndex();
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries[0]["path"], newest.toStdString());
    EXPECT_EQ(entries[0]["name"], "live_1.mp4");
    EXPECT_EQ(entries[0]["where"], "files");
    EXPECT_EQ(entries[0]["size"], 1234);
    // Local-style time without a zone suffix, with three digits of fraction or six.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"))
                    .match(QString::fromStdString(entries[0]["savedAt"].get<std::string>()))
                    .hasMatch());
    // The old entries moved down one place, so old_199 is second and old_1 last; old_0 was pushed
    // out.
    EXPECT_EQ(entries[1]["path"], (folder + "/old_199.mp4").toStdString());
    EXPECT_EQ(entries[199]["path"], (folder + "/old_1.mp4").toStdString()) << "the oldest left";

    // The file still holds 1234 bytes, so 99 can come from the argument alone. The count stays at
    // 200 and the second entry is another file, which shows the earlier entry was replaced and not
    // doubled.
    run(RecFiles::markSaved(newest, 99)); // saved again: one entry, with the given size
    entries = savedRecordingIndex();
    EXPECT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries[0]["size"], 99);
    EXPECT_NE(entries[1]["path"], newest.toStdString());
}

// One file in the recording folder before a sweep, and whether the sweep should remove it.
struct RecordingSweepRow {
    const char* name;
    qint64 size;
    // Zero leaves the time of writing, so the file counts as just made.
    qint64 ageSecs;
    bool deleted;
};

// Two separate grounds lead to deletion: a part file that is both small and old, or a saved copy
// that still exists with the size the index gives. The recording in progress is exempt from both.
TEST_F(LiveRecordings, SweepDeletesFailedStartsAndTrueLeftoversOnly)
{
    const QString dir = RecFiles::recordDir();
    const QString saves = home.path("saves");
    // Saved copies: e and F exist, g exists with another size, h was saved elsewhere.
    writeRecordingBytes(saves + "/e.mp4", 5000);
    // The capital F is on purpose: its counterpart in the recording folder is f.part.mp4.
    writeRecordingBytes(saves + "/F.mp4", 5000);
    writeRecordingBytes(saves + "/g.mp4", 5000);
    writeRecordingBytes(saves + "/live_9.mp4", 10);
    // Name and path agree in each entry, and "files" is the default place; only h.mp4 is given
    // another.
    const auto entry = [&](const char* name, qint64 size, const char* where = "files") {
        return Json{{"path", (saves + "/" + name).toStdString()}, {"name", name}, {"where", where}, {"size", size}};
    };
    testsupport::writeFile(RecFiles::indexPath(), QByteArray::fromStdString(Json::array({entry("e.mp4", 5000), entry("F.mp4", 5000),
                                                                                   entry("g.mp4", 5000),
                                                                                   entry("h.mp4", 5000, "gallery"),
                                                                                   entry("live_9.mp4", 10)})
                                                                         .dump()));
    // Row a needs both its conditions: b fails on size and c on age. A finished file such as d is
    // kept however small and old it is. For f the 123 bytes do not matter, since a part file of a
    // saved recording goes whatever its size, while the finished g must match its copy's 5000.
    // live_9.part.mp4 would qualify on both grounds and is spared because it is named in the call.
    const RecordingSweepRow rows[] = {
        {"a.part.mp4", 10000, 7200, true},      // a failed start
        {"b.part.mp4", 20000, 7200, false},     // too big to be one
        {"c.part.mp4", 10000, 60, false},       // may still be written
        {"d.mp4", 100, 7200, false},            // finished, never saved
        {"e.mp4", 5000, 0, true},               // the saved copy is there, same size
        {"f.part.mp4", 123, 0, true},           // part file of a saved copy (name ignores case)
        {"g.mp4", 4000, 0, false},              // same name, another size: another recording
        {"h.mp4", 5000, 0, false},              // its copy is not there
        {"live_9.part.mp4", 10, 7200, false},   // the recording in progress
    };
    qint64 expected = 0;
    for (const RecordingSweepRow& r : rows) {
        writeRecordingBytes(dir + "/" + r.name, r.size);
        // Done after the write, which would otherwise set the time back to now.
        if (r.ageSecs)
            ageRecordingBy(dir + "/" + r.name, r.ageSecs);
        // Rows a, e and f add up to 10000 + 5000 + 123 = 15123 bytes.
        expected += r.deleted ? r.size : 0;
    }
    // The final name is passed although only the part file exists; it protects that part file too.
    EXPECT_EQ(run(RecFiles::sweep(dir + "/live_9.mp4")), expected);
    for (const RecordingSweepRow& r : rows)
        EXPECT_EQ(QFile::exists(dir + "/" + r.name), !r.deleted) << r.name;
    // The 15123 bytes round to 0.0 MB, and the line is logged all the same, because something was
    // freed.
    EXPECT_EQ(lastRecordingLogLine(), "live: recordings housekeeping freed 0.0 MB");
    EXPECT_EQ(run(RecFiles::sweep(dir + "/live_9.mp4")), 0) << "nothing left to free";
}

// Three fill letters mark the three files, so the contents show which one lies under each name
// after the move.
TEST_F(LiveRecordings, LegacyRecordingsMoveButNeverOverAnExistingOne)
{
    const QString legacy = RecFiles::legacyDir();
    const QString dir = RecFiles::recordDir();
    writeRecordingBytes(legacy + "/live_1.mp4", 10, 'a');
    writeRecordingBytes(legacy + "/live_2.mp4", 10, 'b');
    writeRecordingBytes(dir + "/live_2.mp4", 20, 'c');
    run(RecFiles::migrateLegacy());
    EXPECT_EQ(testsupport::readFile(dir + "/live_1.mp4"), QByteArray(10, 'a'));
    EXPECT_EQ(testsupport::readFile(dir + "/live_2.mp4"), QByteArray(20, 'c'));
    EXPECT_EQ(testsupport::readFile(legacy + "/live_2.mp4"), QByteArray(10, 'b')) << "stays where it was";
    EXPECT_FALSE(QFile::exists(legacy + "/live_1.mp4"));

    // With the name free again, a second run takes over what the first one had to leave. That file
    // was also what kept the older folder in place after the first run.
    QFile::remove(dir + "/live_2.mp4");
    run(RecFiles::migrateLegacy());
    EXPECT_EQ(testsupport::readFile(dir + "/live_2.mp4"), QByteArray(10, 'b'));
    EXPECT_FALSE(QFileInfo::exists(legacy)) << "the emptied folder goes";
}

// The engine's repack, scripted: the poll wait writes `bytes` to the final file.
class RecordingRepack : public LiveRecordings {
protected:
    void SetUp() override
    {
        // Replaces both the clock and the wait of the poll loop, so a repack takes no real time.
        // Each wait moves the time on and then plays the engine's part by writing the output file,
        // so the file is there when the next status is read.
        LivePollClock::install({[this] { return nowMs; },
                                [this](int ms) {
                                    nowMs += ms;
                                    // A negative size or an empty target means the engine leaves
                                    // no output, which is also how the fixture starts.
                                    if (repackBytes >= 0 && !target.isEmpty())
                                        writeRecordingBytes(target, repackBytes, 'p');
                                    return testsupport::virtualPollWaitDone();
                                }});
        // The default answer is a repack that has ended without an error. Tests that need a
        // failure script another one.
        fake.script("remuxStatus", {Answer::of(EncodableValue(encodableMap({{"running", false}, {"progress", 1.0}})))});
    }
    void TearDown() override
    {
        // The installed functions capture this fixture, so they are taken out before it is
        // destroyed. The base teardown is called by hand because this override hides it, and it
        // resets the rename function.
        LivePollClock::install({});
        LiveRecordings::TearDown();
    }

    // Virtual time in milliseconds, moved on by the poll waits alone.
    std::int64_t nowMs = 1'700'000'000'000;
    qint64 repackBytes = -1;
    // Where the poll wait writes the output. Tests set it to the path the code under test asks the
    // engine for.
    QString target;
    // Must stay above the fake engine, which takes a reference to it when it is built and is
    // destroyed first.
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
};

// Goes through the four starting states in turn: neither file, the final one, both, and the part
// file alone. Only the last needs the engine, as the count of zero remuxRecording calls before the
// table confirms.
TEST_F(RecordingRepack, FinalizeRepacksOrLeavesThePartFileAsItWas)
{
    const QString dir = RecFiles::recordDir();
    const QString final = dir + "/live_1.mp4", part = dir + "/live_1.part.mp4";

    EXPECT_FALSE(run(RecFiles::finalize(final)));
    writeRecordingBytes(final, 10);
    EXPECT_TRUE(run(RecFiles::finalize(final))) << "no part file, a finished one";
    writeRecordingBytes(part, 10);
    EXPECT_TRUE(run(RecFiles::finalize(final)));
    EXPECT_FALSE(QFile::exists(part)) << "both there: the part file goes";
    EXPECT_EQ(fake.count("remuxRecording"), 0);
    QFile::remove(final);

    struct Row {
        const char* label;
        // -1 means the engine writes no file at all.
        qint64 repackBytes;
        std::optional<std::string> engineError;
        const char* error; // empty: finished
        bool diskFull;
    };
    // The output must be larger than 4096 bytes: 4097 passes and 4096 does not. In the disk-full
    // row 8000 bytes would be large enough, but the engine's error decides, and its text is passed
    // on unchanged. A missing output is reported the same way as one that is too small.
    const Row rows[] = {{"repacked", 4097, std::nullopt, "", false},
                        {"exactly 4096 bytes", 4096, std::nullopt, "the repacked file is too small", false},
                        {"the disk still full", 8000, "write header: No space left on device",
                         "write header: No space left on device", true},
                        {"no output", -1, std::nullopt, "the repacked file is too small", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        QFile::remove(final);
        writeRecordingBytes(part, 6000, 'f');
        // Kept to show that a failed repack does not even touch the part file's time, which the
        // sweep uses to judge its age.
        const QDateTime written = QFileInfo(part).lastModified();
        repackBytes = r.repackBytes;
        target = RecFiles::repackPathFor(final);
        EncodableValue status = encodableMap({{"running", false}, {"progress", 1.0}});
        if (r.engineError)
            status = encodableMap({{"running", false}, {"error", *r.engineError}});
        fake.script("remuxStatus", {Answer::of(status)});
        std::vector<double> progress;
        const RecFiles::Finished finished = run(RecFiles::finalize(final, [&](double p) { progress.push_back(p); }));
        // The engine is told to write to a ".repack" name, so a repack in progress does not show a
        // half-written file under the final one.
        EXPECT_EQ(fake.lastArgs("remuxRecording"),
                  EncodableValue(encodableMap({{"src", part.toStdString()}, {"dst", (final + ".repack").toStdString()}})));
        // Holds for success and failure alike: the file was either renamed to the final name or
        // removed.
        EXPECT_FALSE(QFile::exists(final + ".repack"));
        EXPECT_EQ(finished.error.toStdString(), r.error);
        EXPECT_EQ(finished.diskFull(), r.diskFull);
        if (*r.error == '\0') {
            EXPECT_TRUE(finished);
            EXPECT_FALSE(QFile::exists(part));
            EXPECT_EQ(testsupport::readFile(final), QByteArray(r.repackBytes, 'p'));
            continue;
        }
        // Nothing under the final name, the part file untouched for the next start.
        EXPECT_FALSE(finished);
        EXPECT_FALSE(QFile::exists(final));
        EXPECT_EQ(testsupport::readFile(part), QByteArray(6000, 'f'));
        EXPECT_EQ(QFileInfo(part).lastModified(), written);
        EXPECT_TRUE(lastRecordingLogLine().startsWith("live: recording repack failed: ")) << lastRecordingLogLine().toStdString();
    }

    // The repacked file cannot take the final name: the part file stays, the copy goes.
    QFile::remove(final);
    writeRecordingBytes(part, 6000, 'f');
    repackBytes = 5000;
    fake.script("remuxStatus", {Answer::of(EncodableValue(encodableMap({{"running", false}, {"progress", 1.0}})))});
    // The replacement answers like the real one, with 0 for success or an errno value. Here each
    // rename is refused after a good repack of 5000 bytes.
    RecFiles::setRenameFunctionForTesting([](const QString&, const QString&) { return EACCES; });
    const RecFiles::Finished refused = run(RecFiles::finalize(final));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, QStringLiteral("rename: ") + QString::fromLocal8Bit(std::strerror(EACCES)));
    // The part file may go only after the rename has succeeded; until then it is the one whole
    // recording.
    EXPECT_EQ(testsupport::readFile(part), QByteArray(6000, 'f'));
    EXPECT_FALSE(QFile::exists(final));
    EXPECT_FALSE(QFile::exists(final + ".repack"));
}

// A repack cut short (the process died) leaves the whole part file and a leftover under a
// name no list shows; the final name only ever holds a whole file.
TEST_F(RecordingRepack, ACutRepackLeavesThePartAndTheNextSweepRemovesItsLeftovers)
{
    const QString dir = RecFiles::recordDir();
    const QString final = dir + "/live_4.mp4", part = dir + "/live_4.part.mp4";
    writeRecordingBytes(part, 6000, 'f');
    writeRecordingBytes(final + ".repack", 3000, 'p');
    writeRecordingBytes(final + ".repack.tmp", 2000, 'p');
    // The two leftovers do not end in ".mp4", so they are not offered as recordings.
    EXPECT_EQ(run(RecFiles::unsaved()), QStringList{part});
    // 3000 + 2000 bytes. The leftovers go at once although they are new, while the part file is
    // too recent to count as a failed start.
    EXPECT_EQ(run(RecFiles::sweep()), 5000);
    EXPECT_FALSE(QFile::exists(final + ".repack"));
    EXPECT_FALSE(QFile::exists(final + ".repack.tmp"));
    EXPECT_TRUE(QFile::exists(part));
    EXPECT_FALSE(QFile::exists(final));
}

TEST_F(RecordingRepack, SaveToUserPlaceMovesOrCopiesUnderAFreeName)
{
    const QString dir = RecFiles::recordDir();
    const QString sameDrive = home.path("user/Videos/Live"); // missing: made on demand
    // A real second file system: the rename answers EXDEV and the copy runs.
    QTemporaryDir shm(QStringLiteral("/dev/shm/rec_saves_XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    // If both folders were on one file system, the copy row would quietly test the rename instead.
    ASSERT_FALSE(StorageGuard::sameFileSystem(dir, shm.path()));

    struct Row {
        const char* label;
        QString folder;
        qint64 size;
        std::vector<double> progress;
    };
    const qint64 chunk = RecFiles::kChunkBytes;
    // A rename reports one step of 1.0. The copy reports after each chunk: two and a half chunks
    // give 1/2.5 = 0.4, then 0.8, then 1.0. An empty file has no chunk and so no report, yet it
    // must still arrive.
    const Row rows[] = {
        {"rename on the same drive", sameDrive, 3000, {1.0}},
        {"copy to a tmpfs", shm.path() + "/Live", 2 * chunk + chunk / 2, {0.4, 0.8, 1.0}},
        {"empty copy", shm.path() + "/Empty", 0, {}},
    };
    int n = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        run(SettingsService::setExportPath(r.folder));
        // Each row gets its own number, so a recording from an earlier row cannot stand in for
        // this one.
        const QString name = QStringLiteral("live_%1.mp4").arg(++n);
        const QString recording = dir + "/" + name;
        writeRecordingBytes(recording, r.size, 'x');
        // The user's own file of that name stays as it is.
        writeRecordingBytes(r.folder + "/" + name, 4, 'u');
        std::vector<double> progress;
        // The plain name is taken by the user's file, and the first alternative is " (2)".
        const QString dest = r.folder + QStringLiteral("/live_%1 (2).mp4").arg(n);
        EXPECT_EQ(run(RecFiles::saveToUserPlace(recording, [&](double p) { progress.push_back(p); })), dest);
        EXPECT_EQ(progress, r.progress);
        EXPECT_TRUE(QFileInfo(dest).isFile());
        EXPECT_EQ(QFileInfo(dest).size(), r.size);
        EXPECT_EQ(testsupport::readFile(r.folder + "/" + name), QByteArray(4, 'u'));
        // Saving moves the recording on both routes: after a copy the source is removed as well.
        EXPECT_FALSE(QFile::exists(recording));
        EXPECT_FALSE(QFile::exists(RecFiles::copyPathFor(r.folder + "/" + name)));
        // Hidden files are counted, so a leftover of the copy would make three. The two are the
        // user's own file and the saved one.
        EXPECT_EQ(QDir(r.folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        const Json entries = savedRecordingIndex();
        ASSERT_FALSE(entries.empty());
        // The index must hold the name really used, with its " (2)", or the entry would point at
        // the user's own file.
        EXPECT_EQ(entries[0]["path"], dest.toStdString());
        EXPECT_EQ(entries[0]["name"], QFileInfo(dest).fileName().toStdString());
        EXPECT_EQ(entries[0]["size"], r.size);
    }

    // A name taken between the look and the rename moves on to the next free one.
    run(SettingsService::setExportPath(sameDrive));
    writeRecordingBytes(dir + "/live_8.mp4", 100, 'x');
    int renames = 0;
    // The first call plays the race: it puts a file under the wanted name and answers EEXIST.
    // Later calls do a real rename, turning Qt's true or false into 0 or an errno value.
    RecFiles::setRenameFunctionForTesting([&](const QString& from, const QString& to) {
        if (++renames == 1) {
            writeRecordingBytes(to, 1, 'z'); // someone else's file arrives first
            return EEXIST;
        }
        return QFile::rename(from, to) ? 0 : EIO;
    });
    // live_8.mp4 was free when looked for and taken at the rename, so the second try ends at "
    // (2)".
    EXPECT_EQ(run(RecFiles::saveToUserPlace(dir + "/live_8.mp4", {})), sameDrive + "/live_8 (2).mp4");
    RecFiles::setRenameFunctionForTesting({});
    EXPECT_EQ(testsupport::readFile(sameDrive + "/live_8.mp4"), QByteArray(1, 'z'));

    // A part file is finished first; the repack result is what gets saved.
    writeRecordingBytes(dir + "/live_9.part.mp4", 6000, 'f');
    repackBytes = 5000;
    // The path is built from the final name, since that is what the repack works towards even when
    // a part file is handed in.
    target = RecFiles::repackPathFor(dir + "/live_9.mp4");
    EXPECT_EQ(run(RecFiles::saveToUserPlace(dir + "/live_9.part.mp4", {})), sameDrive + "/live_9.mp4");
    // 5000 bytes is the repacked size; 6000 would mean the raw part file had been saved.
    EXPECT_EQ(QFileInfo(sameDrive + "/live_9.mp4").size(), 5000);
    EXPECT_FALSE(QFile::exists(dir + "/live_9.part.mp4"));
}

TEST_F(LiveRecordings, ACopyThatCannotBeMadeLeavesTheRecording)
{
    const QString recording = RecFiles::recordDir() + "/live_1.mp4";
    writeRecordingBytes(recording, 100);
    const QString saves = home.path("saves");
    run(SettingsService::setExportPath(saves));
    // Made beforehand, so that its permissions can be taken away below.
    QDir().mkpath(saves);
    // EXDEV is the answer for a rename across file systems. Giving it here forces the copy route
    // although both folders share one.
    RecFiles::setRenameFunctionForTesting([](const QString&, const QString&) { return EXDEV; });
    if (::geteuid() != 0) { // permissions do not stop root
        // Read and execute without write: the folder can be entered and listed, but no file can be
        // created in it.
        QFile::setPermissions(saves, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(run(RecFiles::saveToUserPlace(recording, {})), std::nullopt);
        EXPECT_TRUE(QFile::exists(recording));
        EXPECT_TRUE(savedRecordingIndex().empty());
        // Put back so that the next step fails for its own reason and the folder can be cleaned
        // up.
        QFile::setPermissions(saves, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The copied file cannot take a name (every rename refused): only the hidden copy goes.
    EXPECT_EQ(run(RecFiles::saveToUserPlace(recording, {})), std::nullopt);
    EXPECT_TRUE(QFile::exists(recording));
    EXPECT_TRUE(QDir(saves).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // Another failure of the rename is no reason to copy.
    RecFiles::setRenameFunctionForTesting([](const QString&, const QString&) { return EACCES; });
    EXPECT_EQ(run(RecFiles::saveToUserPlace(recording, {})), std::nullopt);
    EXPECT_TRUE(QDir(saves).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The copy never writes over an existing file.
    writeRecordingBytes(saves + "/taken.mp4", 3, 't');
    // copyChunked reports failure by throwing, unlike saveToUserPlace, which answers with an empty
    // result.
    EXPECT_THROW(run(RecFiles::copyChunked(recording, saves + "/taken.mp4", {})), std::runtime_error);
    EXPECT_EQ(testsupport::readFile(saves + "/taken.mp4"), QByteArray(3, 't'));
}

// ---- The quick MP4 test, on crafted box files ----

QByteArray mp4Box(const char* type, quint32 size)
{
    // A box starts with its size in four big-endian bytes and then four letters of type, and the
    // size counts these eight bytes. A size below 8 is written as given, with the bare header as
    // the whole box, which the broken rows of the table need.
    QByteArray box(4, '\0');
    qToBigEndian<quint32>(size, box.data());
    box += QByteArray(type, 4);
    if (size > 8)
        box += QByteArray(int(size - 8), '\0');
    return box;
}

TEST(LooksPlayableMp4, TopLevelBoxWalk)
{
    testsupport::IsolatedHome home;
    const QString dir = home.path("boxes");
    QDir().mkpath(dir);
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes this
    // header 16 bytes long. The size written is 2^40 bytes, far past the end of the small test
    // file.
    QByteArray large(16, '\0');
    qToBigEndian<quint32>(1, large.data());
    large.replace(4, 4, "mdat");
    qToBigEndian<quint64>(quint64(1) << 40, large.data() + 8);
    QByteArray small63, small64;
    for (int i = 0; i < 63; ++i)
        small63 += mp4Box("free", 8);
    small64 = small63 + mp4Box("free", 8);
    // 16 bytes is the least that is looked at, so 15 fail even with a "moov" in front. A size of 0
    // or below 8 gives no next box to step to. At most 64 boxes are visited: after 63 small ones
    // "moov" is the 64th and found, after 64 it is not reached.
    struct Row {
        const char* label;
        QByteArray bytes;
        bool playable;
    } rows[] = {
        {"15 bytes holding moov", mp4Box("moov", 8) + QByteArray(7, '\0'), false},
        {"16 bytes, moov first", mp4Box("moov", 16), true},
        {"ftyp then moov", mp4Box("ftyp", 24) + mp4Box("moov", 40), true},
        {"size 0 ends the walk", mp4Box("ftyp", 0) + mp4Box("moov", 16), false},
        {"size below 8", mp4Box("ftyp", 5) + QByteArray(3, '\0') + mp4Box("moov", 16), false},
        {"64-bit size past the end", large + mp4Box("moov", 16), false},
        {"no moov", mp4Box("ftyp", 24) + mp4Box("mdat", 100), false},
        {"63 small boxes then moov", small63 + mp4Box("moov", 16), true},
        {"64 small boxes then moov", small64 + mp4Box("moov", 16), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        const QString path = dir + "/box.mp4";
        ASSERT_TRUE(testsupport::writeFile(path, r.bytes));
        EXPECT_EQ(looksPlayableMp4(path), r.playable);
    }
    EXPECT_FALSE(looksPlayableMp4(dir + "/missing.mp4"));

    // "moov" after a 6 GiB "mdat" (sparse: no blocks written) with a 64-bit size.
    const QString big = dir + "/big.mp4";
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const quint64 mdat = 6ull << 30;
    QByteArray head = mp4Box("ftyp", 24) + large;
    // The "ftyp" box takes 24 bytes, so the 64-bit size of "mdat" lies 8 bytes further on, at
    // offset 32.
    qToBigEndian<quint64>(mdat, head.data() + 24 + 8);
    f.write(head);
    // The "mdat" size includes its own 16-byte header, so the next box starts at 24 + 6 GiB. That
    // is past what 32 bits can hold, so the walk must keep 64-bit positions. Seeking past the end
    // leaves a hole in the file.
    ASSERT_TRUE(f.seek(qint64(24 + mdat)));
    f.write(mp4Box("moov", 16));
    // Closing writes out what Qt still buffers; the check opens the file anew by its path.
    f.close();
    EXPECT_TRUE(looksPlayableMp4(big));
}

} // namespace
