// The high-resolution check and the converter over real ffmpeg clips: which videos
// count as high resolution or 4K, the offer's words, the height cap (a copied rotation
// included), reusing a converted copy, the queue with a cancelled first job, a file made
// at the target during the run, and the thinned progress.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

#include "app/services/media_normalize_service.h"
#include "app/widgets/live_convert_chip.h"
#include "app/widgets/live_convert_dialog.h"
#include "app/widgets/live_high_res_dialog.h"
#include "app/widgets/live_video_convert.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/ink_contrast.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using Checked = LiveHighRes::Checked;

namespace {

// A one-second clip; an odd width needs a picture format without halved chroma.
bool oneSecondClip(const QString& path, int w, int h)
{
    // The source is asked for at an even width and then scaled to the exact one: 1921 gives a 1922
    // source, scaled back to 1921 and kept in yuv444p, because yuv420p cannot hold an odd width.
    return testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w + w % 2).arg(h),
                                "-t", "1", "-vf", QStringLiteral("scale=%1:%2").arg(w).arg(h),
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", w % 2 ? "yuv444p" : "yuv420p",
                                path});
}

// A clip of `seconds`: longer ones repeat a one-second clip, copied rather than encoded
// again, as long to convert and far cheaper to make.
bool convertClip(const QString& path, int w, int h, int seconds = 1)
{
    if (seconds <= 1)
        return oneSecondClip(path, w, h);
    // The intermediate name still ends in .mp4, since ffmpeg picks the container from the
    // extension.
    const QString second = path + QStringLiteral(".second.mp4");
    // -stream_loop counts the extra passes, not the total: 6 seconds asks for 5 repeats after the
    // first pass. The copy step is skipped when the one-second clip could not be made.
    const bool made = oneSecondClip(second, w, h)
                      && testsupport::ffmpeg({"-stream_loop", QString::number(seconds - 1), "-i", second, "-c", "copy", path});
    // Removed whether or not the copy worked, so that the clips folder holds just the clip that
    // was asked for.
    QFile::remove(second);
    return made;
}

// Gives each test a fresh home, a reset converter and two hooks: the real probe with a log of its
// calls, and an offer that returns `answer` without showing a dialog. Tests that want the real
// offer dialog clear the second hook themselves.
class LiveConvert : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the user's Downloads folder into the isolated home, so that a lookup of it does
        // not lead to the real one.
        testsupport::writeFile(home.path("config/user-dirs.dirs"),
                               QStringLiteral("XDG_DOWNLOAD_DIR=\"%1\"\n").arg(home.path("Downloads")).toUtf8());
        QDir().mkpath(home.path("clips"));
        // The converter is one instance for the whole process, so a queue, an error or a progress
        // value from an earlier test would otherwise carry over into this one.
        LiveVideoConvert::instance().resetForTesting();
        // The path is logged before the real probe runs, so `probes` counts actual probe calls; a
        // result taken from a cache leaves no entry. The path is taken by value because the
        // coroutine still needs it after suspending.
        LiveVideoConvert::probeFunctionForTesting() = [this](QString path) -> QCoro::Task<std::optional<NormalizeProbe>> {
            probes.push_back(path);
            auto probing = MediaNormalizeService::probe(path, true);
            co_return co_await probing;
        };
        // Stores the title the user would have read, built from the same count and 4K flag, and
        // answers at once with whatever `answer` holds at that moment.
        LiveHighRes::setOfferFunctionForTesting([this](int count, bool any4K) {
            offers.push_back(LiveHighRes::offerTitle(count, any4K).toStdString());
            return answer;
        });
    }
    void TearDown() override
    {
        // The converter is reset before its hooks go. Both hooks capture this fixture and are
        // stored outside it, so leaving them set would let a later call reach a destroyed object.
        LiveVideoConvert::instance().resetForTesting();
        LiveVideoConvert::probeFunctionForTesting() = {};
        LiveHighRes::setOfferFunctionForTesting({});
    }
    QString clip(const char* name, int w, int h, int seconds = 1)
    {
        const QString path = home.path(std::string("clips/") + name);
        // A failed encode is recorded without stopping the test, and the path is returned all the
        // same; the clip's name in the message tells which one failed.
        EXPECT_TRUE(convertClip(path, w, h, seconds)) << name;
        return path;
    }
    // A clip of one picture, for checks of its size alone (the probe, a whole conversion's
    // size): a tenth of the cost of a second of 4K to make and to convert.
    QString stillClip(const char* name, int w, int h)
    {
        const QString path = home.path(std::string("clips/") + name);
        // Uses the same even-width source and chroma choice as the one-second clip, but -frames:v
        // 1 ends the output after a single picture.
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1x%2:rate=30").arg(w + w % 2).arg(h),
                                         "-frames:v", "1", "-vf", QStringLiteral("scale=%1:%2").arg(w).arg(h), "-c:v",
                                         "libx264", "-preset", "ultrafast", "-pix_fmt", w % 2 ? "yuv444p" : "yuv420p", path}))
            << name;
        return path;
    }

    testsupport::IsolatedHome home;
    // Parent for the dialogs and the chip, and the context object of one signal connection; it
    // stays hidden unless a test shows it.
    QWidget screen;
    std::vector<QString> probes;
    std::vector<std::string> offers;
    // What the next offer returns: a height converts to that height, 0 keeps the sources as they
    // are, and an empty value cancels the whole check.
    std::optional<int> answer = 1080;
};

TEST(LiveConvertRules, NamesCapsWordsAndImages)
{
    // Only the last extension is cut, so "match.final.mov" keeps "match.final" before the height
    // is added.
    EXPECT_EQ(LiveVideoConvert::destFor("/v/clips/match.final.mov", 1080), "/v/clips/match.final_1080p.mp4");
    // A bare file name gets an explicit "./" folder.
    EXPECT_EQ(LiveVideoConvert::destFor("clip.mov", 720), "./clip_720p.mp4");
    // A leading dot starts a hidden file's name and is not an extension, so the stem stays ".clip"
    // and not an empty string.
    EXPECT_EQ(LiveVideoConvert::destFor("/v/.clip", 720), "/v/.clip_720p.mp4");
    EXPECT_EQ(LiveVideoConvert::stemOf("/v/.clip"), ".clip");

    // The chosen height applies to the short side of the picture as displayed, while the cap is
    // the displayed height. 3840x2160 turned by 90 is shown as 2160x3840, so 1080 gives 1080 x
    // 3840 / 2160 = 1920; a turn of 180 leaves it at 1080. 1440x2562 at 720 gives 1281, raised to
    // the even 1282.
    const struct {
        int w, h, rotation, chosen, cap;
    } caps[] = {{3840, 2160, 0, 1080, 1080}, {3840, 2160, 90, 1080, 1920}, {3840, 2160, -270, 1080, 1920},
                {3840, 2160, 180, 1080, 1080}, {2160, 3840, 0, 1080, 1920}, {1440, 2562, 0, 720, 1282},
                {1080, 1080, 0, 720, 720}};
    for (const auto& c : caps) {
        NormalizeProbe p;
        p.width = c.w;
        p.height = c.h;
        p.rotation = c.rotation;
        EXPECT_EQ(LiveHighRes::maxHeightFor(p, c.chosen), c.cap) << c.w << "x" << c.h << " r" << c.rotation;
    }

    // The suffix is compared without regard to case, and only the last one counts: "b.png.mov" is
    // a video.
    EXPECT_TRUE(LiveHighRes::isImage("/a/B.JpEg"));
    EXPECT_TRUE(LiveHighRes::isImage("/a/b.WEBP"));
    EXPECT_FALSE(LiveHighRes::isImage("/a/b.png.mov"));
    EXPECT_EQ(LiveHighRes::offerTitle(1, false), "This video is high resolution");
    EXPECT_EQ(LiveHighRes::offerTitle(2, true), "2 videos are 4K");
    EXPECT_TRUE(LiveHighRes::offerBody(true).startsWith("4K video needs a strong computer."));
}

TEST(LiveConvertRules, ProgressIsThinnedToHalfPercentSteps)
{
    LiveVideoConvert& c = LiveVideoConvert::instance();
    c.resetForTesting();
    std::vector<double> stored;
    // Declared after `stored`, so it is destroyed first and takes the connection with it; the
    // converter outlives this test and must not push into a dead vector.
    QObject listening;
    QObject::connect(&c, &LiveVideoConvert::changed, &listening, [&] { stored.push_back(c.progress()); });
    // 0.103 is 0.2 points past the stored 0.101 and sends no signal; 0.107 is 0.6 points past it
    // and does. 1.2 is held to 1.0.
    for (double v : {0.101, 0.103, 0.107, 1.2})
        c.reportProgress(v);
    EXPECT_EQ(stored, (std::vector<double>{0.101, 0.107, 1.0}));
    c.resetForTesting();
}

TEST_F(LiveConvert, CheckFindsHighResolutionVideosAndReusesCopies)
{
    const QString full = stillClip("full.mp4", 1920, 1080);
    // One pixel over the 1920 limit, to pin the boundary from above; full.mp4 pins it from below.
    const QString wide = stillClip("wide.mp4", 1921, 1080);
    const QString cinema = stillClip("cinema.mp4", 2560, 1080);
    const QString uhd = stillClip("uhd.mp4", 3840, 2160);
    const QString picture = home.path("clips/still.PNG");
    // The content is no picture at all, so the check can only be going by the file name.
    ASSERT_TRUE(testsupport::writeFile(picture, "x"));

    // Pictures only: unchanged, no probe, no offer.
    auto pictures = run(LiveHighRes::check(&screen, {picture}));
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->paths, QStringList{picture});
    EXPECT_TRUE(probes.empty());

    // 1920 wide is not high resolution.
    EXPECT_TRUE(run(LiveHighRes::check(&screen, {full}))->conversions.isEmpty());
    EXPECT_TRUE(offers.empty());

    // A short side of 1080 stays at 1080 and is converted at 720.
    auto at1080 = run(LiveHighRes::check(&screen, {picture, wide, cinema}));
    // One question covers both videos, and the picture in the same list is not counted.
    ASSERT_EQ(offers, std::vector<std::string>{"2 videos are high resolution"});
    // The paths come back in the order given, pictures and videos mixed.
    EXPECT_EQ(at1080->paths, (QStringList{picture, wide, cinema}));
    EXPECT_TRUE(at1080->conversions.isEmpty());
    answer = 720;
    auto at720 = run(LiveHighRes::check(&screen, {wide, cinema}));
    // Now both short sides of 1080 exceed the chosen 720, so each source is mapped to its target
    // height.
    EXPECT_EQ(at720->conversions, (QMap<QString, int>{{wide, 720}, {cinema, 720}}));
    // The three are full, wide and cinema: asking about the last two again at 720 used the results
    // already held.
    EXPECT_EQ(probes.size(), 3u) << "one probe per path";

    // An existing copy with content is used in place of the source; an empty one is not.
    answer = 1080;
    // Four bytes of text pass as a copy, so what counts is that the file exists and is not empty;
    // it is not decoded.
    ASSERT_TRUE(testsupport::writeFile(LiveVideoConvert::destFor(uhd, 1080), "copy"));
    auto reused = run(LiveHighRes::check(&screen, {uhd}));
    EXPECT_EQ(offers.back(), "This video is 4K");
    EXPECT_EQ(reused->paths, QStringList{LiveVideoConvert::destFor(uhd, 1080)});
    EXPECT_TRUE(reused->conversions.isEmpty());
    ASSERT_TRUE(testsupport::writeFile(LiveVideoConvert::destFor(uhd, 1080), ""));
    EXPECT_EQ(run(LiveHighRes::check(&screen, {uhd}))->conversions, (QMap<QString, int>{{uhd, 1080}}));

    // Keeping the original gives the source back, with the empty file still lying at the target.
    answer = 0;
    EXPECT_EQ(run(LiveHighRes::check(&screen, {uhd}))->paths, QStringList{uhd});
    // Cancelling yields no result at all, which a caller can tell from the unchanged list that 0
    // gives.
    answer = std::nullopt;
    EXPECT_FALSE(run(LiveHighRes::check(&screen, {uhd})));
}

TEST_F(LiveConvert, ACopiedRotationMakesAPortraitCap)
{
    const QString cinema = stillClip("cinema.mp4", 2560, 1080);
    const QString turned = home.path("clips/turned.mp4");
    // With -c copy the pictures stay 2560x1080 and only the rotation note is added, so the
    // portrait shape is visible solely through the probe.
    ASSERT_TRUE(testsupport::ffmpeg({"-i", cinema, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));
    const auto probe = run(MediaNormalizeService::probe(turned, true));
    ASSERT_TRUE(probe);
    // A quarter turn may be reported as 90, -90 or 270; the absolute value modulo 180 is 90 for
    // each.
    EXPECT_EQ(std::abs(probe->rotation) % 180, 90);
    EXPECT_EQ(LiveHighRes::maxHeightFor(*probe, 720), 1708); // 720 x 2560 / 1080 = 1706.7, then even
}

TEST_F(LiveConvert, QueuedJobsRunInTurnAndCancelStopsOnlyTheRunningOne)
{
    // Six seconds of 4K keep the first job busy long enough to be cancelled midway; the second is
    // a single picture, so that finishing it is quick.
    const QString first = clip("first.mp4", 3840, 2160, 6);
    const QString second = stillClip("second.mp4", 2560, 1440);
    LiveVideoConvert& c = LiveVideoConvert::instance();
    std::vector<std::string> ended;
    QObject::connect(&c, &LiveVideoConvert::changed, &screen, [&] {
        // Notes an error only when nothing is running, so that progress signals during a job add
        // nothing. The successful second job must not add an entry either.
        if (!c.running() && c.lastError())
            ended.push_back(c.lastError()->toStdString());
    });

    // Both jobs are queued before either is awaited, so the second has to wait its turn.
    auto one = c.enqueue(first, 720);
    auto two = c.enqueue(second, 720);
    // Waiting for progress above zero makes the cancel hit a conversion that is under way and not
    // one still starting.
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.isConverting(first) && c.progress() > 0; }, 120000));
    EXPECT_FALSE(c.isConverting(second));
    c.cancel();
    EXPECT_FALSE(run(std::move(one)));
    EXPECT_EQ(ended, std::vector<std::string>{"cancelled"});
    // The cancelled job leaves no partial file at its target.
    EXPECT_FALSE(QFileInfo::exists(LiveVideoConvert::destFor(first, 720)));

    // The queue went on by itself after the cancel; nothing queued the second job again.
    const std::optional<QString> made = run(std::move(two));
    ASSERT_TRUE(made) << c.lastError().value_or("").toStdString();
    EXPECT_EQ(*made, LiveVideoConvert::destFor(second, 720));
    // Reads the height from the finished file: 2560x1440 is landscape, so its height is the short
    // side and equals the chosen 720.
    EXPECT_EQ(testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=height", "-of", "csv=p=0", *made}),
              "720");
    EXPECT_FALSE(c.running());
}

// A long clip name is cut to the name label's own width, measured in the label's bold face;
// the dialog is drawn in the studio's look.
TEST_F(LiveConvert, TheProgressCutsALongNameAndTakesTheStudiosLook)
{
    // The name is far too long for a dialog 320 wide, and two seconds of 4K keep the job running
    // while the dialog is examined.
    const QString source = clip("a-long-clip-name-from-the-evening-bulletin-field-camera-two.mp4", 3840, 2160, 2);
    LiveVideoConvert& c = LiveVideoConvert::instance();
    auto job = c.enqueue(source, 720);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.isConverting(source); }, 120000));
    // Over a dark studio the dialog takes the studio's ground and ink, as the offer does.
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    LiveConvertDialog dialog(&screen);
    dialog.resize(320, dialog.sizeHint().height());
    dialog.setVisible(true);
    auto* name = dialog.findChild<QLabel*>(QStringLiteral("convertName"));
    ASSERT_NE(name, nullptr);
    // The label has a width and a cut text only after layout, so the checks wait for both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return name->width() > 0 && !name->text().isEmpty(); }));
    EXPECT_EQ(name->font().weight(), QFont::DemiBold);
    // U+2026 is the single ellipsis character; the cut is at the end, so the start of the name
    // stays readable.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("a-long-clip"))) << name->text().toStdString();
    // Measured with the label's own font, because semi-bold text is wider than regular and a cut
    // measured in the regular face could overflow.
    EXPECT_LE(QFontMetrics(name->font()).horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_TRUE(testsupport::saveShot(&dialog, QStringLiteral("live_convert_long_name_dark")));
    // Pixel (4, 4) lies in the corner, on bare ground. QImage returns the alpha byte too, so the
    // palette colour is made opaque before comparing.
    EXPECT_EQ(dialog.grab().toImage().pixel(4, 4), LivePalette::dark().bg | 0xFF000000u);
    EXPECT_GE(testsupport::contrastRatio(name->palette().color(name->foregroundRole()).rgb(), LivePalette::dark().bg), 4.5);
    // The job is cancelled and then awaited, so the conversion has ended before the test leaves.
    c.cancel();
    EXPECT_FALSE(run(std::move(job)));
}

TEST_F(LiveConvert, AFileMadeAtTheTargetDuringTheRunIsKept)
{
    const QString source = clip("source.mp4", 2560, 1440, 2);
    LiveVideoConvert& c = LiveVideoConvert::instance();
    auto job = c.enqueue(source, 720);
    // The file has to appear after the job has started; one that was there beforehand would test a
    // different case.
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.isConverting(source); }, 60000));
    const QString target = LiveVideoConvert::destFor(source, 720);
    ASSERT_TRUE(testsupport::writeFile(target, "the user's own file"));
    const std::optional<QString> made = run(std::move(job));
    // A taken target does not fail the job: it still returns a finished file, at another path.
    ASSERT_TRUE(made);
    EXPECT_NE(*made, target) << "the copy stays in the normaliser's folder";
    EXPECT_TRUE(QFileInfo(*made).isFile());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the user's own file");
}

// The offer, the progress dialog and the chip as a user sees them on a real X server:
// <build>/screenshots/live_convert_{offer,progress,chip}_xvfb.png.
// The question is asked over the studio: in the dark studio of a light app its ground is
// the studio's dark one and its title and choices read on it.
TEST_F(LiveConvert, TheOfferTakesTheStudiosDarkLook)
{
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    // SetUp installed an offer that answers by itself; clearing it brings up the real dialog.
    LiveHighRes::setOfferFunctionForTesting({});
    screen.resize(900, 600);
    screen.show();
    auto asking = LiveHighRes::offer(&screen, 1, false);
    QDialog* offer = nullptr;
    // The offer is a suspended task here and its dialog is found by object name, looked up again
    // at each poll until it is visible.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        offer = screen.findChild<QDialog*>(QStringLiteral("liveHighResOffer"));
        return offer && offer->isVisible();
    }));
    EXPECT_TRUE(testsupport::saveShot(offer, QStringLiteral("live_convert_offer_dark")));
    const QImage picture = offer->grab().toImage();
    EXPECT_EQ(picture.pixel(4, 4), LivePalette::dark().bg | 0xFF000000u) << "the ground stays the app's light one";
    for (const char* name : {"offerTitle", "offer720"}) {
        auto* words = offer->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(words, nullptr) << name;
        EXPECT_GE(testsupport::contrastRatio(words->palette().color(words->foregroundRole()).rgb(), LivePalette::dark().bg),
                  4.5)
            << name;
    }
    // Cancel ends the awaited offer with an empty value, unlike keeping the original, which is 0.
    offer->findChild<QPushButton*>(QStringLiteral("offerCancel"))->click();
    EXPECT_EQ(run(std::move(asking)), std::nullopt);
}

TEST_F(LiveConvert, ShotsOfOfferProgressAndChip)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on Xvfb (app_live_convert_xvfb)";
    LiveHighRes::setOfferFunctionForTesting({});
    screen.resize(900, 600);
    screen.show();
    auto asking = LiveHighRes::offer(&screen, 2, true);
    QDialog* offer = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        offer = screen.findChild<QDialog*>(QStringLiteral("liveHighResOffer"));
        return offer && offer->isVisible();
    }));
    EXPECT_TRUE(testsupport::saveShot(offer, QStringLiteral("live_convert_offer_xvfb")));
    // Accepting without touching the choices gives 1080, the height selected at the start.
    offer->findChild<QPushButton*>(QStringLiteral("offerGo"))->click();
    EXPECT_EQ(run(std::move(asking)), 1080);

    const QString source = clip("long.mp4", 3840, 2160, 6);
    LiveVideoConvert& c = LiveVideoConvert::instance();
    auto job = c.enqueue(source, 720);
    // Owned by `screen`. It is made after the job was queued and has to pick up a conversion
    // already in progress.
    auto* chip = new LiveConvertChip(&screen);
    chip->move(20, 20);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.progress() > 0.05; }, 120000));
    // No layout places the chip, so it is given its preferred size by hand once its text is there.
    chip->resize(chip->sizeHint());
    EXPECT_TRUE(chip->isVisible());
    EXPECT_TRUE(chip->labelText().startsWith(QStringLiteral("Converting ")));
    EXPECT_TRUE(testsupport::saveShot(chip, QStringLiteral("live_convert_chip_xvfb")));
    auto showing = LiveConvertDialog::show(&screen);
    LiveConvertDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        dialog = screen.findChild<LiveConvertDialog*>();
        return dialog && dialog->isVisible();
    }));
    EXPECT_FALSE(chip->isVisible()) << "the chip hides while the dialog is open";
    EXPECT_EQ(dialog->titleText(), QStringLiteral("Converting to 720p"));
    EXPECT_TRUE(testsupport::saveShot(dialog, QStringLiteral("live_convert_progress_xvfb")));
    // Minimizing ends the awaited dialog but not the conversion: the chip comes back and the job
    // still has to be cancelled.
    dialog->minimize();
    run(std::move(showing));
    EXPECT_TRUE(chip->isVisible());
    c.cancel();
    EXPECT_FALSE(run(std::move(job)));
    // With no job left there is nothing to show, so the chip hides by itself.
    EXPECT_FALSE(chip->isVisible());
}

} // namespace
