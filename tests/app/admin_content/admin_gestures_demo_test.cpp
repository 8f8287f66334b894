// The two gestures of the admin panel's lists and dialogs as `make demo` shows them,
// signed in as the admin against the stand-in backend started in this process: an add or
// edit dialog closed by a click outside its card, and a list pulled down with the mouse.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/admin_content/ordered_list_screen.h"
#include "app/screens/admin_panel/user_edit_dialog.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/report_card.h"
#include "app/widgets/tap_outside_overlay.h"
#include "demo_panel_fixture.h"
#include "support/event_wait.h"
#include "support/pictures_arrived.h"

namespace {
using testsupport::spin;
using testsupport::waitUntil;

// A point of the list where a press lands on a card or the list itself, not on a control;
// inside `within` when given.
std::optional<QPoint> plainSpot(QWidget* area, QWidget* within = nullptr)
{
    for (int y = 6; y < std::min(area->height(), 300); y += 7)
        for (int x = 6; x < area->width(); x += 23) {
            QWidget* at = area->childAt(x, y);
            bool plain = !within || (at && (at == within || within->isAncestorOf(at)));
            for (QWidget* w = at; w && w != area; w = w->parentWidget())
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                    || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSlider*>(w)
                    || w->objectName() == QLatin1String("dragHandle")
                    || (qobject_cast<QLabel*>(w) && (qobject_cast<QLabel*>(w)->textInteractionFlags() & Qt::TextSelectableByMouse)))
                    plain = false;
            if (plain)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// The mouse as the window system hands it in: to the window, which gives the press to
// the widget under it and the moves and the release to the widget that took the press.
void press(QWidget* on, QPoint at) { QTest::mousePress(on->window()->windowHandle(), Qt::LeftButton, {}, on->mapTo(on->window(), at)); }
void moveTo(QWidget* on, QPoint at) { QTest::mouseMove(on->window()->windowHandle(), on->mapTo(on->window(), at)); }
void release(QWidget* on, QPoint at) { QTest::mouseRelease(on->window()->windowHandle(), Qt::LeftButton, {}, on->mapTo(on->window(), at)); }
void click(QWidget* on, QPoint at)
{
    // The press may close what was clicked.
    QWindow* window = on->window()->windowHandle();
    const QPoint inWindow = on->mapTo(on->window(), at);
    QTest::mousePress(window, Qt::LeftButton, {}, inWindow);
    QTest::mouseRelease(window, Qt::LeftButton, {}, inWindow);
}

// Presses at `from`, moves down by `pulled` pixels in steps (resting `restMs` after the
// first, as a hand does) and lets go; gives whether the mark showed on the way.
bool drag(QWidget* area, QPoint from, int pulled, PullRefresh* pull, int restMs = 0)
{
    press(area, from);
    bool marked = false;
    for (int step = 1; step <= 5; ++step) {
        moveTo(area, from + QPoint(0, pulled * step / 5));
        marked = marked || (pull->mark() && pull->mark()->isVisible());
        if (step == 1)
            spin(restMs);
    }
    release(area, from + QPoint(0, pulled));
    return marked;
}

class AdminGesturesDemo : public DemoPanelFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startDemo());
        ASSERT_NO_FATAL_FAILURE(openPanelAs("admin"));
    }
    void TearDown() override { stopDemo(); }

    long callsTo(const std::string& call) const
    {
        const auto calls = server.apiCalls();
        return long(std::count(calls.begin(), calls.end(), call));
    }
    // The last calls received, for a failure's message.
    std::string lastCalls() const
    {
        const auto calls = server.apiCalls();
        std::string out;
        for (size_t i = calls.size() > 6 ? calls.size() - 6 : 0; i < calls.size(); ++i)
            out += calls[i] + " ";
        return out;
    }

    // The pull on the list `screen` shows, once `listCall` has loaded it (a screen may
    // build its list anew on each load); gives the pull and where presses land.
    std::pair<QPointer<PullRefresh>, QPointer<QWidget>> shownPull(QWidget* screen, const std::string& listCall)
    {
        PullRefresh* pull = nullptr;
        QWidget* area = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            for (auto* p : screen->findChildren<PullRefresh*>())
                if (p->surface() && p->surface()->isVisible()) {
                    pull = p;
                    auto* scroll = qobject_cast<QAbstractScrollArea*>(p->surface());
                    area = scroll ? scroll->viewport() : p->surface();
                    return callsTo(listCall) > 0;
                }
            return false;
        })) << "a list that can be pulled, loaded by " << listCall << "; calls: " << lastCalls();
        // The list is built from its reply once that is handled: no answer on its way and
        // what its end queued run (within the pause this took before, should a poll run on).
        waitUntil([] { return !testsupport::repliesRunning(); }, 100);
        testsupport::drawQueued();
        return {pull, area};
    }

    // Pulls the list of `screen` far enough, then presses F5 on it; with `shortFirst`,
    // first drags it too short (a click, on a list whose rows answer none).
    void expectPullRefreshes(QWidget* screen, const std::string& listCall, bool shortFirst)
    {
        auto [pull, area] = shownPull(screen, listCall);
        ASSERT_TRUE(pull && area);
        // On a card that answers a hold or a tap, where the list has them.
        const auto cards = area->findChildren<ReportCard*>();
        const auto spot = plainSpot(area, cards.empty() ? nullptr : cards.front());
        ASSERT_TRUE(spot.has_value());
        const long loads = callsTo(listCall);

        // Too short a drag is a click, not a pull.
        if (shortFirst) {
            EXPECT_FALSE(drag(area, *spot, PullRefresh::kDragSlop - 2, pull));
            spin(100);
            EXPECT_EQ(callsTo(listCall), loads);
        }

        // Far enough, and let go: the mark comes down with it and the list is read again.
        // Such a card takes the pull for neither, however slow.
        QObject answers;
        int cardAnswers = 0;
        for (ReportCard* card : cards) {
            QObject::connect(card, &ReportCard::longPressed, &answers, [&cardAnswers] { ++cardAnswers; });
            QObject::connect(card, &ReportCard::tapped, &answers, [&cardAnswers] { ++cardAnswers; });
        }
        EXPECT_TRUE(drag(area, *spot, PullRefresh::kPullDistance + 20, pull, cards.empty() ? 0 : 700));
        EXPECT_EQ(cardAnswers, 0);
        EXPECT_TRUE(waitUntil([&] { return callsTo(listCall) > loads; })) << listCall << "; calls: " << lastCalls();
        EXPECT_FALSE(pull && pull->mark()->isVisible());

        // F5 in the list does the same.
        auto [again, list] = shownPull(screen, listCall);
        ASSERT_TRUE(list);
        const long pulled = callsTo(listCall);
        list->setFocus();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list.data(), Qt::Key_F5);
        EXPECT_TRUE(waitUntil([&] { return callsTo(listCall) > pulled; })) << "F5; calls: " << lastCalls();
    }

    // Switches to the tab listed at `origIndex` and gives its body.
    QWidget* openTab(int origIndex)
    {
        const auto& tabs = panel->tabs();
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i].origIndex == origIndex)
                panel->switchTab(int(i));
        QWidget* body = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            body = panel->currentBody();
            return body && body->isVisible();
        })) << origIndex;
        return body;
    }

    // The dimmed scrim over the window while a dialog of that kind is up.
    TapOutsideOverlay* shownOverlay() const
    {
        for (auto* overlay : nav->findChildren<TapOutsideOverlay*>())
            if (overlay->isVisible())
                return overlay;
        return nullptr;
    }
};

template <typename Dialog>
Dialog* shownDialog()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// ---- a click outside the card closes the dialog and keeps nothing of it ----

struct OutsideClickCase {
    const char* name;
    int tab;
    // Opens the dialog from the tab's body once it has loaded; gives the dialog and the
    // field typed into.
    std::function<std::pair<QWidget*, QLineEdit*>(QWidget* body)> open;
    std::string saveCall; // sent only by a save
};

std::pair<QWidget*, QLineEdit*> orderedListEditor(QWidget* body, bool edit)
{
    auto* screen = qobject_cast<AdminOrderedListScreen*>(body);
    if (!screen || !waitUntil([screen] { return !screen->loading() && !screen->items().empty(); }))
        return {};
    QDialog* dialog = edit ? screen->openEditor(screen->items()[0]) : screen->openEditor();
    return {dialog, dialog ? dialog->findChild<QLineEdit*>() : nullptr};
}

std::pair<QWidget*, QLineEdit*> userEditor(QWidget* body)
{
    auto* page = qobject_cast<UserManagementPage*>(body);
    if (!page)
        page = body->findChild<UserManagementPage*>();
    if (!page)
        return {};
    page->showAddEditDialog();
    UserEditDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = shownDialog<UserEditDialog>()) != nullptr; });
    return {dialog, dialog ? dialog->nameField() : nullptr};
}

std::pair<QWidget*, QLineEdit*> categoryEditor(QWidget* body, bool subcategory)
{
    auto* screen = qobject_cast<CategoryManageScreen*>(body);
    if (!screen || !waitUntil([screen] { return !screen->state().categories.empty(); }))
        return {};
    CategoryEditDialog* dialog = nullptr;
    if (subcategory) {
        screen->selectCategory(screen->state().categories.front());
        dialog = screen->showSubcategoryDialog();
    } else {
        dialog = screen->showCategoryDialog();
    }
    return {dialog, dialog ? dialog->nameField() : nullptr};
}

TEST_F(AdminGesturesDemo, AddAndEditDialogsCloseOnAClickOutsideTheirCard)
{
    const std::vector<OutsideClickCase> cases = {
        {"tutorial video, add", 14, [](QWidget* b) { return orderedListEditor(b, false); }, "tutorial_videos/create"},
        {"tutorial video, edit", 14, [](QWidget* b) { return orderedListEditor(b, true); }, "tutorial_videos/update"},
        {"useful app, add", 18, [](QWidget* b) { return orderedListEditor(b, false); }, "reseller_apps/create"},
        {"useful app, edit", 18, [](QWidget* b) { return orderedListEditor(b, true); }, "reseller_apps/update"},
        {"user, add", 1, userEditor, "admin/user_create"},
        {"category, add", 2, [](QWidget* b) { return categoryEditor(b, false); }, "admin/category_create"},
        {"subcategory, add", 2, [](QWidget* b) { return categoryEditor(b, true); }, "admin/subcategory_create"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* body = openTab(c.tab);
        ASSERT_NE(body, nullptr);
        auto [opened, field] = c.open(body);
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(field, nullptr);
        QPointer<QWidget> dialog = opened;
        TapOutsideOverlay* overlay = shownOverlay();
        ASSERT_NE(overlay, nullptr) << "the dialog is a card over the window";
        EXPECT_TRUE(overlay->isAncestorOf(dialog) || overlay == dialog.data());
        if (qobject_cast<QDialog*>(dialog.data())) {
            EXPECT_EQ(dialog->focusWidget(), field) << "the first field takes the keys, as in a dialog window";
        }
        const QString before = field->text();
        field->setText(QStringLiteral("Typed, then left"));

        // A click on the card itself (its top edge, clear of the fields) keeps it open.
        const QPoint onCard = overlay->card()->geometry().topLeft() + QPoint(overlay->card()->width() / 2, 3);
        click(overlay, onCard);
        spin(50);
        ASSERT_TRUE(dialog && dialog->isVisible());
        EXPECT_EQ(field->text(), QStringLiteral("Typed, then left"));

        // A click on the scrim closes it, sending nothing.
        click(overlay, QPoint(6, 6));
        EXPECT_TRUE(waitUntil([&] { return (!dialog || !dialog->isVisible()) && !shownOverlay(); }));
        spin(100);
        EXPECT_EQ(callsTo(c.saveCall), 0);

        // Opened again, it holds nothing of what was typed.
        auto [again, againField] = c.open(body);
        ASSERT_NE(againField, nullptr);
        EXPECT_EQ(againField->text(), before);
        QPointer<QWidget> second = again;
        ASSERT_NE(shownOverlay(), nullptr);
        click(shownOverlay(), QPoint(6, 6));
        EXPECT_TRUE(waitUntil([&] { return !second || !second->isVisible(); }));
    }
}

// ---- a press and drag down past a list's top refreshes it ----

struct PullCase {
    const char* name;
    int tab;
    std::string listCall; // the call that reads the list
};

TEST_F(AdminGesturesDemo, PressAndDragDownPastTheTopRefreshesEachList)
{
    const std::vector<PullCase> cases = {
        {"dashboard", 0, "admin/stats"},
        {"user list", 1, "admin/users"},
        {"agency directory", 19, "admin/agencies"},
        {"categories", 2, "admin/categories"},
        {"all templates", 20, "admin/subcategories"},
        {"test accounts", 31, "admin/testers"},
        {"export logs", 4, "diagnostic/export_logs"},
        {"app pages", 5, "pages/list"},
        {"crash reports", 7, "admin/crash_reports"},
        {"deletion requests", 13, "admin/deletion_requests"},
        {"cloud storage", 29, "admin/storage_settings"},
        {"cloud upload", 30, "admin/cloud_templates"},
        {"editions", 9, "admin/resellers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* body = openTab(c.tab);
        ASSERT_NE(body, nullptr);
        expectPullRefreshes(body, c.listCall, c.tab == 5); // the pages' rows answer no click
    }
}

} // namespace
