// Pictures of the size choice and the template editor in its states, written to
// <build>/screenshots/template_*.png for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include "app/config/app_theme.h"
#include "app/models/project_type_config.h"
#include "app/screens/new_project_screen.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/widgets/notice.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"
#include "template_editor_test_support.h"

using namespace tpltest;

TEST(TemplateEditorShots, SizeChoiceAtThreeWidths)
{
    EditorHarness h;
    // The navigator shows the pushed screen inside the harness window, so resizing both sets the
    // room the grid gets.
    auto* screen = new NewProjectScreen;
    h.nav->push(screen);
    for (int width : {599, 600, 900}) {
        // The page is wider than the grid by its margins and scroll bar: fit it twice.
        int page = width + 40;
        // Each pass lays the page out, measures the grid and adds what is missing. For 599 the
        // page starts at 639; if the grid came out at 589, the next pass would use 649. One more
        // pass settles a scroll bar that came or went with the new width. The sum after the last
        // pass is no longer used.
        for (int pass = 0; pass < 3; ++pass) {
            h.window.resize(page, 760);
            h.nav->resize(page, 760);
            // The resize has to be worked through before the grid is measured, or the old width
            // would be read.
            QCoreApplication::processEvents();
            page += width - screen->grid()->width();
        }
        // The width is checked first: the column count below is worked out for exactly this width
        // and would mean little for another.
        EXPECT_EQ(screen->grid()->width(), width);
        EXPECT_EQ(screen->grid()->columns(), SizeCardGrid::columnsFor(width));
        EXPECT_TRUE(saveShot(&h.window, QStringLiteral("size_choice_%1").arg(width)));
    }
}

TEST(TemplateEditorShots, EditorStates)
{
    EditorHarness h;
    TemplateEditorScreen* wide = h.open({}, {1400, 860});
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_empty_wide")));
    // 880 lies below the limit of 900 above which the editor uses its wide layout.
    h.window.resize(880, 900);
    h.nav->resize(880, 900);
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_empty_narrow")));

    h.window.resize(1400, 860);
    h.nav->resize(1400, 860);
    wide->nameField()->setText(QStringLiteral("Evening Headlines"));
    // Ids and list places follow the order of adding: the video is el_1 at index 0, the sticker
    // el_2 at index 1 and the text el_3.
    wide->addElement(EditorElementType::video);
    wide->addElement(EditorElementType::sticker);
    wide->addElement(EditorElementType::text);
    // New boxes land in the middle of the canvas on top of each other. Moving the video to the
    // left and the sticker to the right leaves all three in view.
    wide->state().elements[0].x = 80;
    wide->state().elements[0].y = 90;
    wide->state().elements[1].x = 1040;
    wide->state().elements[1].y = 60;
    // The box added last is the selected one, so the video has to be selected by hand. The
    // operation changes only the state; changed() brings it to the screen.
    ElementOperations::select(wide->state(), QStringLiteral("el_1"));
    wide->changed();
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_three_boxes_selected")));

    ElementOperations::toggleVisible(wide->state(), QStringLiteral("el_2"), wide->page());
    wide->changed();
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_layers_hidden_box")));

    // Setting the flag by hand shows the saving state without a save running. It is taken back
    // before the messages are pictured.
    wide->state().saving = true;
    wide->changed();
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_saving")));
    wide->state().saving = false;
    wide->changed();

    // The second text is a flag for the message's kind: "1" is passed on as true, anything else as
    // false.
    const QString snacks[][2] = {{"Template name must be at least 2 characters", "0"},
                                 {"Saved as draft. Publish it to make it live.", "1"},
                                 {"Saved", "1"},
                                 {"Save failed", "0"}};
    int n = 0;
    for (const auto& s : snacks) {
        wide->showSnack(s[0], s[1] == QLatin1String("1"));
        EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_snack_%1").arg(++n)));
    }
}

TEST(TemplateEditorShots, ModesAndLeftOutBoxes)
{
    EditorHarness h;
    TemplateEditorArgs user;
    user.userId = 15;
    h.open(user, {1400, 860});
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_user_template")));

    // The whole record is 1080 by 1080, and both good boxes fit in it: the text box ends at 560 +
    // 480 = 1040 across and 880 + 80 = 960 down.
    const Json good = {{"type", "video"}, {"diplayname", "Clip"}, {"postions", {{"x", 40}, {"y", 40}, {"w", 500}, {"h", 500}}}};
    const Json text = {{"type", "textinput"}, {"diplayname", "Name"}, {"postions", {{"x", 560}, {"y", 880}, {"w", 480}, {"h", 80}}}};
    // Differs from the text box in two ways: its name is a number and it has no position. It
    // stands between the good ones, so the box after it must still be loaded.
    const Json bad = {{"type", "textinput"}, {"diplayname", 5}};
    const Json record = {{"id", 501},
                         {"name", "Agency Square"},
                         {"template_json", Json{{"canvas", {{"width", 1080}, {"height", 1080}}}, {"input", {good, bad, text}}}}};
    TemplateEditorScreen* agency = h.open(EditorHarness::existing(record, std::nullopt, true), {1400, 860});
    QCoreApplication::processEvents();
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_agency_left_out_notice")));
    // Saving while a box is left out has to bring up a confirmation, which is checked and then
    // pictured.
    run(agency->saveTemplate());
    EXPECT_TRUE(agency->leftOutConfirmation());
    EXPECT_TRUE(saveShot(&h.window, QStringLiteral("editor_left_out_confirmation")));
}

// The template editor for a personal template and for an agency's frame in the dark
// appearance: the settings panel's destination badge and tiles take the dark scheme's
// tones, so every text reads on what lies behind it.
TEST(TemplateEditorShots, SettingsReadInTheDarkAppearance)
{
    // Theme, palette, style sheet and font belong to the whole process. They are kept here and put
    // back at the end, so that later tests do not run in the dark appearance.
    const ThemeData before = AppTheme::current();
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    AppTheme::apply(AppTheme::buildDark());
    {
        // The harness lives in a block of its own, so its window is gone before the former look is
        // put back.
        EditorHarness h;
        TemplateEditorArgs user;
        user.userId = 15;
        TemplateEditorArgs frame;
        frame.isAgencyFrame = true;
        const std::pair<TemplateEditorArgs, const char*> cases[] = {{user, "editor_dark_user_template"},
                                                                    {frame, "editor_dark_agency_frame"}};
        for (const auto& [args, shot] : cases) {
            h.open(args, {1400, 860});
            QCoreApplication::processEvents();
            // The window is examined as it stands for the picture, and every fault found is listed
            // under the shot's name.
            const testsupport::ReadingReport contrast = testsupport::readingFaults(&h.window);
            EXPECT_TRUE(contrast.faults.isEmpty()) << shot << ":\n  " << contrast.faults.join(QStringLiteral("\n  ")).toStdString();
            EXPECT_TRUE(saveShot(&h.window, QString::fromLatin1(shot)));
        }
    }
    // The saved values are set one by one instead of applying a theme again, which brings back
    // exactly what was there before, even if it did not come from a theme.
    AppTheme::setCurrent(before);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    qApp->setStyleSheet(sheet);
}
