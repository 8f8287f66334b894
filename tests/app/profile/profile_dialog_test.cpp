// The five-step profile dialog against the fake backend: the start from the user map,
// the steps, validation and its error look, the back action, and what each save sends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <thread>

#include "app/config/app_theme.h"
#include "app/data/countries.h"
#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/widgets/shake_host.h"
#include "profile_test_support.h"
#include "support/pictures_arrived.h"

using namespace profiletest;

namespace {

// A user whose stored answers satisfy every step, so the page can be walked through or saved
// without input. Tests erase or overwrite the one field they are about.
Json completeUser()
{
    Json u = userWith("user");
    u["country_code"] = "IN";
    u["profile_state_code"] = "07";
    u["preferred_language"] = "Hindi";
    u["profession"] = "Video Editor";
    u["post_platforms"] = "YouTube";
    u["channel_name"] = "Asha News";
    return u;
}

class ProfileDialog : public ProfileFixture {};

TEST_F(ProfileDialog, StartsFromTheUserMap)
{
    struct Case {
        const char* what;
        Json extra;
        const char* country;
        const char* state;    // code, or nullptr
        const char* language; // English name, or nullptr
    };
    // A missing or unknown country falls back to India, and country codes match in either case.
    // Languages are stricter: "hindi" does not match "Hindi" and leaves the language unset, while
    // the state beside it is still taken.
    const Case cases[] = {
        {"no country", Json::object(), "IN", nullptr, nullptr},
        {"unknown code", {{"country_code", "XX"}}, "IN", nullptr, nullptr},
        {"lower-case code", {{"country_code", "gb"}, {"preferred_language", "Tamil"}}, "GB", nullptr, "Tamil"},
        {"state and language", {{"country_code", "IN"}, {"profile_state_code", "27"}, {"preferred_language", "hindi"}}, "IN", "27", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Json user = userWith("user");
        for (auto& [k, v] : c.extra.items())
            user[k] = v;
        // The first case starts the app; the later ones open the page on the app that is already
        // running.
        if (app)
            openOnTheRunningApp(user);
        else
            open(user);
        EXPECT_STREQ(page->country()->code, c.country);
        EXPECT_EQ(page->state() ? QString::fromUtf8(page->state()->code) : QString(), QString::fromUtf8(c.state ? c.state : ""));
        EXPECT_EQ(page->language() ? QString::fromUtf8(page->language()->name) : QString(), QString::fromUtf8(c.language ? c.language : ""));
        // The address is taken before the pop, because the wait below compares it with the current
        // page until another one has taken its place. Without that wait the next case could open
        // while this page is still leaving.
        QWidget* shown = page;
        app->navigator()->pop();
        ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
        EXPECT_FALSE(*result) << "taken away: no save";
        ASSERT_TRUE(waitUntil([&] { return current() != shown; }));
    }
}

// Stored text is trimmed, split at commas and stripped of blank parts. Parts without a chip of
// their own gather in the "Other" field: here "YouTube" selects its chip, while "Rumble" and
// "Odysee" become the text "Rumble, Odysee". Saving joins both groups again, and "Other" itself is
// not sent.
TEST_F(ProfileDialog, StoredUnknownProfessionAndPlatformsComeBackAndAreSentUnchanged)
{
    Json user = completeUser();
    user["profession"] = "  Photographer ";
    user["post_platforms"] = "YouTube, ,Rumble , Odysee";
    open(user);
    EXPECT_EQ(page->professionChoice(), QStringLiteral("Other"));
    EXPECT_EQ(page->otherProfessionEdit()->text(), QStringLiteral("Photographer"));
    EXPECT_EQ(page->selectedPlatforms(), (std::vector<QString>{QStringLiteral("YouTube"), QStringLiteral("Other")}));
    EXPECT_EQ(page->otherPlatformsEdit()->text(), QStringLiteral("Rumble, Odysee"));
    const Json sent = sendAndCapture();
    // Comparing the dumped text pins the order of the keys as well as their values, and shows that
    // blank links are sent as empty strings rather than left out.
    EXPECT_EQ(sent.dump(),
              R"({"country":"India","country_code":"IN","profile_state_name":"Delhi","profile_state_code":"07","preferred_language":"Hindi",)"
              R"("profession":"Photographer","post_platforms":"YouTube, Rumble, Odysee","channel_name":"Asha News",)"
              R"("social_youtube":"","social_facebook":"","social_other":""})");
}

TEST_F(ProfileDialog, ChipsGoInTheOrderChosenAndLinksAreTrimmed)
{
    Json user = completeUser();
    // Without stored platforms no chip starts selected, so the order below comes from the clicks
    // alone.
    user.erase("post_platforms");
    open(user);
    page->next();
    page->next();
    ASSERT_EQ(page->step(), 2);
    page->platformChip(QStringLiteral("Instagram"))->click();
    page->platformChip(QStringLiteral("YouTube"))->click();
    page->platformChip(QStringLiteral("WhatsApp"))->click();
    // A second click takes the chip out again, so WhatsApp is missing from the value. The other
    // two keep the order of their clicks, not an alphabetical one.
    page->platformChip(QStringLiteral("WhatsApp"))->click();
    EXPECT_EQ(page->platformsValue(), QStringLiteral("Instagram, YouTube"));
    page->youTubeEdit()->setText(QStringLiteral("  https://youtube.com/@asha  "));
    page->otherLinkEdit()->setText(QStringLiteral("javascript:alert(1) "));
    const Json sent = sendAndCapture();
    EXPECT_EQ(sent["post_platforms"], "Instagram, YouTube");
    EXPECT_EQ(sent["social_youtube"], "https://youtube.com/@asha");
    EXPECT_EQ(sent["social_other"], "javascript:alert(1)") << "sent as typed; nothing here opens it";
}

// The state keys take three forms: left out when India has no state chosen, filled when it has
// one, and sent as empty strings for another country.
TEST_F(ProfileDialog, StateKeysFollowTheCountryAndTheShortFormSendsOnlyItsKeys)
{
    Json user = completeUser();
    user.erase("profile_state_code");
    open(user);
    EXPECT_EQ(sendAndCapture().dump().find("profile_state"), std::string::npos) << "India without a state";

    page->chooseState(stateByCode(QStringLiteral("07")));
    // Changing the country drops the state chosen just before and hides its row, so an Indian
    // state cannot be sent along with Nepal.
    page->chooseCountry(countryByCode(QStringLiteral("NP")));
    EXPECT_EQ(page->state(), nullptr);
    EXPECT_FALSE(page->stateRow()->isVisibleTo(page));
    const Json other = sendAndCapture();
    EXPECT_EQ(other["profile_state_name"], "");
    EXPECT_EQ(other["profile_state_code"], "");
    app->navigator()->pop();
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    // The app is dropped so that the next open starts afresh in the short form. The old result is
    // cleared too, since a leftover value would satisfy a later wait at once.
    app.reset();
    result.reset();

    // Passing false opens the short form: no step counter, "Save" on the button from the start,
    // and a request with just the country, state and language keys.
    open(completeUser(), false);
    EXPECT_FALSE(page->stepCounter()->isVisibleTo(page));
    EXPECT_EQ(page->mainButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(page->headerTitle()->text(), QStringLiteral("Welcome aboard!"));
    EXPECT_EQ(sendAndCapture().dump(),
              R"({"country":"India","country_code":"IN","profile_state_name":"Delhi","profile_state_code":"07","preferred_language":"Hindi"})");
}

// One page is carried through the whole table, so the order of the cases matters. Each case starts
// on the step the one before it reached, provokes the error, mends the answer and then moves on.
TEST_F(ProfileDialog, EachStepChecksItsAnswerAndFlagsTheSection)
{
    Json user = userWith("user");
    open(user);
    struct Case {
        int step;
        std::function<void(LocaleSetupPage*)> spoil;
        const char* field;
        const char* message;
        std::function<void(LocaleSetupPage*)> mend;
    };
    // Leaves the first step. It passes without a state or language, because a user without a
    // country starts with India already set.
    page->mainButton()->click();
    // Blank text does not count as an answer, and neither does the "Other" platform with an empty
    // field. Choosing "TV / Cable" beside that empty "Other" is enough to pass.
    const Case cases[] = {
        {1, [](LocaleSetupPage*) {}, "profession", "Please choose your profession",
         [](LocaleSetupPage* p) { p->professionChip(QStringLiteral("Other"))->click(); }},
        {1, [](LocaleSetupPage* p) { p->otherProfessionEdit()->setText(QStringLiteral("   ")); }, "profession", "Please choose your profession",
         [](LocaleSetupPage* p) { QTest::keyClicks(p->otherProfessionEdit(), QStringLiteral("Anchor")); }},
        {2, [](LocaleSetupPage* p) { p->platformChip(QStringLiteral("Other"))->click(); }, "platforms", "Pick where you post your videos",
         [](LocaleSetupPage* p) { p->platformChip(QStringLiteral("TV / Cable"))->click(); }},
        {3, [](LocaleSetupPage*) {}, "channel", "Enter your channel name",
         [](LocaleSetupPage* p) { QTest::keyClicks(p->channelEdit(), QStringLiteral("A")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_EQ(page->step(), c.step);
        c.spoil(page);
        page->mainButton()->click();
        EXPECT_EQ(page->step(), c.step);
        EXPECT_EQ(page->errorField(), QString::fromUtf8(c.field));
        EXPECT_EQ(page->errorLabel()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(page->errorLabel()->isVisibleTo(page));
        c.mend(page);
        EXPECT_TRUE(page->errorField().isEmpty()) << "answering clears the error";
        // True after the first case, where "Other" has been chosen but its text is still empty, so
        // pressing the button would bring the error back. After the second case the field contains
        // "Anchor" and the press below leads to step 2.
        if (c.step == 1 && page->otherProfessionEdit()->text().isEmpty())
            continue; // the second profession case follows on the same step
        page->mainButton()->click();
    }
    EXPECT_EQ(page->step(), 4);
    EXPECT_EQ(page->mainButton()->text(), QStringLiteral("Save"));
    EXPECT_EQ(page->stepCounter()->text(), QStringLiteral("Step 5 of 5"));

    // A failure found on "Save" brings its step back.
    page->channelEdit()->clear();
    // The channel belongs to step 3 but the page stands on step 4, so this press shows that "Save"
    // checks earlier steps again.
    page->mainButton()->click();
    EXPECT_EQ(page->step(), 3);
    EXPECT_EQ(page->errorField(), QStringLiteral("channel"));
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("localeChannelError"))->isVisibleTo(page));
    EXPECT_EQ(backend.requestsTo(kLocale).size(), 0u) << "missing answers never reach the backend";

    // Only the section of the error field shakes: three swings that die away.
    EXPECT_DOUBLE_EQ(LocaleSetupPage::shakeDx(1.0 / 12), 8.25);
    // The offset is zero at both ends, so a section comes to rest where it started. The value 1/12
    // used above is a quarter of the first of three swings, where that swing peaks; 8.25 is what
    // remains of 9 after fading to 11/12.
    EXPECT_NEAR(LocaleSetupPage::shakeDx(0.0), 0, 1e-12);
    EXPECT_NEAR(LocaleSetupPage::shakeDx(1.0), 0, 1e-12);
    // Setting the value by hand holds the shake at a known moment, so the checks do not depend on
    // the animation's timing.
    page->setShakeValue(1.0 / 12);
    EXPECT_DOUBLE_EQ(page->section(QStringLiteral("channel"))->offset(), 8.25);
    EXPECT_DOUBLE_EQ(page->section(QStringLiteral("country"))->offset(), 0);
    // Widget positions are whole pixels, so the offset of 8.25 shows up as 8.
    EXPECT_EQ(page->section(QStringLiteral("channel"))->content()->x(), 8);
}

// The ink an icon draws: the colour of its most opaque pixel.
QColor profileIconInk(const QIcon& icon)
{
    // This format keeps the colour channels unmultiplied by alpha, so a partly transparent pixel
    // still gives the colour of its ink.
    const QImage img = icon.pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, and the strict comparison keeps the first pixel among equals. A
    // blank icon never replaces it, so the function returns an invalid colour, which the caller
    // tests for.
    QRgb best = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > qAlpha(best))
                best = img.pixel(x, y);
    return qAlpha(best) > 0 ? QColor(qRed(best), qGreen(best), qBlue(best)) : QColor();
}

TEST_F(ProfileDialog, PlatformMarksStandOutFromThePageInEitherAppearance)
{
    const ThemeData before = AppTheme::current();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The appearance is set before the page opens, so the page is built under the theme being
        // tested.
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        Json user = completeUser();
        user.erase("post_platforms");
        if (app)
            openOnTheRunningApp(user);
        else
            open(user);
        const QColor ground = AppTheme::textGround(AppTheme::current().colors);
        // A brand colour with a contrast of at least 3 against the ground must be drawn unchanged;
        // one below that must be drawn in another colour that reaches 3. WhatsApp's green has a
        // contrast of about 2 on white, so a light page needs it altered, while black meets the
        // same problem on a dark page.
        const std::pair<const char*, QColor> marks[] = {{"WhatsApp", QColor(QRgb(0x25D366))}, {"Instagram", QColor(QRgb(0xE4405F))},
                                                        {"Twitter (X)", QColor(Qt::black)}, {"TV / Cable", QColor(QRgb(0x6750A4))},
                                                        {"Other", AppTheme::current().colors.primary}};
        for (const auto& [label, brand] : marks) {
            const QColor ink = profileIconInk(page->platformChip(QString::fromUtf8(label))->icon());
            ASSERT_TRUE(ink.isValid()) << label;
            EXPECT_GE(AppTheme::contrast(ink, ground), 3.0) << label << " " << ink.name().toStdString();
            // A brand colour that already reads is drawn as it is.
            if (AppTheme::contrast(brand, ground) >= 3.0) {
                EXPECT_EQ(ink.rgb(), brand.rgb()) << label;
            }
        }
        app->navigator()->pop();
        ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    }
    AppTheme::apply(before);
}

TEST_F(ProfileDialog, TheBackActionStepsBackButNeverLeaves)
{
    open(completeUser());
    app->activateWindow();
    // Qt ties keyboard focus and shortcuts to the active window, so the window is made active
    // before the first key is sent.
    QApplication::setActiveWindow(app.get());
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(page->step(), 0);
    EXPECT_EQ(current(), static_cast<QWidget*>(page)) << "nothing happens on the first step";
    page->next();
    page->next();
    page->next();
    ASSERT_EQ(page->step(), 3);
    page->channelEdit()->setFocus();
    // Escape pressed inside a text field must still reach the page and step it back, rather than
    // end in the field.
    QTest::keyClick(page->channelEdit(), Qt::Key_Escape);
    EXPECT_EQ(page->step(), 2);
    // The mouse's back button is pressed over a chip on purpose: it has to step back without
    // toggling the chip, which the check of the selected platforms confirms at the end.
    QTest::mouseClick(page->platformChip(QStringLiteral("YouTube")), Qt::BackButton);
    EXPECT_EQ(page->step(), 1);
    EXPECT_EQ(page->professionChoice(), QStringLiteral("Video Editor"));
    // Stepping back keeps the answers of the steps that were left, including those further on than
    // the current one.
    EXPECT_EQ(page->channelEdit()->text(), QStringLiteral("Asha News"));
    EXPECT_EQ(page->selectedPlatforms(), std::vector<QString>{QStringLiteral("YouTube")});
}

TEST_F(ProfileDialog, RefusalsAndFailuresKeepEveryAnswer)
{
    // The short form has "Save" on its single page, so the failures can follow one another without
    // walking through the steps.
    open(completeUser(), false);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<bool(const QString&)> expected;
    };
    // A refusal shows the backend's own message, or "Failed to save" when it sends none. For a
    // lost connection the exact text is left open; it just has to differ from that fallback. That
    // case stays last because the backend no longer answers after it.
    const Case cases[] = {
        {"refused without message", [this] { backend.on("POST", kLocale, FakeResponse::json({{"status", false}})); },
         [](const QString& m) { return m == QStringLiteral("Failed to save"); }},
        {"refused with message", [this] { backend.on("POST", kLocale, FakeResponse::json({{"status", false}, {"message", "Not allowed"}})); },
         [](const QString& m) { return m == QStringLiteral("Not allowed"); }},
        {"backend stopped", [this] { backendUnreachable(); },
         [](const QString& m) { return !m.isEmpty() && m != QStringLiteral("Failed to save"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        page->mainButton()->click();
        EXPECT_FALSE(page->mainButton()->isEnabled()) << "one request per press";
        EXPECT_EQ(page->mainButton()->text(), QStringLiteral("Saving…"));
        // The button is disabled while saving, and Qt ignores click() on a disabled button. A
        // second request from this press would raise the count checked after the loop.
        page->mainButton()->click();
        ASSERT_TRUE(waitUntil([this] { return !page->isSaving(); }));
        EXPECT_TRUE(c.expected(page->errorLabel()->text())) << page->errorLabel()->text().toStdString();
        EXPECT_EQ(current(), static_cast<QWidget*>(page));
        EXPECT_EQ(page->state(), stateByCode(QStringLiteral("07")));
        EXPECT_TRUE(page->mainButton()->isEnabled());
    }
    EXPECT_EQ(backend.requestsTo(kLocale).size(), 2u) << "the third went nowhere";
}

TEST_F(ProfileDialog, AnAcceptedSaveClosesWithTheRepliedUser)
{
    open(completeUser());
    Json saved = completeUser();
    // The reply differs from what the page holds, so finding "Asha Live" afterwards proves that
    // the signed-in user was taken from the reply.
    saved["channel_name"] = "Asha Live";
    backend.on("POST", kLocale, FakeResponse::json({{"status", true}, {"user", saved}}));
    page->save();
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_NE(current(), static_cast<QWidget*>(page.data()));
    EXPECT_EQ((*auth().user())["channel_name"], "Asha Live");
}

TEST_F(ProfileDialog, AReplyAfterThePageWasTakenAwayChangesNothing)
{
    open(completeUser());
    backend.onHandler("POST", kLocale, [](const testsupport::RecordedRequest&) {
        // The delay keeps the reply outstanding while the page is popped; an immediate answer
        // could close the page first and make the result true.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FakeResponse::json({{"status", true}, {"user", completeUser()}});
    });
    page->save();
    app->navigator()->pop();
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    // Confirms that the request did reach the backend, so there is a late reply to deal with and
    // the test does not pass for want of one.
    ASSERT_TRUE(waitUntil([this] { return backend.requestsTo(kLocale).size() == 1; }));
    // The answer has been sent: once no reply is on its way, what it led to has run.
    EXPECT_TRUE(waitUntil([] { return !testsupport::repliesRunning(); }));
    testsupport::drawQueued();
    // One page is left after the pop. A late reply that closed the dialog a second time would act
    // on the wrong page.
    EXPECT_EQ(app->navigator()->depth(), 1);
}

} // namespace
