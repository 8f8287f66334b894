// Template graphics: the shape, size and rate rules of the re-encode, and picks of
// lavfi clips through the whole road (probe, re-encode, "Check the frame", the studio's
// chroma tuning) with the output probed, a hostile file name, a cancelled run and the
// PNG still.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include "app/models/studio_data.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/template_editor_screen/gfx_preview_dialog.h"
#include "app/screens/template_editor_screen/template_gfx_still.h"
#include "app/screens/template_editor_screen/template_gfx_video.h"
#include "app/widgets/notice.h"
#include "app/utils/app_dirs.h"
#include "app/services/video_controller.h"
#include "app/widgets/navigator.h"
#include "support/ffmpeg_tool.h"
#include "support/reading_contrast.h"
#include "template_editor_test_support.h"

using namespace tpltest;
using testsupport::ffmpeg;
using testsupport::ffprobe;

namespace {

// Renders a 30 fps test pattern with ffmpeg, for example testsrc2=s=320x240:r=30:d=10.6. Returns
// an empty string when ffmpeg fails, which callers assert on before they pick the clip.
QString makeClip(const testsupport::IsolatedHome& home, const QString& name, const QString& size, double seconds,
                 const QStringList& extra = {})
{
    const QString path = home.path(name.toStdString());
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=s=%1:r=30:d=%2").arg(size).arg(seconds)};
    // ffmpeg applies options to the next file named, so the extras must stand between the first
    // input and the output path. They may also bring in a second input.
    args << extra << path;
    return ffmpeg(args) ? path : QString();
}

// The dialog of this name once shown, or null.
QDialog* dialogNamed(QWidget* screen, const char* name, int ms)
{
    QDialog* found = nullptr;
    waitUntil([&] { return (found = screen->findChild<QDialog*>(QString::fromLatin1(name))) && found->isVisible(); }, ms);
    return found;
}

// Names of the files in the gfx_convert cache folder; the tests take an empty list as proof that a
// pick has cleaned up.
QStringList workFiles()
{
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("gfx_convert"));
    return QDir(folder).entryList(QDir::Files);
}

// Replaces the studio with an opener that answers at once, so a pick can run to its end without a
// user. `seen` receives the data the editor asked with; it must outlive the guard, so tests
// declare it first.
struct StudioGuard {
    explicit StudioGuard(std::optional<StudioData>* seen)
    {
        StudioEditorScreen::setOpener([seen](QWidget*, StudioEditorScreen::Request r) -> QCoro::Task<std::optional<StudioData>> {
            StudioData d = r.data;
            // The answer differs from the request in colour and similarity only, which lets a test
            // tell the studio's values from the editor's own.
            d.chroma.color = 0xFF10E020u;
            d.chroma.similarity = 0.42;
            *seen = r.data;
            co_return d;
        });
    }
    ~StudioGuard() { StudioEditorScreen::setOpener({}); }
};

// Waits for "Check the frame" playing the clip (its first picture shown) and takes it.
bool useThisFrame(QWidget* screen, const QString& shot = QStringLiteral("gfx_check_the_frame_playing"))
{
    // The long wait covers the steps that come before this dialog, the probe and the re-encode.
    auto* check = qobject_cast<GfxPreviewDialog*>(dialogNamed(screen, "gfxCheckDialog", 120000));
    if (!check)
        return false;
    auto* use = check->findChild<QPushButton*>(QStringLiteral("gfxUseThis"));
    // A failed clip also ends this wait, and its button may still be enabled. The checks below
    // then report the failure without stopping, and the click still lets the pick go on.
    if (!waitUntil([&] { return check->isReady() || check->isFailed(); }, 30000) || !use->isEnabled())
        return false;
    EXPECT_TRUE(check->isReady()) << "the re-encoded clip did not play";
    // Ready does not yet mean that a picture has been decoded, so the first frame is awaited
    // separately; otherwise the screenshot could show an empty picture.
    EXPECT_TRUE(waitUntil([&] { return check->player() && !check->player()->currentFrame().isNull(); }, 15000));
    EXPECT_TRUE(check->findChild<QLabel*>(QStringLiteral("gfxCheckFigures"))->text().contains(QStringLiteral("Frame")));
    saveShot(check, shot);
    use->click();
    return true;
}

} // namespace

TEST(TemplateGfxRules, ShapesSizesAndRates)
{
    struct Shape {
        int w, h;
        std::optional<QSize> canvas;
    };
    // Near shapes snap to a canvas and others give none: 1100x1080 is 1.019, close enough to
    // square, and 1920x1088 is 1.765, close to 16:9. 1080x1300 is 0.831, too far from the 0.8 of
    // 4:5. A zero width must give no canvas rather than a division by zero.
    for (const Shape& s : {Shape{1100, 1080, QSize(1080, 1080)}, Shape{1920, 1088, QSize(1280, 720)},
                           Shape{1080, 1300, std::nullopt}, Shape{1440, 1080, std::nullopt},
                           Shape{1080, 1350, QSize(864, 1080)}, Shape{0, 1080, std::nullopt}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        EXPECT_EQ(TemplateGfxVideo::agencyCanvas(s.w, s.h), s.canvas);
    }
    struct Encode {
        QSize in, out;
        int kbps;
    };
    // 3840x2160 is halved, while the upright 1080x1920 stays whole, so the limit does not depend
    // on height alone. Odd sides go up to the next even number (1281x721 becomes 1282x722), as
    // 4:2:0 video needs. The rate follows the output size, not the input, and is the same 3500 for
    // 720x1280 and 1282x722.
    for (const Encode& e : {Encode{{3840, 2160}, {1920, 1080}, 6000}, Encode{{1080, 1920}, {1080, 1920}, 6000},
                            Encode{{720, 1280}, {720, 1280}, 3500}, Encode{{1281, 721}, {1282, 722}, 3500},
                            Encode{{854, 480}, {854, 480}, 2000}, Encode{{640, 360}, {640, 360}, 1200}}) {
        const QSize out = TemplateGfxVideo::encodeSize(e.in.width(), e.in.height());
        EXPECT_EQ(out, e.out);
        EXPECT_EQ(TemplateGfxVideo::bitrateKbps(out), e.kbps);
    }
    // The format name is matched whatever its case. A palette format counts as transparent, since
    // its entries can carry alpha; an unknown name counts as opaque.
    for (const auto& [fmt, alpha] : {std::pair{"yuva420p", true}, std::pair{"ARGB", true}, std::pair{"pal8", true},
                                     std::pair{"yuv420p", false}, std::pair{"unknown", false}})
        EXPECT_EQ(TemplateGfxVideo::hasTransparency(QString::fromLatin1(fmt)), alpha) << fmt;
    // Takes the flag and the three arguments after it, which pins their order too. The buffer is
    // twice the peak rate: 6000k gives 12000k.
    const QStringList args = TemplateGfxVideo::encodeArgs(QStringLiteral("in.mov"), QStringLiteral("out.mp4"), {1920, 1080}, false);
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("-maxrate")), 4),
              (QStringList{"-maxrate", "6000k", "-bufsize", "12000k"}));
    EXPECT_EQ(args.last(), "out.mp4");
    // The alpha byte is dropped from the colour, so 0xFF10E020 is written as #10e020.
    EXPECT_EQ(TemplateGfxVideo::chromaJson(0xFF10E020u, 0.42, 0.05, 0.5),
              R"({"color":"#10e020","threshold":0.42,"softness":0.05,"spill":0.5})");
    // Only the last suffix is exchanged; the dot inside the name stays.
    EXPECT_EQ(TemplateGfxStill::webpName(QStringLiteral("logo.final.png")), "logo.final.webp");
}

TEST(TemplateGfxPick, LengthLimit)
{
    // With ClipJustUnderTheLimitIsTaken this brackets the limit: 10.6 seconds is refused and 10.4
    // is taken, although the message speaks of 10.
    EditorHarness h;
    const QString longClip = makeClip(h.home, QStringLiteral("long.mp4"), QStringLiteral("320x240"), 10.6);
    ASSERT_FALSE(longClip.isEmpty());
    TemplateEditorScreen* e = h.open({});
    TemplateGfxVideo::pick(*e, longClip);
    // pick() returns before the clip has been judged, so the notice has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return Notice::current(e) != nullptr; }, 30000));
    EXPECT_EQ(Notice::current(e)->text(), "This video is too long. A frame can be up to 10 seconds.");
    EXPECT_FALSE(e->state().gfxBytes);
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST(TemplateGfxPick, ClipJustUnderTheLimitIsTaken)
{
    EditorHarness h;
    const QString clip = makeClip(h.home, QStringLiteral("under.mp4"), QStringLiteral("320x240"), 10.4);
    ASSERT_FALSE(clip.isEmpty());
    std::optional<StudioData> studio;
    // The guard must be in place before the pick, or the real studio would open after the frame is
    // accepted and wait for a user.
    StudioGuard guard(&studio);
    TemplateEditorScreen* e = h.open({});
    TemplateGfxVideo::pick(*e, clip);
    ASSERT_TRUE(useThisFrame(e, QStringLiteral("gfx_check_the_frame_under_the_limit")));
    // The click only resumes the pick; the bytes reach the state later, through the event loop.
    ASSERT_TRUE(waitUntil([&] { return e->state().gfxBytes.has_value(); }, 30000));
    EXPECT_TRUE(e->state().isVideo);
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST(TemplateGfxPick, BigClipIsReencodedCheckedTunedAndTaken)
{
    EditorHarness h;
    // Half a second at 3840 x 2160 with sound, under a name that would add arguments to a
    // command text (a clip near the length limit: ClipJustUnderTheLimitIsTaken).
    const QString clip = makeClip(h.home, QStringLiteral("a' -y 'x.mp4"), QStringLiteral("3840x2160"), 0.5,
                                  {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("sine=d=0.5"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                   QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-shortest")});
    ASSERT_FALSE(clip.isEmpty());
    // Listed after the clip is made, so the clip itself is in both lists and only files added by
    // the pick would make a difference.
    const QStringList homeBefore = QDir(h.home.path("")).entryList(QDir::Files);
    std::optional<StudioData> studio;
    StudioGuard guard(&studio);
    TemplateEditorScreen* e = h.open({});
    TemplateGfxVideo::pick(*e, clip);
    // This dialog has to be caught while the re-encode runs, before useThisFrame() waits for the
    // next one. The large source gives it time to be seen.
    QDialog* encoding = dialogNamed(e, "gfxEncodeDialog", 30000);
    ASSERT_TRUE(encoding);
    EXPECT_TRUE(saveShot(encoding, QStringLiteral("gfx_reencode_dialog")));
    ASSERT_TRUE(useThisFrame(e));
    ASSERT_TRUE(waitUntil([&] { return e->state().gfxBytes.has_value(); }, 30000));
    ASSERT_TRUE(studio);
    EXPECT_TRUE(studio->bgPath && studio->bgPath->contains(QStringLiteral("gfxbg_")));
    // The source runs at 30 fps; the studio is told 15, the rate of the re-encoded clip that
    // ffprobe confirms below.
    EXPECT_EQ(studio->fgSourceFps, 15.0);
    // The request carries plain green as the starting key. The JSON on the next line has the
    // guard's colour and 0.42 instead, so the studio's answer is what was stored; softness and
    // spill come back as they were sent.
    EXPECT_EQ(studio->chroma.color, 0xFF00FF00u);
    EXPECT_EQ(e->state().chromaJson, R"({"color":"#10e020","threshold":0.42,"softness":0.05,"spill":0.5})");
    EXPECT_TRUE(e->state().isVideo);
    EXPECT_TRUE(e->state().gfxName->startsWith(QStringLiteral("gfx_")));

    // ffprobe reads a file, so the bytes held in the state are written out first. Closing the file
    // flushes them before the probe.
    const QString out = h.home.path("out.mp4");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*e->state().gfxBytes);
    f.close();
    // ffprobe prints the fields in its own order, not the order asked for, so the profile comes
    // first and the frame rate last.
    EXPECT_EQ(ffprobe({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                       QStringLiteral("-show_entries"), QStringLiteral("stream=width,height,r_frame_rate,pix_fmt,profile"),
                       QStringLiteral("-of"), QStringLiteral("csv=p=0"), out}),
              "High,1920,1080,yuv420p,15/1");
    // The source had a sine track; an empty answer means the re-encode dropped the sound.
    EXPECT_EQ(ffprobe({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("a"),
                       QStringLiteral("-show_entries"), QStringLiteral("stream=index"), QStringLiteral("-of"),
                       QStringLiteral("csv=p=0"), out}),
              "");
    // The hostile name wrote nothing beside it; no work files are left.
    QStringList homeAfter = QDir(h.home.path("")).entryList(QDir::Files);
    // The test wrote out.mp4 itself, so it is taken off before the lists are compared.
    homeAfter.removeAll(QStringLiteral("out.mp4"));
    EXPECT_EQ(homeAfter, homeBefore);
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST(TemplateGfxPick, TransparentMovLandsOverGreenAndAgencyCanvasFollows)
{
    EditorHarness h;
    // A fully transparent argb clip in the 4:5 shape.
    const QString mov = h.home.path("clear.mov");
    // The hidden colour under the zero alpha is red. If the transparency were merely dropped, the
    // frame would come out red instead of green. The qtrle codec is used because it keeps the
    // alpha channel.
    ASSERT_TRUE(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("color=c=red@0.0:s=1080x1350:r=30:d=1,format=argb"), QStringLiteral("-c:v"),
                        QStringLiteral("qtrle"), mov}));
    std::optional<StudioData> studio;
    StudioGuard guard(&studio);
    // The agency flag is what this test adds to the opening arguments; the canvas is then expected
    // to follow the clip's shape.
    TemplateEditorScreen* e = h.open(EditorHarness::existing(Json{{"id", 5}, {"name", "Frame"}}, std::nullopt, true));
    TemplateGfxVideo::pick(*e, mov);
    ASSERT_TRUE(useThisFrame(e));
    ASSERT_TRUE(waitUntil([&] { return e->state().gfxBytes.has_value(); }, 30000));
    // 1080 / 1350 and 864 / 1080 are both 0.8, the 4:5 canvas.
    EXPECT_EQ(QSizeF(e->state().canvasW, e->state().canvasH), QSizeF(864, 1080));
    const QString out = h.home.path("keyed.mp4");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*e->state().gfxBytes);
    f.close();
    const QString frame = h.home.path("frame.png");
    ASSERT_TRUE(ffmpeg({QStringLiteral("-i"), out, QStringLiteral("-frames:v"), QStringLiteral("1"), frame}));
    // The middle of a 1080x1350 picture. The bounds below are loose because lossy video does not
    // return the exact green.
    const QColor centre = QImage(frame).pixelColor(540, 675);
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.red(), 60);
}

TEST(TemplateGfxPick, CancelKeepsTheEarlierGraphicsAndLeavesNoWorkFiles)
{
    EditorHarness h;
    // Long and large enough that its re-encode is still running at the cancel; written
    // fast (the editor's encode, not this one, is what the cancel has to stop).
    const QString clip = makeClip(h.home, QStringLiteral("slow.mp4"), QStringLiteral("1920x1080"), 10,
                                  {QStringLiteral("-preset"), QStringLiteral("ultrafast")});
    ASSERT_FALSE(clip.isEmpty());
    TemplateEditorScreen* e = h.open({});
    // Stands for graphics chosen earlier; a cancelled pick must leave the name and the bytes as
    // they are.
    e->state().gfxBytes = QByteArray("old");
    e->state().gfxName = QStringLiteral("old.webp");
    e->state().isVideo = false;
    TemplateGfxVideo::pick(*e, clip);
    QDialog* encoding = dialogNamed(e, "gfxEncodeDialog", 30000);
    ASSERT_TRUE(encoding);
    // The dialog is destroyed after the cancel, so a guarded pointer is needed to see it go; the
    // raw one would dangle.
    QPointer<QDialog> live(encoding);
    encoding->findChild<QPushButton*>(QStringLiteral("gfxEncodeCancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return live.isNull(); }, 30000));
    // Waited for separately, since the files may outlast the dialog while the encoder is being
    // stopped.
    ASSERT_TRUE(waitUntil([&] { return workFiles().isEmpty(); }, 10000));
    EXPECT_FALSE(e->findChild<QDialog*>(QStringLiteral("gfxCheckDialog")));
    EXPECT_EQ(e->state().gfxName, "old.webp");
    EXPECT_EQ(e->state().gfxBytes, QByteArray("old"));
}

TEST(TemplateGfxPick, PngBecomesWebp)
{
    EditorHarness h;
    const QString png = h.home.path("logo.final.png");
    QImage image(200, 100, QImage::Format_ARGB32);
    // Half-transparent red, so the source has real alpha to convert.
    image.fill(QColor(255, 0, 0, 128));
    ASSERT_TRUE(image.save(png));
    TemplateEditorScreen* e = h.open({});
    TemplateGfxStill::convert(*e, png);
    ASSERT_TRUE(waitUntil([&] { return e->state().gfxBytes.has_value(); }, 30000));
    EXPECT_EQ(e->state().gfxName, "logo.final.webp");
    // A WebP file is a RIFF container, so its bytes start with that tag whatever the name says.
    EXPECT_TRUE(e->state().gfxBytes->startsWith("RIFF"));
    EXPECT_FALSE(e->state().isVideo);
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("settings_with_still_gfx")));
}

TEST(TemplateGfxPick, CheckTheFrameThatCannotPlayStillOffersTheClip)
{
    EditorHarness h;
    const QString broken = h.home.path("broken.mp4");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The letter x repeated 4096 times is no video, so the player cannot open it although the file
    // exists.
    f.write(QByteArray(4096, 'x'));
    f.close();
    TemplateEditorScreen* e = h.open({});
    // The size before is passed in bytes: 3 * 1048576 / 2 is 1572864, shown as 1.5 MB. The size
    // after is that of the 4096-byte file, about 0.004 MB, shown as 0.0 MB.
    auto* dialog = new GfxPreviewDialog(broken, 3 * 1048576 / 2, 4.3, e);
    dialog->open();
    // The failure may come only when the dialog's own timeout runs out, so the test waits ten
    // seconds beyond it.
    ASSERT_TRUE(waitUntil([&] { return dialog->isFailed(); }, GfxPreviewDialog::kOpenTimeoutMs + 10000));
    EXPECT_FALSE(dialog->isReady());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("gfxCheckStatus"))->text(),
              "The frame is ready, but it could not be played here. You can still use it.");
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("gfxUseThis"))->isEnabled());
    const QString figures = dialog->findChild<QLabel*>(QStringLiteral("gfxCheckFigures"))->text();
    EXPECT_TRUE(figures.contains(QStringLiteral("1.5 MB → 0.0 MB"))) << figures.toStdString();
    EXPECT_TRUE(figures.contains(QStringLiteral("4.3s")));
    EXPECT_FALSE(figures.contains(QStringLiteral("Frame"))) << "no size is known of a clip that did not play";
    EXPECT_EQ(testsupport::readingFaultsOf(dialog->findChild<QLabel*>(QStringLiteral("gfxCheckFigures"))).toStdString(), "")
        << "the figures' names read on the dialog";
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("gfx_check_the_frame_failed")));
    dialog->reject();
}

TEST(TemplateGfxPick, ClosingTheEditorDuringTheCheckEndsThePickAndItsWorkFiles)
{
    EditorHarness h;
    const QString clip = makeClip(h.home, QStringLiteral("small.mp4"), QStringLiteral("320x240"), 2);
    ASSERT_FALSE(clip.isEmpty());
    std::optional<StudioData> studio;
    StudioGuard guard(&studio);
    TemplateEditorScreen* e = h.open({});
    // Becomes null when the editor is destroyed; after that `e` must not be used.
    QPointer<TemplateEditorScreen> alive(e);
    TemplateGfxVideo::pick(*e, clip);
    auto* check = qobject_cast<GfxPreviewDialog*>(dialogNamed(e, "gfxCheckDialog", 120000));
    ASSERT_TRUE(check);
    // Shows that there are files to clean up at this point; without it the empty list at the end
    // would prove nothing.
    EXPECT_FALSE(workFiles().isEmpty());
    // The editor's back button, pressed while the event loop runs (as a user would).
    QMetaObject::invokeMethod(h.nav, [&] { h.nav->remove(e); }, Qt::QueuedConnection);
    // The removal was only queued and runs inside this wait. It captures locals by reference,
    // which holds because the test does not return before it has run.
    ASSERT_TRUE(waitUntil([&] { return alive.isNull(); }, 10000));
    EXPECT_TRUE(waitUntil([&] { return workFiles().isEmpty(); }, 10000)) << workFiles().join(", ").toStdString();
    // The guard fills `studio` as soon as the studio is asked for, so an empty value means the
    // pick stopped at the check.
    EXPECT_FALSE(studio) << "the pick went on after the editor closed";
}

TEST(TemplateGfxPick, CheckTheFrameKeepsItsFiguresBelowThePicture)
{
    // Once the clip plays, the figures grow to two lines and the picture takes the clip's
    // shape: the dialog must grow with them, not lay the picture over the figures.
    EditorHarness h;
    // The pixel format is fixed so that playing the clip does not hang on what the encoder would
    // choose for the test pattern.
    const QString clip = makeClip(h.home, QStringLiteral("wide.mp4"), QStringLiteral("1280x720"), 1,
                                  {QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    ASSERT_FALSE(clip.isEmpty());
    TemplateEditorScreen* e = h.open({});
    auto* dialog = new GfxPreviewDialog(clip, 512 * 1024, 3.0, e);
    dialog->open();
    // Both are needed: the clip's size brings the second line of figures, and a decoded frame
    // gives the picture something to draw.
    ASSERT_TRUE(waitUntil([&] { return dialog->isReady() && dialog->player() && !dialog->player()->currentFrame().isNull(); },
                          30000));
    // Lets pending layout events run, so the geometry read below is the settled one.
    QCoreApplication::processEvents();
    auto* figures = dialog->findChild<QLabel*>(QStringLiteral("gfxCheckFigures"));
    // geometry() is relative to the parent widget, so the figures are compared with the widget
    // around the picture, not with the picture itself.
    const QWidget* area = dialog->findChild<QWidget*>(QStringLiteral("gfxCheckPicture"))->parentWidget();
    ASSERT_TRUE(figures->text().contains(QStringLiteral("Frame")));
    EXPECT_GE(figures->geometry().top(), area->geometry().bottom()) << "the picture covers the figures";
    // The label wraps, so the height it needs depends on its width; a smaller height would cut off
    // the second line.
    EXPECT_GE(figures->height(), figures->heightForWidth(figures->width())) << "the figures are cut";
    EXPECT_TRUE(saveShot(dialog, QStringLiteral("gfx_check_the_frame_figures")));
    dialog->reject();
}
