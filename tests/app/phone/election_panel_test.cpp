// The election panel on a fake studio host: the working copy and its unsaved flag, the
// state bar, the grid's cells, colours and order, the check before a save, and boards
// changed elsewhere. Pictures: <build>/screenshots/election_panel_*.png.

#include "app/screens/live_studio/data/election_check.h"
#include "app/screens/live_studio/data/election_row_handle.h"
#include "app/screens/live_studio/data/live_election_panel.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/desk/zq_overlay.h"

#include "support/cut_text.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_studio_host.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

using testsupport::run;
using testsupport::spin;

namespace {

// Shows one ElectionPanel in a plain window and wires its save, logo pick and unsaved callbacks to
// a FakeStudioHost and to the `unsaved` member. A test edits through the cells or calls the
// panel's own methods, calls settle() so that rebuilt widgets are in place, and then compares the
// panel's working copy, the host's board and the widgets. The window is declared after the host,
// so it is destroyed first and takes its child panel with it while the host is still alive.
class ElectionPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1000, 560);
        open();
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        // Activation arrives as an event, and the tests that look at hasFocus() or move the focus
        // between cells need an active window. The result is not asserted, so a timeout here shows
        // up later as a failed focus check.
        testsupport::waitUntil([&] { return window.isActiveWindow(); }, 5000);
        settle();
    }
    // Replaces the panel with one built from the host's present board; a test that changes the
    // board directly calls this again afterwards. The old panel is deleted at once, so widget
    // pointers taken from it are dead after the call. On the first call `panel` is null and the
    // delete does nothing.
    void open()
    {
        delete panel;
        panel = new ElectionPanel(host.board, host.onSaved(), host.onPick(), [this](bool u) { unsaved = u; }, &window);
        panel->setGeometry(window.rect());
        panel->show();
    }
    // Rebuilt widgets go at the next turn of the loop.
    static void settle()
    {
        QCoreApplication::processEvents();
        // With no event loop running, processEvents() leaves objects marked by deleteLater() in
        // place, so their deletion events are sent by hand. Otherwise a lookup by object name
        // could still find an old row beside its replacement.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Gives null when the panel has no such button, which the checks for a missing "discard" rely
    // on. saveText() dereferences the result, so "save" has to exist.
    QPushButton* button(const char* name) const { return panel->findChild<QPushButton*>(QLatin1String(name)); }
    QString saveText() const { return button("save")->text(); }
    // Looks at the topmost overlay of the window. Null means that there is no overlay or that its
    // card is not a LiveDialog.
    LiveDialog* dialog()
    {
        ZqOverlay* overlay = ZqOverlay::topOf(&window);
        return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    }
    // Plays a user's edit. setText() alone does not emit textEdited, so the signal is sent by
    // hand, and the focus is set first because the panel treats the row being typed in
    // differently.
    void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->setText(text);
        emit e->textEdited(text);
        settle();
    }
    // Adds a second state with one party to the host's board and returns its id. It does not touch
    // an existing panel, so open() has to follow before the state can be switched to.
    QString otherState()
    {
        host.board.states.emplace_back(QStringLiteral("North"), QStringLiteral("es_north"), 10);
        host.board.states.back().parties.emplace_back(QStringLiteral("#1565C0"), QStringLiteral("ep_a"), QStringLiteral("Alpha"),
                                                       QStringLiteral("AL"), QStringLiteral("/l.png"), 3, 1);
        return QStringLiteral("es_north");
    }

    testsupport::IsolatedHome home;
    testsupport::FakeStudioHost host;
    QWidget window;
    ElectionPanel* panel = nullptr;
    bool unsaved = false;
};

} // namespace

TEST_F(ElectionPanelTest, AnotherStateAloneEnablesSaveAndTheDemoShowsSample)
{
    EXPECT_TRUE(panel->findChild<QLabel*>("sampleBadge"));
    EXPECT_FALSE(panel->dirty());
    EXPECT_TRUE(saveText().contains("Saved"));
    EXPECT_FALSE(button("discard"));

    otherState();
    open();
    panel->_switchState(QStringLiteral("es_north"));
    settle();
    // No cell was edited: choosing another open state is a change by itself, because the open id
    // is saved with the board.
    EXPECT_TRUE(panel->dirty());
    EXPECT_TRUE(unsaved);
    EXPECT_TRUE(button("discard"));
    EXPECT_FALSE(panel->findChild<QLabel*>("sampleBadge"));

    // A clean open state saves without a dialog; the desk's flag follows.
    run(panel->_save());
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(host.saved, 1);
    EXPECT_EQ(host.board.openId, "es_north");
    EXPECT_FALSE(unsaved);
    EXPECT_TRUE(saveText().contains("Saved"));
}

TEST_F(ElectionPanelTest, CellsStoreNumbersKeepTextsAndColoursCycle)
{
    ElectionState* demo = panel->_open();
    ASSERT_TRUE(demo);
    const QString first = demo->parties[0].id;
    QLineEdit* won = panel->cell(first, "won");
    ASSERT_TRUE(won);
    // The stored value is the number 7 while the editor keeps the three typed characters.
    // Rewriting the text from the number would disturb the user in the middle of typing.
    type(won, "007");
    EXPECT_EQ(panel->_open()->parties[0].won, 7);
    EXPECT_EQ(panel->cell(first, "won"), won);   // the same editor, moved into the new row
    EXPECT_EQ(won->text(), "007");
    EXPECT_TRUE(won->hasFocus());

    // The colour dialog: a swatch closes it with its colour.
    panel->findChild<QWidget*>(QStringLiteral("row_") + first)->findChild<QPushButton*>("colour")->click();
    spin(50);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Party colour");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_colour")));
    // A swatch has its colour as its accessible name, so the wanted one is found without relying
    // on its position.
    for (QPushButton* swatch : dialog()->findChildren<QPushButton*>())
        if (swatch->accessibleName() == "#6A1B9A")
            swatch->click();
    spin(20);
    settle();
    EXPECT_EQ(panel->_open()->parties[0].colorHex, "#6A1B9A");

    // The demo state starts with five parties, so these six take the indexes 5 to 10 and bring the
    // count to eleven. The index decides the colour a new party gets.
    for (int i = 0; i < 6; ++i)
        panel->_addParty();
    settle();
    ASSERT_EQ(panel->_open()->parties.size(), 11u);
    EXPECT_EQ(panel->_open()->parties[5].colorHex, "#00838F");    // the sixth
    EXPECT_EQ(panel->_open()->parties[10].colorHex, "#F57C00");   // the eleventh
    EXPECT_EQ(ElectionPanel::nextColour(5), "#00838F");

    // A colour-only row goes without asking.
    const QString blank = panel->_open()->parties.back().id;
    panel->findChild<QWidget*>(QStringLiteral("row_") + blank)->findChild<QPushButton*>("remove")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(panel->_open()->parties.size(), 10u);
}

TEST_F(ElectionPanelTest, RaisedRowsWaitForTheFocusToLeaveAndManualKeepsTheShownOrder)
{
    const QString third = panel->_open()->parties[2].id;   // Party C, shown third
    QLineEdit* won = panel->cell(third, "won");
    // 500 is enough to lift this party to the top, so its rank would change at once if the sort
    // did not wait.
    type(won, "500");
    spin(20);
    auto rankOf = [&](const QString& id) {
        return panel->findChild<QWidget*>(QStringLiteral("row_") + id)->findChild<QLabel*>("rank")->text();
    };
    EXPECT_EQ(rankOf(third), "3");   // still where the user types
    // Leaving the cell is what lets the waiting sort happen: the same party's rank goes from 3 to
    // 1 with no further edit.
    panel->findChild<QLineEdit*>("seatsField")->setFocus();
    spin(20);
    settle();
    EXPECT_EQ(rankOf(third), "1");

    // Switching the sort off makes the shown order the stored one. The party that was read from
    // index 2 at the start is now at index 0.
    panel->_setAutoSort(false);
    EXPECT_EQ(panel->_open()->parties[0].id, third);
    EXPECT_FALSE(panel->_open()->autoSort);
}

TEST_F(ElectionPanelTest, ManualOrderDragsByTheHandleOnlyAndALogoClearsWithoutThePicker)
{
    EXPECT_FALSE(panel->findChild<QLabel*>("dragHandle"));   // sorted: nothing to drag
    panel->_setAutoSort(false);
    settle();
    // The ids are copied after the sort is off, when the list order is the order on screen. The
    // drag below changes the list itself, so it has to be compared with a copy.
    const std::vector<QString> before = [&] {
        std::vector<QString> ids;
        for (const ElectionParty& p : panel->_open()->parties)
            ids.push_back(p.id);
        return ids;
    }();
    ASSERT_GE(before.size(), 3u);
    auto rowOf = [&](const QString& id) { return panel->findChild<QWidget*>(QStringLiteral("row_") + id); };
    auto handleOf = [&](const QString& id) { return rowOf(id)->findChild<QLabel*>("dragHandle"); };
    ASSERT_TRUE(handleOf(before[0]));
    EXPECT_EQ(handleOf(before[0])->parentWidget()->width(), 66);

    // Pressing a cell and moving drags nothing; the grip of the first row, moved below the
    // last row, puts it last.
    auto send = [](QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // The left button is given as the event's own button and `held` as the buttons still down.
        // That is why the release passes NoButton.
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    QLabel* grip = handleOf(before[0]);
    QWidget* list = rowOf(before[0])->parentWidget();
    const int below = rowOf(before.back())->geometry().bottom() + 4;
    send(grip, QEvent::MouseButtonPress, grip->rect().center(), Qt::LeftButton);
    // The pointer travels in steps, as a real drag does. Each target is set in the list's
    // coordinates and mapped into the grip again, so it stays right if the grip moves during the
    // drag.
    for (int y : {20, list->height() / 2, below}) {
        const QPoint at = grip->mapFrom(list, QPoint(grip->mapTo(list, grip->rect().center()).x(), y));
        send(grip, QEvent::MouseMove, at, Qt::LeftButton);
    }
    auto* handle = qobject_cast<ElectionRowHandle*>(grip);
    ASSERT_TRUE(handle && handle->lifted());
    EXPECT_TRUE(handle->lifted()->isVisible());
    spin(220);   // the lift's shadow reaches its depth
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_drag")));
    const QPoint end = grip->mapFrom(list, QPoint(grip->mapTo(list, grip->rect().center()).x(), below));
    send(grip, QEvent::MouseButtonRelease, end, Qt::NoButton);
    settle();
    const std::vector<ElectionParty>& after = panel->_open()->parties;
    EXPECT_EQ(after.back().id, before[0]);
    EXPECT_EQ(after.front().id, before[1]);
    EXPECT_TRUE(panel->dirty());
    EXPECT_EQ(rowOf(before[0])->findChild<QLabel*>("rank")->text(), QString::number(after.size()));

    // The drop index counts the row's old place: a drop on itself changes nothing.
    panel->_reorder(1, 1);
    // Targets 1 and 2 are the gaps just above and just below row 1, so neither call moves it.
    // After the drag the order began with before[1], before[2], and before[2] is still at index 1.
    panel->_reorder(1, 2);
    EXPECT_EQ(panel->_open()->parties[1].id, before[2]);
    panel->_reorder(99, 0);   // outside the list: nothing
    EXPECT_EQ(panel->_open()->parties.size(), after.size());

    // The demo parties carry the sample logo: its small button clears it, no picker asked.
    ElectionParty& first = panel->_open()->parties.front();
    ASSERT_TRUE(first.logo);
    QWidget* logoCell = rowOf(first.id)->findChild<QPushButton*>("logo");
    auto* clear = logoCell->findChild<QAbstractButton*>("clearLogo");
    ASSERT_TRUE(clear);
    // The clear button is a child of the logo button, so a part outside its parent's rectangle
    // would be clipped.
    EXPECT_TRUE(logoCell->rect().contains(clear->geometry()));
    const QString id = first.id;
    clear->click();
    settle();
    EXPECT_FALSE(panel->_open()->parties.front().logo);
    // The small button sits on top of the logo button. An empty pick list shows that its click did
    // not also open the picker.
    EXPECT_TRUE(host.picks.isEmpty());
    EXPECT_FALSE(rowOf(id)->findChild<QAbstractButton*>("clearLogo"));
}

TEST_F(ElectionPanelTest, CheckDialogShowsProblemsAndSaveAnyway)
{
    // The three names differ just in letter case and outer spaces. They are written straight into
    // the working copy, past the cells, and the last one has to reach the board with its spaces.
    ElectionState* s = panel->_open();
    s->parties[0].name = "A";
    s->parties[1].name = "a";
    s->parties[2].name = " A ";
    // The save stops at the dialog until it is answered. The task is therefore held while the test
    // finds and closes the dialog with true, and run() then takes it to its end.
    auto saving = panel->_save();
    spin(50);
    LiveDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->titleText(), "Check this before saving");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_check")));
    d->close(QVariant(true));
    run(std::move(saving));
    EXPECT_EQ(host.saved, 1);
    EXPECT_EQ(host.board.states.back().parties[2].name, " A ");
}

TEST_F(ElectionPanelTest, ABoardChangedElsewhereReloadsACleanPanelAndWarnsADirtyOne)
{
    ElectionState phone(QStringLiteral("West"), QStringLiteral("es_west"), 20);
    host.applyRemoteState(phone);
    EXPECT_TRUE(panel->work().byId("es_west"));
    EXPECT_FALSE(panel->remoteNewer());

    // This edit makes the panel dirty, so the next remote board is announced instead of loaded and
    // the user's change is kept.
    type(panel->cell(panel->_open()->parties[0].id, "name"), "Renamed");
    host.applyRemoteState(ElectionState(QStringLiteral("South"), QStringLiteral("es_south"), 5));
    EXPECT_TRUE(panel->remoteNewer());
    EXPECT_FALSE(panel->work().byId("es_south"));
    EXPECT_TRUE(panel->findChild<QWidget*>("remoteBar"));
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_remote")));
    // Loading the remote board gives up the local edit: the new state appears and the panel is
    // clean again.
    button("loadRemote")->click();
    settle();
    EXPECT_TRUE(panel->work().byId("es_south"));
    EXPECT_FALSE(panel->dirty());
}

TEST_F(ElectionPanelTest, PicturesWideAndCompact)
{
    panel->_open()->parties[1].won = 400;   // over the seats: a red total and a red "On board"
    panel->_addParty();
    settle();
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_1000")));
    window.resize(600, 560);
    // No layout ties the panel to the window, so its geometry has to be set again after a resize.
    panel->setGeometry(window.rect());
    settle();
    EXPECT_TRUE(panel->compact());
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("election_panel_600")));
}

TEST_F(ElectionPanelTest, TheGridsNumberCellsShowTheirDigitsWhole)
{
    // The cells are the app's form fields at a fixed 34 px: that look's 12 px padding left
    // no line for the digits.
    panel->_open()->parties[1].won = 400;
    panel->_addParty();
    settle();
    // The cut fields are joined into one string so that a failure prints which ones they are.
    EXPECT_EQ(testsupport::cutFields(panel).join(QStringLiteral("; ")).toStdString(), "");
    window.resize(600, 560);
    panel->setGeometry(window.rect());
    settle();
    ASSERT_TRUE(panel->compact());
    EXPECT_EQ(testsupport::cutFields(panel).join(QStringLiteral("; ")).toStdString(), "");
}

// A plain TEST instead of the fixture, because the look has to be set before the panel is built
// and the fixture's SetUp() builds it before the test body runs.
TEST(ElectionDarkLook, TheGridReadsInTheStudiosDarkLook)
{
    // The app in its light theme, the studio dark: the party cells show their words in the
    // studio's ink, as the rest of the panel does.
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    testsupport::IsolatedHome home;
    testsupport::FakeStudioHost host;
    QWidget window;
    window.resize(1000, 560);
    auto* panel = new ElectionPanel(host.board, host.onSaved(), host.onPick(), [](bool) {}, &window);
    panel->setGeometry(window.rect());
    window.show();
    testsupport::settle();
    testsupport::expectReadable(panel, QStringLiteral("election_panel_studio_dark"));
}
