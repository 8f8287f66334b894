// The graphics download queue against the fake backend (slots, priority lane, shared
// transfers, failures that leave nothing behind), the decode state and free space,
// and the brightness-keyed thumbnails.
#include <algorithm>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/services/asset_cache_service.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/gfx_decode_service.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "gfx_test_support.h"
#include "support/run_task.h"

using namespace gfxtest;
using testsupport::run;

namespace {

// The queue is reached through static calls, so its counts and limits belong to the process and
// not to a fixture object. What one test leaves running or changed would be seen by the next.
class GfxQueue : public GfxFixture {
protected:
    // 600 bytes in pieces of 100, 80 ms apart.
    void serveSlow(const std::string& path, int pauseMs = 80)
    {
        // Six pieces make the length of a transfer depend on pauseMs: roughly 0.1 s at 20, 0.5 s
        // at 80 and 1.2 s at 200. The slot test relies on these gaps to know which transfer ends
        // first.
        FakeResponse slow = FakeResponse::bytes(std::string(600, 'g'), "video/mp4");
        slow.chunkBytes = 100;
        slow.chunkPauseMs = pauseMs;
        backend.on("GET", path, slow);
    }
    // No name filter is given, so an unfinished .part file shows up here just as a finished clip
    // does.
    QStringList folderEntries() const { return QDir(GfxFileCacheService::folder()).entryList(QDir::Files); }
};

TEST(GfxQueueNames, KeysAndExtensions)
{
    // djb2 kept to 31 bits: 5381 * 33 + 'a' = 177670.
    EXPECT_EQ(GfxFileCacheService::stableHash(QStringLiteral("a")), QString::number(177670, 16));
    // With no characters to mix in, the expected value is the bare djb2 seed.
    EXPECT_EQ(GfxFileCacheService::stableHash(QString()), QString::number(5381, 16));
    // The key joins the template id and the hash in hexadecimal: 177670 is 2b606 in base 16.
    EXPECT_EQ(GfxFileCacheService::keyFor(42, QStringLiteral("a")), QStringLiteral("gfx_42_2b606"));

    struct Case {
        const char* url;
        const char* ext;
    };
    // The query is cut off before the last dot is looked for, otherwise "v=1.2" would give "2".
    // What follows the dot is lowered in case and must be short and purely alphanumeric; an empty,
    // overlong or otherwise unfit ending falls back to mp4.
    const Case cases[] = {
        {"https://h.test/g/clip.WEBM?v=1.2", "webm"},
        {"https://h.test/g/clip.mp4", "mp4"},
        {"https://h.test/g/clip.mov", "mov"},
        {"https://h.test/g/noext", "mp4"}, // the last dot lies in the host name
        {"https://h.test/g/clip.toolong", "mp4"},
        {"https://h.test/g.a/b", "mp4"},
        {"https://h.test/g/clip.", "mp4"},
        {"https://h.test/g/clip.m-4", "mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfxFileCacheService::extensionOf(QString::fromLatin1(c.url)), QString::fromLatin1(c.ext)) << c.url;
}

// Five ordinary requests and one priority request compete for three slots. Clips 1 to 3 take the
// slots, 4 and 5 wait, and 6 comes last but must start as soon as clip 1 ends.
TEST_F(GfxQueue, AtMostThreeAtOnceAndThePriorityRequestGoesFirst)
{
    // The first transfer ends well before the other two, so one slot frees at a time
    // and the next request to start is the one the queue chose.
    serveSlow("/g/clip1.mp4", 20);
    // Clips 2 and 3 pause 200 ms a piece and so hold their slots for about a second, while clip 1
    // is done after about a tenth of that. The first free slot therefore appears when 4, 5 and 6
    // are all waiting.
    for (int i = 2; i <= 6; ++i)
        serveSlow("/g/clip" + std::to_string(i) + ".mp4", i <= 3 ? 200 : 80);
    // QCoro tasks start running when they are created, so each call below has already taken a slot
    // or joined the queue when it returns. The vector keeps the tasks until their results are
    // collected.
    std::vector<QCoro::Task<std::optional<QString>>> tasks;
    for (int i = 1; i <= 5; ++i)
        tasks.push_back(GfxFileCacheService::download(i, url("/g/clip" + std::to_string(i) + ".mp4")));
    tasks.push_back(GfxFileCacheService::download(6, url("/g/clip6.mp4"), {}, true));
    // Both counts are read before the event loop turns again, so no transfer can have ended yet:
    // six requests split into three running and three waiting.
    EXPECT_EQ(GfxFileCacheService::activeCount(), 3);
    EXPECT_EQ(GfxFileCacheService::waitingCount(), 3);

    for (auto& t : tasks)
        EXPECT_TRUE(run(std::move(t)).has_value());
    // This is the server's own count of overlapping requests. Exactly 3 shows both that the limit
    // held to the end and that the queue used all its slots.
    EXPECT_EQ(backend.maxInFlight(), 3);
    const auto seen = backend.requests();
    ASSERT_EQ(seen.size(), 6u);
    // The first three may reach the server in any order (one of them can even finish
    // before another arrives); the priority request must come before both earlier waiters.
    const auto arrival = [&](const std::string& path) {
        // The position in the server's request list stands for the start order. A path that was
        // never requested would give seen.size(), which is why the number of requests is asserted
        // first.
        return std::find_if(seen.begin(), seen.end(), [&](const auto& r) { return r.path == path; }) - seen.begin();
    };
    EXPECT_LT(arrival("/g/clip6.mp4"), arrival("/g/clip4.mp4")) << "the priority request overtakes the earlier waiters";
    EXPECT_LT(arrival("/g/clip6.mp4"), arrival("/g/clip5.mp4"));
    EXPECT_EQ(GfxFileCacheService::activeCount(), 0);
}

// The second call comes while the first transfer is still running and must join it. Later calls
// then show where sharing ends (another template id) and that a finished file costs no request.
TEST_F(GfxQueue, TwoCallsForOneFileShareOneTransfer)
{
    // The 5003 bytes go out as five pieces of 1000 and a last one of 3. The different ending makes
    // a lost or cut final piece change the hash.
    const QByteArray body = QByteArray(5000, 'x') + QByteArrayLiteral("end");
    FakeResponse served = FakeResponse::bytes(body.toStdString(), "video/mp4");
    served.chunkBytes = 1000;
    served.chunkPauseMs = 20;
    backend.on("GET", "/g/shared.webm", served);
    std::vector<double> first, second;
    // The callbacks write to the vectors by reference, so the vectors are declared before the
    // tasks and outlive them. Neither task is awaited until both calls are made, which is what
    // makes them overlap.
    auto a = GfxFileCacheService::download(7, url("/g/shared.webm"), [&](double f) { first.push_back(f); });
    auto b = GfxFileCacheService::download(7, url("/g/shared.webm"), [&](double f) { second.push_back(f); });
    const std::optional<QString> pa = run(std::move(a));
    const std::optional<QString> pb = run(std::move(b));
    ASSERT_TRUE(pa);
    EXPECT_EQ(pa, pb);
    EXPECT_EQ(backend.requestCount(), 1u);
    EXPECT_TRUE(second.empty()) << "only the caller that started the transfer sees its progress";
    ASSERT_FALSE(first.empty());
    EXPECT_DOUBLE_EQ(first.back(), 1.0);
    EXPECT_TRUE(pa->endsWith(QStringLiteral(".webm")));
    EXPECT_EQ(sha256(fileBytes(*pa)), sha256(body)) << "the cached file is the served one";
    EXPECT_EQ(GfxFileCacheService::cachedPathSync(7, url("/g/shared.webm")), pa);

    // The same URL under another template is another file.
    const std::optional<QString> other = run(GfxFileCacheService::download(8, url("/g/shared.webm")));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *pa);
    // A finished download is answered from memory, with 1.0 at once.
    double reported = 0;
    EXPECT_EQ(run(GfxFileCacheService::download(7, url("/g/shared.webm"), [&](double f) { reported = f; })), pa);
    EXPECT_DOUBLE_EQ(reported, 1.0);
    // One request was for template 7 and one for template 8; the repeated call for 7 added none.
    EXPECT_EQ(backend.requestCount(), 2u);
}

TEST_F(GfxQueue, FailedTransfersLeaveNothingBehind)
{
    // Sends 500 of 3000 bytes and then goes silent for 3 s. The stall limit of 400 ms set below
    // ends it long before the limit on the whole transfer would.
    FakeResponse stalled = FakeResponse::bytes(std::string(3000, 's'));
    stalled.chunkBytes = 500;
    stalled.stallAfterBytes = 500;
    stalled.stallMs = 3000;
    // The connection ends after 500 of the 1000 announced bytes, so the length check has to turn a
    // transfer that looks finished into a failure.
    FakeResponse shortBody = FakeResponse::bytes(std::string(500, 's'));
    shortBody.announcedLength = 1000;
    // 4000 bytes in pieces of 100 make 40 pieces. The gaps of 100 ms stay under the stall limit of
    // 400 ms, so only the 1500 ms limit on the whole transfer can stop this one.
    FakeResponse endless = FakeResponse::bytes(std::string(4000, 'e'));
    endless.chunkBytes = 100;
    endless.chunkPauseMs = 100; // keeps flowing, but needs 4 s in all
    backend.on("GET", "/g/stalled.mp4", stalled);
    backend.on("GET", "/g/short.mp4", shortBody);
    backend.on("GET", "/g/missing.mp4", FakeResponse::text("gone", 404));
    backend.on("GET", "/g/empty.mp4", FakeResponse::bytes(""));
    backend.on("GET", "/g/slow.mp4", endless);
    // The current limits are copied and two of them lowered, so the other settings keep their
    // values. This has to happen before the first download below starts.
    GfxFileCacheService::Limits limits = GfxFileCacheService::limits();
    limits.stallMs = 400;
    limits.wholeMs = 1500;
    GfxFileCacheService::setLimitsForTesting(limits);

    // The paths run one after another and the folder is checked after each, so a leftover file
    // points to the failure that caused it. An empty body with a good status counts as a failure
    // too.
    for (const char* path : {"/g/stalled.mp4", "/g/short.mp4", "/g/missing.mp4", "/g/empty.mp4", "/g/slow.mp4"}) {
        EXPECT_FALSE(run(GfxFileCacheService::download(1, url(path))).has_value()) << path;
        EXPECT_EQ(folderEntries(), QStringList()) << path << ": no .part and no cached file";
        EXPECT_FALSE(GfxFileCacheService::cachedPathSync(1, url(path)).has_value()) << path;
    }
    // There are three slots and five failures, so if each failure kept its slot, the fourth
    // download would already wait for ever.
    EXPECT_EQ(GfxFileCacheService::activeCount(), 0) << "every way out gives the slot back";
    EXPECT_FALSE(run(GfxFileCacheService::download(1, QString())).has_value());
}

TEST_F(GfxQueue, AnExtensionHoldingASlashBecomesMp4InTheFolderItself)
{
    // The last dot of this path is followed by "a/b". Put into the file name as it stands, the
    // slash would move the file into a subfolder.
    backend.on("GET", "/g.a/b", FakeResponse::bytes("graphics"));
    const std::optional<QString> path = run(GfxFileCacheService::download(3, url("/g.a/b")));
    ASSERT_TRUE(path);
    EXPECT_EQ(QFileInfo(*path).absolutePath(), GfxFileCacheService::folder());
    EXPECT_EQ(QFileInfo(*path).fileName(), GfxFileCacheService::keyFor(3, url("/g.a/b")) + QStringLiteral(".mp4"));
}

// Covers the parts of the decode service that need no decoding: the state of an unknown key, the
// key taken from a URL, the legacy folder and the free space.
TEST(GfxDecode, StatesKeysAndFreeSpace)
{
    testsupport::IsolatedHome home;
    // A key that nothing has touched is a valid question: the answer is an idle state with zeros,
    // not an error.
    const GfxDecodeState s = GfxDecodeService::instance().getState(QStringLiteral("never-seen"));
    EXPECT_EQ(s.status, GfxDecodeStatus::idle);
    EXPECT_EQ(s.value, 0);
    EXPECT_EQ(s.progress, 0.0);

    const QString slashUrl = QStringLiteral("https://h.test/g/");
    // The hash comes as hexadecimal text but goes into the key in decimal, so a hash of "ff" would
    // give gfx_255.
    const QString hashKey = QStringLiteral("gfx_") + QString::number(AssetCacheService::urlHash(slashUrl).toUInt(nullptr, 16));
    struct Case {
        QString url;
        QString key;
    };
    // The key is the last path segment without its query, cut at its last dot, so "a.b.webm" keeps
    // "a.b". If nothing is left, as after a closing slash or for ".mp4", the hash of the URL takes
    // its place.
    const Case cases[] = {
        {QStringLiteral("https://h.test/g/intro.mp4?v=2"), QStringLiteral("intro")},
        {QStringLiteral("https://h.test/g/a.b.webm"), QStringLiteral("a.b")},
        {QStringLiteral("https://h.test/g/noext"), QStringLiteral("noext")},
        {slashUrl, hashKey},
        {QStringLiteral("https://h.test/g/.mp4"),
         QStringLiteral("gfx_") +
             QString::number(AssetCacheService::urlHash(QStringLiteral("https://h.test/g/.mp4")).toUInt(nullptr, 16))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GfxDecodeService::gfxKeyFromUrl(c.url), c.key) << c.url.toStdString();

    EXPECT_EQ(GfxDecodeService::legacyCacheRoot(), AppDirs::files() + QStringLiteral("/cache/gfxdecodefolder"));
    // df can only report on a path that exists, so the folder is made before either reading.
    ASSERT_TRUE(QDir().mkpath(AppDirs::files()));
    const qint64 ours = GfxDecodeService::getFreeSpaceMB();
    const QStringList df = QString::fromUtf8(runTool(QStringLiteral("df"), {QStringLiteral("-m"), QStringLiteral("--output=avail"),
                                                                             AppDirs::files()}))
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading line and one value. The value is read by index below, so this must stop the test
    // if df printed anything else.
    ASSERT_EQ(df.size(), 2);
    EXPECT_GT(ours, 0);
    // Whole megabytes, not bytes or kibibytes; other tests running beside this one move the
    // free space between the two readings, so they agree only roughly.
    EXPECT_LE(std::abs(ours - df[1].trimmed().toLongLong()), 512);
}

TEST(GfxDecode, CancellingStopsOnlyTheGraphicsRunGroup)
{
    testsupport::IsolatedHome home;
    const QString out = home.path("a.mp4");
    const QString other = home.path("b.mp4");
    // The -re option makes ffmpeg read at the clip's own speed, so 60 seconds of picture take
    // about a minute. Both runs are thus still going when the cancel comes, and -t bounds them if
    // it fails.
    QStringList endless{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-re"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=64x64:rate=10"), QStringLiteral("-t"), QStringLiteral("60")};
    // The output is added to a copy of the list, because << would otherwise change the arguments
    // that the second run uses.
    auto gfx = FFmpegService::run(QStringList(endless) << out, GfxDecodeService::runGroup());
    const FFmpegService::Group exportGroup = FFmpegService::newGroup();
    auto exportRun = FFmpegService::run(QStringList(endless) << other, exportGroup);
    int cleared = 0;
    auto c = QObject::connect(&GfxDecodeService::instance(), &GfxDecodeService::statesCleared, [&] { ++cleared; });
    run(GfxDecodeService::cancelActiveDecodes());
    EXPECT_FALSE(run(std::move(gfx)).ok) << "the graphics run was stopped";
    // The first run has been awaited to its end by now, so the cancel has had its effect and a run
    // still unfinished was really spared.
    EXPECT_FALSE(exportRun.isReady()) << "an export's run goes on";
    EXPECT_EQ(cleared, 0) << "cancelling does not notify";
    run(GfxDecodeService::clearGfxStates());
    EXPECT_EQ(cleared, 1);
    // The handler refers to a local counter while the sender is a shared instance, so the
    // connection must go before the counter does.
    QObject::disconnect(c);
    // The spared run is stopped and awaited here, so that no ffmpeg process is left writing when
    // the test's home goes away.
    run(FFmpegService::cancelAll(exportGroup));
    EXPECT_FALSE(run(std::move(exportRun)).ok);
}

TEST(LumaKey, GreyLevelsToAlpha)
{
    // The values fit a straight ramp, alpha = (grey - 25.5) / 35.7 * 255, clamped at both ends.
    // Grey 43 gives 17.5 / 35.7 * 255 = 125. The pairs 25/26 and 61/62 sit on either side of the
    // two ends.
    const std::pair<int, int> cases[] = {{0, 0}, {25, 0}, {26, 4}, {43, 125}, {51, 182}, {61, 254}, {62, 255}, {255, 255}};
    for (const auto& [grey, alpha] : cases)
        EXPECT_EQ(LumaGfxThumbService::alphaForRgb(grey, grey, grey), alpha) << grey;
}

class LumaThumbs : public GfxFixture {};

// Six grey bars, 40 pixels each, in one 240-wide RGB picture from one lavfi graph
// (kept in RGB, so the grey levels stay exact; no scaling touches them).
QString makeGreyBars(const QString& path)
{
    QString graph;
    const int greys[] = {25, 26, 43, 51, 61, 62};
    // The first arg() fills all three %1 with the same two hex digits, so 25 becomes 0x191919; the
    // second names the pad. Padding with zero keeps the colour at six digits for small levels.
    for (int i = 0; i < 6; ++i)
        graph += QStringLiteral("color=c=0x%1%1%1:s=40x24:d=1,format=rgb24[c%2];")
                     .arg(greys[i], 2, 16, QLatin1Char('0'))
                     .arg(i);
    graph += QStringLiteral("[c0][c1][c2][c3][c4][c5]hstack=inputs=6[out0]");
    return makeMedia(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), graph,
                            QStringLiteral("-frames:v"), QStringLiteral("1")})
               ? path
               : QString();
}

TEST_F(LumaThumbs, GreyFixtureKeyedIntoAPng)
{
    const QString bars = makeGreyBars(tempPath("bars.png"));
    ASSERT_FALSE(bars.isEmpty());
    // Both calls are made before either is awaited, so the second finds the work for the same id
    // and file under way and must end with the same path.
    auto first = LumaGfxThumbService::fromLocal(5, bars);
    auto shared = LumaGfxThumbService::fromLocal(5, bars);
    const std::optional<QString> picture = run(std::move(first));
    ASSERT_TRUE(picture);
    EXPECT_EQ(run(std::move(shared)), picture);
    EXPECT_EQ(*picture, LumaGfxThumbService::folder() + QLatin1Char('/') + LumaGfxThumbService::keyFor(5, bars) +
                            QStringLiteral(".png"));
    EXPECT_EQ(QDir(LumaGfxThumbService::folder()).entryList(QDir::Files), QStringList{QFileInfo(*picture).fileName()})
        << "the frame file is gone";
    const QImage keyed = QImage(*picture).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(keyed.width(), 240);
    // These are the alphas that the ramp test expects for the same six greys, now read from a real
    // picture. Each sample is taken at the middle of its bar, x = 20, 60 and so on to 220, away
    // from the joins.
    const int expected[] = {0, 4, 125, 182, 254, 255};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qAlpha(keyed.pixel(i * 40 + 20, 12)), expected[i]) << "bar " << i;

    // Another template id is another picture; a missing file gives nothing, again and again.
    const std::optional<QString> other = run(LumaGfxThumbService::fromLocal(6, bars));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *picture);
    EXPECT_FALSE(run(LumaGfxThumbService::fromLocal(5, tempPath("none.webm"))).has_value());
    EXPECT_FALSE(run(LumaGfxThumbService::fromLocal(5, QString())).has_value());
}

TEST_F(LumaThumbs, ViewDownloadsThenShowsThePictureOverTheChecker)
{
    const QString clip = tempPath("gfx.webm");
    // The box covers x 80 to 239 and y 45 to 134 of the 320 x 180 picture. The point (120, 67)
    // used below lies inside it at this size and also when scaled to the view's 240 x 135.
    ASSERT_TRUE(makeMedia(clip, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=black:s=320x180:d=1"), QStringLiteral("-f"),
                                 QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("color=c=0xF0C020:s=160x90:d=1"), QStringLiteral("-filter_complex"),
                                 QStringLiteral("[0:v][1:v]overlay=80:45"), QStringLiteral("-c:v"),
                                 QStringLiteral("libvpx"), QStringLiteral("-threads"), QStringLiteral("1"),
                                 QStringLiteral("-frames:v"), QStringLiteral("5")}));
    FakeResponse served = FakeResponse::bytes(fileBytes(clip).toStdString(), "video/webm");
    served.chunkBytes = 1000;
    served.chunkPauseMs = 10;
    backend.on("GET", "/g/thumb.webm", served);
    LumaGfxThumb view(11, url("/g/thumb.webm"));
    view.resize(240, 135);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.state() == LumaGfxThumb::State::shown; }));
    const QImage keyed(view.picturePath());
    EXPECT_EQ(qAlpha(keyed.pixel(5, 5)), 0) << "black keyed out";
    EXPECT_EQ(qAlpha(keyed.pixel(120, 67)), 255) << "the bright box stays";
    saveShot(&view, QStringLiteral("gfx_luma_thumb"));
    // Where the clip is keyed out the catalogue's checker shows: 10 px cells, light
    // grey ground with the darker grey on the odd cells.
    const QImage seen = view.grab().toImage();
    // The shade follows the sum of the cell's column and row: (2, 2) is in cell 0,0 and light,
    // (12, 2) in cell 1,0 and dark, (12, 12) in cell 1,1 and light again.
    EXPECT_EQ(seen.pixelColor(2, 2).name().toStdString(), "#b9bdc4");
    EXPECT_EQ(seen.pixelColor(12, 2).name().toStdString(), "#6e7681");
    EXPECT_EQ(seen.pixelColor(12, 12).name().toStdString(), "#b9bdc4");

    // It starts once shown, so a thumbnail never seen downloads nothing.
    LumaGfxThumb broken(12, url("/g/none.webm"));
    broken.resize(120, 68);
    // A start that was merely queued would happen in this turn of the event loop; without it the
    // next check would prove little.
    QApplication::processEvents();
    EXPECT_FALSE(broken.started());
    broken.show();
    ASSERT_TRUE(waitUntil([&] { return broken.state() == LumaGfxThumb::State::failed; }));
}

} // namespace
