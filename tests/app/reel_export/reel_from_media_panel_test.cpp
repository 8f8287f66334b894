// A reel made from a box's media panel, on the real image reel plug-in: the editor opens
// on the page's navigator, Done renders it into the saved reels library and the video
// joins the box's clip list; the file, its meta.json and the list agree on its length.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../native/render/render_test_support.h"
#include "../media_panel/media_panel_fixtures.h"
#include "app/screens/image_reel_editor_screen.h"
#include "app/services/media_service.h"
#include "app/services/saved_reels_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/saved_reels_sheet.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

namespace {

// What ffprobe gives as the file's length in seconds (-1 when it cannot tell).
double probedSeconds(const QString& video)
{
    const std::filesystem::path out = video.toStdString() + ".length";
    if (!rendertest::run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                          video.toStdString()},
                         out.string()))
        return -1;
    QFile f(QString::fromStdString(out.string()));
    bool ok = false;
    const double seconds = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toDouble(&ok) : 0;
    return ok ? seconds : -1;
}

// Answers the "Per-image duration" question the editor asks on opening, as a user types
// into it and presses Apply. The question is modal, so it is answered from a timer.
void answerPerImageDuration(const QString& seconds, bool* answered)
{
    auto* watch = new QTimer(qApp);
    watch->setInterval(20);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, seconds, answered] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || dialog->windowTitle() != QLatin1String("Per-image duration"))
                continue;
            auto* field = dialog->findChild<QLineEdit*>();
            QAbstractButton* apply = testsupport::shownButton(dialog, QStringLiteral("Apply"));
            if (!field || !apply)
                return;
            testsupport::clickOn(field);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, seconds);
            testsupport::clickOn(apply);
            *answered = true;
            watch->deleteLater();
            return;
        }
    });
    watch->start();
}

TEST(ReelFromMediaPanel, ANewReelJoinsTheBoxAndKeepsOneLengthEverywhere)
{
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    ImageReelEnginePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));
    QStringList pictures;
    for (const char* colour : {"red", "blue"}) {
        const auto path = home.dir() / (std::string(colour) + ".png");
        ASSERT_TRUE(rendertest::solidPng(path, 320, 180, colour));
        pictures << QString::fromStdString(path.string());
    }
    // The system's file dialog hands back the two pictures; the reels sheet asks for a
    // new reel (both have tests of their own).
    MediaService::setFileChooserForTesting([pictures](MediaService::FileChoice) -> QCoro::Task<QStringList> {
        co_return pictures;
    });
    VideoEditPanel::setReelsSheetForTesting([](QWidget*) {
        SavedReelsSheetResult answer;
        answer.newReel = true;
        return std::optional<SavedReelsSheetResult>(answer);
    });

    // The box's panel inside a page of the app's navigator, as the editor holds it.
    TemplateInput input = mediapanel::box(InputType::video, QStringLiteral("Main clip"), 320, 176);
    QWidget window;
    window.resize(1280, 800);
    auto* nav = new Navigator(&window);
    nav->resize(window.size());
    auto* page = new QWidget;
    auto* panel = new VideoEditPanel(input, {}, page);
    panel->resize(480, 700);
    nav->push(page);
    window.show();

    bool answered = false;
    answerPerImageDuration(QStringLiteral("2"), &answered);
    bool finished = false;
    auto body = [&]() -> QCoro::Task<void> {
        auto opening = panel->openImageReel();
        co_await opening;
        finished = true;
    };
    auto making = body();

    ImageReelEditorScreen* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (editor = qobject_cast<ImageReelEditorScreen*>(nav->currentPage())) != nullptr; }, 20000))
        << "the reel editor opens on the page's navigator";
    ASSERT_TRUE(testsupport::waitUntil([&] { return answered && editor->hasPreview(); }, 20000));
    ASSERT_EQ(editor->reel().images.size(), 2u);
    EXPECT_EQ(editor->reel().images[1].durationSec, 2.0);
    testsupport::clickOn(editor->findChild<QPushButton*>(QStringLiteral("reelDone")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }, 60000)) << "the editor hands the reel back";
    EXPECT_EQ(nav->currentPage(), page);

    // In the box's clip list: the library's video, as long as the file.
    ASSERT_EQ(input.videoFiles.size(), 1u) << "the reel joins the clip list";
    const VideoFileItem& item = input.videoFiles[0];
    const auto reels = testsupport::run(SavedReelsService::list());
    ASSERT_EQ(reels.size(), 1u);
    EXPECT_EQ(item.path, reels[0].videoPath);
    const double fileSeconds = probedSeconds(item.path);
    EXPECT_NEAR(fileSeconds, 4.0, 0.05) << "two pictures of 2 s, one after the other";
    EXPECT_NEAR(double(item.durationMs) / 1000.0, fileSeconds, 0.05);

    // meta.json records the same length the file has.
    QFile meta(SavedReelsService::folderPath(reels[0].id) + QStringLiteral("/meta.json"));
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(meta.readAll()).object();
    EXPECT_NEAR(stored.value(QStringLiteral("durationSec")).toDouble(), fileSeconds, 0.05);
    EXPECT_EQ(stored.value(QStringLiteral("imageCount")).toInt(), 2);
    EXPECT_NEAR(reels[0].durationSec, fileSeconds, 0.05);

    MediaService::setFileChooserForTesting({});
    VideoEditPanel::setReelsSheetForTesting({});
    embedding.shutdown();
}

} // namespace
