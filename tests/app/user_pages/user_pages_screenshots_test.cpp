// Pictures of the legal pages, About, the disclaimer and the tutorial page for review,
// written to <build>/screenshots/user_pages_*.png.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "app/screens/about_screen.h"
#include "app/screens/disclaimer_popup.h"
#include "app/screens/how_to_use_screen.h"
#include "app/screens/legal_page_screen.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/tutorial_card.h"
#include "user_pages_fixture.h"

using namespace userpagestest;

namespace {

// Draws a 16:9 picture and returns it as the bytes of a PNG, ready to be a reply body. The bytes
// hold zeros, which toStdString() keeps because it copies by length.
std::string thumbnailPng(QColor colour)
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(48);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("News 101"));
    // The painter has to let go of the image before it is saved.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Runs the whole app at a fixed size, so the pictures show each page inside the real window and
// are comparable between runs.
class UserPagesShots : public UserPagesFixture {
protected:
    void SetUp() override
    {
        UserPagesFixture::SetUp();
        startApp(QSize(1280, 800));
        waitForFirstScreen();
        // Waits out the navigator's fade and a little more, since a picture taken during it would
        // show a half-transparent page.
        spin(Navigator::kFadeMs + 100);
    }
    // Opens a page the way the app does, through the navigator. The tests use the returned pointer
    // only while the page is still on it.
    template <class Screen>
    Screen* push()
    {
        auto* page = new Screen();
        app->navigator()->push(page);
        return page;
    }
};

TEST_F(UserPagesShots, LegalPagesAndAbout)
{
    // The three pages here ask the same path, so the reply is set again before each push. The
    // markup in the text must appear as plain characters in the picture.
    backend.on("GET", kPagePath,
               FakeResponse::json(pageReply("1. Information we collect\nYour name, e-mail address and the projects you "
                                            "upload to your agency.\n\n2. How we use it\nTo run your account. <b>Markup</b> "
                                            "is shown as typed.\n\n3. Your choices\nYou can ask us to delete your account "
                                            "at any time from the account menu.")));
    auto* privacy = push<PrivacyPolicyScreen>();
    ASSERT_TRUE(waitUntil([privacy] { return privacy->isLoaded(); }));
    shot(privacy, QStringLiteral("legal_text"));
    app->navigator()->pop();

    // Empty content still counts as loaded, so the wait ends and the picture shows the page
    // without text.
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("")));
    auto* copyright = push<CopyrightScreen>();
    ASSERT_TRUE(waitUntil([copyright] { return copyright->isLoaded(); }));
    shot(copyright, QStringLiteral("legal_empty"));
    app->navigator()->pop();

    backend.on("GET", kPagePath,
               FakeResponse::json(pageReply("We build tools that let reporters and agencies make short news videos "
                                            "from templates and run a live studio.")));
    auto* about = push<AboutScreen>();
    ASSERT_TRUE(waitUntil([about] { return about->isLoaded(); }));
    shot(about, QStringLiteral("about"));
}

TEST_F(UserPagesShots, DisclaimerInEnglishAndTamil)
{
    bool closed = false;
    // The coroutine takes its values as parameters and captures nothing. Parameters are copied
    // into the coroutine's frame, while captures would live in this temporary lambda, which is
    // gone by the time the dialog closes and the coroutine resumes. The flag it points to has to
    // outlive it, so the test waits for it at the end.
    AppErrorHooks::runGuarded([](QWidget* w, bool* done) -> QCoro::Task<void> {
        co_await showDisclaimerPopup(w);
        *done = true;
    }(current(), &closed));
    QDialog* dialog = nullptr;
    // The dialog appears some time after the call, so it is searched for on each turn until it is
    // visible.
    ASSERT_TRUE(waitUntil([&] {
        dialog = app->findChild<QDialog*>(QStringLiteral("disclaimerDialog"));
        return dialog && dialog->isVisible();
    }));
    shot(app.get(), QStringLiteral("disclaimer_en"));
    dialog->findChild<QPushButton*>(QStringLiteral("disclaimerChip_ta"))->click();
    shot(app.get(), QStringLiteral("disclaimer_ta"));
    // Agreeing closes the dialog, lets the coroutine go on and sets the flag. Without that wait
    // the coroutine could write to it after the test has returned.
    dialog->findChild<QPushButton*>(QStringLiteral("disclaimerAgree"))->click();
    ASSERT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(UserPagesShots, Tutorials)
{
    HowToUseScreen::setUrlLauncherForTesting([](const QUrl&) { return true; });
    // QColor ignores the alpha of such a number and makes the colour opaque. This list and the
    // titles below need one entry for each of the five turns of the loop.
    const QColor colours[] = {QColor(0x1565c0), QColor(0xc62828), QColor(0x2e7d32), QColor(0x6a1b9a), QColor(0xef6c00)};
    Json list = Json::array();
    const char* titles[] = {"Making your first news video", "Recording a voice-over with the built-in recorder",
                            "Going live with two cameras", "Adding your logo and ticker", "Sending a report to your agency"};
    for (int i = 0; i < 5; ++i) {
        // Each picture is served by the fake backend under its own path, and the entry names it by
        // a full address, so nothing is fetched from outside.
        const std::string path = "/thumbs/" + std::to_string(i) + ".png";
        backend.on("GET", path, FakeResponse::bytes(thumbnailPng(colours[i]), "image/png"));
        // The last entry has no thumbnail address, so the pictures also show a card with the
        // neutral area.
        list.push_back({{"title", titles[i]},
                        {"thumbnail_url", i == 4 ? "" : backend.baseUrl() + path},
                        {"youtube_url", "https://youtu.be/v" + std::to_string(i)}});
    }
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}, {"videos", list}}));
    // The two widths give the grid two and three columns.
    for (int width : {1000, 1800}) {
        app->resize(width, 800);
        auto* page = push<HowToUseScreen>();
        ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
        // The page stops loading when the list is there, before the thumbnails are. Cards without
        // a picture have no image and are passed over; an image that failed no longer counts as
        // loading, so it cannot hold up the wait.
        ASSERT_TRUE(waitUntil([page] { // thumbnails arrive from the cache
            for (TutorialCard* card : page->cards())
                if (card->image() && card->image()->state() == CachedImage::State::loading)
                    return false;
            return true;
        }));
        shot(page, QStringLiteral("tutorials_%1").arg(width));
        app->navigator()->pop();
    }
    app->resize(1000, 800);
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}}));
    auto* empty = push<HowToUseScreen>();
    ASSERT_TRUE(waitUntil([empty] { return !empty->isLoading(); }));
    shot(empty, QStringLiteral("tutorials_empty"));
    app->navigator()->pop();

    FakeResponse slow = FakeResponse::json({{"status", true}, {"videos", list}});
    // The delay has to be longer than taking the picture, or the spinner would already be gone.
    slow.delayMs = 1500;
    backend.on("GET", kTutorialPath, slow);
    auto* loading = push<HowToUseScreen>();
    shot(loading, QStringLiteral("tutorials_loading"));
    // Waits for the late reply, so that it does not arrive while the test is being taken down.
    ASSERT_TRUE(waitUntil([loading] { return !loading->isLoading(); }));
    HowToUseScreen::setUrlLauncherForTesting(nullptr);
}

} // namespace
