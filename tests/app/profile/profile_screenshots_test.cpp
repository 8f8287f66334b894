// Pictures of the welcome screen, every step of the profile dialog, its sheets, the state
// field and the two service marks, written to <build>/screenshots/profile_*.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <future>
#include <memory>

#include "app/config/app_theme.h"
#include "app/data/indian_states.h"
#include "app/screens/welcome_screen.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/picker_field.h"
#include "app/widgets/searchable_picker_sheet.h"
#include "app/widgets/state_search_sheet.h"
#include "app/widgets/state_picker_field.h"
#include "profile_test_support.h"
#include "support/png_file.h"
#include "support/test_paths.h"

using namespace profiletest;

namespace {

// Brings the welcome screen, the profile dialog and its sheets into one state after another and
// has save() settle the window and write a picture of it. The walks through the app run once for
// each of these sizes, wide and narrow, and drop the app at the end of a pass so the next size
// starts afresh. The last test instead lays out state fields and service marks on bare widgets.
// Checks cover only that a state was reached and its file written; how it looks is left to whoever
// opens the pictures.
const QSize kSizes[] = {QSize(1280, 800), QSize(420, 860)};

class ProfileScreenshots : public ProfileFixture {
protected:
    // Works on any widget, inside the app or on its own. The window's width ends the file name, so
    // step0 in a window 420 wide becomes profile_step0_420.png and the two sizes do not overwrite
    // each other.
    void save(QWidget* w, const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        // Makes missing parent folders too and succeeds when the folder is already there, so every
        // save may call it.
        QDir().mkpath(dir);
        // Must come before the grab, or the picture could catch a layout or an animation halfway.
        testsupport::settle();
        const QImage image = w->grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString suffix = QStringLiteral("_%1").arg(w->window()->width());
        // The pictures are for people to look at: written the fast way.
        EXPECT_TRUE(testsupport::writePng(image, dir + QStringLiteral("/profile_") + name + suffix + QStringLiteral(".png")))
            << name.toStdString();
    }

    // Country, state, language and platforms are filled in, but no profession or channel name.
    // Those two gaps are what let the dialog walk show its error pictures.
    static Json partlyKnownUser()
    {
        Json u = userWith("user");
        u["country_code"] = "IN";
        u["profile_state_code"] = "29";
        u["preferred_language"] = "Kannada";
        u["post_platforms"] = "YouTube, Instagram, Local cable";
        return u;
    }
};

TEST_F(ProfileScreenshots, WelcomeScreen)
{
    for (QSize size : kSizes) {
        startApp(size);
        waitForFirstScreen();
        // The first screen fades in, so the picture waits until that is over.
        ASSERT_TRUE(waitForTheFade());
        save(app.get(), QStringLiteral("welcome_brand"));
        WelcomeScreen::setBrandEditionForTesting(false);
        app->navigator()->pushAndRemoveAll(new WelcomeScreen());
        // Lifted once the screen exists, so the next size begins with the brand edition again.
        WelcomeScreen::setBrandEditionForTesting(std::nullopt);
        save(app.get(), QStringLiteral("welcome"));
        app.reset();
    }
}

TEST_F(ProfileScreenshots, DialogSteps)
{
    for (QSize size : kSizes) {
        open(partlyKnownUser(), true, size);
        save(app.get(), QStringLiteral("step0"));
        // The walk moves on with next() and presses the main button only where a refusal is
        // wanted: here no profession is chosen yet, so the press shows the error. The answer is
        // given afterwards, which is why the error picture has to come first.
        page->next();
        page->mainButton()->click();
        save(app.get(), QStringLiteral("step1_error"));
        // The chip is chosen before anything is typed, since the free text belongs to "Other".
        page->professionChip(QStringLiteral("Other"))->click();
        QTest::keyClicks(page->otherProfessionEdit(), QStringLiteral("Photo journalist"));
        save(app.get(), QStringLiteral("step1"));
        page->next();
        save(app.get(), QStringLiteral("step2"));
        page->next();
        // The same pattern for the channel name, which this user does not have yet.
        page->mainButton()->click();
        save(app.get(), QStringLiteral("step3_error")); // its settling runs the scroll to the field and the shake
        QTest::keyClicks(page->channelEdit(), QStringLiteral("Asha News Karnataka"));
        page->next();
        page->youTubeEdit()->setText(QStringLiteral("https://youtube.com/@ashanews"));
        save(app.get(), QStringLiteral("step4"));
        // The refusal is held until the saving state is in its picture.
        const auto shown = std::make_shared<std::promise<void>>();
        // A shared future can be copied along with the handler, which a plain one could not. The
        // wait is limited to 15 seconds, so the reply still goes out if the promise is never kept.
        backend.onHandler("POST", kLocale, [held = shown->get_future().share()](const testsupport::RecordedRequest&) {
            held.wait_for(std::chrono::seconds(15));
            return FakeResponse::json({{"status", false}, {"message", "Your channel name is already taken"}});
        });
        page->mainButton()->click();
        save(app.get(), QStringLiteral("saving"));
        // Only now may the backend answer. Kept any earlier, the refusal could arrive before the
        // saving picture is taken.
        shown->set_value();
        ASSERT_TRUE(waitUntil([this] { return !page->isSaving(); }));
        save(app.get(), QStringLiteral("refused"));
        // The short form is opened on the same app once the full one is taken away.
        QWidget* full = page;
        app->navigator()->pop();
        // The next dialog reports into the same result, so the first must have delivered its own
        // before that is cleared and used again.
        ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
        ASSERT_TRUE(waitUntil([&] { return current() != full; }));

        // This user lacks the prefilled answers, so the short form is pictured without them.
        openOnTheRunningApp(userWith("user"), false);
        save(app.get(), QStringLiteral("short_form"));
        app.reset();
    }
}

TEST_F(ProfileScreenshots, Sheets)
{
    struct Sheet {
        const char* name;
        // A pointer to the page's getter, so one loop can open all three sheets.
        PickerField* (LocaleSetupPage::*field)() const;
        // A query meant to leave some rows, followed by one meant to leave none; the test does not
        // check the counts, the pictures show them.
        const char* query;
        const char* none;
    };
    const Sheet sheets[] = {
        {"country", &LocaleSetupPage::countryField, "ia", "atlantis"},
        {"state", &LocaleSetupPage::stateField, "pradesh", "zz"},
        {"language", &LocaleSetupPage::languageField, "ese", "klingon"},
    };
    for (QSize size : kSizes) {
        open(partlyKnownUser(), true, size);
        for (const Sheet& s : sheets) {
            (page->*s.field)()->click();
            auto* sheet = openSheet<SearchablePickerSheet>();
            ASSERT_TRUE(sheet);
            save(app.get(), QStringLiteral("sheet_%1_all").arg(QString::fromLatin1(s.name)));
            sheet->list()->scrollToBottom();
            save(app.get(), QStringLiteral("sheet_%1_end").arg(QString::fromLatin1(s.name)));
            QTest::keyClicks(sheet->searchField(), QString::fromLatin1(s.query));
            save(app.get(), QStringLiteral("sheet_%1_query").arg(QString::fromLatin1(s.name)));
            // setText replaces the typed query, where further key clicks would have been added to
            // it.
            sheet->searchField()->setText(QString::fromLatin1(s.none));
            save(app.get(), QStringLiteral("sheet_%1_none").arg(QString::fromLatin1(s.name)));
            // Closes the sheet without a choice, so the dialog keeps its values. All three sheets
            // share one type and openSheet returns the first visible one, so this one has to be
            // gone before the next is looked for.
            sheet->finish(-1);
            spin(20);
        }
        // Belongs to the page but is not placed in a layout; it is there only to open its sheet.
        auto* field = new StatePickerField(QStringLiteral("State"), [](const IndianState*) {}, page);
        field->box()->click();
        auto* stateSheet = openSheet<StateSearchSheet>();
        ASSERT_TRUE(stateSheet);
        QTest::keyClicks(stateSheet->searchField(), QStringLiteral("an"));
        save(app.get(), QStringLiteral("state_sheet_query"));
        // The outer spaces are ignored and this sheet does not search codes, so the list ends up
        // empty.
        stateSheet->searchField()->setText(QStringLiteral(" 7 "));
        save(app.get(), QStringLiteral("state_sheet_none"));
        stateSheet->finish(-1);
        app.reset();
    }
}

TEST_F(ProfileScreenshots, StateFieldAndMarks)
{
    startApp(QSize(1280, 800));
    waitForFirstScreen();
    // Owns the fields created with it as parent, which are deleted when it goes out of scope.
    QWidget board;
    board.setAutoFillBackground(true);
    board.resize(520, 420);
    auto* v = new QVBoxLayout(&board);
    auto* plain = new StatePickerField(QStringLiteral("State"), [](const IndianState*) {}, &board);
    auto* chosen = new StatePickerField(QStringLiteral("State"), [](const IndianState*) {}, &board);
    chosen->setState(stateByCode(QStringLiteral("29")));
    auto* highlighted = new StatePickerField(QStringLiteral("State *"), [](const IndianState*) {}, &board);
    highlighted->setHighlighted(true);
    auto* error = new StatePickerField(QStringLiteral("State *"), [](const IndianState*) {}, &board);
    error->setErrorText(QStringLiteral("Please select a state"));
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(chosen), static_cast<QWidget*>(highlighted),
                       static_cast<QWidget*>(error)})
        v->addWidget(w);
    // Takes up the spare height, so the fields keep their own instead of being spread over the
    // board.
    v->addStretch(1);
    board.show();
    save(&board, QStringLiteral("state_field"));

    for (bool dark : {false, true}) {
        QWidget marks;
        marks.setAutoFillBackground(true);
        QPalette pal = marks.palette();
        // The fill switched on above paints the Window colour, so changing this one role gives the
        // marks a dark or a light ground.
        pal.setColor(QPalette::Window, dark ? QColor(0x12, 0x14, 0x18) : QColor(0xFA, 0xFA, 0xFA));
        marks.setPalette(pal);
        auto* row = new QHBoxLayout(&marks);
        row->setSpacing(18);
        for (int size : {20, 22, 24}) {
            row->addWidget(new YouTubeIcon(size, &marks));
            row->addWidget(new FacebookIcon(size, &marks));
        }
        row->addWidget(new YouTubeIcon(96, &marks));
        row->addWidget(new FacebookIcon(96, &marks));
        marks.show();
        save(&marks, dark ? QStringLiteral("marks_dark") : QStringLiteral("marks_light"));
    }
}

} // namespace
