// Every way out of the live studio while it records, with the studio opened as the app
// opens it (the reporter's panel, "Go Live" in the side menu): the back of its page
// stack, the Controls' Exit, a tab and another entry of the side menu, a new page stack
// (signing out), a remove-until and the window's close. Each asks "Leave the studio?";
// "Stay" keeps the studio and its recording, "Leave" goes the way that was asked.
#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "../user_panel/user_panel_support.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/live_studio_state.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/welcome_screen.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "engine_qt/embedding.h"
#include "support/fake_live_engine.h"
#include "support/virtual_poll_clock.h"

using namespace userpanel;

namespace {

LiveDialog* leaveQuestion(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window);
    auto* dialog = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    return dialog && dialog->titleText() == QStringLiteral("Leave the studio?") ? dialog : nullptr;
}

void answerLeave(QWidget* window, const QString& answer)
{
    LiveDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = leaveQuestion(window)) != nullptr; })) << "no question";
    for (QWidget* w : question->actions())
        if (auto* b = qobject_cast<LiveDialogButton*>(w); b && b->text() == answer) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << answer.toStdString();
}

class StudioLeave : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        LiveStreamService::forgetLayers();
        fake.script("startPreview", {testsupport::FakeLiveChannel::Answer::of(7)});
        Navigator::guardWindowClose(&window);
        signIn(panelUser("reporter"));
    }

    // The studio from the panel's side menu, recording.
    LiveStreamScreen* openRecordingStudio()
    {
        panel = openPanel();
        auto* entry = panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarEntry:Go Live"));
        EXPECT_TRUE(entry);
        if (!entry)
            return nullptr;
        entry->click();
        auto* studio = qobject_cast<LiveStreamScreen*>(panel->menuPane() ? panel->menuPane()->currentPage() : nullptr);
        EXPECT_TRUE(studio) << "Go Live opens the studio in the menu pane";
        if (!studio)
            return nullptr;
        EXPECT_TRUE(waitUntil([&] { return studio->opened() && studio->desk()->builds() > 0; }));
        studio->state().onAir = true;
        studio->state().recordMode = true;
        return studio;
    }

public:
    // The ways out below reach the window, its page stack and the panel.
    using PanelFixture::nav;
    using PanelFixture::window;

    testsupport::VirtualPollClock clock;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    testsupport::FakeLivePreviewEngine previewFake{embedding};
    UserPanelScreen* panel = nullptr;
};

struct WayOut {
    const char* name;
    std::function<void(StudioLeave&, LiveStreamScreen*)> take;
    // True once the way out has been gone (after "Leave").
    std::function<bool(StudioLeave&)> gone;
};

} // namespace

TEST_F(StudioLeave, EveryWayOutWhileRecordingAsksAndStayKeepsTheRecording)
{
    const auto paneClosed = [](StudioLeave& t) { return !t.panel->menuPaneOpen(); };
    const std::vector<WayOut> ways{
        {"the back of the page stack", [](StudioLeave& t, LiveStreamScreen*) { t.panel->menuPane()->pop(); }, paneClosed},
        {"the Controls' Exit",
         [](StudioLeave&, LiveStreamScreen* studio) {
             studio->findChild<QAbstractButton*>(QStringLiteral("deskExit"))->click();
         },
         paneClosed},
        {"the side menu's Projects",
         [](StudioLeave& t, LiveStreamScreen*) {
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarNav:Projects"))->click();
         },
         [](StudioLeave& t) { return !t.panel->menuPaneOpen() && t.panel->currentTab() == UserPanelScreen::projects; }},
        {"the side menu's Home",
         [](StudioLeave& t, LiveStreamScreen*) {
             t.panel->selectTab(UserPanelScreen::projects);
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarNav:Home"))->click();
         },
         [](StudioLeave& t) { return !t.panel->menuPaneOpen() && t.panel->currentTab() == UserPanelScreen::home; }},
        {"another entry of the side menu",
         [](StudioLeave& t, LiveStreamScreen*) {
             t.panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarEntry:Settings"))->click();
         },
         [](StudioLeave& t) {
             return t.panel->menuPaneOpen() && t.panel->menuPane() &&
                    !qobject_cast<LiveStreamScreen*>(t.panel->menuPane()->currentPage());
         }},
        {"a new page stack", [](StudioLeave& t, LiveStreamScreen*) { t.nav->pushAndRemoveAll(new WelcomeScreen()); },
         [](StudioLeave& t) { return t.nav->depth() == 1 && qobject_cast<WelcomeScreen*>(t.nav->currentPage()); }},
        {"a remove-until",
         [](StudioLeave& t, LiveStreamScreen*) {
             QWidget* base = t.panel->menuPane()->pages().front();
             t.panel->menuPane()->popUntil([base](QWidget* page) { return page == base; });
         },
         paneClosed},
        {"the window's close", [](StudioLeave& t, LiveStreamScreen*) { t.window.close(); },
         [](StudioLeave& t) { return !t.window.isVisible(); }},
    };
    for (const WayOut& way : ways) {
        SCOPED_TRACE(way.name);
        window.show();
        QPointer<LiveStreamScreen> studio = openRecordingStudio();
        ASSERT_TRUE(studio);
        fake.clear();

        way.take(*this, studio);
        answerLeave(&window, QStringLiteral("Stay"));
        ASSERT_TRUE(waitUntilSettled([&] { return leaveQuestion(&window) == nullptr; }));
        EXPECT_TRUE(studio && Navigator::isShown(studio)) << "the studio stays where it was";
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(studio && studio->state().onAir && studio->state().recordMode) << "still recording";
        EXPECT_EQ(fake.count("stopLiveAsync"), 0) << "the engine was not told to stop";

        // Asked again until the answered question has finished.
        ASSERT_TRUE(waitUntil([&] {
            way.take(*this, studio);
            return leaveQuestion(&window) != nullptr;
        }));
        answerLeave(&window, QStringLiteral("Leave"));
        EXPECT_TRUE(waitUntilSettled([&] { return way.gone(*this); })) << "the way out is gone once let go";
        EXPECT_TRUE(waitUntil([&] { return fake.count("stopLiveAsync") >= 1; }, 5000)) << "leaving stops the recording";

        // The next way starts from a fresh panel.
        nav->pushAndRemoveAll(new QLabel(QStringLiteral("first")));
        waitUntilSettled([&] { return nav->depth() == 1; });
    }
}
