// The mouse wheel over the workspace's side panel: turned over a drop-down or a number
// field that the user has not put the focus in, it scrolls the panel and changes no
// setting; once the control has the focus (a click), the wheel changes its value.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "app/screens/live_studio_workspace/studio_num.h"
#include "studio_workspace_fixture.h"
#include "support/real_input.h"

namespace {

using Tab = LiveStudioWorkspace::Tab;

class StudioPanelWheel : public StudioWorkspaceFixture {
protected:
    QScrollArea* panel() const { return ws()->findChild<QScrollArea*>(QStringLiteral("studioPanel")); }
    // The control of the shown row with this label.
    template <typename T>
    T* shownInRow(const QString& label)
    {
        for (auto* l : panel()->findChildren<QLabel*>())
            if (l->text() == label && l->isVisible())
                if (T* t = l->parentWidget()->findChild<T*>())
                    return t;
        return nullptr;
    }
    // The panel made short, so that it has something to scroll.
    void shortPanel()
    {
        nav.resize(1280, 420);
    }
    // The window has the keyboard, as the user's window does, so a click gives focus (a
    // drop-down's list that was open took it).
    void activeWindow()
    {
        nav.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&nav));
    }
};

struct WheelCase {
    const char* name;
    Tab tab;
    bool advanced;
    const char* label;
    bool dropDown; // else a number field
};

TEST_F(StudioPanelWheel, AControlWithoutFocusLeavesTheWheelToThePanel)
{
    open();
    shortPanel();
    const WheelCase cases[] = {
        {"the lights' Points at", Tab::Lights, false, "Points at", true},
        {"the look's Bloom from", Tab::Look, true, "Bloom from", false},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        activeWindow();
        if (c.advanced)
            advanced();
        ws()->setTab(c.tab);
        if (c.tab == Tab::Lights)
            ws()->select(StudioWorkspaceModel::Sel::Light, "light_1");
        QWidget* control = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            control = c.dropDown ? static_cast<QWidget*>(shownInRow<QComboBox>(c.label)) : shownInRow<StudioNum>(c.label);
            return control != nullptr;
        }));
        testsupport::scrollIntoView(control);
        const Json before = ws()->asset();
        const bool couldUndo = ws()->canUndo();
        QScrollBar* bar = panel()->verticalScrollBar();
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar->maximum() > 0; })) << "the panel scrolls";
        bar->setValue(bar->maximum());
        const int scrolled = bar->value();

        // Turned up over the control, resting under the pointer: the panel moves, the value stays.
        testsupport::wheelAt(control, control->rect().center(), 120);
        EXPECT_LT(bar->value(), scrolled) << "the panel took the wheel";
        EXPECT_EQ(ws()->asset(), before) << "no setting changed";
        EXPECT_EQ(ws()->canUndo(), couldUndo) << "no undo step";

        // Clicked into (a drop-down's list put away again), the control takes the wheel.
        testsupport::scrollIntoView(control);
        QWidget* field = c.dropDown ? control : static_cast<StudioNum*>(control)->lineEdit();
        testsupport::clickOn(field);
        testsupport::closeOpenPopup();
        ASSERT_TRUE(field->hasFocus());
        testsupport::wheelAt(field, field->rect().center(), 120);
        EXPECT_NE(ws()->asset(), before) << "the focused control changed its setting";
        EXPECT_TRUE(ws()->canUndo());
        field->clearFocus();
    }
}

} // namespace
