#pragma once
// What the journey's stages share: one isolated home, the export plug-in on the
// in-process embedding, the stand-in backend and the media made at start; the root view
// of the application built (and torn down, as a restart does) by the stages; and the
// user's moves on the real widgets, each waiting on a condition with a generous limit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "app/config/env.h"
#include "app/services/theme_notifier.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/screens/export_screen.h"
#include "app/screens/home_tab_page.h"
#include "app/screens/login_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/search_screen.h"
#include "app/screens/splash_screen.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/tarnwick_app.h"
#include "app/screens/template_picker_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/export_resource_guard.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_service.h"
#include "app/services/navigator_key.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/search_service.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/widgets/canvas_preview.h"
#include "app/widgets/export_settings_panel.h"
#include "app/widgets/gfx_download_dialog.h"
#include "app/widgets/normalize_prompt_dialog.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"
#include "app/widgets/video_edit_panel/video_edit_panel.h"
#include "app/editor_steps/steps_test_support.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "journey_backend.h"
#include "support/event_wait.h"
#include "support/ffmpeg_tool.h"
#include "support/test_files.h"
#include "support/isolated_home.h"
#include "support/png_file.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace journey {

using testsupport::spin;
using testsupport::waitUntil;

// Generous limits: the CI machine is busy and exports run ffmpeg.
constexpr int kScreenMs = 30000;
constexpr int kMediaMs = 120000;
constexpr int kExportMs = 300000;

// The files a reporter brings, made by ffmpeg at start.
struct JourneyMedia {
    QString photo;   // 640 x 360 PNG
    QString rotated; // 2 s, stored 320 x 180 with a 90° rotation tag
    QString tenBit;  // 2 s, HEVC 10-bit
    QString music;   // 6 s tone
};

inline bool makeJourneyMedia(const QString& dir, JourneyMedia* out)
{
    QDir().mkpath(dir);
    JourneyMedia m{dir + "/harbour.png", dir + "/phone_clip.mp4", dir + "/camera_10bit.mp4", dir + "/music.m4a"};
    const bool made =
        testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360", "-frames:v", "1", m.photo})
        && testsupport::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=frequency=330:duration=2", "-shortest", "-c:v", "libx264", "-preset", "ultrafast",
                                "-pix_fmt", "yuv420p", "-c:a", "aac", dir + "/flat.mp4"})
        // The rotation tag, as a phone writes it, survives only a stream copy.
        && testsupport::ffmpeg({"-i", dir + "/flat.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", m.rotated})
        && testsupport::ffmpeg({"-f", "lavfi", "-i", "smptebars=size=320x180:rate=25:duration=2", "-c:v", "libx265",
                                "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le", m.tenBit})
        && testsupport::ffmpeg({"-f", "lavfi", "-i", "sine=frequency=523:duration=6", "-c:a", "aac", m.music});
    *out = m;
    return made;
}

// Everything that lives from the first stage to the last.
struct JourneyWorld {
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    JourneyBackend backend;
    JourneyMedia media;
    std::unique_ptr<TarnwickApp> app;
    // Handed from stage to stage.
    QString projectId;
    QString headline;
    QString exportedVideo;
    bool ready = false;
};

// A coroutine run to its end in the background; `done` turns true when it has.
inline QCoro::Task<void> trackedTask(QCoro::Task<void> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

class Journey : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        world_ = new JourneyWorld;
        // The splash's least time on screen is a pause for the eye that the start-up cases
        // check; here each start would only sit through it.
        SplashSteps::active().minimumMs = 0;
        ::setenv("HOME", world_->home.path("home").toLocal8Bit().constData(), 1);
        QDir().mkpath(world_->home.path("home"));
        FrameForgePluginRegisterWithRegistrar(world_->embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
        world_->ready = (!makesMedia || makeJourneyMedia(world_->home.path("media"), &world_->media))
                        && world_->backend.start(world_->home.path("backend"));
        if (world_->ready)
            testsupport::run(SettingsService::write(QStringLiteral("drive_api_base"),
                                                    QString::fromStdString(world_->backend.server.driveBaseUrl())));
    }
    static void TearDownTestSuite()
    {
        world_->app.reset();
        QApplication::processEvents();
        world_->backend.server.releasePausedUpload();
        world_->backend.server.stop();
        delete world_;
        world_ = nullptr;
        SplashSteps::active() = SplashSteps::standard();
    }

    void SetUp() override
    {
        ASSERT_TRUE(world_ && world_->ready) << "the backend or the media could not be made";
        Env::setOverrides(QString::fromStdString(world_->backend.baseUrl()), QStringLiteral("s"));
        ExportResourceGuard::measureForTesting = []() -> QCoro::Task<ExportResourceGuard::Figures> {
            co_return ExportResourceGuard::Figures{100000, 8000, 16000};
        };
        MediaService::setFileChooserForTesting([this](MediaService::FileChoice) -> QCoro::Task<QStringList> {
            co_return std::exchange(nextPick_, {});
        });
        // The rotated and the 10-bit clip are converted, as the user chooses in the prompt.
        MediaNormalizeFlow::setPromptForTesting([this](const std::vector<NormalizeProbe>&, int) {
            ++normalizePrompts_;
            return std::optional<NormalizeChoice>(NormalizeChoice::convertAndImport);
        });
        ExportSettingsPanel::onShownForTesting = [](ExportSettingsPanel& panel) {
            QPointer<ExportSettingsPanel> p(&panel);
            QTimer::singleShot(0, &panel, [p] {
                if (p)
                    p->findChild<QPushButton*>(QStringLiteral("startExport"))->click();
            });
        };
    }

    void TearDown() override
    {
        ExportSettingsPanel::onShownForTesting = nullptr;
        MediaNormalizeFlow::setPromptForTesting(nullptr);
        MediaService::setFileChooserForTesting({});
        ExportResourceGuard::measureForTesting = {};
    }

    static JourneyWorld& world() { return *world_; }
    static Navigator* nav() { return world_->app ? world_->app->navigator() : nullptr; }
    static QWidget* current() { return nav() ? nav()->currentPage() : nullptr; }
    template <class Screen>
    static Screen* waitForPage(int ms = kScreenMs)
    {
        waitUntil([] { return qobject_cast<Screen*>(current()) != nullptr; }, ms);
        return qobject_cast<Screen*>(current());
    }

    // A picture of the window as the user sees it, as <build>/<shotFolder>/<name>.png.
    static void shot(const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / shotFolder.toStdString()).string());
        QDir().mkpath(dir);
        // A page that came in fades the old one's picture (a veil with an opacity effect)
        // away; the editor's canvas loads its page.
        waitUntil(
            [] {
                for (QWidget* w : world_->app->findChildren<QWidget*>()) {
                    if (!w->isVisible())
                        continue;
                    if (qobject_cast<QLabel*>(w) && w->graphicsEffect() && qobject_cast<Navigator*>(w->parentWidget()))
                        return false;
                    if (auto* canvas = qobject_cast<CanvasPreview*>(w); canvas && !canvas->pageReady())
                        return false;
                }
                return true;
            },
            kScreenMs);
        testsupport::settle();
        const QImage image = world_->app->grab().toImage();
        // For people to look at: written the fast way (see writePng).
        EXPECT_TRUE(testsupport::writePng(image, dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Builds the root view as a start of the application does: fresh service state in
    // memory, the session and the stores from the home on disk.
    static void startApp()
    {
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        SmartLogger::resetForTesting();
        ThemeNotifier::instance().resetForTesting();
        AssetCacheService::resetForTesting();
        ProjectService::resetForTesting();
        SearchService::resetForTesting();
        world_->app = std::make_unique<TarnwickApp>();
        world_->app->resize(1280, 800);
        world_->app->show();
    }

    // Tears the root view down (what quitting does to it) after the stores are written.
    static void quitApp()
    {
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, kScreenMs);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->done(0);
        world_->app.reset();
        AuthService::navigatorKey().detach();
        QApplication::processEvents();
    }

    // From a fresh start to the first screen of `role`, through the welcome and login screens.
    static void signInAs(const std::string& role, const QString& shotPrefix = {})
    {
        startApp();
        auto* welcome = waitForPage<WelcomeScreen>();
        ASSERT_TRUE(welcome) << "the splash never gave way to the welcome screen";
        if (!shotPrefix.isEmpty())
            shot(shotPrefix + QStringLiteral("-welcome"));
        welcome->loginButton()->click();
        auto* login = waitForPage<LoginScreen>();
        ASSERT_TRUE(login);
        const demobackend::DemoAccount account = world_->backend.account(role);
        QTest::keyClicks(login->identifierField(), QString::fromStdString(account.email));
        QTest::keyClicks(login->passwordField(), QString::fromStdString(account.password));
        if (!shotPrefix.isEmpty())
            shot(shotPrefix + QStringLiteral("-login"));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([] { return !qobject_cast<LoginScreen*>(current()); }, kScreenMs))
            << "still on the login screen: " << login->failureMessage().toStdString();
    }

    // Signs out and closes the application, so the next start shows the welcome screen.
    static void signOutAndQuit()
    {
        testsupport::run(AuthService::instance().logout());
        quitApp();
    }

    // Taps card `index` (catalogue order) of a grid of template cards.
    static bool tapTemplate(TemplateGrid* grid, int index)
    {
        const auto cards = grid->widget()->findChildren<TemplateCard*>();
        if (cards.size() <= index)
            return false;
        QTest::mouseClick(cards[index], Qt::LeftButton, {}, cards[index]->rect().center());
        return true;
    }

    // Answers the output size question the editor asks of a new project with "Low".
    static void chooseLowOutputSize()
    {
        ASSERT_TRUE(waitUntil([] { return editortest::findDialog(QStringLiteral("projectSizePickerDialog")) != nullptr; },
                              kScreenMs));
        auto* dialog = editortest::findDialog<ProjectSizePickerDialog>(QStringLiteral("projectSizePickerDialog"));
        ASSERT_TRUE(dialog->row(QStringLiteral("Low")));
        dialog->row(QStringLiteral("Low"))->click();
        editortest::button(dialog, QStringLiteral("Use This Size"))->click();
    }

    // Picks `paths` into video box `input` of the selected step through the media panel,
    // goes through the crop screen of every new item and waits until the box holds them.
    void pickIntoVideoBox(EditorScreen* editor, int input, const QStringList& paths)
    {
        editor->selectInput(input);
        VideoEditPanel* panel = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (panel = editor->findChild<VideoEditPanel*>()) != nullptr && panel->isVisible(); },
                              kScreenMs));
        const size_t before = editor->currentStep().inputs()[size_t(input)].videoFiles.size();
        nextPick_ = paths;
        auto done = std::make_shared<bool>(false);
        pending_.emplace_back(trackedTask(panel->openVideoPicker(), done));
        const auto crop = []() -> VideoCropScreen* {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* c = qobject_cast<VideoCropScreen*>(w); c && c->isVisible())
                    return c;
            return nullptr;
        };
        ASSERT_TRUE(waitUntil(
            [&] {
                if (VideoCropScreen* c = crop(); c && c->isLoaded())
                    c->next();
                return *done;
            },
            kMediaMs))
            << "the intake never ended";
        ASSERT_EQ(editor->currentStep().inputs()[size_t(input)].videoFiles.size(), before + size_t(paths.size()));
    }

    // Types a headline into text box `input` of the selected step and adds it.
    static void typeHeadline(EditorScreen* editor, int input, const QString& text)
    {
        editor->selectInput(input);
        QPlainTextEdit* field = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (field = editor->findChild<QPlainTextEdit*>(QStringLiteral("textEditField"))) && field->isVisible(); },
                              kScreenMs));
        field->setFocus();
        QTest::keyClicks(field, text);
        editor->findChild<QToolButton*>(QStringLiteral("textAdd"))->click();
    }

    // Export, from the editor's button through the choice sheet and the settings panel,
    // to the end of the run; the export screen, or null. Records the highest progress seen.
    static ExportScreen* exportFromEditor(EditorScreen* editor, double* bestProgress, const QString& progressShot = {})
    {
        QPushButton* exportButton = editor->findChild<QPushButton*>(QStringLiteral("exportButton"));
        EXPECT_TRUE(exportButton);
        if (!exportButton)
            return nullptr;
        exportButton->click();
        if (BottomSheet* choice = stepstest::openSheet(QStringLiteral("exportOrUploadSheet")))
            choice->findChild<QPushButton*>(QStringLiteral("choiceExport"))->click();
        auto* screen = waitForPage<ExportScreen>();
        EXPECT_TRUE(screen) << "the export screen did not open";
        if (!screen)
            return nullptr;
        bool shotTaken = progressShot.isEmpty();
        waitUntil(
            [&] {
                *bestProgress = std::max(*bestProgress, screen->runState().progress);
                if (!shotTaken && screen->runState().progress >= 0.3) {
                    shot(progressShot);
                    shotTaken = true;
                }
                return screen->runState().end != ExportRun::End::none && !screen->run().running();
            },
            kExportMs);
        *bestProgress = std::max(*bestProgress, screen->runState().progress);
        return screen;
    }

    static inline JourneyWorld* world_ = nullptr;
    // False for a run that uses none of the media (a helper process a stage starts).
    static inline bool makesMedia = true;
    // Where shot() puts its pictures, below the build folder.
    static inline QString shotFolder = QStringLiteral("journey");
    QStringList nextPick_;
    int normalizePrompts_ = 0;
    std::vector<QCoro::Task<void>> pending_;
};

} // namespace journey
