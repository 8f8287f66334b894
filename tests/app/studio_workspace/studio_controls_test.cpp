// The number and text fields of the studio panels: what they report, what they keep
// while the user types, and what they refuse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "support/real_input.h"

namespace {

// Puts a StudioNum and a plain line edit in one shown window, so a test can type, press Return or
// move focus away and then read which values were reported. The layout hands both fields to
// window, which deletes them. Because reports is declared before window it is destroyed after it,
// so the callback still has its vector while the fields are going down.
struct NumFixture {
    std::vector<double> reports;
    QWidget window;
    StudioNum* num;
    QLineEdit* other;

    // The range reads step, lowest value, highest value and decimals: with the default, one step
    // from 1.0 gives 1.05 and the text has two decimals.
    explicit NumFixture(double value, StudioNum::Range range = {0.05, -1e9, 1e9, 2})
    {
        auto* v = new QVBoxLayout(&window);
        num = new StudioNum(ZqColors::dark(), value, range, [this](double x) { reports.push_back(x); });
        other = new QLineEdit;
        v->addWidget(num);
        v->addWidget(other);
        window.show();
        window.activateWindow();
        // Key and focus events depend on the window being active, so waiting here keeps a slow
        // window system from looking like a broken field. It is an EXPECT because a fatal
        // assertion cannot return from a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window never took the keys";
    }
    // Selecting the old text first makes the typed keys replace it instead of adding to it.
    // Nothing is committed yet; that takes enter() or leave().
    void type(const QString& text)
    {
        num->lineEdit()->setFocus();
        num->lineEdit()->selectAll();
        QTest::keyClicks(num->lineEdit(), text);
    }
    void enter() { QTest::keyClick(num->lineEdit(), Qt::Key_Return); }
    // Commits by focus loss instead of Return: other takes the focus, and the pending events run
    // before the test looks at the result.
    void leave() { other->setFocus(); QApplication::processEvents(); }
};

} // namespace

TEST(StudioControls, NumberCommitsParseClampAndReportOnlyChanges)
{
    struct Case {
        const char* typed;
        double value;
        double max;
        std::vector<double> reports;
        const char* shown;
    };
    // A comma counts as the decimal sign and outer spaces are ignored. Typing 7 with a maximum of
    // 5 gives 5, which is reported when the value was 0 but not when it was already 5. Text that
    // yields no finite number, 1e400 included since it overflows a double, puts the old value back
    // on show.
    const Case cases[] = {
        {"1,5", 0, 1e9, {1.5}, "1.50"},
        {"  2.25 ", 0, 1e9, {2.25}, "2.25"},
        {"7", 0, 5, {5}, "5.00"},
        {"7", 5, 5, {}, "5.00"},
        {"3", 3, 1e9, {}, "3.00"},
        {"abc", 1, 1e9, {}, "1.00"},
        {"nan", 1, 1e9, {}, "1.00"},
        {"inf", 1, 1e9, {}, "1.00"},
        {"-inf", 1, 1e9, {}, "1.00"},
        {"1e400", 1, 1e9, {}, "1.00"},
    };
    for (const auto& c : cases) {
        // A new fixture per case keeps the reports of one entry apart from those of the next.
        NumFixture f(c.value, {0.05, -1e9, c.max, 2});
        f.type(QString::fromLatin1(c.typed));
        f.enter();
        EXPECT_EQ(f.reports, c.reports) << c.typed;
        EXPECT_EQ(f.num->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // With zero decimals the text has no decimal point at all, so 35 must not read "35.00".
    NumFixture whole(35, {1, 0, 100, 0});
    EXPECT_EQ(whole.num->text(), "35");
}

TEST(StudioControls, NumberStepsFromItsTextOrItsValueAndClaimsTheWheel)
{
    NumFixture f(1.0);
    // The text is typed but not committed. Return would accept "1,5" as 1.5, yet a step does not
    // read the comma: it starts from the value 1.0 and gives 1.05, not 1.55.
    f.type("1,5");
    f.num->stepBy(1, false);
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_NEAR(f.reports[0], 1.05, 1e-9) << "a comma text is no base for a step";

    NumFixture shift(1.0);
    // The second argument makes the step ten times as large: 1.0 + 10 * 0.05 = 1.5.
    shift.num->stepBy(1, true);
    EXPECT_NEAR(shift.reports.at(0), 1.5, 1e-9);

    NumFixture keys(2.0);
    keys.num->lineEdit()->setFocus();
    // The Down key takes one plain step off, 2.0 - 0.05 = 1.95, and the shown text has to follow
    // the value.
    QTest::keyClick(keys.num->lineEdit(), Qt::Key_Down);
    EXPECT_NEAR(keys.reports.at(0), 1.95, 1e-9);
    EXPECT_EQ(keys.num->text(), "1.95");

    // Over a scrolled panel the wheel steps the number and leaves the panel where it was.
    QScrollArea area;
    auto* inner = new QWidget;
    inner->setMinimumHeight(2000);
    std::vector<double> got;
    auto* n = new StudioNum(ZqColors::dark(), 1.0, {}, [&](double v) { got.push_back(v); }, inner);
    n->move(10, 10);
    area.setWidget(inner);
    area.resize(300, 200);
    area.show();
    // An angle delta of 120 is one notch of an ordinary wheel, turned up, so one step is expected:
    // 1.0 becomes 1.05. The event goes straight to the inner line edit, the widget that would be
    // under the pointer.
    QWheelEvent wheel(QPointF(20, 12), n->mapToGlobal(QPointF(20, 12)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(n->lineEdit(), &wheel);
    EXPECT_NEAR(got.at(0), 1.05, 1e-9);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST(StudioControls, LeavingANumberCommitsOnlyWhatWasTyped)
{
    // Typed, then focus moves on: committed.
    NumFixture typed(1.0);
    typed.type("4");
    typed.leave();
    EXPECT_EQ(typed.reports, std::vector<double>{4});

    // A change made elsewhere while the field has focus leaves the typed text; leaving
    // then commits the typed number.
    NumFixture busy(1.0);
    busy.type("6");
    // Stands for a change from outside, which must not wipe what the user is typing: the text
    // stays "6", and leaving reports 6 over the 2.0 set here.
    busy.num->setValue(2.0);
    EXPECT_EQ(busy.num->text(), "6");
    busy.leave();
    EXPECT_EQ(busy.reports, std::vector<double>{6});

    // Clicking into the field after an undo elsewhere and clicking away reports nothing.
    NumFixture undo(3.0);
    // The field has focus but nothing was typed. If leaving committed the text it held on entry,
    // the old 3 would overwrite the undone value 1, so no report may come.
    undo.num->lineEdit()->setFocus();
    undo.num->setValue(1.0);
    undo.leave();
    EXPECT_TRUE(undo.reports.empty());
    undo.num->setValue(1.0);
    EXPECT_EQ(undo.num->text(), "1.00");
}

TEST(StudioControls, TextBoxReportsEveryEnterAndChangedFocusLoss)
{
    std::vector<QString> got;
    QWidget w;
    auto* v = new QVBoxLayout(&w);
    auto* box = new StudioTextBox(ZqColors::dark(), "Studio", [&](const QString& t) { got.push_back(t); });
    auto* other = new QLineEdit;
    v->addWidget(box);
    v->addWidget(other);
    w.show();
    box->setFocus();
    // Return reports even when the text is unchanged, so two presses give two equal reports. Focus
    // loss is stricter, and the count must stay at 2 afterwards.
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(got, (std::vector<QString>{"Studio", "Studio"}));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(got.size(), 2u) << "an unchanged text is not reported on leaving";

    box->setFocus();
    QTest::keyClicks(box, " B ");
    // The box holds typed text that is not yet reported, so this outside value is turned away. The
    // typed text is later reported with its trailing space, untrimmed.
    box->setValue("Other");
    EXPECT_EQ(box->text(), "Studio B ");
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(got.back(), "Studio B ");
    // With the focus gone and the typed text reported, an outside value replaces the text again.
    box->setValue("Renamed");
    EXPECT_EQ(box->text(), "Renamed");
}

TEST(StudioControls, DropdownShowsOnlyACarriedValueAndReportsAPick)
{
    std::vector<QVariant> got;
    // The value "gone" matches neither option, so the box shows no selection instead of pretending
    // the first one is set. The row has no parent here, hence the unique_ptr.
    std::unique_ptr<QWidget> row(StudioRows::dropdown(ZqColors::dark(), "Aim", QStringLiteral("gone"),
                                                      {{QStringLiteral("centre"), "Centre"}, {QStringLiteral("anchor_1"), "Presenter 1"}},
                                                      [&](const QVariant& v) { got.push_back(v); }));
    auto* combo = row->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentIndex(), -1);
    row->show();
    ASSERT_TRUE(testsupport::pickComboItem(combo, 1));
    // The report carries the option's stored value, not its label "Presenter 1", and one pick
    // gives exactly one report.
    EXPECT_EQ(got, std::vector<QVariant>{QStringLiteral("anchor_1")});
}
