// The studio editor on the real export plug-in (embedded in-process, registered as the
// runner does) in a real X window: cuts at 2 s and 4 s with the middle part deleted
// show red at 1 s and white at 3 s (never the deleted blue), the keyed green shows the
// orange background, the matte preview is black and white; Save hands the composite
// back and studio_open --export renders exactly the kept 4 s. Pictures go to
// <build>/screenshots/studio_*.png.
#include <QCheckBox>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/screens/studio_editor/chroma_pick_dialog.h"
#include "app/screens/studio_editor/chroma_sheet.h"
#include "app/screens/studio_editor/studio_clip_effects.h"
#include "app/screens/studio_editor/studio_effect_lane.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/utils/app_dirs.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "studio_fixtures.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/test_paths.h"

using namespace studiotest;
using testsupport::waitUntil;

namespace {

QString probe(const QString& file, const QStringList& entries)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                   "-show_entries", "stream=" + entries.join(','), "-of",
                                                   "default=noprint_wrappers=1", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString field(const QString& text, const QString& key)
{
    for (const QString& line : text.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

QImage frameAt(const QString& file, double sec, const QString& png)
{
    ffmpegRun({"-ss", QString::number(sec), "-i", file, "-frames:v", "1", png});
    return QImage(png);
}

class RealStudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs in a real X window (the _xvfb test)";
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        ASSERT_TRUE(makeMedia(home.path("media"), &media));
    }
    std::unique_ptr<StudioEditorScreen> open(StudioEditorScreen::Request r)
    {
        auto s = std::make_unique<StudioEditorScreen>(std::move(r));
        s->resize(1000, 900);
        s->show();
        return s;
    }
    // Until the engine's picture shows (the first frame may still be black).
    static bool rendered(StudioEditorScreen& s)
    {
        const QImage& f = s.textureView()->lastFrame();
        return !s.controller().preview().loading() && !f.isNull() && qGray(cornerOf(f).rgb()) > 20;
    }
    // Moves the playhead and waits for the engine's picture there.
    static bool showsAt(StudioEditorScreen& s, double sec, const std::function<bool(QColor, QColor)>& ok)
    {
        s.controller().scrubTo(sec);
        s.controller().endScrub();
        return waitUntil([&] {
            const QImage& f = s.textureView()->lastFrame();
            return !f.isNull() && ok(centreOf(f), cornerOf(f));
        }, 15000);
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    Media media;
};

TEST_F(RealStudio, CutsKeyingSaveAndExport)
{
    StudioEditorScreen::Request r;
    r.data = composite(media);
    r.canvasWidth = 640;
    r.canvasHeight = 360;
    auto screen = open(r);
    StudioEditorScreen& s = *screen;
    ASSERT_TRUE(waitUntil([&] { return rendered(s); }, 20000));
    testsupport::saveShot(&s, "studio_rendering");
    StudioEditorController& c = s.controller();

    for (double at : {2.0, 4.0}) {
        c.scrubTo(at);
        c.endScrub();
        s.triggerTool("split");
    }
    ASSERT_EQ(c.model().data.fgSegments.size(), 3u);
    testsupport::saveShot(&s, "studio_timeline_three_parts");
    c.model().selSegment = 1;
    s.triggerTool("delete_part");
    ASSERT_EQ(c.model().data.fgSegments.size(), 2u);
    EXPECT_DOUBLE_EQ(c.model().data.keptDurationSec(), 4.0);

    EXPECT_TRUE(showsAt(s, 1.0, [](QColor centre, QColor corner) { return isRed(centre) && isOrange(corner); }));
    EXPECT_TRUE(showsAt(s, 3.0, [](QColor centre, QColor corner) { return isWhite(centre) && isOrange(corner); }));
    // Never the deleted middle part, wherever the playhead stands.
    for (double at : {1.9, 2.05, 2.5, 3.95})
        EXPECT_TRUE(showsAt(s, at, [](QColor centre, QColor) { return isRed(centre) || isWhite(centre); })) << at;
    EXPECT_FALSE(isBlue(centreOf(s.textureView()->lastFrame())));

    // The matte: the kept foreground white, the keyed-out green black, nothing in colour.
    s.openChromaSheet();
    ASSERT_NE(s.chromaSheet(), nullptr);
    s.chromaSheet()->matteSwitch()->setChecked(true);
    EXPECT_TRUE(showsAt(s, 3.0, [](QColor centre, QColor corner) {
        return isGrey(centre) && isGrey(corner) && centre.lightness() > 200 && corner.lightness() < 40;
    }));
    testsupport::saveShot(&s, "studio_chroma_sheet");
    s.chromaSheet()->close();
    EXPECT_FALSE(c.model().data.chroma.chromaMattePreview);
    EXPECT_TRUE(showsAt(s, 3.0, [](QColor centre, QColor corner) { return isWhite(centre) && isOrange(corner); }));

    // Save hands back the cut composite with a preview JPEG.
    auto saving = s.save();
    ASSERT_TRUE(waitUntil([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(s.result().has_value());
    const StudioData saved = *s.result();
    EXPECT_TRUE(saved.thumbBytes && saved.thumbBytes->startsWith("\xFF\xD8"));
    EXPECT_EQ(saved.fgSegments.size(), 2u);

    const QString json = home.path("composite.json");
    {
        QSaveFile f(json);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(saved.toJson().dump()));
        ASSERT_TRUE(f.commit());
    }
    const QString mp4 = home.path("composite.mp4");
    QProcess tool;
    tool.start(QString::fromStdString((testsupport::buildDir() / "bin" / "studio_open").string()),
               {"--canvas", "640x360", "--composite", json, "--export", mp4});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QString info = probe(mp4, {"codec_name", "pix_fmt", "duration", "nb_read_frames", "r_frame_rate"});
    EXPECT_EQ(field(info, "codec_name"), "h264");
    EXPECT_EQ(field(info, "pix_fmt"), "yuv420p");
    const QStringList rate = field(info, "r_frame_rate").split('/');
    ASSERT_EQ(rate.size(), 2);
    const double fps = rate[0].toDouble() / rate[1].toDouble();
    EXPECT_NEAR(field(info, "duration").toDouble(), 4.0, 1.0 / fps + 1e-6);
    EXPECT_EQ(field(info, "nb_read_frames").toInt(), int(std::lround(fps * 4)));
    const QImage at1 = frameAt(mp4, 1.0, home.path("at1.png"));
    const QImage at3 = frameAt(mp4, 3.0, home.path("at3.png"));
    ASSERT_FALSE(at1.isNull());
    ASSERT_FALSE(at3.isNull());
    EXPECT_TRUE(isRed(centreOf(at1)) && isOrange(cornerOf(at1)));
    EXPECT_TRUE(isWhite(centreOf(at3)) && isOrange(cornerOf(at3)));
}

// Effect mode shows the default blur box on the preview before any effect is kept; the
// clip's thumbnail grabbed at Save shows the clip as the output does, edges unblurred.
TEST_F(RealStudio, ClipThumbnailLeavesOutTheEffectBox)
{
    StudioEditorScreen::Request r;
    r.data = composite(media);
    r.canvasWidth = 640;
    r.canvasHeight = 360;
    r.clipMode = true;
    auto screen = open(r);
    StudioEditorScreen& s = *screen;
    ASSERT_TRUE(waitUntil([&] { return rendered(s); }, 20000));
    // The red block's left edge (x 220) lies inside the default box (x 192..384): sharp,
    // it has at most a pixel or two between green and red on each side; blurred, a ramp.
    const auto edgeSharp = [](const QImage& f) {
        if (f.size() != QSize(640, 360))
            return false;
        int between = 0;
        for (int x = 204; x < 236; ++x) {
            const QColor c = f.pixelColor(x, 170);
            const bool green = c.green() > 200 && c.red() < 60 && c.blue() < 60;
            between += !green && !isRed(c);
        }
        return between <= 3;
    };
    ASSERT_TRUE(waitUntil([&] { return edgeSharp(s.textureView()->lastFrame()); }, 15000));

    testsupport::clickOn(s.clipEffects()->effectLane(), QPoint(30, 17)); // the lane's label
    ASSERT_TRUE(s.controller().model().effectMode);
    ASSERT_FALSE(s.controller().model().data.effect);
    ASSERT_TRUE(waitUntil([&] { return !edgeSharp(s.textureView()->lastFrame()); }, 15000))
        << "the preview shows the box blurred";

    auto* saveButton = s.findChild<QPushButton*>(QStringLiteral("studioAction"));
    ASSERT_TRUE(saveButton);
    testsupport::clickOn(saveButton);
    ASSERT_TRUE(waitUntil([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(s.result() && s.result()->thumbBytes);
    EXPECT_FALSE(s.result()->effect);
    const QImage thumb = QImage::fromData(*s.result()->thumbBytes, "JPEG");
    ASSERT_FALSE(thumb.isNull());
    EXPECT_TRUE(edgeSharp(thumb));
}

// The pictures a user sees: the empty editor, each mode, the popups, the chroma sheet
// and pick dialog, the still notice, and the frame studio's three layouts; a logo saved
// with its key on; the shared temporary folder left as it was.
TEST_F(RealStudio, ModesPopupsLayoutsAndTheKeyedLogo)
{
    const QStringList tempBefore = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const auto shoot = [&](StudioEditorScreen& s, const char* name, bool waitForPicture = true) {
        if (waitForPicture) {
            EXPECT_TRUE(waitUntil([&] { return rendered(s); }, 20000)) << name;
        }
        testsupport::saveShot(&s, QString::fromLatin1(name));
    };
    {
        StudioEditorScreen::Request r;
        r.canvasWidth = 640;
        r.canvasHeight = 360;
        auto s = open(r);
        shoot(*s, "studio_empty", false);
    }
    struct Mode {
        const char* name;
        bool logo, frame, clip, image, wipe;
    };
    const Mode modes[] = {{"studio_mode_clip", false, false, true, false, false},
                          {"studio_mode_logo", true, false, false, false, false},
                          {"studio_mode_frame", true, true, false, false, false},
                          {"studio_mode_wipe", true, false, false, false, true}};
    for (const Mode& mode : modes) {
        StudioEditorScreen::Request r;
        r.data = composite(media);
        r.canvasWidth = 640;
        r.canvasHeight = 360;
        r.logoMode = mode.logo;
        r.frameMode = mode.frame;
        r.clipMode = mode.clip;
        r.wipeMode = mode.wipe;
        auto s = open(r);
        shoot(*s, mode.name);
    }
    {
        // A still foreground: the timeline is only the notice.
        StudioEditorScreen::Request r;
        r.data = composite(media);
        r.data.fgPath = media.overlay;
        r.data.fgIsImage = true;
        r.data.fgTransform.scale = 0.5;
        r.canvasWidth = 640;
        r.canvasHeight = 360;
        r.clipMode = true;
        r.imageMode = true;
        auto s = open(r);
        shoot(*s, "studio_mode_image_still_notice");
    }
    {
        StudioEditorScreen::Request r;
        r.data = composite(media);
        r.data.overlayPath = media.overlay;
        r.canvasWidth = 640;
        r.canvasHeight = 360;
        auto s = open(r);
        shoot(*s, "studio_mode_studio");
        s->triggerTool("fg_size");
        ASSERT_TRUE(s->popup());
        shoot(*s, "studio_popup_fg_size");
        s->triggerTool("fg_rotate");
        shoot(*s, "studio_popup_fg_rotate");
        s->controller().model().selLayer = StudioEditorModel::Layer::overlay;
        s->triggerTool("ov_size");
        shoot(*s, "studio_popup_ov_size");
        s->controller().model().selLayer = StudioEditorModel::Layer::background;
        s->triggerTool("bg_rotate");
        shoot(*s, "studio_popup_bg_rotate");
        s->triggerTool("bg_rotate");
        EXPECT_EQ(s->popup(), nullptr);
        s->controller().model().selLayer = StudioEditorModel::Layer::foreground;

        // The pick dialog over the chroma sheet; the bottom-right pixel is green.
        s->openChromaSheet();
        StudioChroma off = s->controller().model().data.chroma;
        off.color = 0xFF0000FFu;
        s->controller().setChroma(off);
        auto picking = s->pickChromaColor();
        ChromaPickDialog* dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (dialog = s->findChild<ChromaPickDialog*>()) && dialog->isVisible(); }, 15000));
        testsupport::saveShot(dialog, QStringLiteral("studio_chroma_pick_dialog"));
        const QRectF shown(0, 40, dialog->width(), dialog->width() * 360.0 / 640);
        dialog->tapAt(shown.bottomRight() - QPointF(0.01, 0.01));
        ASSERT_TRUE(waitUntil([&] { return s->controller().model().data.chroma.color != 0xFF0000FFu; }, 5000));
        const QColor picked = QColor::fromRgb(s->controller().model().data.chroma.color);
        EXPECT_TRUE(picked.green() > 200 && picked.red() < 60 && picked.blue() < 60) << picked.name().toStdString();
    }
    for (const QSize size : {QSize(1600, 900), QSize(900, 1000)}) {
        TemplateStudioScreen t(composite(media), 640, 360);
        t.resize(size);
        t.show();
        shoot(t, size.width() > size.height() ? "studio_frame_wide" : "studio_frame_tall");
        if (size.width() > size.height()) {
            EXPECT_EQ(t.currentLayout(), TemplateStudioScreen::Layout::wide);
            t.triggerTool("fg_chroma");
            ASSERT_TRUE(t.popup());
            t.setChromaPicking(true);
            shoot(t, "studio_frame_chroma_pick_ring");
            t.triggerTool("fg_chroma"); // closing the popup ends picking
            EXPECT_FALSE(t.controller().model().chromaPicking);
            t.setCanvasFull(true);
            EXPECT_EQ(t.currentLayout(), TemplateStudioScreen::Layout::fullCanvas);
            shoot(t, "studio_frame_full_canvas");
        } else {
            EXPECT_EQ(t.currentLayout(), TemplateStudioScreen::Layout::tall);
        }
    }
    {
        // A logo keyed by the engine, on a transparent 500 x 500 canvas.
        StudioEditorScreen::Request r;
        r.data = composite(media);
        r.data.bgPath.reset();
        r.data.fgTransform.scale = 0.8;
        r.canvasWidth = 500;
        r.canvasHeight = 500;
        r.logoMode = true;
        auto s = open(r);
        ASSERT_TRUE(waitUntil([&] { return !s->controller().preview().loading(); }, 20000));
        auto saving = s->save();
        ASSERT_TRUE(waitUntil([&] { return s->isDone(); }, 20000));
        ASSERT_TRUE(s->result() && s->result()->keyedPng);
        const QImage logo(*s->result()->keyedPng);
        EXPECT_EQ(logo.size(), QSize(500, 500));
        EXPECT_TRUE(s->result()->keyedPng->startsWith(AppDirs::files() + "/logo_thumb_"));
        EXPECT_EQ(qAlpha(logo.pixel(5, 5)), 0);                   // outside the picture
        EXPECT_EQ(qAlpha(logo.pixel(250, 160 + 4)), 0);           // keyed-out green inside it
        EXPECT_TRUE(isRed(logo.pixelColor(250, 250)));            // the red block stays
    }
    const QStringList tempAfter = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : tempAfter)
        EXPECT_TRUE(tempBefore.contains(name) || !name.contains(QStringLiteral("logo_src")))
            << "left in the shared temporary folder: " << name.toStdString();
}

} // namespace
