// One user's personal templates as `make demo` shows them to the administrator,
// against the stand-in backend started in this process: pictures in
// <build>/screenshots/user_templates_demo_*.png.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <QCheckBox>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/config/env.h"
#include "app/screens/my_agencies_screen.h"
#include "app/screens/user_templates_screen.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/gfx_video_dialog.h"
#include "app/widgets/list_state.h"
#include "app/widgets/navigator.h"
#include "demo_server.h"
#include "support/demo_media_seed.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/pictures_arrived.h"
#include "support/root_shot.h"
#include "support/run_task.h"

// Signs in as the demo administrator, opens user 8's templates, downloads the ticked GFX files,
// plays a video and closes it by a click beside it. Each stage has to settle before its picture is
// taken.
TEST(UserTemplatesDemoShots, AsTheAdminShotsOnXvfb)
{
    testsupport::IsolatedHome home;
    QTemporaryDir data;
    demobackend::DemoServer server;
    ASSERT_GT(testsupport::DemoMediaSeed::start(server, data.filePath(QStringLiteral("backend")).toStdString()), 0)
        << server.lastError();
    // Set before the login is sent, since that request has to reach the server started in this
    // process.
    Env::setOverrides(QString::fromStdString(server.baseUrl()), QStringLiteral("s"));
    ApiService::instance().resetForTesting();
    AuthService::instance().resetForTesting();
    GfxFileCacheService::resetForTesting();
    AssetCacheService::resetForTesting(); // no picture failures of earlier servers
    const auto account = server.account("admin");
    // run() hands back the finished reply. A reply without "status" counts as refused, because the
    // default is false.
    const auto reply = testsupport::run(
        AuthService::instance().login(QString::fromStdString(account.email), QString::fromStdString(account.password)));
    ASSERT_TRUE(reply.value("status", false)) << reply.dump();

    auto nav = std::make_unique<Navigator>();
    nav->resize(1200, 760);
    auto* screen = new UserTemplatesScreen(8, QStringLiteral("Demo user 8"));
    nav->push(screen);
    nav->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->listState()->state() == ListState::State::content; }, 10000));
    // The thumbnails.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The empty check is needed: all_of is true for an empty range, so without it the wait
        // would end before any thumbnail exists.
        const auto thumbs = screen->findChildren<CachedImage*>();
        return !thumbs.isEmpty() && std::all_of(thumbs.begin(), thumbs.end(), [](CachedImage* t) {
            return t->state() == CachedImage::State::shown;
        });
    }, 10000));
    for (QCheckBox* tick : screen->findChildren<QCheckBox*>(QStringLiteral("templateTick")))
        tick->setChecked(true);
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("user_templates_demo_selection")));

    auto run = screen->downloadSelectedGfx();
    // The download goes on in the event loop while this waits, and downloading() tells when the
    // whole batch is over.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->downloading(); }, 30000));
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("user_templates_demo_downloaded")));

    // On a loaded machine the GStreamer player can sit loaded at 0 ms for good (see the
    // media players' house rules); a user closes the video and opens it again, and so
    // does the test, up to three times.
    GfxVideoDialog* video = nullptr;
    const auto playing = [&] {
        // Looked up afresh on each poll, so that a dialog deleted since the last one is not
        // reached through an old pointer.
        video = nullptr;
        for (auto* shown : nav->findChildren<GfxVideoDialog*>()) // a closed one may linger until deleted
            if (shown->isVisible())
                video = shown;
        // A position past 300 ms shows that time is moving; a player that is loaded but stuck at 0
        // does not pass.
        return video && video->face() == GfxVideoDialog::Face::playing && video->player() && video->player()->position() > 300;
    };
    // The condition runs playing() first, which also sets video. On the first round no dialog is
    // open, so the closing step is skipped.
    for (int attempt = 0; attempt < 3 && !playing(); ++attempt) {
        if (video) {
            // The guarded pointer turns null if the dialog is deleted during the wait, so both a
            // deleted and a hidden dialog end it.
            QPointer<GfxVideoDialog> closing = video;
            closing->reject(); // deleted with its card
            testsupport::waitUntil([&] { return !closing || !closing->isVisible(); }, 5000);
        }
        screen->findChild<QToolButton*>(QStringLiteral("viewVideoButton"))->click();
        testsupport::waitUntil(playing, 15000);
    }
    // This last call of playing() also refreshes video, which the message and the steps below use.
    // In the message -1 stands for no dialog or no player.
    ASSERT_TRUE(playing()) << "face " << (video ? int(video->face()) : -1) << ", status "
                           << (video && video->player() ? int(video->player()->mediaStatus()) : -1) << ", at "
                           << (video && video->player() ? video->player()->position() : -1) << " ms";
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("user_templates_demo_video")));
    // A click outside the player closes it.
    DialogCard* card = DialogCard::of(video);
    ASSERT_TRUE(card);
    QPointer<GfxVideoDialog> shown = video;
    // The point is 6 pixels in from the card's top left corner, outside the player that the card
    // surrounds.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shown || !shown->isVisible(); }, 5000));

    // The widgets go first, while the services they use are still set up, and pending events run
    // before those are reset.
    nav.reset();
    QApplication::processEvents();
    GfxFileCacheService::resetForTesting();
    AuthService::instance().resetForTesting();
    ApiService::instance().resetForTesting();
    Env::clearOverrides();
    server.stop();
}

// The demo's agency distributes: it signs in as a distributor and "My Agencies" lists
// the agencies of its own.
TEST(DistributorDemoShots, TheDemoAgencyListsItsAgenciesShotsOnXvfb)
{
    testsupport::IsolatedHome home;
    QTemporaryDir data;
    demobackend::DemoServer server;
    ASSERT_GT(testsupport::DemoMediaSeed::start(server, data.filePath(QStringLiteral("backend")).toStdString()), 0)
        << server.lastError();
    Env::setOverrides(QString::fromStdString(server.baseUrl()), QStringLiteral("s"));
    ApiService::instance().resetForTesting();
    AuthService::instance().resetForTesting();
    const auto account = server.account("agency");
    const auto reply = testsupport::run(
        AuthService::instance().login(QString::fromStdString(account.email), QString::fromStdString(account.password)));
    ASSERT_TRUE(reply.value("status", false)) << reply.dump();
    EXPECT_TRUE(AuthService::instance().roles().isDistributor());

    auto nav = std::make_unique<Navigator>();
    nav->resize(900, 700);
    auto* screen = new MyAgenciesScreen();
    nav->push(screen);
    nav->show();
    // The end of loading does not say that it succeeded; the count below does.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }, 10000));
    // Tied to the demo data: a change in the number of agencies there has to be followed here.
    EXPECT_EQ(screen->agencies().size(), 3u);
    testsupport::waitForPictures(nav.get());
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("my_agencies_demo")));
    // Same order as above: the screen is gone before the services behind it are reset.
    nav.reset();
    AuthService::instance().resetForTesting();
    ApiService::instance().resetForTesting();
}
