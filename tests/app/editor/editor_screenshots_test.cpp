// Pictures of the editor and of every dialog and sheet it shows, in
// <build>/screenshots/editor_*.png (also run on a virtual X server).
#include <QLabel>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/screens/editor_screen/missing_media_dialog.h"
#include "app/screens/editor_screen/toolkit_bar.h"
#include "app/models/global_logo_state.h"
#include "app/services/settings_service.h"
#include "app/widgets/bottom_sheet.h"
#include "editor_test_support.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"

using namespace editortest;

namespace {
// Builds on the common fixture with two helpers: one opens an editor at a given window width, the
// other photographs a dialog and answers it.
class EditorShots : public EditorFixture {
protected:
    // The window gets its size before the page is opened, so the editor chooses its wide or narrow
    // arrangement for that width from the start. The spin then lets the layout settle before a
    // picture is taken.
    EditorScreen* openAt(int width, const ProjectModel& project)
    {
        window.resize(width, 800);
        nav->resize(window.size());
        EditorScreen* editor = open(project);
        spin(60);
        return editor;
    }
    // Waits for the dialog, takes its picture and closes it with `answer`.
    void shootDialog(const char* objectName, const QString& shot, const QString& answer)
    {
        // A failed assert leaves this helper but not the calling test, which goes on with its next
        // line. GoogleTest allows such asserts only in functions that return void.
        ASSERT_TRUE(waitUntil([&] { return findDialog(QString::fromLatin1(objectName)) != nullptr; })) << objectName;
        QDialog* dialog = findDialog(QString::fromLatin1(objectName));
        spin(60);
        EXPECT_TRUE(saveShot(dialog, shot));
        // When no button carries the answer, the dialog is ended with 0, so that code waiting for
        // it can go on.
        if (QPushButton* b = button(dialog, answer))
            b->click();
        else
            dialog->done(0);
        // Lets the code behind the dialog continue, which may bring up the next one.
        spin(30);
    }
};
} // namespace

TEST_F(EditorShots, WideAndNarrowForAReporterAndAnAgency)
{
    struct Case {
        const char* type;
        int width;
        const char* shot;
    };
    // The widths lie on either side of the limit of 1000: 999 is still narrow, 1280 is wide.
    for (const Case& c : {Case{"reporter", 1280, "wide_reporter"}, Case{"reporter", 999, "narrow_reporter"},
                          Case{"agency", 1280, "wide_agency"}, Case{"agency", 999, "narrow_agency"}}) {
        roles = rolesOf(c.type);
        ProjectModel project = demo();
        const bool reporter = QLatin1String(c.type) == QLatin1String("reporter");
        if (!reporter)
            project.reporterScript.reset(); // an agency sees "Script" only for a project with one
        EditorScreen* editor = openAt(c.width, project);
        EXPECT_EQ(editor->isWide(), c.width >= 1000);
        EXPECT_EQ(editor->findChild<QWidget*>(QStringLiteral("toolkitBar")) != nullptr, c.width < 1000) << c.shot;
        // Found by type, not by object name: a ToolkitBar is read at both widths, while a widget
        // named "toolkitBar" is expected on the narrow page alone.
        const auto cells = editor->findChild<ToolkitBar*>()->cells();
        EXPECT_EQ(cells.front()->item().label == QLatin1String("Script"), reporter) << c.shot;
        EXPECT_TRUE(saveShot(&window, QString::fromLatin1(c.shot)));
        nav->pop();
    }
}

TEST_F(EditorShots, PanelsOpenInBothArrangements)
{
    EditorScreen* wide = openAt(1280, demo());
    wide->openAudioEdit(QStringLiteral("bg"));
    EXPECT_TRUE(wide->findChild<QWidget*>(QStringLiteral("audioEditPanel")));
    // On the wide page the audio panel takes the place of the list of inputs.
    EXPECT_FALSE(wide->findChild<QWidget*>(QStringLiteral("inputListSlot")));
    EXPECT_TRUE(saveShot(&window, QStringLiteral("wide_audio_panel")));
    nav->pop();
    EditorScreen* narrow = openAt(999, demo());
    narrow->openPanel(EditorScreen::Panel::sticker);
    // On the narrow page an open panel takes the place of the timeline.
    EXPECT_FALSE(narrow->findChild<QWidget*>(QStringLiteral("editorTimeline")));
    EXPECT_TRUE(saveShot(&window, QStringLiteral("narrow_sticker_panel")));
}

// Opening the edit panel of a text input changes nothing of its style, opens under the
// row that was picked and shows the row's whole label.
TEST_F(EditorShots, TheTextPanelOpensUnderItsRowAndLeavesTheStyleAlone)
{
    EditorScreen* editor = openAt(1280, demo());
    // A copy, not a reference, because it has to keep the style from before the panel opened. The
    // later one is a reference to the live input.
    const TemplateInput before = editor->currentStep().inputs()[1];
    ASSERT_EQ(before.type, InputType::textInput);
    editor->selectInput(1);
    // Time for the panel to reach its final place and height, which are measured below.
    spin(400);
    const TemplateInput& after = editor->currentStep().inputs()[1];
    EXPECT_EQ(after.fontSize, before.fontSize);
    EXPECT_EQ(after.textColor, before.textColor);
    EXPECT_EQ(after.fontFamily, before.fontFamily);
    auto* row1 = editor->findChild<QPushButton*>(QStringLiteral("inputRow1"));
    auto* row2 = editor->findChild<QPushButton*>(QStringLiteral("inputRow2"));
    auto* panel = editor->findChild<QWidget*>(QStringLiteral("expandableInputList"));
    ASSERT_TRUE(row1 && row2 && panel);
    // The rows and the panel may have different parents, so their positions are all converted to
    // the editor's coordinates before they are compared.
    const int panelTop = panel->mapTo(editor, QPoint(0, 0)).y();
    // The panel's top must not be above the bottom edge of row 1, and its bottom must not be below
    // the top of row 2. Together the two checks place it between the rows without overlap.
    EXPECT_GE(panelTop, row1->mapTo(editor, QPoint(0, row1->height())).y()) << "the panel opens under its row";
    EXPECT_LE(panelTop + panel->height(), row2->mapTo(editor, QPoint(0, 0)).y()) << "and above the next one";
    for (QPushButton* row : {row1, row2})
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString() << " is cut";
    // The label's text is compared with the whole stored text, so a line shortened with an
    // ellipsis would not match.
    auto* line = panel->findChild<QLabel*>(QStringLiteral("lineText"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), after.textItems[0].text) << "the line is cut with room to spare";
    EXPECT_TRUE(saveShot(&window, QStringLiteral("text_panel_open")));
}

// The editor and each side panel in the dark appearance: the panels' own bars, chips and
// captions take the dark scheme's tones, so every text reads on what lies behind it.
TEST_F(EditorShots, PanelsReadInTheDarkAppearance)
{
    // The appearance belongs to the whole application. Theme, palette, style sheet and font are
    // kept here and put back at the end, or the tests that follow would run in the dark.
    const ThemeData before = AppTheme::current();
    const QPalette palette = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    // Applied before the editor is created, so that its widgets are built with the dark colours.
    AppTheme::apply(AppTheme::buildDark());
    EditorScreen* editor = openAt(1280, demo());
    // The preview's overlays (ticker, stamp, logo) are the video in the user's own
    // colours, not the editor's interface.
    for (QWidget* overlay : editor->findChildren<QWidget*>(QStringLiteral("logoOverlayCanvas")))
        overlay->setProperty("inkNotForReading", true);
    struct Case {
        EditorScreen::Panel panel;
        const char* shot;
    };
    // The panels are opened one at a time and closed again, so the faults found in the window can
    // be put down to the panel named in the message.
    for (const Case& c : {Case{EditorScreen::Panel::lband, "dark_lband_panel"}, Case{EditorScreen::Panel::scroll, "dark_scroll_panel"},
                          Case{EditorScreen::Panel::timestamp, "dark_timestamp_panel"}, Case{EditorScreen::Panel::logo, "dark_logo_panel"}}) {
        editor->openPanel(c.panel);
        spin(200);
        const testsupport::ReadingReport contrast = testsupport::readingFaults(&window);
        EXPECT_TRUE(contrast.faults.isEmpty()) << c.shot << ":\n  " << contrast.faults.join(QStringLiteral("\n  ")).toStdString();
        EXPECT_TRUE(saveShot(&window, QString::fromLatin1(c.shot)));
        editor->closePanel(c.panel);
    }
    nav->pop();
    AppTheme::setCurrent(before);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    qApp->setStyleSheet(sheet);
}

TEST_F(EditorShots, DialogsAndSheets)
{
    EditorScreen* editor = openAt(1280, demo());
    {
        // The question is started but not awaited, since it needs an answer first. "Cancel" must
        // give false, meaning the editor stays open.
        auto task = editor->confirmClose();
        shootDialog("closeProjectDialog", QStringLiteral("dialog_close"), QStringLiteral("Cancel"));
        EXPECT_FALSE(run(std::move(task)));
    }
    {
        ProjectModel silent = demo(QStringLiteral("Silent"));
        // Every step loses its music and voice-over and has its first input muted, as a single
        // source of sound would let the step pass.
        for (StepData& step : silent.steps) {
            step.bgMusicPath.reset();
            step.voiceOverPath.reset();
            step.inputs()[0].audioMuted = true;
        }
        // A second editor on top of the first; the pop at the end of the block returns to the
        // first one, which the next block uses.
        EditorScreen* other = open(silent);
        auto task = other->validateAndExport();
        shootDialog("cannotExportDialog", QStringLiteral("dialog_cannot_export"), QStringLiteral("OK"));
        run(std::move(task));
        nav->pop();
    }
    {
        auto task = editor->showExportOrUploadChoice();
        ASSERT_TRUE(waitUntil([&] { return window.findChild<BottomSheet*>(QStringLiteral("exportOrUploadSheet")); }));
        spin(300);
        EXPECT_TRUE(saveShot(&window, QStringLiteral("sheet_export_or_upload")));
        // Ends the sheet with -1 instead of a tap on an entry, so that the waiting task can
        // finish.
        window.findChild<BottomSheet*>(QStringLiteral("exportOrUploadSheet"))->finish(-1);
        run(std::move(task));
    }
    nav->pop();

    // The three conditions are set before the editor opens, because the warnings come up as part
    // of opening it.
    oldGpu = QStringLiteral("Mesa Intel(R) HD Graphics 4000 (IVB GT2)");
    freeMB = 1500;
    run(SettingsService::setDebugMode(true));
    openAt(1280, demo());
    // The dialogs appear one after another in this order: debug mode, storage, graphics. Answering
    // one makes way for the next, so the calls must keep the same order.
    shootDialog("debugReminderDialog", QStringLiteral("dialog_debug_mode"), QStringLiteral("Continue"));
    shootDialog("lowStorageDialog", QStringLiteral("dialog_low_storage"), QStringLiteral("OK"));
    shootDialog("gpuWarningDialog", QStringLiteral("dialog_gpu_warning"), QStringLiteral("Got it"));
    run(SettingsService::setDebugMode(false));
    nav->pop();

    // Takes the old graphics card and the low storage away again, or their warnings would come up
    // with the editors opened below.
    oldGpu.reset();
    freeMB = 50000;
    GlobalLogoState::instance().resetInMemory();
    // Three kinds of media point to files that do not exist: the logo, the music of one step and
    // the clip of another.
    GlobalLogoState::instance().logoPath = QStringLiteral("/nowhere/station.mov");
    GlobalLogoState::instance().logoIsImage = false;
    ProjectModel missing = demo(QStringLiteral("Missing media"));
    missing.steps[0].bgMusicPath = QStringLiteral("/nowhere/anthem.m4a");
    missing.steps[1].inputs()[0].videoFiles[0].path = QStringLiteral("/nowhere/interview.mp4");
    openAt(1280, missing);
    shootDialog("missingMediaDialog", QStringLiteral("dialog_missing_media"), QStringLiteral("Go Back"));
    GlobalLogoState::instance().resetInMemory();

    // This time the logo is a video that does exist, which brings up the logo upgrade question
    // instead of the list of absent media.
    GlobalLogoState::instance().logoPath = media().clip;
    GlobalLogoState::instance().logoIsImage = false;
    openAt(1280, demo());
    shootDialog("logoUpgradeDialog", QStringLiteral("dialog_logo_upgrade"), QStringLiteral("Later"));
    GlobalLogoState::instance().resetInMemory();
    nav->pop();

    ProjectModel blocked = demo(QStringLiteral("Blocked"));
    // The template is changed both in the parsed model and in its JSON source, so the two agree
    // that it is a video without a path. The model holds a bool, the source the string "true".
    blocked.steps[1].template_.json.isVideo = true;
    blocked.steps[1].template_.json.path.clear();
    blocked.steps[1].templateSource["json"]["isvideo"] = "true";
    blocked.steps[1].templateSource["json"]["path"] = "";
    openAt(1280, blocked);
    shootDialog("frameMissingDialog", QStringLiteral("dialog_frame_missing"), QStringLiteral("OK"));
}
