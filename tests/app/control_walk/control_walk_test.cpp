// Every drop-down item, check box, switch and button of the live studio's desk, the 3D
// studio workspace (both modes, every tab, every row of its lists) and the editor,
// operated once through real input. A crash, a sanitizer report or a Qt warning about a
// deleted object fails it; the figures of each walk go to the test's output.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTimer>

#include <iostream>

#include "../editor/editor_test_support.h"
#include "../live_canvas/canvas_editing_fixture.h"
#include "../studio_workspace/studio_workspace_fixture.h"
#include "control_walk.h"

namespace {

// Two turns of the event loop: the rebuilds a step queued have run.
void twoTurns()
{
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        testsupport::waitUntil([&] { return done; }, 2000);
    }
}

void report(const char* where, const ControlWalk& walk)
{
    const ControlWalk::Figures& f = walk.figures();
    std::cout << "[walk] " << where << ": " << f.operated() << " controls operated (" << f.comboItems
              << " drop-down items, " << f.checks << " check boxes and switches, " << f.buttons << " buttons), "
              << f.skipped << " skipped by rule, " << walk.warnings().size() << " Qt warnings" << std::endl;
    // The noise of the offscreen platform (no raise, no keyboard grab) is left out.
    static const QRegularExpression platform(QStringLiteral("^This plugin does not support"));
    for (const QString& w : walk.warnings())
        if (!platform.match(w).hasMatch())
            std::cout << "[walk]   warning: " << w.toStdString() << std::endl;
    if (qEnvironmentVariableIsSet("TARNWICK_WALK_VERBOSE")) {
        for (const QString& k : walk.operatedKeys())
            std::cout << "[walk]   operated " << k.toStdString() << std::endl;
        for (const QString& k : walk.skippedKeys())
            std::cout << "[walk]   skipped " << k.toStdString() << std::endl;
    }
    EXPECT_TRUE(walk.deletedObjectWarnings().isEmpty()) << walk.deletedObjectWarnings().join(QLatin1Char('\n')).toStdString();
}

bool studioTapTarget(const QWidget* w)
{
    // The rail's tabs and the rows of the panels' lists (a tap selects).
    return w->property("studioTapTarget").toBool();
}

class ControlWalkStudioWorkspace : public StudioWorkspaceFixture {};

TEST_F(ControlWalkStudioWorkspace, EveryControlOfEveryTabInBothModes)
{
    open();
    int operated = 0;
    int items = 0;
    const auto walkUnder = [&](QWidget* root, const std::string& where) {
        ControlWalk walk;
        walk.alsoTap(studioTapTarget);
        walk.walk(root, twoTurns);
        report(where.c_str(), walk);
        operated += walk.figures().operated();
        items += walk.figures().comboItems;
    };
    for (const int mode : {0, 1}) {
        // The mode switch and the rail are pressed as a user presses them; each tab's panel
        // is walked on its own (a motion key selected on the timeline would take the panel).
        auto* modes = ws()->findChild<ZqSegmented*>();
        ASSERT_TRUE(modes);
        testsupport::clickOn(modes, modes->segmentRect(mode).center());
        twoTurns();
        for (const char* tab : {"Look", "People", "Lights", "Camera"}) {
            auto* rail = ws()->findChild<QWidget*>(QString::fromLatin1(tab));
            ASSERT_TRUE(rail) << tab;
            testsupport::clickOn(rail);
            twoTurns();
            auto* panel = ws()->findChild<QScrollArea*>(QStringLiteral("studioPanel"));
            ASSERT_TRUE(panel);
            // A motion key a step selected holds the panel until its "Close" lets it go.
            for (QPushButton* b : panel->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("Close") && b->isVisible()) {
                    testsupport::clickOn(b);
                    twoTurns();
                    break;
                }
            walkUnder(panel, std::string("3D studio workspace, ") + (mode ? "advanced, " : "simple, ") + tab);
            ASSERT_TRUE(ws()) << "the workspace is still open";
        }
    }
    // The top bar, the view's tools, the views strip and the motion timeline.
    walkUnder(ws(), "3D studio workspace, the rest");
    ASSERT_TRUE(ws()) << "the workspace is still open";
    std::cout << "[walk] 3D studio workspace in all: " << operated << " controls, " << items << " drop-down items" << std::endl;
    EXPECT_GT(items, 20) << "the drop-downs of every tab were reached";
}

class ControlWalkDesk : public canvasfixtures::CanvasEditing {};

TEST_F(ControlWalkDesk, EveryControlOfTheDeskAndItsPanels)
{
    open();
    screen->resize(1280, 800);
    screen->show();
    settle();
    ControlWalk walk;
    walk.walk(screen.get(), twoTurns);
    ASSERT_TRUE(screen);
    report("live studio desk", walk);
    EXPECT_GT(walk.figures().operated(), 40);
}

class ControlWalkEditor : public editortest::EditorFixture {};

TEST_F(ControlWalkEditor, EveryControlOfTheEditorsPanels)
{
    EditorScreen* editor = open(demo());
    ASSERT_TRUE(editor);
    QPointer<EditorScreen> alive(editor);
    ControlWalk walk;
    walk.walk(editor, twoTurns);
    ASSERT_TRUE(alive) << "the editor is still open";
    report("editor", walk);
    EXPECT_GT(walk.figures().operated(), 20);
}

} // namespace
