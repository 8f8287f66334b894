// The admin's "Tell us about you" against the stand-in backend of `make demo`: answered
// once, it is not asked again on the next entry to the panel, nor after signing in anew.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/data/countries.h"
#include "app/data/world_languages.h"
#include "app/screens/locale_setup_dialog.h"
#include "demo_panel_fixture.h"
#include "support/event_wait.h"

namespace {

class AdminProfileDemo : public DemoPanelFixture {
protected:
    void SetUp() override { startDemo(); }
    void TearDown() override { stopDemo(); }

    void signIn()
    {
        const auto account = server.account("admin");
        const auto reply = testsupport::run(
            AuthService::instance().login(QString::fromStdString(account.email), QString::fromStdString(account.password)));
        ASSERT_TRUE(reply.value("status", false)) << reply.dump();
    }
    // Opens the panel on a fresh navigator; the page over it once it settled (null: none).
    QWidget* enterPanel()
    {
        nav = std::make_unique<Navigator>();
        nav->resize(1360, 860);
        panel = new AdminPanelScreen();
        nav->push(panel);
        nav->show();
        // The panel decides on its first show, from the user it signed in with, in a call it
        // queues then: a call queued once it is shown runs after that decision.
        auto decided = std::make_shared<bool>(false);
        bool marked = false;
        testsupport::waitUntil([&] {
            if (panel->isVisible() && !marked) {
                marked = true;
                QTimer::singleShot(0, panel, [decided] { *decided = true; });
            }
            return *decided || nav->pages().size() > 1;
        }, 5000);
        return nav->pages().size() > 1 ? nav->currentPage() : nullptr;
    }
};

} // namespace

TEST_F(AdminProfileDemo, AnsweredOnceIsNotAskedAgain)
{
    signIn();
    auto* page = qobject_cast<LocaleSetupPage*>(enterPanel());
    ASSERT_NE(page, nullptr) << "a new admin is asked first";
    page->chooseCountry(&kCountries[1]);
    page->chooseLanguage(&kWorldLanguages[0]);
    QTest::mouseClick(page->mainButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav->pages().size() == 1; }));
    const auto user = AuthService::instance().user();
    ASSERT_TRUE(user && user->is_object());
    EXPECT_EQ(user->value("country", std::string()), kCountries[1].name);

    // Entering the panel again, and again after a new sign-in: straight to the panel.
    for (const bool freshSignIn : {false, true}) {
        SCOPED_TRACE(freshSignIn ? "after signing in again" : "entering again");
        if (freshSignIn)
            signIn();
        EXPECT_EQ(enterPanel(), nullptr);
        EXPECT_EQ(nav->currentPage(), panel);
    }
}
