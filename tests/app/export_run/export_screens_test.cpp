// The export screen as the user sees it: the settings panel, the low-resource and cancel
// questions, the progress with the live preview, the error view and the result views by
// user type. Pictures land in <build>/screenshots (also on a virtual X server).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/services/editor_globals.h"
#include "app/services/export_handoff.h"
#include "app/services/live/live_frame_session.h"
#include "app/utils/app_dirs.h"
#include "app/screens/export_result_view.h"
#include "app/screens/export_screen.h"
#include "app/services/export_resource_guard.h"
#include "app/services/settings_service.h"
#include "app/services/video_controller.h"
#include "app/widgets/export_settings_panel.h"
#include "app/widgets/frame_view.h"
#include "app/widgets/low_resource_dialog.h"
#include "engine_qt/embedding.h"
#include "engine_qt/texture_view.h"
#include "frame_forge/frame_forge.h"
#include "export_test_base.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/real_input.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using Json = nlohmann::ordered_json;
using testsupport::saveShot;

namespace {

// Fixture for tests that open a real export screen on the base fixture's project. A test steers
// the screen through static hooks and a signed-in user of its own, so both have to be set before
// the step that reads them.
class ExportScreens : public ExportTestBase {
protected:
    // The hooks, the test user and the live-frame mode are process-wide and outlive a test. Some
    // hooks capture the test's locals by reference, so they are dropped here before a later test
    // could call them.
    void TearDown() override
    {
        LowResourceDialog::onShownForTesting = {};
        ExportSettingsPanel::onShownForTesting = {};
        ExportScreen::userForTesting = {};
        EditorGlobals::setLiveFrameMode(false);
        ExportTestBase::TearDown();
    }
    // The caller owns the returned screen and deletes it. The export starts on its own from the
    // event loop, so hooks and held replies have to be in place before this call, while signals
    // can still be connected just after it.
    ExportScreen* open(bool withSettings = true)
    {
        ExportScreen::Options options;
        // Left empty, the settings make the screen ask with its settings panel first; default
        // settings skip that question.
        if (withSettings)
            options.settings = ExportRenderSettings{};
        options.projectFolder = project.folder;
        auto* screen = new ExportScreen(ProjectModel::fromJson(project.json), options);
        screen->resize(1000, 720);
        screen->show();
        return screen;
    }
    // Both halves are needed: the end can be recorded while the run is still busy, and a test
    // should read results or delete the screen only once the run has stopped.
    static bool ended(ExportScreen* s) { return s->runState().end != ExportRun::End::none && !s->run().running(); }
    // The user is set for the next build of the result view; a view already on screen needs
    // rebuildResult() to reflect it.
    static void setUser(const char* type, bool gallery)
    {
        ExportScreen::userForTesting = std::make_shared<const Json>(
            Json{{"id", 5}, {"user_type", type}, {"name", "Ana Reporter"}, {"email", "ana@example.org"}, {"can_save_gallery", gallery}});
    }
    // The whole X screen as the server shows it (not a picture the widgets paint of
    // themselves); null off X.
    static QImage rootShot(const QString& name)
    {
        // Callers on another platform get a null image, so they test for xcb first or ignore the
        // result.
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            return {};
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        // This blocks until the capture tool exits, so the file is complete when the next line
        // loads it.
        QProcess::execute(QStringLiteral("/usr/bin/import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        // One fixed format for all shots; a file that cannot be loaded stays a null image through
        // the conversion.
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // Share of the pixels of `area` that are not black.
    static double litShare(const QImage& shot, QRect area)
    {
        // Clipping keeps pixel() within the image when the widget reaches past the screen edge.
        area &= shot.rect();
        int lit = 0;
        // QRect::bottom() and right() name the last row and column inside the rectangle, hence the
        // inclusive bounds. A pixel counts as lit above gray 24 of 255, so near-black does not
        // count.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                lit += qGray(shot.pixel(x, y)) > 24;
        // An area wholly off the picture gives 0 instead of a division by zero. For example, 15000
        // lit pixels in 200 x 100 give 0.75.
        return area.isEmpty() ? 0 : double(lit) / (area.width() * area.height());
    }

};

} // namespace

TEST_F(ExportScreens, PanelAndLowResourceQuestionsClose)
{
    // The settings panel dismissed: nothing is exported and the screen closes.
    ExportSettingsPanel::onShownForTesting = [](ExportSettingsPanel& panel) {
        // The delay lets the panel be laid out and painted before its picture is taken. With the
        // panel as the timer's context, the call is dropped if the panel goes first, so the
        // captured reference stays valid.
        QTimer::singleShot(300, &panel, [&panel] {
            EXPECT_TRUE(saveShot(&panel, QStringLiteral("export_panel")));
            EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("export_panel")));
            // The panel's texts stand out from its card (the screen behind styles its
            // own labels for a dark page).
            for (const char* name : {"panelTitle", "summaryLine"}) {
                auto* label = panel.findChild<QLabel*>(QString::fromLatin1(name));
                // A failed ASSERT leaves only this lambda: the panel then stays open and the wait
                // for the closed signal below times out as well.
                ASSERT_TRUE(label) << name;
                EXPECT_EQ(testsupport::readingFaultsOf(label), QString()) << name << " cannot be read";
            }
            panel.reject();
        });
    };
    ExportScreen* screen = open(false);
    bool closed = false;
    // The flag is captured by reference and the connection ends with the screen, so the screen is
    // deleted while the flag still exists.
    QObject::connect(screen, &ExportScreen::closed, [&] { closed = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }, 20000));
    // The phase never moved past the settings question, which shows that dismissing the panel
    // started no export.
    EXPECT_EQ(screen->runState().phase, ExportRun::Phase::settingsSheet);
    delete screen;

    // Short of memory and disk: the question lists both; closing it gives up the export.
    ExportResourceGuard::measureForTesting = []() -> QCoro::Task<ExportResourceGuard::Figures> {
        // The last two figures come back in the memory row checked below: 799 as the free MB, and
        // 8192 as 8.0 GB (8192 / 1024).
        co_return ExportResourceGuard::Figures{300, 799, 8192};
    };
    QStringList rows;
    QString tipsShown;
    // The texts are copied out while the dialog is up, because its labels need not exist any more
    // once the test looks at them. The captured locals live until the end of the test.
    LowResourceDialog::onShownForTesting = [&](LowResourceDialog& dialog) {
        for (QLabel* row : dialog.findChildren<QLabel*>(QStringLiteral("lowResourceRow")))
            rows << row->text();
        // The tips as the label draws them (its rich text folds a run of blanks into one).
        if (auto* tips = dialog.findChild<QLabel*>(QStringLiteral("lowResourceTips"))) {
            // The document lays out the rich text as the label would. Its plain text has line
            // feeds between lines and ordinary blanks for non-breaking ones, so a double blank in
            // the expected text proves that the gap survives on screen.
            QTextDocument shown;
            shown.setHtml(tips->text());
            tipsShown = shown.toPlainText();
        }
        QTimer::singleShot(300, &dialog, [&dialog] {
            EXPECT_TRUE(saveShot(&dialog, QStringLiteral("export_low_resources")));
            dialog.reject();
        });
    };
    // With settings given there is no panel, so the resource question is the first thing this
    // screen asks.
    screen = open();
    closed = false;
    QObject::connect(screen, &ExportScreen::closed, [&] { closed = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed; }, 20000));
    // The size is asserted before rows are indexed, since a missing row would otherwise be read
    // out of range.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("Storage")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("Free 799 MB of 8.0 GB")));
    EXPECT_EQ(tipsShown.toStdString(), QStringLiteral("To export safely:\n•  Close all other running apps\n"
                                        "•  Free up some storage, then tap Re-check\n"
                                        "•  Or use Safe Mode — uses much less memory")
                                        .toStdString());
    EXPECT_EQ(screen->runState().end, ExportRun::End::closed);
    delete screen;
}

TEST_F(ExportScreens, ProgressCancelQuestionAndResults)
{
    // The second step's answer waits: however fast the steps render, the export is still in
    // progress, its preview on that step's last picture, until the questions are through.
    frameForgeReplies.holdReply("exportStep", 2);
    ExportScreen* screen = open();
    // Looked up afresh on each call, because the preview does not exist from the start; callers
    // check for null.
    const auto preview = [&]() -> engine_qt::TextureView* {
        return screen->findChild<engine_qt::TextureView*>(QStringLiteral("exportPreview"));
    };
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The held reply pins the export in mid-run, the progress shows that the first step
            // counted, and the frame count shows that the preview has really drawn a picture. Only
            // then is the screenshot worth taking.
            return frameForgeReplies.holding() && screen->runState().progress >= 0.45 && preview() && preview()->isVisible()
                   && preview()->framesShown() > 0;
        },
        120000));
    EXPECT_TRUE(saveShot(screen, QStringLiteral("export_progress")));
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("exportPercent"))->text().isEmpty());

    // The cancel question, answered "Continue Export": the export goes on.
    bool asked = false;
    // Set before confirmCancel() is run: the test then sits in that call waiting for an answer,
    // and this timer fires from the event loop meanwhile to give it.
    QTimer::singleShot(400, [&] {
        // The message box is a window of its own, so it is searched among the top-level widgets
        // and not under the screen. The visibility check passes over boxes that are not on show.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                asked = box->text().contains(QStringLiteral("Cancel Export?"));
                saveShot(box, QStringLiteral("export_cancel_question"));
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QLatin1String("Continue Export"))
                        b->click();
            }
    });
    // Drives the coroutine to its result; false means the user chose to go on.
    const bool cancelled = testsupport::run(screen->confirmCancel());
    EXPECT_TRUE(asked);
    EXPECT_FALSE(cancelled);
    // The second step's answer is still held here, so an ended run could only come from the
    // question itself.
    EXPECT_FALSE(ended(screen));
    // From here on the export can finish; releasing earlier could let it end before the question
    // was answered.
    frameForgeReplies.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended(screen); }, 120000));
    ASSERT_EQ(screen->runState().end, ExportRun::End::success);

    // One layout of the result view: who is looking, at what width, and which tiles are expected.
    // The tiles are listed in the order of the lookup below, since the two lists are compared in
    // order.
    struct View {
        const char* name;
        const char* type;
        bool gallery;
        bool liveFrame;
        int width;
        QStringList tiles;
    };
    // The rows pin down the rules: a reporter without gallery rights gets just the last tile, with
    // them the same three as the others, and live-frame mode replaces all of these with a single
    // tile.
    const View views[] = {
        {"export_result_user_narrow", "user", true, false, 520, {QStringLiteral("resultSaveAs"), QStringLiteral("resultOpenFolder"), QStringLiteral("resultLastTile")}},
        {"export_result_user_wide", "user", true, false, 1280, {QStringLiteral("resultSaveAs"), QStringLiteral("resultOpenFolder"), QStringLiteral("resultLastTile")}},
        {"export_result_agency_wide", "agency", false, false, 1280, {QStringLiteral("resultSaveAs"), QStringLiteral("resultOpenFolder"), QStringLiteral("resultLastTile")}},
        {"export_result_reporter_narrow", "reporter", false, false, 520, {QStringLiteral("resultLastTile")}},
        {"export_result_reporter_gallery_wide", "reporter", true, false, 1280, {QStringLiteral("resultSaveAs"), QStringLiteral("resultOpenFolder"), QStringLiteral("resultLastTile")}},
        {"export_result_live_frame_wide", "reporter", false, true, 1280, {QStringLiteral("resultUseInLive")}},
    };
    // On the X server the video has to become ready. Elsewhere a player may never do so; the test
    // then goes on after the 15 seconds, and the watermark check below allows for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->player() && screen->videoReady(); }, 15000) || qgetenv("QT_QPA_PLATFORM") != "xcb");
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        // User, mode and width come before rebuildResult(), which builds the view from them.
        setUser(v.type, v.gallery);
        EditorGlobals::setLiveFrameMode(v.liveFrame);
        screen->resize(v.width, 760);
        screen->rebuildResult();
        testsupport::settle(); // the new view is built at once; its layout and first paint are queued
        // Fetched again after each rebuild, because the previous view has been replaced.
        ExportResultView* view = screen->resultView();
        ASSERT_TRUE(view);
        // Measured against the screen's own threshold, so a changed breakpoint moves the
        // expectation with it.
        EXPECT_EQ(view->wide(), v.width >= ExportScreen::kWideFrom);
        QStringList tiles;
        for (const QString& name : {QStringLiteral("resultSaveAs"), QStringLiteral("resultOpenFolder"), QStringLiteral("resultLastTile"),
                                    QStringLiteral("resultUseInLive")})
            if (view->findChild<QPushButton*>(name))
                tiles << name;
        EXPECT_EQ(tiles, v.tiles);
        // The live-frame row has no last tile, so its text is checked only where the tile exists.
        if (auto* last = view->findChild<QPushButton*>(QStringLiteral("resultLastTile"))) {
            EXPECT_TRUE(last->text().contains(QString::fromLatin1(v.type) == QLatin1String("reporter") ? QStringLiteral("Send later") : QStringLiteral("Done")));
        }
        // The name watermark belongs to reporters and needs a ready video to lie on; for any other
        // user, or without a video, it must be absent.
        EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("reporterWatermark")) != nullptr,
                  QString::fromLatin1(v.type) == QLatin1String("reporter") && screen->videoReady());
        EXPECT_TRUE(saveShot(screen, QString::fromLatin1(v.name)));
    }

    // The finished view is drawn in the app's appearance, its ground too; only the player
    // card keeps its black. Everything on it reads in both.
    setUser("user", true);
    EditorGlobals::setLiveFrameMode(false);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Held in a named variable so that it lives through the whole pass and not just this
        // statement.
        const auto look = testsupport::appearance(dark);
        screen->resize(1280, 760);
        screen->rebuildResult();
        testsupport::settle();
        ExportResultView* view = screen->resultView();
        ASSERT_TRUE(view);
        const QImage drawn = screen->grab().toImage();
        // A point 4 pixels in from the view's bottom right corner shows bare ground. It is mapped
        // to the screen's coordinates because the picture is of the whole screen.
        const QColor ground = drawn.pixelColor(view->mapTo(screen, QPoint(view->width() - 4, view->height() - 4)));
        // Lightness runs from 0 to 255, so the middle separates a light ground from a dark one.
        EXPECT_EQ(ground.lightness() > 128, !dark) << "the ground is " << ground.name().toStdString();
        EXPECT_EQ(testsupport::readingFaultsOf(view).toStdString(), "");
    }

    // In live-frame mode a click on the one tile, "Use in live", opens the studio editor on
    // the finished video and hands the saved frame project on: marked a live frame, with
    // the video and the composite the studio editor gave back.
    {
        setUser("reporter", false);
        EditorGlobals::setLiveFrameMode(true);
        // Both session slots start empty: a leftover original could bring up the replace question,
        // and a leftover result could pass for this click's.
        LiveFrameSession::original().reset();
        LiveFrameSession::result().reset();
        std::optional<QString> studioOpenedOn;
        // Stands in for the studio editor: it notes the video it was opened on and returns the
        // data unchanged, as if the user had accepted at once.
        ExportHandoff::setFrameStudio([&](QWidget*, StudioData data, int, int) -> QCoro::Task<std::optional<StudioData>> {
            studioOpenedOn = data.fgPath;
            co_return data;
        });
        std::optional<ProjectModel> handed;
        QObject::connect(screen, &ExportScreen::frameHandedOver, screen, [&](const ProjectModel& saved) { handed = saved; });
        screen->resize(1280, 760);
        screen->rebuildResult();
        testsupport::settle();
        auto* use = screen->resultView()->findChild<QPushButton*>(QStringLiteral("resultUseInLive"));
        ASSERT_TRUE(use);
        testsupport::clickOn(use);
        ASSERT_TRUE(testsupport::waitUntil([&] { return handed.has_value(); }, 10000)) << "no frame handed on after the click";
        const QString video = screen->runState().outputPath;
        EXPECT_EQ(studioOpenedOn, std::optional<QString>(video));
        EXPECT_TRUE(handed->liveFrame);
        EXPECT_EQ(handed->frameExportPath, std::optional<QString>(video));
        EXPECT_TRUE(handed->frameStudioJson.has_value());
        ASSERT_TRUE(LiveFrameSession::result().has_value());
        EXPECT_EQ(LiveFrameSession::result()->path, video);
        // The fake writes to a local of this block, so it is taken out before that local goes out
        // of scope.
        ExportHandoff::setFrameStudio({});
        LiveFrameSession::result().reset();
    }

    // On the X server: the reporter's player shows the video from the first frame,
    // without a click, and the name watermark lies over the picture, not under it.
    setUser("reporter", false);
    EditorGlobals::setLiveFrameMode(false);
    screen->resize(1280, 760);
    screen->rebuildResult();
    testsupport::settle();
    ExportResultView* view = screen->resultView();
    ASSERT_TRUE(view);
    FrameView* picture = view->videoView();
    if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
        ASSERT_TRUE(picture);
        // A non-empty frame size means a decoded frame has reached the view, and nothing in this
        // view has been clicked so far.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !picture->frameSize().isEmpty(); }, 10000)) << "no frame without a click";
        auto* watermark = view->findChild<QWidget*>(QStringLiteral("reporterWatermark"));
        ASSERT_TRUE(watermark);
        // The picture keeps its proportions inside the widget, so the bars around it are left out
        // of the measurement. A 1920 x 1080 frame in an 800 x 600 widget is fitted to 800 x 450,
        // starting 75 pixels down.
        const QSize fitted = picture->frameSize().scaled(picture->size(), Qt::KeepAspectRatio);
        // Global coordinates, because the root picture covers the whole X screen.
        const QRect area(picture->mapToGlobal(QPoint((picture->width() - fitted.width()) / 2, (picture->height() - fitted.height()) / 2)),
                         fitted);
        const QImage playing = rootShot(QStringLiteral("export_result_player_root"));
        ASSERT_FALSE(playing.isNull());
        EXPECT_GT(litShare(playing, area), 0.5) << "the picture is black on the X server";

        // The same still frame with and without the watermark: it changes the picture
        // in every quarter of the player.
        screen->player()->pause();
        // Lets the last frame settle after the pause; a picture still moving between the two shots
        // would be counted as watermark.
        testsupport::spin(500);
        const QImage with = rootShot(QStringLiteral("export_result_player_root_watermark"));
        watermark->hide();
        testsupport::spin(300);
        const QImage without = rootShot(QStringLiteral("export_result_player_root_no_watermark"));
        watermark->show();
        // The loops below read both shots at the same coordinates, which needs equal sizes.
        ASSERT_EQ(with.size(), without.size());
        // Checked by quarters, so a watermark in one corner or along one edge is not enough.
        const QRect quarters[] = {QRect(area.topLeft(), area.size() / 2), QRect(area.center().x(), area.top(), area.width() / 2, area.height() / 2),
                                  QRect(area.left(), area.center().y(), area.width() / 2, area.height() / 2),
                                  QRect(area.center(), area.size() / 2)};
        for (const QRect& q : quarters) {
            // A pixel counts when its gray differs by more than 6, which ignores slight noise, and
            // more than 200 such pixels are needed in each quarter.
            int changed = 0;
            for (int y = q.top(); y <= q.bottom(); ++y)
                for (int x = q.left(); x <= q.right(); ++x)
                    changed += std::abs(qGray(with.pixel(x, y)) - qGray(without.pixel(x, y))) > 6;
            EXPECT_GT(changed, 200) << "no watermark over the picture in the quarter at " << q.x() << "," << q.y();
        }

        // A click on the scrub bar seeks there, as a drag does: late in the video, then early.
        auto* scrub = view->findChild<QSlider*>(QStringLiteral("resultScrub"));
        ASSERT_TRUE(scrub);
        const qint64 length = screen->player()->durationMs();
        // The tolerance below is a tenth of the length, so a zero length could never be met.
        ASSERT_GT(length, 0);
        for (const int percent : {85, 15}) {
            // In a 10 second video the clicks aim at 8500 and 1500 ms, each with less than 1000 ms
            // of leeway. The two windows do not overlap, so the second click has to move the video
            // back and cannot pass on the first one's position.
            testsupport::clickOn(scrub, QPoint(scrub->width() * percent / 100, scrub->height() / 2));
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return std::abs(screen->player()->positionMs() - length * percent / 100) < length / 10; }, 5000))
                << "a click at " << percent << " % of the bar left the video at " << screen->player()->positionMs() << " of "
                << length << " ms";
        }
    }
    delete screen;
}

// Use in live on a frame that already has a saved video asks the screen's sheet whether
// to replace it or keep both; each answer, clicked, does what it says.
TEST_F(ExportScreens, UseInLiveAsksBeforeReplacingASavedFrame)
{
    // The screen serves here as the host of the sheet; useInLive() is called directly, so the
    // result of its own export is not waited for.
    ExportScreen* screen = open();
    const QString frames = AppDirs::files() + QStringLiteral("/live_frames");
    ASSERT_TRUE(QDir().mkpath(frames));
    const QString newFile = frames + QStringLiteral("/edited.mp4");
    // The fake studio answers with a different video path, as after an edit. The path is captured
    // by value, and the test creates no file there, only compares the path.
    ExportHandoff::setFrameStudio([newFile](QWidget*, StudioData data, int, int) -> QCoro::Task<std::optional<StudioData>> {
        data.fgPath = newFile;
        co_return data;
    });
    struct Case {
        const char* name;
        QString entry; // empty: the dimmed area is clicked instead
        bool saved;
        bool oldKept;
        bool copy;
    };
    // Updating removes the old video and keeps the name, saving as new keeps the old video and
    // renames the project, and dismissing leaves both as they were and reports false.
    const Case cases[] = {
        {"update", QStringLiteral("Update this frame"), true, false, false},
        {"new", QStringLiteral("Save as a new frame"), true, true, true},
        {"dismissed", QString(), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew in each pass, because the update case deletes it.
        const QString oldFile = frames + QStringLiteral("/old.mp4");
        QFile old(oldFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old frame");
        old.close();
        ProjectModel frameProject = ProjectModel::fromJson(project.json);
        frameProject.frameExportPath = oldFile;
        // Kept now, since useInLive() gets the project by pointer and may rename it.
        const QString name = frameProject.name;
        // The session's original must already carry the path of the saved video, so it is stored
        // after the path is set; this is what makes the sheet ask.
        LiveFrameSession::original() = frameProject.toJson();

        std::optional<bool> done;
        // The lambda's captures live in the lambda object, not in the coroutine, so it stays in a
        // named variable until the wait for the result is over. The empty optional tells "not
        // answered yet" from an answer of false.
        auto use = [&]() -> QCoro::Task<void> {
            auto using_ = ExportHandoff::useInLive(screen, &frameProject, newFile, 5.0);
            done = co_await using_;
        };
        // The coroutine starts at once and suspends when it has to wait for the sheet, which
        // leaves the test free to click.
        auto running = use();
        QWidget* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Searched from the top-level window, so the sheet is found wherever below it it was
            // placed.
            sheet = screen->window()->findChild<QWidget*>(QStringLiteral("reExportSheet"));
            return sheet && sheet->isVisible();
        }, 10000));
        const auto* title = sheet->findChild<QLabel*>(QStringLiteral("actionsTitle"));
        const auto* note = sheet->findChild<QLabel*>(QStringLiteral("actionsNote"));
        ASSERT_TRUE(title && note);
        EXPECT_EQ(title->text(), QStringLiteral("Save your changes"));
        EXPECT_EQ(note->text(), QStringLiteral("This frame already has a saved version."));
        // The sheet's card is the theme's surface over the export page's own dark look.
        EXPECT_EQ(testsupport::readingFaultsOf(sheet), QString());
        if (c.entry.isEmpty() && qgetenv("QT_QPA_PLATFORM") == "xcb") {
            testsupport::spin(400); // the server shows what was painted
            rootShot(QStringLiteral("re_export_sheet_root"));
        }
        QWidget* row = nullptr;
        // The entries share one object name and are told apart by their "entry" property.
        for (QWidget* r : sheet->findChildren<QWidget*>(QStringLiteral("reExportEntry")))
            if (r->property("entry").toString() == c.entry)
                row = r;
        if (c.entry.isEmpty()) {
            // Close to the sheet's top left corner, clear of the card, so the click lands on the
            // dimmed area.
            testsupport::clickOn(sheet, QPoint(8, 8));
        } else {
            ASSERT_TRUE(row);
            testsupport::clickOn(row);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return done.has_value(); }, 10000));
        EXPECT_EQ(*done, c.saved);
        EXPECT_EQ(QFile::exists(oldFile), c.oldKept);
        // A project named "News" would become "News (Copy)" when saved as a new frame, and stay
        // "News" in the other two cases.
        EXPECT_EQ(frameProject.name, c.copy ? name + QStringLiteral(" (Copy)") : name);
        if (c.saved) {
            EXPECT_EQ(frameProject.frameExportPath, std::optional<QString>(newFile));
        }
        // The cases that keep the old video leave it for this line to clear; after an update there
        // is nothing to remove, which does no harm.
        QFile::remove(oldFile);
    }
    // The fake studio and the session slots are global, so they are cleared for the tests that
    // follow.
    ExportHandoff::setFrameStudio({});
    LiveFrameSession::original().reset();
    LiveFrameSession::result().reset();
    delete screen;
}

TEST_F(ExportScreens, ErrorViewOffersRetry)
{
    QFile music(project.music);
    ASSERT_TRUE(music.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The music file still exists but holds six bytes that are no audio, so the export starts and
    // then fails. It is closed before the screen opens so that the bytes are on disk when the run
    // reads them.
    music.write("broken");
    music.close();
    ExportScreen* screen = open();
    // A failed run counts as ended too, so the phase is checked next to tell failure from success.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended(screen); }, 120000));
    ASSERT_EQ(screen->runState().phase, ExportRun::Phase::error);
    // Gives the error view time to be built and painted before its widgets are looked up and the
    // picture is taken.
    testsupport::spin(300);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("exportTitle"))->text(), QStringLiteral("Exporting..."));
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("exportRetry")));
    EXPECT_TRUE(saveShot(screen, QStringLiteral("export_error")));
    delete screen;
}
