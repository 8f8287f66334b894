// The blocked-agency gate and the dialogs above it: a dialog open when the gate closes
// is hidden and comes back when the block lifts, one opened while the gate is up never
// shows, and "Logout" rejects them so that awaiting callers resume. On a real X server
// (the Xvfb run of this test) each step leaves a picture of the screen in
// <build>/screenshots.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "app/screens/agency_blocked_gate.h"
#include "app/widgets/bottom_sheet.h"
#include "app_fixture.h"

using namespace startuptest;

namespace {

class BlockedGateDialogs : public AppFixture {
protected:
    void setBlocked(bool blocked)
    {
        Json user = userWith("", "reporter");
        user["agency_blocked"] = blocked;
        backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", user}}));
        run(auth().refreshMe());
        ASSERT_EQ(auth().agencyBlocked(), blocked);
        spin(100);
    }

    // A window-modal dialog over the root view, awaited as the app's dialogs are.
    QPointer<QDialog> openDialog(const QString& text, int* result)
    {
        auto* dialog = new QDialog(app.get());
        dialog->setWindowTitle(text);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QLabel(text, dialog));
        auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(ok);
        dialog->resize(360, 140);
        QPointer<QDialog> guard(dialog);
        waiters.push_back([](QPointer<QDialog> d, int* out) -> QCoro::Task<void> {
            d->open();
            *out = co_await qCoro(d.data(), &QDialog::finished);
        }(guard, result));
        spin(100);
        return guard;
    }

    // The whole screen on X11; elsewhere (offscreen) nothing is written.
    void screenshot(const QString& name)
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        spin(200);
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/gate_") + name + QStringLiteral(".png")));
    }

    std::vector<QCoro::Task<void>> waiters;
};

TEST_F(BlockedGateDialogs, DialogsAreHeldWhileBlockedShownAgainWhenLiftedAndRejectedOnLogout)
{
    startApp(QSize(1024, 640));
    app->move(0, 0);
    waitForFirstScreen();
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", userWith("", "reporter")}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));

    int resultA = -1, resultB = -1;
    QPointer<QDialog> a = openDialog(QStringLiteral("Dialog open before the block"), &resultA);
    ASSERT_TRUE(a->isVisible());
    screenshot(QStringLiteral("1_dialog_open"));

    setBlocked(true);
    EXPECT_TRUE(app->gate()->isBlocking());
    EXPECT_FALSE(a->isVisible()) << "a dialog open when the gate closes is hidden";
    screenshot(QStringLiteral("2_blocked_dialog_hidden"));

    QPointer<QDialog> b = openDialog(QStringLiteral("Dialog opened while blocked"), &resultB);
    EXPECT_FALSE(b->isVisible()) << "a dialog opened while the gate is up cannot be used";
    EXPECT_EQ(app->gate()->heldDialogs(), (std::vector<QDialog*>{a.data(), b.data()}));
    EXPECT_EQ(resultA, -1);
    screenshot(QStringLiteral("3_second_dialog_held"));

    setBlocked(false);
    EXPECT_FALSE(app->gate()->isBlocking());
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(resultA, -1) << "nothing was answered for the user";
    screenshot(QStringLiteral("4_block_lifted_dialogs_back"));

    setBlocked(true);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    // A sheet open under the block stays below the barrier and closes without a result.
    std::optional<int> sheetResult;
    auto* sheet = new BottomSheet(current(), {0.5, 0.3, 0.9});
    QObject::connect(sheet, &BottomSheet::finished, app.get(), [&sheetResult](int r) { sheetResult = r; });
    sheet->show();
    spin(100);
    QWidget* top = app->childAt(app->rect().center());
    EXPECT_TRUE(top && (top == app->gate()->barrier() || app->gate()->barrier()->isAncestorOf(top))) << "the barrier stays topmost";
    // A click through the window's own event path reaches nothing below the barrier.
    bool reached = false;
    auto* below = new QPushButton(QStringLiteral("below"), current());
    QObject::connect(below, &QPushButton::clicked, [&reached] { reached = true; });
    below->setGeometry(20, 200, 120, 40);
    below->show();
    bool sheetReached = false;
    auto* inSheet = new QPushButton(QStringLiteral("in the sheet"), sheet);
    QObject::connect(inSheet, &QPushButton::clicked, [&sheetReached] { sheetReached = true; });
    inSheet->setGeometry(20, 20, 140, 40);
    inSheet->show();
    // Each window a click can come through: the page, the dialog shown before the block,
    // the one opened during it, and the open sheet. A dialog's own OK is its target.
    struct Target {
        const char* name;
        QWidget* button;
        std::function<bool()> reachedIt;
    } targets[] = {
        {"page", below, [&] { return reached; }},
        {"dialog opened before", a->findChild<QPushButton*>(), [&] { return resultA != -1; }},
        {"dialog opened after", b->findChild<QPushButton*>(), [&] { return resultB != -1; }},
        {"open sheet", inSheet, [&] { return sheetReached; }},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(t.button);
        QWidget* top = t.button->window();
        top->winId(); // a held dialog has its platform window too; clicks may still arrive there
        QWindow* w = top->windowHandle();
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, t.button->mapTo(top, t.button->rect().center()));
        spin(50);
        EXPECT_FALSE(t.reachedIt());
    }
    screenshot(QStringLiteral("6_blocked_over_sheet"));
    QPushButton* logout = app->gate()->logoutButton();
    ASSERT_TRUE(logout);
    EXPECT_EQ(app->gate()->barrier()->findChild<QLabel*>(QStringLiteral("agencyBlockedTitle"))->text(), "Account temporarily blocked");
    logout->click();
    ASSERT_TRUE(waitUntil([&] { return sheetResult.has_value(); }));
    EXPECT_EQ(*sheetResult, -1);
    ASSERT_TRUE(waitUntil([this] { return Navigator::routeNameOf(current()) == QLatin1String("/login"); }));
    EXPECT_TRUE(waitUntil([&] { return resultA == QDialog::Rejected && resultB == QDialog::Rejected; }))
        << "the awaiting callers resume with a rejection";
    EXPECT_TRUE(a && b) << "the gate never deletes a dialog";
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(app->gate()->isBlocking());
    screenshot(QStringLiteral("5_after_logout"));
    delete a.data();
    delete b.data();
}

// Only the boolean true blocks.
TEST_F(BlockedGateDialogs, OnlyTheBooleanTrueCovers)
{
    startApp(QSize(800, 600));
    waitForFirstScreen();
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", userWith("", "reporter")}}));
    run(auth().login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
    for (const Json& value : {Json(1), Json("true"), Json(nullptr), Json(true)}) {
        Json user = userWith("", "reporter");
        user["agency_blocked"] = value;
        backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", user}}));
        run(auth().refreshMe());
        spin(20);
        EXPECT_EQ(app->gate()->isBlocking(), value.is_boolean()) << value.dump();
    }
}

} // namespace
