// Pictures of the account pages and the update dialog for review, written to
// <build>/screenshots/account_*.png.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/screens/forgot_password_screen.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/screens/register_screen.h"
#include "app/screens/legal_page_screen.h"
#include "app/services/update_service.h"
#include "app/startup/app_fixture.h"
#include "app/widgets/update_dialog.h"
#include "support/test_paths.h"

using namespace startuptest;

namespace {

// Replaces the parts of the update service that would act on the real system, so that the install
// button can be pressed in a test: the launcher only reports success and the exit call does
// nothing. Loopback HTTP is allowed because the packages come from the fake backend's base URL.
class AccountScreenshots : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        UpdateService::setAllowLoopbackHttpForTesting(true);
        UpdateService::setLauncherForTesting([](const QString&, const QStringList&) { return true; });
        UpdateService::setExitForTesting([](int) {});
    }
    void TearDown() override
    {
        // The three settings belong to the class, not to an object, and would carry over into
        // later tests in the same process.
        UpdateService::resetForTesting();
        AppFixture::TearDown();
    }

    // Writes one picture, so "locale" ends up as account_locale.png. The checks are EXPECT, so a
    // picture that cannot be saved fails the test without stopping the ones after it.
    void save(QWidget* w, const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        // Lets pending layout and paint events run before the widget is grabbed.
        spin(60);
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + QStringLiteral("/account_") + name + QStringLiteral(".png"))) << name.toStdString();
    }
};

TEST_F(AccountScreenshots, UpdateDialog)
{
    startApp(QSize(1280, 800));
    waitForFirstScreen();
    const Json notes = "Faster exports with the new encoder.\nFixes for the live studio.";
    UpdateDialog optional(std::make_shared<const Json>(Json{{"version", "6.1.30"}, {"release_notes", notes}}), app.get());
    optional.show();
    save(&optional, QStringLiteral("update_optional"));
    optional.hide();

    UpdateDialog mandatory(std::make_shared<const Json>(Json{{"version", "7.0.0"}, {"is_mandatory", true}}), app.get());
    mandatory.show();
    save(&mandatory, QStringLiteral("update_mandatory"));
    mandatory.hide();

    FakeResponse slow = FakeResponse::text(std::string(80'000, 'x'), 200, "application/octet-stream");
    // The reply is held back 1500 ms while save() waits only 60, so the picture is taken with the
    // download still running.
    slow.delayMs = 1500;
    backend.on("GET", "/pkg/release.deb", slow);
    backend.on("GET", "/pkg/small.deb", FakeResponse::text(std::string(40'000, 'x'), 200, "application/octet-stream"));
    const std::string base = backend.baseUrl();
    UpdateDialog downloading(std::make_shared<const Json>(Json{{"version", "6.1.30"}, {"download_url", base + "/pkg/release.deb"}}), app.get());
    downloading.show();
    downloading.installButton()->click();
    save(&downloading, QStringLiteral("update_downloading"));
    downloading.hide();

    UpdateDialog failed(std::make_shared<const Json>(Json{{"version", "6.1.30"}, {"download_url", base + "/pkg/small.deb"}}), app.get());
    failed.show();
    failed.installButton()->click();
    // Waits for the end of the download, so the picture shows the dialog's state after it and not
    // the progress.
    ASSERT_TRUE(waitUntil([&failed] { return !failed.isDownloading(); }));
    save(&failed, QStringLiteral("update_failed"));
}

TEST_F(AccountScreenshots, RegistrationAndReset)
{
    startApp(QSize(1280, 860));
    waitForFirstScreen();
    // Waits longer than the navigator's fade, so that the first screen's transition does not blend
    // into the pictures.
    spin(Navigator::kFadeMs + 100);
    auto* reg = new RegisterScreen();
    app->navigator()->push(reg);
    reg->nameField()->setText(QStringLiteral("Asha Rao"));
    reg->emailField()->setText(QStringLiteral("asha@example.com"));
    reg->termsBox()->setChecked(true);
    save(app.get(), QStringLiteral("register_wide"));
    // The same page is reused at 560 pixels wide, with the name, address and ticked box still
    // filled in, to show the narrow layout after a submit with a three-letter password.
    app->resize(560, 1000);
    spin(50);
    reg->passwordField()->setText(QStringLiteral("abc"));
    reg->submit();
    save(app.get(), QStringLiteral("register_narrow"));
    app->navigator()->pop();
    app->resize(1000, 760);

    backend.on("POST", "/v19/index.php/auth/forgot_password", FakeResponse::json({{"status", true}}));
    backend.on("POST", "/v19/index.php/auth/reset_password", FakeResponse::json({{"status", true}}));
    auto* reset = new ForgotPasswordScreen();
    app->navigator()->push(reset);
    save(app.get(), QStringLiteral("reset_step0"));
    reset->emailField()->setText(QStringLiteral("asha@example.com"));
    reset->sendOtp();
    // Both conditions matter: the step alone could change while the page still shows its busy
    // state.
    ASSERT_TRUE(waitUntil([reset] { return reset->step() == 1 && !reset->isBusy(); }));
    save(app.get(), QStringLiteral("reset_step1"));
    reset->codeField()->setText(QStringLiteral("123456"));
    reset->newPasswordField()->setText(QStringLiteral("new secret"));
    reset->confirmField()->setText(QStringLiteral("new secret"));
    reset->resetPassword();
    ASSERT_TRUE(waitUntil([reset] { return reset->step() == 2 && !reset->isBusy(); }));
    save(app.get(), QStringLiteral("reset_step2"));
}

TEST_F(AccountScreenshots, TermsAndLocale)
{
    startApp(QSize(1000, 760));
    waitForFirstScreen();
    spin(Navigator::kFadeMs + 100);
    backend.on("GET", "/v19/index.php/pages/get",
               FakeResponse::json({{"status", true},
                                   {"page",
                                    {{"content",
                                      "1. Acceptance\nBy creating an account you accept these terms.\n\n2. Your content\n"
                                      "You keep the rights to the videos you make. <b>Markup</b> is shown as typed.\n\n"
                                      "3. Fair use\nDo not upload material you have no right to publish."}}}}));
    auto* terms = new TermsScreen();
    app->navigator()->push(terms);
    ASSERT_TRUE(waitUntil([terms] { return terms->isLoaded(); }));
    save(app.get(), QStringLiteral("terms_text"));
    // The second reply takes the place of the first for the same path, and load() asks again on
    // the page that is already open.
    backend.on("GET", "/v19/index.php/pages/get", FakeResponse::json({{"status", false}}));
    terms->load();
    ASSERT_TRUE(waitUntil([terms] { return terms->isLoaded(); }));
    save(app.get(), QStringLiteral("terms_empty"));
    app->navigator()->pop();

    // The widget goes in as a parameter, not a capture: the lambda is a temporary that is gone
    // after this statement, while parameters are kept in the coroutine's frame. The task is not
    // awaited here, so the test goes on with the dialog open.
    AppErrorHooks::runGuarded([](QWidget* w) -> QCoro::Task<void> { co_await LocaleSetupDialog::show(w); }(current()));
    auto* page = qobject_cast<LocaleSetupPage*>(current());
    ASSERT_TRUE(page);
    page->chooseState(stateByCode(QStringLiteral("29")));
    // Index 8 is the ninth entry, so reordering the table changes the picture.
    page->chooseLanguage(&kWorldLanguages[8]);
    save(app.get(), QStringLiteral("locale"));
    app->navigator()->pop();
}

} // namespace
