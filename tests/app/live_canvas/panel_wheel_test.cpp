// The mouse wheel over a scrolled panel of the desk: a drop-down, a spin box, a slider or
// a number field that the user has not clicked into leaves the wheel to the panel, which
// scrolls; clicked into, it takes the wheel and changes its value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

#include "app/screens/live_studio/canvas/pc_num.h"
#include "canvas_editing_fixture.h"
#include "support/real_input.h"

namespace panel_wheel_test {
namespace {

using canvasfixtures::CanvasEditing;

// One control under test. make builds it under parent, writes the starting value to *value and
// then keeps *value in step with later changes, so the double must stay alive as long as the
// control does.
struct WheelControl {
    const char* name;
    std::function<QWidget*(QWidget* parent, double* value)> make;
    // The widget returned here gets the click, the focus check and the second wheel turn. For
    // three controls it is the control itself; for the number field it is the inner edit().
    std::function<QWidget*(QWidget* control)> clickInto; // where a click gives it the focus
};

TEST_F(CanvasEditing, AScrolledDeskPanelTakesTheWheelFromControlsWithoutFocus)
{
    open();
    screen->resize(1280, 800);
    screen->show();
    const WheelControl controls[] = {
        {"a drop-down",
         [](QWidget* parent, double* value) {
             auto* combo = new QComboBox(parent);
             combo->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
             combo->setCurrentIndex(1);
             // Connected after setCurrentIndex, so the set-up does not count as a change. Index 1
             // of three entries leaves room to move whichever way the wheel turns.
             QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [value](int i) { *value = i; });
             *value = 1;
             return combo;
         },
         [](QWidget* control) { return control; }},
        {"a spin box",
         [](QWidget* parent, double* value) {
             auto* spin = new QSpinBox(parent);
             spin->setRange(0, 100);
             spin->setValue(50);
             QObject::connect(spin, &QSpinBox::valueChanged, spin, [value](int v) { *value = v; });
             *value = 50;
             return spin;
         },
         [](QWidget* control) { return control; }},
        {"a slider",
         [](QWidget* parent, double* value) {
             auto* slider = new QSlider(Qt::Horizontal, parent);
             slider->setRange(0, 100);
             slider->setValue(50);
             QObject::connect(slider, &QSlider::valueChanged, slider, [value](int v) { *value = v; });
             *value = 50;
             return slider;
         },
         [](QWidget* control) { return control; }},
        {"a number field",
         [](QWidget* parent, double* value) {
             auto* num = new PcNum(parent);
             PcNum::Spec spec;
             spec.value = 5;
             spec.on = true;
             // PcNum reports through this callback instead of a Qt signal, and with a double,
             // which is why the shared value is a double for the integer controls too.
             spec.onChange = [value](double v) { *value = v; };
             num->set(spec);
             *value = 5;
             return num;
         },
         [](QWidget* control) { return static_cast<PcNum*>(control)->edit(); }},
    };
    for (const WheelControl& c : controls) {
        SCOPED_TRACE(c.name);
        // A panel of the desk: a scroll area inside the studio screen, its control halfway down.
        auto* area = new QScrollArea(screen.get());
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        // The 300 px above and 600 px below make the content at least 900 px high in an area of
        // 400, so the scroll bar has a range to move in and the control still lies in view at
        // position 150.
        column->addSpacing(300);
        double value = 0;
        QWidget* control = c.make(inner, &value);
        column->addWidget(control);
        column->addSpacing(600);
        area->setWidget(inner);
        area->setWidgetResizable(true);
        area->setGeometry(10, 10, 300, 400);
        area->show();
        area->raise();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        // Position 150 is away from the top, because a wheel turn upwards at 0 would move nothing
        // and the check below could not tell who took it.
        area->verticalScrollBar()->setValue(150);
        const double before = value;

        // A delta of 120 is one notch upwards, so a panel that scrolls ends below 150.
        testsupport::wheelAt(control, control->rect().center(), 120);
        EXPECT_LT(area->verticalScrollBar()->value(), 150) << "the panel took the wheel";
        EXPECT_EQ(value, before) << "the value stayed";

        QWidget* field = c.clickInto(control);
        testsupport::clickOn(field);
        // A click on the drop-down opens its list, which would receive the wheel instead of the
        // closed control. The window is activated again afterwards, since hasFocus() is true only
        // in an active window.
        testsupport::closeOpenPopup();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        ASSERT_TRUE(field->hasFocus());
        testsupport::wheelAt(field, field->rect().center(), 120);
        EXPECT_NE(value, before) << "the focused control took the wheel";
        // Takes inner and the control with it, so the next control starts on an empty screen and
        // no callback outlives the value it points to.
        delete area;
    }
}

} // namespace
} // namespace panel_wheel_test
