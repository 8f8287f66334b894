// The live studio desk in its dark look, read as a user reads it: the desk, each tab of
// its tab strips picked with the mouse, each inspector panel, the More sheet, the Go Live
// sheet, the output settings and the guests' call page (against the stand-in call
// server on 127.0.0.1), each judged by the reading check (every text run,
// placeholder and icon against the ground around it) and photographed from the X root
// window (<build>/screenshots/desk_dark_<part>_root.png, figures in
// <build>/screenshots/desk_contrast.txt).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live_appearance.h"
#include "app/services/video_call_service.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/live_dialog.h"
#include "on_fake_engines.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_video_call_server.h"
#include "support/reading_contrast.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/test_pki.h"

using testsupport::waitUntil;
using ReadingAnswer = testsupport::FakeLiveChannel::Answer;

namespace {

QString readingDeskBook()
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    studio.texts.push_back(LiveText(QStringLiteral("t1"), {QStringLiteral("Headline")}, QString()));
    LiveScene street(QStringLiteral("b"), QStringLiteral("Street"));
    street.windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/street.png"));
    book.landscape = LiveScenes({studio, street}, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    return book.encode();
}

// The stand-in call server's authority, trusted by the process before the trust
// context is first built.
const testsupport::TestPki& callPki()
{
    static const testsupport::TestPki pki = [] {
        auto made = testsupport::TestPki::make("Tarnwick Test Call CA");
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(QSslCertificate(QByteArray::fromStdString(made.caPem)));
        QSslConfiguration::setDefaultConfiguration(conf);
        return made;
    }();
    return pki;
}

class LiveDeskReading : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        if (qgetenv("QT_QPA_PLATFORM") != "xcb")
            GTEST_SKIP() << "needs the virtual X server";
        LiveStreamService::forgetLayers();
        fake.clear();
        fake.script("startPreview", {ReadingAnswer::of(7)});
        LiveAppearance::instance().resetForTesting();
        testsupport::run(LiveAppearance::instance().setMode(ThemeMode::dark));
        dark_ = std::make_unique<testsupport::DarkAppearance>();
        // The call page starts its call on the stand-in server, which answers by polling.
        callServer_ = std::make_unique<testsupport::FakeVideoCallServer>(callPki());
        callServer_->setWsUrl("");
        const std::string base = (callServer_->base() + QStringLiteral("/")).toStdString();
        VideoCallService::instance().setStartRequest([base]() -> QCoro::Task<VideoCallService::Json> {
            co_return VideoCallService::Json{{"status", true}, {"base_url", base}, {"token", "APP-TOKEN"}, {"room_id", "r-desk"}};
        });
    }
    void TearDown() override
    {
        if (VideoCallService::instance().running())
            testsupport::run(VideoCallService::instance().endCall());
        host_.reset();
        callServer_.reset();
        dark_.reset();
        LiveAppearance::instance().resetForTesting();
    }

    LiveStudioDesk& open()
    {
        project_ = testsupport::run(LiveProjectService::create(QStringLiteral("Evening show"), readingDeskBook()));
        // The desk stands in a page stack as in the app, so the pages it pushes (the call
        // page) open over it.
        host_ = std::make_unique<QWidget>();
        host_->setGeometry(0, 0, 1280, 800);
        nav_ = new Navigator(host_.get());
        nav_->resize(host_->size());
        screen_ = new LiveStreamScreen(project_.id, nullptr, StudioHooks{});
        nav_->push(screen_);
        EXPECT_TRUE(waitUntil([&] { return screen_->opened() && screen_->desk()->prefsLoaded(); }));
        LiveStudioDesk& desk = *screen_->desk();
        EXPECT_TRUE(waitUntil([&] { return desk.builds() > 0; }));
        host_->show();
        settle(desk);
        // The microphone hint the studio opens with is read once, then put away.
        LiveDialog* hint = nullptr;
        if (waitUntil([&] { return (hint = host_->findChild<LiveDialog*>()) && hint->isVisible(); }, 2000)) {
            look(QStringLiteral("microphone_hint"), hint);
            for (auto* b : hint->findChildren<QAbstractButton*>())
                if (b->text() == QLatin1String("Got it"))
                    QTest::mouseClick(b, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return !host_->findChild<LiveDialog*>(); }));
        }
        return desk;
    }
    void settle(LiveStudioDesk& desk)
    {
        desk.requestBuild();
        const int before = desk.builds();
        waitUntil([&] { return desk.builds() > before; }, 3000);
        testsupport::settle();
    }

    // One part of the desk judged and photographed; its lowest figures go to the list.
    void look(const QString& part, QWidget* root = nullptr)
    {
        testsupport::settle();
        // The "in program" dot blinks between a dot and a ring (the ring is its dark
        // phase, not a mark to read): read while it is lit. Nothing repaints before the
        // check is done, as it runs without the event loop.
        for (ZqTag* tag : screen_->findChildren<ZqTag*>(QStringLiteral("deskProgramTag")))
            if (tag->isVisible())
                waitUntil([tag] { return tag->text().startsWith(QChar(0x25CF)); }, 2000);
        QWidget* what = root ? root : screen_.data();
        const testsupport::ReadingReport reading = testsupport::readingFaults(what);
        EXPECT_TRUE(reading.faults.isEmpty()) << part.toStdString() << ":\n  " << reading.faults.join(QStringLiteral("\n  ")).toStdString();
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/desk_contrast.txt"));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(QStringLiteral("desk / %1 / dark: %2\n").arg(part, reading.summary()).toUtf8());
        QString name = QStringLiteral("desk_dark_") + part.toLower();
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
        EXPECT_TRUE(testsupport::saveRootShot(name));
    }

    // Each tab of each strip shown on the desk, picked with the mouse.
    void walkTabStrips(LiveStudioDesk& desk)
    {
        QStringList strips;
        for (DeskTabStrip* s : screen_->findChildren<DeskTabStrip*>())
            if (s->isVisible() && !s->objectName().isEmpty())
                strips << s->objectName();
        strips.removeDuplicates();
        for (const QString& stripName : strips) {
            auto* strip = screen_->findChild<DeskTabStrip*>(stripName);
            ASSERT_TRUE(strip);
            const QStringList ids = strip->ids();
            for (const QString& id : ids) {
                strip = screen_->findChild<DeskTabStrip*>(stripName);
                if (!strip || !strip->isVisible())
                    break;
                QAbstractButton* tab = strip->tab(id);
                if (!tab || !tab->isVisible() || tab->visibleRegion().isEmpty())
                    continue;
                QTest::mouseClick(tab, Qt::LeftButton, {}, tab->visibleRegion().boundingRect().center());
                settle(desk);
                look(stripName + QLatin1Char('_') + id);
            }
        }
    }

    // Opens the sheet or dialog a desk button brings, reads it, and puts it away.
    void lookAtSheetOf(LiveStudioDesk& desk, const QString& button, const QString& part)
    {
        // By object name, else by the words it shows.
        QAbstractButton* opener = nullptr;
        for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->objectName() == button || b->text() == button))
                opener = b;
        ASSERT_TRUE(opener) << button.toStdString() << " is on the desk";
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        // What the click brings: a sheet over the desk, a dialog or a window of its own;
        // a part of the desk itself when none comes.
        QPointer<QWidget> shown;
        waitUntil([&] {
            for (ZqSheet* s : host_->findChildren<ZqSheet*>())
                if (s->isVisible())
                    shown = s;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != screen_.data() && (qobject_cast<QDialog*>(w) || !before.contains(w)) && !w->inherits("QMenu"))
                    shown = w;
            return !shown.isNull();
        }, 3000);
        settle(desk);
        look(part, shown ? shown.data() : nullptr);
        if (auto* sheet = qobject_cast<ZqSheet*>(shown.data()))
            sheet->close(std::nullopt);
        else if (auto* dialog = qobject_cast<QDialog*>(shown.data()))
            dialog->reject();
        else if (shown)
            shown->close();
        waitUntil([&] { return !shown || !shown->isVisible(); }, 3000);
        settle(desk);
    }

    // Clicks the button that opens a page of its own over the desk, reads the page once
    // it has settled, and comes back to the desk.
    void lookAtPageOf(LiveStudioDesk& desk, const QString& button, const QString& part, const std::function<bool(QWidget*)>& settled)
    {
        QWidget* opener = nullptr;
        for (QWidget* b : screen_->findChildren<QWidget*>(button))
            if (b->isVisible() && !b->visibleRegion().isEmpty())
                opener = b;
        ASSERT_TRUE(opener) << button.toStdString() << " is on the desk";
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->visibleRegion().boundingRect().center());
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() != screen_.data() && settled(nav_->currentPage()); }, 15000))
            << part.toStdString() << " opens";
        QWidget* page = nav_->currentPage();
        testsupport::settle();
        look(part, page);
        nav_->pop();
        ASSERT_TRUE(waitUntil([&] { return nav_->currentPage() == screen_.data(); }));
        settle(desk);
    }

    LiveProject project_;
    std::unique_ptr<testsupport::FakeVideoCallServer> callServer_;
    std::unique_ptr<QWidget> host_;
    Navigator* nav_ = nullptr;
    QPointer<LiveStreamScreen> screen_;
    std::unique_ptr<testsupport::DarkAppearance> dark_;
};

} // namespace

TEST_F(LiveDeskReading, EveryPartOfTheDarkDeskReads)
{
    LiveStudioDesk& desk = open();
    look(QStringLiteral("desk"));
    walkTabStrips(desk);
    // Each inspector panel the desk routes to, as a tap on its item opens it, on the
    // side panel's Properties tab where inspectors show.
    if (auto* sideTabs = screen_->findChild<DeskTabStrip*>(QStringLiteral("deskSideTabs")))
        if (QAbstractButton* props = sideTabs->tab(QStringLiteral("props")))
            QTest::mouseClick(props, Qt::LeftButton, {}, props->rect().center());
    settle(desk);
    for (int k = 0; k < InspectorRouter::kKinds; ++k) {
        const auto kind = StudioInspector(k);
        screen_->state().inspector = kind;
        settle(desk);
        look(QStringLiteral("inspector_") + InspectorRouter::titleFor(kind));
    }
    lookAtSheetOf(desk, QStringLiteral("deskMore"), QStringLiteral("more_sheet"));
    lookAtSheetOf(desk, QStringLiteral("Go Live"), QStringLiteral("go_live_sheet"));
    lookAtSheetOf(desk, QStringLiteral("Output settings"), QStringLiteral("output_settings"));
    lookAtSheetOf(desk, QStringLiteral("Teleprompter"), QStringLiteral("teleprompter"));
    // The teleprompter lies over the desk as a panel of its own: put away by its button.
    for (QAbstractButton* b : screen_->findChildren<QAbstractButton*>(QStringLiteral("pcTeleprompterClose")))
        if (b->isVisible())
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    settle(desk);
    // The call page, opened from the desk's bar, with the stand-in server's call started.
    lookAtPageOf(desk, QStringLiteral("deskVideoCall"), QStringLiteral("guests_call_page"), [](QWidget* page) {
        auto* call = qobject_cast<VideoCallScreen*>(page);
        return call && !call->busy() && VideoCallService::instance().running();
    });
    lookAtSheetOf(desk, QStringLiteral("IP Camera"), QStringLiteral("ip_camera"));
}
