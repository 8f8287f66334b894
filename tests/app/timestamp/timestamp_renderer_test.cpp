// The date and time stamp as timed pictures: where the walk cuts a stretch, which text
// each segment shows, the pattern tokens, the PNG boxes and the names each build writes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <stdexcept>

#include "app/models/project_model.h"
#include "app/services/timestamp_renderer.h"
#include "support/run_task.h"

using testsupport::run;

namespace {

// 5 March 2024 10:15:40 local time: a Tuesday morning.
std::int64_t stampEpoch(int h = 10, int m = 15, int s = 40)
{
    // Built from local time, so the clock reads the same in whichever time zone the test runs. The
    // default second of 40 leaves 20 s to the next minute, hence the cuts at 20 and 80 s in the
    // tests below.
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s)).toMSecsSinceEpoch();
}

// Gives a project with the stamp switched on and every value the checks depend on set explicitly.
// Tests change single fields of the returned copy.
ProjectModel stampProject(const QString& type, double alternateSec = 3)
{
    ProjectModel p(QStringLiteral("p"), QStringLiteral("p"), {}, {}, {}, 45, true);
    p.timestampEnabled = true;
    p.timestampType = type;
    p.timestampTimeFormat = QStringLiteral("HH:mm");
    p.timestampDateFormat = QStringLiteral("dd/MM/yyyy");
    p.timestampAlternateSec = alternateSec;
    p.timestampFontFamily.clear(); // the default face: no font download
    p.timestampFontSize = 20;
    p.timestampRectColor = 0xFF102030u;
    p.timestampTextColor = 0xFFFFFFFFu;
    p.timestampPosX = 0.2;
    p.timestampPosY = 0.85;
    return p;
}

// One row of the span table: the settings that differ from stampProject(), the length of the
// stretch and the spans expected from it.
struct SpanCase {
    const char* name;
    QString type;
    QString customText;
    // The value as the project stores it; planSpans() limits it to 0.5..60 s, as the rows with 0.1
    // and 100 show.
    double alternateSec;
    double lengthSec;
    QList<TimestampTextSpan> expected;
};

} // namespace

TEST(TimestampSpans, CutsAtMinutesAndAlternations)
{
    const QString t15 = QStringLiteral("10:15");
    const QString t16 = QStringLiteral("10:16");
    const QString t17 = QStringLiteral("10:17");
    const QString date = QStringLiteral("05/03/2024");
    // Alternation runs in the order time, date, custom text, and a time slot is also cut where the
    // minute turns. With 100 s limited to 60, the time slot 0..60 splits at 20 into 10:15 and
    // 10:16, and the date follows from 60. Without a custom text "all" has only two slots, so its
    // third one shows the time again.
    const QList<SpanCase> cases = {
        {"time over 90 s", "time", "", 3, 90, {{t15, 0, 20}, {t16, 20, 80}, {t17, 80, 90}}},
        {"both every 4 s", "both", "", 4, 10, {{t15, 0, 4}, {date, 4, 8}, {t15, 8, 10}}},
        {"unknown type as both", "clock", "", 4, 6, {{t15, 0, 4}, {date, 4, 6}}},
        {"date is one segment", "date", "", 3, 500, {{date, 0, 500}}},
        {"alternation below 0.5 s is 0.5 s", "both", "", 0.1, 1.2, {{t15, 0, 0.5}, {date, 0.5, 1}, {t15, 1, 1.2}}},
        {"alternation above 60 s is 60 s", "both", "", 100, 70, {{t15, 0, 20}, {t16, 20, 60}, {date, 60, 70}}},
        {"custom text trimmed", "custom", "  Live  ", 3, 5, {{QStringLiteral("Live"), 0, 5}}},
        {"empty custom text", "custom", " ", 3, 5, {{QStringLiteral("Text"), 0, 5}}},
        {"all with a custom text", "all", "Gaza", 2, 7,
         {{t15, 0, 2}, {date, 2, 4}, {QStringLiteral("Gaza"), 4, 6}, {t15, 6, 7}}},
        {"all without a custom text", "all", "", 2, 7, {{t15, 0, 2}, {date, 2, 4}, {t15, 4, 6}, {date, 6, 7}}},
        {"too short for a segment", "time", "", 3, 0.0005, {}},
        {"no length", "time", "", 3, 0, {}},
    };
    for (const SpanCase& c : cases) {
        ProjectModel p = stampProject(c.type, c.alternateSec);
        p.timestampCustomText = c.customText;
        const QList<TimestampTextSpan> got = TimestampRenderer::planSpans(stampEpoch(), p, 0, c.lengthSec);
        // Has to stop the test on a mismatch, because the loop below uses the size of got to index
        // expected.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name << " #" << i;
            // Cut points may come from floating-point sums of steps such as 0.5, so they are
            // compared with a tolerance.
            EXPECT_NEAR(got[i].startSec, c.expected[i].startSec, 1e-9) << c.name << " #" << i;
            EXPECT_NEAR(got[i].endSec, c.expected[i].endSec, 1e-9) << c.name << " #" << i;
        }
    }
}

TEST(TimestampSpans, OffsetShiftsTheClockNotTheStretch)
{
    // 15 s into the step the clock reads 10:15:55: the minute turns 5 s later.
    const QList<TimestampTextSpan> got =
        TimestampRenderer::planSpans(stampEpoch(), stampProject(QStringLiteral("time")), 15, 10);
    ASSERT_EQ(got.size(), 2);
    // Span times count from the start of the stretch, so the first begins at 0 and not at the
    // offset of 15.
    EXPECT_EQ(got[0], (TimestampTextSpan{QStringLiteral("10:15"), 0, 5}));
    EXPECT_EQ(got[1], (TimestampTextSpan{QStringLiteral("10:16"), 5, 10}));
}

TEST(TimestampSpans, StampOffGivesNothing)
{
    ProjectModel p = stampProject(QStringLiteral("time"));
    // With the stamp on, these 30 s would give two spans, 0..20 and 20..30, so the empty result
    // comes from the flag alone.
    p.timestampEnabled = false;
    EXPECT_TRUE(TimestampRenderer::planSpans(stampEpoch(), p, 0, 30).isEmpty());
}

TEST(StampPattern, TokensAndPlainText)
{
    // Hour, minute and second are single digits on a 12-hour clock (2:07:09 PM), so missing zero
    // padding would show.
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Half past midnight checks that hh turns hour 0 into 12 AM; the noon moment below checks that
    // hour 12 stays 12 and becomes PM.
    const QDateTime night(QDate(2024, 1, 1), QTime(0, 30, 0));
    const QDateTime noon(QDate(2023, 12, 31), QTime(12, 5, 3));
    const struct {
        QDateTime moment;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {afternoon, "dd MMM yyyy, hh:mm a", "05 Mar 2024, 02:07 PM"},
        {afternoon, "EEE MMMM dd HH:mm:ss", "Tue March 05 14:07:09"},
        {afternoon, "MM/dd/yyyy", "03/05/2024"},
        {night, "hh:mm a", "12:30 AM"},
        {night, "HH:mm", "00:30"},
        {noon, "hh a, EEE", "12 PM, Sun"},
        {afternoon, "Today", "TodPMy"},           // every lowercase a is the AM/PM token
        {night, "a a-aa", "AM AM-AMAM"},
        {afternoon, "EEEE", "TueE"},              // the short weekday, then a plain E
        {afternoon, "MMMMM", "MarchM"},           // the longest token first
        {afternoon, "YY/DD/S 12!", "YY/DD/S 12!"}, // no token: copied unchanged
        {afternoon, "", ""},
    };
    // The expected day and month names are English, so formatting that followed the system locale
    // would fail on a machine set to another language.
    for (const auto& c : cases)
        EXPECT_EQ(formatStampPattern(c.moment, QString::fromUtf8(c.pattern)).toStdString(), c.expected) << c.pattern;
}

TEST(TimestampSegments, OnePictureEachTextSameBoxes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<double> progress;
    const QList<TimestampSegment> segments =
        run(TimestampRenderer::buildSegments(stampEpoch(), QStringLiteral("ts_step3"), dir.path(),
                                             stampProject(QStringLiteral("time")), 0, 1.5, 90,
                                             [&](double f) { progress << f; }));
    ASSERT_EQ(segments.size(), 3);
    // The clock starts at 10:15:40, so the minute turns after 20 s and again 60 s later; the last
    // segment ends with the stretch at 90.
    const double bounds[][2] = {{0, 20}, {20, 80}, {80, 90}};
    QSize box;
    for (int i = 0; i < 3; ++i) {
        // File names are the prefix, an underscore and the picture's index, counted from 0.
        EXPECT_EQ(segments[i].pngPath, dir.filePath(QStringLiteral("ts_step3_%1.png").arg(i)));
        EXPECT_DOUBLE_EQ(segments[i].startSec, bounds[i][0]);
        EXPECT_DOUBLE_EQ(segments[i].endSec, bounds[i][1]);
        EXPECT_DOUBLE_EQ(segments[i].posX, 0.2);
        EXPECT_DOUBLE_EQ(segments[i].posY, 0.85);
        const QImage png(segments[i].pngPath);
        ASSERT_FALSE(png.isNull()) << i;
        if (i == 0)
            box = png.size();
        // Equal boxes keep the stamp from changing size on screen when one text gives way to the
        // next.
        EXPECT_EQ(png.size(), box) << "every box of one call is the same size";
        EXPECT_EQ(png.pixel(0, 0), 0xFF102030u) << "the box colour fills the corner";
        // Some text pixels sit in the middle row.
        bool white = false;
        // The box colour has a red part of 0x10, or 16, so a value above 200 can only come from
        // the white text.
        for (int x = 0; x < png.width(); ++x)
            white = white || qRed(png.pixel(x, png.height() / 2)) > 200;
        EXPECT_TRUE(white) << i;
    }
    // The 30 is font size 20 times the scale 1.5, and the padding is 10.5 above and below: 30 + 21
    // = 51.
    EXPECT_EQ(box.height(), 51) << "ceil(30 + 2 × 0.35 × 30)";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    // Progress is reported once before the first picture and again after each of the three, so it
    // begins at 0 and ends at exactly 1.
    EXPECT_EQ(progress, (QList<double>{0.0, 1.0 / 3, 2.0 / 3, 1.0}));

    const Json json = TimestampRenderer::toJson(segments);
    // Comparing the dumped string also fixes the key order, which is not alphabetical, and the
    // decimal part in 20.0.
    EXPECT_EQ(json[1].dump(), "{\"pngPath\":\"" + segments[1].pngPath.toStdString()
                                  + "\",\"startSec\":20.0,\"endSec\":80.0,\"posX\":0.2,\"posY\":0.85}");
}

TEST(TimestampSegments, BothShareThePictureOfOneText)
{
    QTemporaryDir dir;
    const QList<TimestampSegment> segments =
        run(TimestampRenderer::buildSegments(stampEpoch(), QStringLiteral("p"), dir.path(),
                                             stampProject(QStringLiteral("both"), 4), 0, 1, 10));
    // Ten seconds at 4 s each give 10:15, the date, then 10:15 again.
    ASSERT_EQ(segments.size(), 3);
    // Pictures are made per distinct text, so the third segment points to the file of the first.
    // Code that deletes one segment's picture must allow for another segment using it.
    EXPECT_EQ(segments[0].pngPath, segments[2].pngPath);
    EXPECT_NE(segments[0].pngPath, segments[1].pngPath);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(TimestampSegments, NothingWrittenWithoutSegmentsAndWriteFailuresThrow)
{
    QTemporaryDir dir;
    // Half a millisecond is too short for a segment, so the result is empty and the folder stays
    // untouched.
    EXPECT_TRUE(run(TimestampRenderer::buildSegments(stampEpoch(), QStringLiteral("p"), dir.path(),
                                                     stampProject(QStringLiteral("time")), 0, 1, 0.0005))
                    .isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // A regular file where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder "blocker/sub" cannot be created below a regular file. The error must reach the
    // caller as an exception from the task, not as an empty list, which would look like "nothing
    // to show".
    EXPECT_THROW(run(TimestampRenderer::buildSegments(stampEpoch(), QStringLiteral("p"),
                                                      dir.filePath(QStringLiteral("blocker/sub")),
                                                      stampProject(QStringLiteral("time")), 0, 1, 5)),
                 std::runtime_error);
}

TEST(TimestampPreviewBuilds, EachBuildWritesItsOwnNames)
{
    QTemporaryDir dir;
    const ProjectModel p = stampProject(QStringLiteral("time"));
    // Each call gives a new prefix, so two builds in the same folder never write to the same path.
    const QString first = TimestampRenderer::nextPreviewPrefix();
    const QString second = TimestampRenderer::nextPreviewPrefix();
    ASSERT_NE(first, second);
    EXPECT_TRUE(first.startsWith(QStringLiteral("ts_preview_")));

    const auto old = run(TimestampRenderer::buildSegments(stampEpoch(), first, dir.path(), p, 0, 1, 90));
    // The bytes are read before the second build runs, so the comparison further down can detect
    // an overwrite.
    const QByteArray oldBytes = [&] {
        QFile f(old[0].pngPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    ProjectModel bigger = p;
    // Doubling the font size makes the new pictures differ from the old ones; with equal content
    // an overwrite would go unnoticed.
    bigger.timestampFontSize = 40;
    const auto fresh = run(TimestampRenderer::buildSegments(stampEpoch(), second, dir.path(), bigger, 0, 1, 90));
    ASSERT_EQ(fresh.size(), 3);
    EXPECT_NE(fresh[0].pngPath, old[0].pngPath);
    QFile reread(old[0].pngPath);
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly)) << "the earlier build's pictures stay while a preview may read them";
    EXPECT_EQ(reread.readAll(), oldBytes);

    // Switching over retires every build but the ones kept; other files stay.
    QFile other(dir.filePath(QStringLiteral("ts_step0_0.png")));
    // This name lacks the "ts_preview_" start, so the clean-up must leave it alone even though it
    // is a stamp picture in the same folder.
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The list names the prefixes to keep. Only the second build is in it, so the three pictures
    // of the first are deleted.
    TimestampRenderer::removePreviewBuilds(dir.path(), {second});
    for (const auto& s : old)
        EXPECT_FALSE(QFile::exists(s.pngPath));
    for (const auto& s : fresh)
        EXPECT_TRUE(QFile::exists(s.pngPath));
    EXPECT_TRUE(other.exists());
}

TEST(TimestampExtents, HalfBoxAsCanvasFractions)
{
    ProjectModel custom = stampProject(QStringLiteral("custom"));
    custom.timestampFontSize = 40;
    // Results are fractions of the canvas, measured from the centre to the edge. At size 40 the
    // width is 40 / 2 / 1000 = 0.02, and the height is (40 + 28) / 2 / 500 = 0.068.
    const auto [cw, ch] = TimestampRenderer::normalizedHalfExtents(custom, 1000, 500);
    EXPECT_DOUBLE_EQ(cw, 40.0 / 2 / 1000) << "no text measured: only the padding";
    EXPECT_DOUBLE_EQ(ch, (40 + 2 * 0.35 * 40) / 2 / 500);

    ProjectModel both = custom;
    both.timestampType = QStringLiteral("both");
    // A long date pattern makes the date clearly wider than "HH:mm", so the comparison of "both"
    // with "time" does not hang on a few pixels.
    both.timestampDateFormat = QStringLiteral("EEE dd MMMM yyyy");
    ProjectModel time = both;
    time.timestampType = QStringLiteral("time");
    const double wBoth = TimestampRenderer::normalizedHalfExtents(both, 1000, 500).first;
    const double wTime = TimestampRenderer::normalizedHalfExtents(time, 1000, 500).first;
    EXPECT_GT(wTime, cw);
    EXPECT_GT(wBoth, wTime) << "the longer date text sets the width";
    // The height depends on the font size and not on the text, so it equals that of the custom
    // stamp.
    EXPECT_DOUBLE_EQ(TimestampRenderer::normalizedHalfExtents(both, 1000, 500).second, ch);
}
