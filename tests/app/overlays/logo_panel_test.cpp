// The station logo panel: agency size limits, the GIF logo turned into a keyed clip by
// ffmpeg, the studio hand-off, and which old files a new logo deletes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSlider>

#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/studio_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/logo_edit_panel.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/screens/studio_editor/studio_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "support/demo_project.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace {

using testsupport::run;
using testsupport::spin;
using testsupport::waitUntil;

// One step is enough, but it must exist: the context built by the fixture hands out steps.front().
ProjectModel logoProject()
{
    std::vector<StepData> steps;
    const auto source = testsupport::demoTemplateSource(1, QString());
    steps.emplace_back(source, TemplateModel::fromJson(source), QString());
    return ProjectModel(QStringLiteral("p1"), QStringLiteral("Logo"), {}, {}, std::move(steps), 45, true);
}

class LogoPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seams and the logo state are process-wide, so they are cleared before a test as well
        // as after it; a value left by an earlier test would otherwise decide the outcome here.
        OverlayPanelSeams::reset();
        GlobalLogoState::instance().resetInMemory();
        QDir().mkpath(AppDirs::files());
        // The opener captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed. It records the request first, which lets a test count studio visits even when
        // the answer is empty.
        StudioEditorScreen::setOpener([this](QWidget*, StudioEditorScreen::Request request) -> QCoro::Task<std::optional<StudioData>> {
            requests.push_back(request);
            auto answer = studioAnswer;
            co_return answer;
        });
    }
    void TearDown() override
    {
        StudioEditorScreen::setOpener(nullptr);
        OverlayPanelSeams::reset();
        GlobalLogoState::instance().resetInMemory();
        // Lets the event loop run briefly so that work still queued by the panel is handled while
        // the fixture's members exist.
        spin(10);
    }
    // The context keeps a pointer and a reference to the project, so the project must outlive the
    // panel. The tests declare it first for that reason. Each onChanged call is counted in
    // changes.
    OverlayPanelContext context(ProjectModel& project)
    {
        OverlayPanelContext c;
        c.project = &project;
        c.step = [&project]() -> StepData& { return project.steps.front(); };
        c.onChanged = [this] { ++changes; };
        c.onClose = [] {};
        return c;
    }

    testsupport::IsolatedHome home;
    int changes = 0;
    std::vector<StudioEditorScreen::Request> requests;
    // Empty unless a test fills it, which stands for a studio closed without a result.
    std::optional<StudioData> studioAnswer;
};

// A short animated GIF made by ffmpeg, in a folder whose name holds a quote and a space.
QString lavfiGif(const testsupport::TempDir& dir)
{
    const QString folder = QString::fromStdString(dir.path().string()) + QStringLiteral("/it's a logo");
    QDir().mkpath(folder);
    const QString gif = folder + QStringLiteral("/spinning logo.gif");
    // ASSERT_TRUE cannot be used in a function that returns a value. A failed ffmpeg run is
    // recorded here and the path is returned all the same; the caller then fails on the absent
    // file.
    EXPECT_TRUE(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("testsrc=size=64x48:rate=10:duration=1"), gif}));
    return gif;
}

} // namespace

TEST_F(LogoPanel, AnAgencyMinimumLiftsTheSizeAndShortensTheSlider)
{
    ProjectModel project = logoProject();
    GlobalLogoState::instance().logoPath = QStringLiteral("/nowhere/logo.png");
    // The stored scale of 0.15 lies below the agency's minimum of 25 percent, so building the
    // panel alone must raise it to 0.25.
    project.writeCurrentPos(std::nullopt, std::nullopt, 0.15);
    LogoEditPanel::Rights agency{QStringLiteral("agency"), true, true, false, 25};
    LogoEditPanel panel(context(project), agency);
    EXPECT_DOUBLE_EQ(panel.minScale(), 0.25);
    EXPECT_EQ(panel.scaleSteps(), 38);
    EXPECT_DOUBLE_EQ(project.logoScale(), 0.25);
    auto* slider = panel.findChild<QSlider*>(QStringLiteral("logoSizeSlider"));
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->maximum(), 38);
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("logoDelete"))); // a locked logo stays
    EXPECT_TRUE(panel.findChild<QWidget*>(QStringLiteral("logoSetByAdmin")));
    // A request below the minimum is held at 0.25. Raising the size on opening and this call
    // together report one change, not two.
    panel.setScale(0.1);
    EXPECT_DOUBLE_EQ(project.logoScale(), 0.25);
    EXPECT_EQ(changes, 1);
}

TEST_F(LogoPanel, ManagedAccountsNeverReachThePicker)
{
    ProjectModel project = logoProject();
    int picks = 0;
    QString notice;
    OverlayPanelSeams::current().pickMedia = [&](QWidget*, PickerMode, bool) -> QCoro::Task<std::vector<VideoFileItem>> {
        ++picks;
        co_return std::vector<VideoFileItem>{};
    };
    OverlayPanelSeams::current().notice = [&](QWidget*, QString text, int) { notice = text; };
    LogoEditPanel reporter(context(project), LogoEditPanel::Rights{QStringLiteral("reporter"), true, false, true, 0});
    // The button is absent for this account, yet pickLogo() is called directly: the refusal has to
    // sit in the method itself, before the picker is opened, and not just in the missing button.
    reporter.pickLogo();
    EXPECT_EQ(notice, QStringLiteral("Your logo is managed by your agency."));
    EXPECT_EQ(picks, 0);
    EXPECT_FALSE(reporter.findChild<QWidget*>(QStringLiteral("logoPickButton")));
}

TEST_F(LogoPanel, AGifIsLaidOverTheKeyColourAs15FpsH264)
{
    testsupport::TempDir dir;
    const QString gif = lavfiGif(dir);
    // A failed conversion gives an empty optional, turned here into an empty path so that the next
    // check stops the test before ffprobe is started.
    const QString out = run(LogoEditPanel::convertGifWithBackground(gif, QColor::fromRgba(0xFF0000FFu), AppDirs::files()))
                            .value_or(QString());
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(QFileInfo(out).fileName().startsWith(QStringLiteral("logo_gif_")));
    EXPECT_TRUE(out.endsWith(QStringLiteral(".mp4")));
    QProcess probe;
    // Asks for three facts of the first video stream, printed as key=value lines without section
    // marks, which is the form the checks below search for.
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name,pix_fmt,r_frame_rate"), QStringLiteral("-of"),
                                            QStringLiteral("default=nw=1"), out});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString facts = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(facts.contains(QStringLiteral("codec_name=h264"))) << facts.toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("pix_fmt=yuv420p"))) << facts.toStdString();
    // The source GIF runs at 10 frames per second, so 15/1 can only come from the conversion.
    EXPECT_TRUE(facts.contains(QStringLiteral("r_frame_rate=15/1"))) << facts.toStdString();
    // testsrc is opaque; a GIF with a transparent corner shows the key colour there.
    testsupport::TempDir dir2;
    const QString holed = QString::fromStdString(dir2.path().string()) + QStringLiteral("/holed.gif");
    // Starts from fully transparent red, then draws an opaque white square over the lower right
    // quarter. One palette entry is reserved for transparency, and pixels with alpha under 128 use
    // it, so the other three quarters of the GIF are see-through.
    ASSERT_TRUE(testsupport::runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                        QStringLiteral("color=c=red@0.0:size=32x32:rate=5:duration=0.6,format=rgba,"
                                                       "drawbox=x=16:y=16:w=16:h=16:color=white@1:t=fill,split[a][b];"
                                                       "[a]palettegen=reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128"),
                                        holed}));
    const auto keyed = run(LogoEditPanel::convertGifWithBackground(holed, QColor::fromRgba(0xFF0000FFu), AppDirs::files()));
    ASSERT_TRUE(keyed);
    const QString frame = QString::fromStdString(dir2.path().string()) + QStringLiteral("/frame.png");
    ASSERT_TRUE(testsupport::runFfmpeg({QStringLiteral("-i"), *keyed, QStringLiteral("-frames:v"), QStringLiteral("1"), frame}));
    // Pixel (2, 2) lies in the transparent part. H.264 in yuv420p is lossy, so the blue is checked
    // within limits and not as exactly 0, 0, 255.
    const QColor corner = QImage(frame).pixelColor(2, 2);
    EXPECT_LT(corner.red(), 40);
    EXPECT_LT(corner.green(), 40);
    EXPECT_GT(corner.blue(), 200);
}

TEST_F(LogoPanel, ABrokenGifLeavesNoFileAndTheLogoAlone)
{
    testsupport::TempDir dir;
    const QString bad = QString::fromStdString(dir.path().string()) + QStringLiteral("/bad.gif");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The signature is right but the rest is not image data, so the failure comes from decoding.
    // The folder is then searched for the output's name pattern, since a half-written clip must
    // not stay behind.
    file.write("GIF89a not really");
    file.close();
    EXPECT_FALSE(run(LogoEditPanel::convertGifWithBackground(bad, Qt::green, AppDirs::files())));
    EXPECT_TRUE(QDir(AppDirs::files()).entryList({QStringLiteral("logo_gif_*")}, QDir::Files).isEmpty());
}

TEST_F(LogoPanel, ACancelledColourDialogOpensNoStudio)
{
    testsupport::TempDir dir;
    const QString gif = lavfiGif(dir);
    ProjectModel project = logoProject();
    // An empty colour means the dialog was cancelled. The flow has to end there: no studio
    // request, no logo path and no change reported.
    OverlayPanelSeams::current().askGifBackground = [](QWidget*, QString) -> QCoro::Task<std::optional<QColor>> {
        co_return std::nullopt;
    };
    LogoEditPanel panel(context(project), LogoEditPanel::Rights{});
    run(panel.onLogoMediaSelected({testsupport::demoItem(gif, 1000, true)}));
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(GlobalLogoState::instance().logoPath);
    EXPECT_EQ(changes, 0);
}

TEST_F(LogoPanel, AStillGoesThroughTheLogoStudioAndReplacesOnlyFilesInsideTheFilesFolder)
{
    testsupport::TempDir dir;
    ProjectModel project = logoProject();
    GlobalLogoState& logo = GlobalLogoState::instance();
    // The current logo lies outside the files folder, its thumbnail inside.
    const QString outside = QString::fromStdString(dir.path().string()) + QStringLiteral("/old_logo.mp4");
    const QString insideThumb = AppDirs::files() + QStringLiteral("/logo_thumb_1.png");
    QImage(4, 4, QImage::Format_ARGB32).save(insideThumb);
    // Opening for writing creates an empty file, closed again when the temporary object goes. It
    // must exist now, or the later check that it was kept would prove nothing.
    QFile(outside).open(QIODevice::WriteOnly);
    logo.logoPath = outside;
    logo.logoThumbnailPath = insideThumb;
    // A still picked from the temporary folder, probed without an engine: a 500 x 500 box.
    QDir().mkpath(AppDirs::cache());
    const QString picked = AppDirs::cache() + QStringLiteral("/picked_logo.png");
    QImage(40, 20, QImage::Format_ARGB32).save(picked);
    // The studio's answer names the picked file in the cache folder, so the panel has to copy it
    // before storing it as the logo. The thumbnail is only a path here; no such file is created.
    StudioData composite;
    composite.fgPath = picked;
    composite.fgIsImage = true;
    composite.fgDurationSec = 5;
    composite.thumb = AppDirs::files() + QStringLiteral("/logo_thumb_2.png");
    studioAnswer = composite;
    LogoEditPanel panel(context(project), LogoEditPanel::Rights{});
    run(panel.onLogoMediaSelected({testsupport::demoItem(picked, 0, true)}));
    ASSERT_EQ(requests.size(), 1u);
    const StudioEditorScreen::Request& request = requests.front();
    EXPECT_TRUE(request.logoMode);
    // The picture is 40 x 20, but the request uses the 500 x 500 box.
    EXPECT_EQ(request.canvasWidth, 500);
    EXPECT_EQ(request.canvasHeight, 500);
    EXPECT_TRUE(request.data.fgIsImage);
    EXPECT_FALSE(request.data.chroma.enabled); // a still is not keyed
    EXPECT_TRUE(QFileInfo(request.data.fgPath).fileName().startsWith(QStringLiteral("logo_")));
    EXPECT_DOUBLE_EQ(request.data.fgDurationSec, 5); // no probe, no item length: 5 s

    ASSERT_TRUE(logo.logoPath);
    EXPECT_TRUE(logo.logoPath->startsWith(AppDirs::files())); // copied in as logo_fg_<ms>
    // The stored flag is false even though the answer has fgIsImage set.
    EXPECT_FALSE(logo.logoIsImage);
    EXPECT_EQ(logo.logoThumbnailPath, composite.thumb);
    // The shape comes from the square canvas, 500 / 500 = 1, and not from the picture's 40 / 20 =
    // 2.
    EXPECT_DOUBLE_EQ(logo.logoAspectRatio, 1.0);
    EXPECT_TRUE(QFileInfo::exists(outside)) << "a logo file outside the files folder stays";
    // The old thumbnail is deleted because it lies inside the files folder; the location decides,
    // not the fact that it was replaced.
    EXPECT_FALSE(QFileInfo::exists(insideThumb));
    ASSERT_TRUE(waitUntil([&] { return changes >= 2; }, 10000)); // at once, then 450 ms after the studio
}
