// The searchable sheets, the state field and the welcome screen, driven as a user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/data/countries.h"
#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/screens/login_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/widgets/picker_field.h"
#include "app/widgets/searchable_picker_sheet.h"
#include "app/widgets/state_picker_field.h"
#include "app/widgets/state_search_sheet.h"
#include "profile_test_support.h"

using namespace profiletest;

namespace {

// Drives the picker sheets, the state field and the welcome screen inside a running app and checks
// both what they list and what they hand back. The list tests build a sheet over the current
// screen, put a query in its search field and compare the rows left. The choice test opens sheets
// through their fields, closes them in different ways and looks at the value the caller holds
// afterwards. The app has to be up before current() or page is used, and the event loop is spun
// after a sheet closes or the window is resized, before the outcome is read.
class Pickers : public ProfileFixture {};

// Looks up each row index in the table the sheet was built from and keeps the order, so
// expectations can name labels instead of positions. The lookup is unchecked: the indexes must
// come from a sheet over that same table.
std::vector<QString> labelsOf(const std::vector<int>& rows, const std::vector<PickerRow>& table)
{
    std::vector<QString> out;
    for (int r : rows)
        out.push_back(table[size_t(r)].label);
    return out;
}

TEST_F(Pickers, SearchablePickerSheetFiltersByItsRowKeys)
{
    startApp(QSize(1280, 800));
    waitForFirstScreen();
    // The cases below hold pointers to these three vectors, so the vectors have to outlive the
    // loop and stay unchanged while it runs.
    const auto countries = SearchablePickerSheet::rowsOf(std::begin(kCountries), std::end(kCountries));
    const auto states = SearchablePickerSheet::rowsOf(std::begin(kIndianStates), std::end(kIndianStates));
    const auto languages = SearchablePickerSheet::rowsOf(std::begin(kWorldLanguages), std::end(kWorldLanguages));
    struct Case {
        const char* what;
        const std::vector<PickerRow>* rows;
        QString query;
        std::vector<QString> firstLabels; // empty: no row
        // The exact number of rows, or -1 where only the first labels are checked.
        int count;
    };
    // Matching ignores case and outer spaces but not inner ones: " iN " finds India, Argentina,
    // Bahrain and Benin, all containing "in", while a second space between "nepal" and "np" finds
    // nothing. A query of spaces alone counts as no query and lists all 198 countries. "7" finds
    // the states coded 07, 17, 27 and 37.
    const Case cases[] = {
        {"code in any case with spaces", &countries, QStringLiteral(" iN "),
         {QStringLiteral("India"), QStringLiteral("Argentina"), QStringLiteral("Bahrain"), QStringLiteral("Benin")}, -1},
        {"name, one space, code", &countries, QStringLiteral("nepal np"), {QStringLiteral("Nepal")}, 1},
        {"name, two spaces, code", &countries, QStringLiteral("nepal  np"), {}, 0},
        {"only spaces", &countries, QStringLiteral("   "), {QStringLiteral("India"), QStringLiteral("Afghanistan")}, 198},
        {"own script", &languages, QStringLiteral("தமிழ்"), {QStringLiteral("Tamil  ·  தமிழ்")}, 1},
        {"own script, CJK", &languages, QStringLiteral("中文"), {QStringLiteral("Mandarin Chinese  ·  中文")}, 1},
        {"state code digit", &states, QStringLiteral("7"),
         {QStringLiteral("Delhi  (07)"), QStringLiteral("Meghalaya  (17)"), QStringLiteral("Maharashtra  (27)"), QStringLiteral("Andhra Pradesh  (37)")}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sheet for each case, so no query or filter carries over from the one before.
        auto* sheet = new SearchablePickerSheet(current(), QStringLiteral("Pick"), *c.rows);
        sheet->searchField()->setText(c.query);
        const auto shown = labelsOf(sheet->shownRows(), *c.rows);
        for (size_t i = 0; i < c.firstLabels.size(); ++i) {
            // Stops the test when fewer rows are shown than expected, before shown[i] would read
            // past the end.
            ASSERT_GT(shown.size(), i);
            EXPECT_EQ(shown[i], c.firstLabels[i]);
        }
        if (c.count >= 0) {
            EXPECT_EQ(int(shown.size()), c.count);
        }
        const std::vector<int> rows = sheet->shownRows();
        // The rows are table indexes, so ascending indexes mean the filter only drops rows and
        // never ranks them by how well they match.
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "table order";
        // isVisibleTo leaves out whether the sheet itself is on screen, so it answers for the
        // label's own state.
        EXPECT_EQ(sheet->noMatches()->isVisibleTo(sheet), shown.empty());
        if (shown.empty()) {
            EXPECT_EQ(sheet->noMatches()->text(), QStringLiteral("No matches"));
        }
        delete sheet;
    }
}

// This sheet matches on names alone, unlike the state rows in the test above, where "7" finds
// four. One sheet serves all the queries here, so each step starts from the text the last one
// left.
TEST_F(Pickers, StateSearchSheetSearchesNamesOnlyInAlphabeticalOrder)
{
    startApp(QSize(1280, 800));
    waitForFirstScreen();
    StateSearchSheet sheet(current());
    ASSERT_EQ(sheet.filtered().size(), 38u);
    // The plain name comes directly before the longer one that begins with it.
    EXPECT_EQ(sheet.list()->item(1)->text(), QStringLiteral("Andhra Pradesh"));
    EXPECT_EQ(sheet.list()->item(2)->text(), QStringLiteral("Andhra Pradesh (Before Division)"));
    QTest::keyClicks(sheet.searchField(), QStringLiteral("  "));
    EXPECT_EQ(sheet.list()->count(), 38) << "spaces list every row";
    // keyClicks adds to the text already there, so the two spaces have to go first. The later
    // setText replaces the text and needs no clearing.
    sheet.searchField()->clear();
    QTest::keyClicks(sheet.searchField(), QStringLiteral("7"));
    EXPECT_EQ(sheet.list()->count(), 0) << "codes are not searched here";
    EXPECT_TRUE(sheet.noMatches()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.noMatches()->text(), QStringLiteral("No states match “7”"));
    sheet.searchField()->setText(QStringLiteral(" pradesh"));
    EXPECT_EQ(sheet.list()->count(), 6);
    EXPECT_EQ(sheet.list()->item(0)->text(), QStringLiteral("Andhra Pradesh"));
}

TEST_F(Pickers, ClosingWithoutAChoiceLeavesTheCallersValue)
{
    Json user = userWith("user");
    user["country_code"] = "IN";
    open(user);
    // The dialog's country sheet: Escape, then the close button, then a choice.
    for (int way = 0; way < 3; ++way) {
        page->countryField()->click();
        auto* sheet = openSheet<SearchablePickerSheet>();
        ASSERT_TRUE(sheet) << way;
        // The card takes three quarters of the sheet's height; the tolerance leaves room for
        // rounding to whole pixels.
        EXPECT_NEAR(double(sheet->card()->height()) / sheet->height(), 0.75, 0.01);
        if (way == 0) {
            // Qt gives keyboard focus only inside the active window, so the app is activated
            // before the field asks for it.
            QApplication::setActiveWindow(app.get());
            sheet->searchField()->setFocus();
            QTest::keyClick(sheet->searchField(), Qt::Key_Escape);
        } else if (way == 1) {
            sheet->findChild<QToolButton*>(QStringLiteral("sheetClose"))->click();
        } else {
            QTest::keyClicks(sheet->searchField(), QStringLiteral("japan"));
            clickRow(sheet->list(), 0);
        }
        // Gives the closed sheet and the code waiting for its result time to finish before either
        // is checked.
        spin(20);
        EXPECT_FALSE(openSheet<SearchablePickerSheet>()) << way;
        EXPECT_STREQ(page->country()->code, way < 2 ? "IN" : "JP") << way;
    }
    EXPECT_EQ(page->countryField()->value(), QStringLiteral("Japan"));

    // The state field: a closed sheet changes nothing, a chosen row reaches the action.
    const IndianState* chosen = nullptr;
    // The count tells an action that never ran from one that was given null, which chosen alone
    // cannot do.
    int calls = 0;
    StatePickerField field(QStringLiteral("State"), [&](const IndianState* s) { chosen = s; ++calls; }, page);
    field.setState(stateByCode(QStringLiteral("07")));
    field.box()->click();
    auto* stateSheet = openSheet<StateSearchSheet>();
    ASSERT_TRUE(stateSheet);
    stateSheet->dragTo(0.2);
    EXPECT_DOUBLE_EQ(stateSheet->heightFraction(), 0.5) << "dragged no lower than half";
    stateSheet->findChild<QToolButton*>(QStringLiteral("sheetClose"))->click();
    spin(20);
    // Zero here also shows that setState sets the value without running the action; only a row
    // chosen by the user does.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(field.state(), stateByCode(QStringLiteral("07")));
    field.box()->click();
    // Looked up again because the second click opens another sheet; the earlier pointer belongs to
    // the closed one.
    stateSheet = openSheet<StateSearchSheet>();
    ASSERT_TRUE(stateSheet);
    QTest::keyClicks(stateSheet->searchField(), QStringLiteral("kerala"));
    clickRow(stateSheet->list(), 0);
    spin(20);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chosen, stateByCode(QStringLiteral("32")));
}

TEST_F(Pickers, WelcomeScreenColumnLogoAndButtons)
{
    startApp(QSize(1200, 800));
    waitForFirstScreen();
    auto* welcome = qobject_cast<WelcomeScreen*>(current());
    ASSERT_TRUE(welcome);
    struct Case {
        int width, column, logo;
    };
    // The column is 600 wide in windows of 1200 and 1000 but fills windows of 900 and 300. The
    // button is always 64 narrower: 600 gives 536, 300 gives 236. The logo shrinks from 180 to 120
    // in the narrowest.
    for (const Case& c : {Case{1200, 600, 180}, Case{1000, 600, 180}, Case{900, 900, 180}, Case{300, 300, 120}}) {
        app->resize(c.width, 800);
        spin(30);
        EXPECT_EQ(welcome->column()->width(), c.column) << c.width;
        EXPECT_EQ(welcome->loginButton()->width(), c.column - 64) << c.width;
        EXPECT_EQ(welcome->logoSide(), c.logo) << c.width;
    }
    EXPECT_EQ(welcome->loginButton()->height(), 54);
    EXPECT_FALSE(welcome->createAccountButton()->isVisibleTo(welcome)) << "brand edition: Login only";

    // The override is needed only while the screen is made and pushed. It is lifted before the
    // checks so that a failing one cannot leave it set for later tests, and the button staying
    // visible shows that the screen does not follow the change.
    WelcomeScreen::setBrandEditionForTesting(false);
    auto* standard = new WelcomeScreen();
    // Leaves this screen alone on the stack, so the pop after login can only come back to it.
    app->navigator()->pushAndRemoveAll(standard);
    WelcomeScreen::setBrandEditionForTesting(std::nullopt);
    EXPECT_TRUE(standard->createAccountButton()->isVisibleTo(standard));
    standard->loginButton()->click();
    ASSERT_TRUE(qobject_cast<LoginScreen*>(current()));
    app->navigator()->pop();
    EXPECT_EQ(current(), static_cast<QWidget*>(standard)) << "back from login returns to it";
}

} // namespace
