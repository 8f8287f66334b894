// The standard live dialogs: what each way of closing gives, the compact frame, the
// action bar, and the error dialog's details and copy.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>

#include <functional>

#include "app/config/app_theme.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/live_error_dialog.h"
#include "support/event_wait.h"
#include "support/run_task.h"

namespace {

// The dialog on top of the window, or null when there is no overlay or its card is of another
// type. The tests call it straight after starting a task, so the dialog has to be up by the time
// that call returns.
LiveDialog* shownLiveDialog(QWidget& window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

// Gives what a reader would see. A label in plain text format shows its string as it is; otherwise
// the string goes through a rich text document, which drops the tags. A message with <b> in it
// therefore compares equal only if the label does not interpret markup.
QString shownText(QLabel* label)
{
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// The window is 800 by 600 and shown, which leaves room around a centred card: a click at (4, 4)
// on the overlay lands on the dimmed area.
class LiveDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
    }
    // The writer is set through a static function and outlives the dialog, so it is reset here
    // even when a test stops early; a replacement left behind would reach the next test.
    void TearDown() override { LiveErrorDialog::setClipboardWriterForTesting(nullptr); }
    QWidget window;
};

TEST_F(LiveDialogs, ConfirmIsTrueOnlyForItsConfirmButton)
{
    struct Case {
        const char* how;
        std::function<void(LiveDialog*)> close;
        bool result;
    };
    // Of the four ways to close, the primary button alone gives true. The dimmed area and Escape
    // count as a refusal, just like the quiet button.
    const Case cases[] = {
        {"quiet", [](LiveDialog* d) { QTest::mouseClick(d->actions()[0], Qt::LeftButton); }, false},
        {"primary", [](LiveDialog* d) { QTest::mouseClick(d->actions()[1], Qt::LeftButton); }, true},
        {"backdrop", [this](LiveDialog*) { QTest::mouseClick(ZqOverlay::topOf(&window), Qt::LeftButton, {}, {4, 4}); }, false},
        {"escape", [](LiveDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false},
    };
    for (const Case& c : cases) {
        LiveDialog::ConfirmOptions options;
        options.cancelLabel = QStringLiteral("Stay");
        // The message carries tags on purpose: the check further down expects them to appear
        // literally.
        auto task = LiveDialog::confirm(&window, QStringLiteral("Leave the studio?"),
                                        QStringLiteral("The stream keeps <b>running</b>."), QStringLiteral("Leave"), options);
        LiveDialog* d = shownLiveDialog(window);
        ASSERT_NE(d, nullptr) << c.how;
        ASSERT_EQ(d->actions().size(), 2);
        // The order of the actions matters to the cases above, which click by index: quiet first,
        // primary second.
        auto* quiet = qobject_cast<LiveDialogButton*>(d->actions()[0]);
        EXPECT_EQ(quiet->text(), QStringLiteral("Stay"));
        EXPECT_FALSE(quiet->isPrimary());
        EXPECT_EQ(shownText(static_cast<QLabel*>(d->bodyView())), QStringLiteral("The stream keeps <b>running</b>."));
        // The dialog is closed before anyone waits on the task, so the result has to be kept until
        // run() collects it.
        c.close(d);
        EXPECT_EQ(testsupport::run(std::move(task)), c.result) << c.how;
    }
}

TEST_F(LiveDialogs, InfoCompletesByItsButtonOrTheDim)
{
    // An info dialog has nothing to decide, so both ways of closing simply complete the task.
    for (const bool byButton : {true, false}) {
        auto task = LiveDialog::info(&window, QStringLiteral("Saved"), QStringLiteral("The scene is stored."));
        LiveDialog* d = shownLiveDialog(window);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->actions().size(), 1);
        EXPECT_EQ(qobject_cast<LiveDialogButton*>(d->actions()[0])->text(), QStringLiteral("OK"));
        if (byButton)
            QTest::mouseClick(d->actions()[0], Qt::LeftButton);
        else
            QTest::mouseClick(ZqOverlay::topOf(&window), Qt::LeftButton, {}, {4, 4});
        testsupport::run(std::move(task));
        // The overlay must be gone once the task has completed; otherwise the next round would
        // find the old dialog on top.
        EXPECT_EQ(ZqOverlay::topOf(&window), nullptr);
    }
}

TEST_F(LiveDialogs, PromptGivesTheTextAsTypedOrNothing)
{
    // The result separates two outcomes: an empty optional means the prompt was abandoned, while
    // an optional holding an empty string means an empty answer was given.
    struct Case {
        const char* name;
        QString initial;
        std::function<void(LiveDialog*, QLineEdit*)> act;
        std::optional<QString> result;
    };
    // Save is the last action whether or not there is a secondary one, so it is found from the
    // end. Here the order is secondary, cancel, save.
    auto save = [](LiveDialog* d, QLineEdit*) { QTest::mouseClick(d->actions().last(), Qt::LeftButton); };
    // The text comes back untrimmed, and an empty field may be saved. The secondary button gives
    // an empty string even though "1234" is in the field, so a caller cannot tell it from saving
    // an empty field.
    const Case cases[] = {
        {"spaces kept", QStringLiteral("  Studio B  "), save, QStringLiteral("  Studio B  ")},
        {"empty and Enter", QString(), [](LiveDialog*, QLineEdit* e) { QTest::keyClick(e, Qt::Key_Return); }, QString()},
        {"empty and Save", QString(), save, QString()},
        {"secondary", QStringLiteral("1234"), [](LiveDialog* d, QLineEdit*) { QTest::mouseClick(d->actions()[0], Qt::LeftButton); }, QString()},
        {"cancel", QStringLiteral("kept?"), [](LiveDialog* d, QLineEdit*) { QTest::mouseClick(d->actions()[1], Qt::LeftButton); }, std::nullopt},
        {"escape", QStringLiteral("kept?"), [](LiveDialog*, QLineEdit* e) { QTest::keyClick(e, Qt::Key_Escape); }, std::nullopt},
        {"backdrop", QStringLiteral("kept?"), [this](LiveDialog*, QLineEdit*) { QTest::mouseClick(ZqOverlay::topOf(&window), Qt::LeftButton, {}, {4, 4}); }, std::nullopt},
    };
    for (const Case& c : cases) {
        LiveDialog::PromptOptions options;
        options.secondaryLabel = QStringLiteral("Random");
        options.note = QStringLiteral("Four digits");
        auto task = LiveDialog::prompt(&window, QStringLiteral("Phone PIN"), c.initial, options);
        LiveDialog* d = shownLiveDialog(window);
        ASSERT_NE(d, nullptr) << c.name;
        ASSERT_EQ(d->actions().size(), 3);
        auto* edit = d->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Focus arrives through the event loop, so the test waits for it before typing. The field
        // must take it by itself; nothing here clicks into it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return edit->hasFocus(); }, 2000)) << c.name;
        c.act(d, edit);
        const std::optional<QString> got = testsupport::run(std::move(task));
        EXPECT_EQ(got.has_value(), c.result.has_value()) << c.name;
        // Both sides are checked before either is read, since reading an empty optional is
        // undefined. The line above has already reported a mismatch.
        if (got && c.result) {
            EXPECT_EQ(*got, *c.result) << c.name;
        }
    }
}

TEST_F(LiveDialogs, PromptStopsAtItsMaximumLengthWithoutACounter)
{
    LiveDialog::PromptOptions options;
    options.maxLength = 6;
    auto task = LiveDialog::prompt(&window, QStringLiteral("Scene name"), QString(), options);
    LiveDialog* d = shownLiveDialog(window);
    ASSERT_NE(d, nullptr);
    // Without a secondary label there are just two actions, cancel and save.
    ASSERT_EQ(d->actions().size(), 2);
    auto* edit = d->findChild<QLineEdit*>();
    // Eight keys against a limit of six: "g" and "h" are refused as they are typed, so the result
    // needs no cutting afterwards.
    QTest::keyClicks(edit, QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit->text(), QStringLiteral("abcdef"));
    EXPECT_TRUE(LiveDialog::fieldDecoration(QStringLiteral("Name")).counterText.isEmpty());
    QTest::mouseClick(d->actions().last(), Qt::LeftButton);
    EXPECT_EQ(testsupport::run(std::move(task)), std::optional<QString>(QStringLiteral("abcdef")));
}

TEST_F(LiveDialogs, PromptFieldKeepsItsOwnTextStyleUnderTheAppSheet)
{
    // The app's sheet gives every line edit one size; the prompt's field must still show
    // the style its caller asked for, or else the default 14 px.
    const ThemeData before = AppTheme::current();
    // The theme belongs to the whole application, not to this window, so the earlier one is put
    // back at the end for the tests that follow.
    AppTheme::apply(AppTheme::buildLight());
    ZqTextStyle large = LiveDialog::fieldTextStyle(22);
    large.font.setWeight(QFont::Bold);
    // No style must give 14 px at normal weight; an explicit one must give its own 22 px and bold.
    // Neither matches the sheet's 15 px, so a field that lets the sheet win fails both rows.
    struct Case {
        std::optional<ZqTextStyle> style;
        int pixels;
        int weight;
    } cases[] = {{std::nullopt, 14, QFont::Normal}, {large, 22, QFont::Bold}};
    for (const Case& c : cases) {
        LiveDialog::PromptOptions options;
        options.style = c.style;
        auto task = LiveDialog::prompt(&window, QStringLiteral("Scene name"), QStringLiteral("x"), options);
        LiveDialog* d = shownLiveDialog(window);
        ASSERT_NE(d, nullptr);
        auto* edit = d->findChild<QLineEdit*>();
        // A style sheet changes a widget's font when the widget is polished. Forcing that here
        // makes the font read below the final one.
        edit->ensurePolished();
        EXPECT_EQ(edit->font().pixelSize(), c.pixels) << "the app's sheet gives 15 px";
        EXPECT_EQ(edit->font().weight(), c.weight);
        // Focused, the field draws its own outline only: none of the sheet's accent border.
        edit->setFocus();
        testsupport::spin(5);
        // The parent is grabbed rather than the field itself, so that the outline drawn around the
        // field is in the picture too.
        const QImage shot = edit->parentWidget()->grab().toImage();
        const QColor sheetFocus = AppTheme::current().colors.primary;
        int sheetPixels = 0;
        // Counts the pixels that have exactly the theme's primary colour; each match adds one.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                sheetPixels += shot.pixelColor(x, y).rgb() == sheetFocus.rgb();
        EXPECT_EQ(sheetPixels, 0) << "the sheet's focus border shows inside the field";
        // Without a secondary button the first action is cancel; the result does not matter here.
        QTest::mouseClick(d->actions().first(), Qt::LeftButton);
        testsupport::run(std::move(task));
    }
    AppTheme::apply(before);
}

TEST_F(LiveDialogs, AResultAfterTheOpenerIsGoneIsDropped)
{
    // The opener is a child of the window, while the overlay is looked up on the window itself.
    // That is why the dialog can outlive the widget that asked for it.
    auto* opener = new QWidget(&window);
    opener->show();
    auto task = LiveDialog::prompt(opener, QStringLiteral("Name"), QStringLiteral("x"));
    LiveDialog* d = shownLiveDialog(window);
    ASSERT_NE(d, nullptr);
    // A QPointer turns null when its object is destroyed, so the check after the delete is valid
    // even if the dialog went with the opener.
    QPointer<LiveDialog> alive(d);
    delete opener;
    ASSERT_TRUE(alive);
    // Save would normally give "x". With the opener gone the task still has to finish, but with no
    // value, so that the waiting code does not act for a widget that no longer exists.
    QTest::mouseClick(d->actions().last(), Qt::LeftButton);
    EXPECT_EQ(testsupport::run(std::move(task)), std::nullopt);
}

TEST_F(LiveDialogs, CompactBelow360AndActionsInARowUpToThree)
{
    EXPECT_TRUE(LiveDialog::compactFor(359));
    EXPECT_FALSE(LiveDialog::compactFor(360));
    // One pixel on either side of the limit: 359 is compact and 360 is not. The width stays at
    // 500, so the height alone decides.
    for (const int height : {359, 360}) {
        window.resize(500, height);
        QCoreApplication::processEvents();
        auto* dialog = new LiveDialog(QStringLiteral("Output"));
        dialog->setMessage(QStringLiteral("Choose"));
        auto task = LiveDialog::run(&window, dialog);
        EXPECT_EQ(dialog->isCompact(), height == 359) << height;
        const QRect card = dialog->geometry();
        // The card keeps at least 24 px from the window's left edge when compact and 32 px
        // otherwise.
        EXPECT_GE(card.left(), height == 359 ? 24 : 32);
        dialog->close(std::nullopt);
        testsupport::run(std::move(task));
    }
    window.resize(800, 600);
    // Three actions still share one row; the fourth makes them stack.
    for (const int count : {3, 4}) {
        auto* dialog = new LiveDialog(QStringLiteral("Pages"));
        QList<QWidget*> actions;
        for (int i = 0; i < count; ++i)
            actions.push_back(LiveDialog::quietAction(QStringLiteral("Page %1").arg(i + 1), [] {}));
        dialog->setActions(actions);
        auto task = LiveDialog::run(&window, dialog);
        // Positions are valid only after the pending layout events have run.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->actionsStacked(), count == 4);
        if (count == 3) {
            EXPECT_EQ(actions[0]->y(), actions[2]->y());
            EXPECT_NEAR(actions[0]->width(), actions[2]->width(), 1);
            // QRect::right() is left + width - 1, hence the extra 1. A button at x = 0 that is 100
            // wide has right 99; with the next one at 108 the gap is 108 - 99 - 1 = 8.
            EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 8);
        } else {
            EXPECT_EQ(actions[1]->y() - actions[0]->geometry().bottom() - 1, 8);
            EXPECT_EQ(actions[0]->width(), actions[3]->width());
            // Stacked buttons fill the card's width except for 28 px in total.
            EXPECT_EQ(actions[0]->width(), dialog->width() - 28);
        }
        const QRect card = dialog->geometry();
        // The tolerance of one pixel covers the rounding when an odd size is halved.
        EXPECT_NEAR(card.center().x(), window.width() / 2, 1);
        EXPECT_NEAR(card.center().y(), window.height() / 2, 1);
        dialog->close(std::nullopt);
        testsupport::run(std::move(task));
    }
}

TEST_F(LiveDialogs, ContentWinsOverMessageAndButtonsWithoutCallbackAreDimmed)
{
    LiveDialog dialog(QStringLiteral("<b>Title</b>"));
    // The message is set first and the content after it; the body has to be the content widget
    // itself, not a label with the message.
    dialog.setMessage(QStringLiteral("message"));
    auto* content = new QLabel(QStringLiteral("content"));
    dialog.setContent(content);
    EXPECT_EQ(dialog.bodyView(), content);
    // Plain text format makes the title show its tags literally.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("liveDialogTitle"))->textFormat(), Qt::PlainText);
    LiveDialog bare(QStringLiteral("Only a title"));
    EXPECT_EQ(bare.bodyView(), nullptr);

    // A missing callback is what disables the button. The earlier test passes an empty lambda
    // instead, to get buttons that are enabled but do nothing.
    std::unique_ptr<LiveDialogButton> off(LiveDialog::quietAction(QStringLiteral("Off"), nullptr));
    EXPECT_FALSE(off->isEnabled());
    EXPECT_DOUBLE_EQ(off->paintOpacity(), 0.45);
    EXPECT_GE(off->sizeHint().width(), 72);
    EXPECT_EQ(off->sizeHint().height(), 42);
    // The default size is given in points: 13 px at 0.75 points per pixel, as at 96 dpi, is 9.75.
    // That value is exact in binary, so comparing without a tolerance works. The prompt's own
    // default of 14 px is a separate number.
    EXPECT_EQ(LiveDialog::fieldTextStyle().font.pointSizeF(), 13 * 0.75);
}

TEST_F(LiveDialogs, ErrorDetailsCopyExactlyAndOnlyWhenTheClipboardHoldsThem)
{
    // Details of spaces: no details row at all.
    {
        // Details made up of blanks and a line break count as none, so the row and its copy button
        // are not created at all, and both getters give null.
        auto task = LiveErrorDialog::show(&window, QStringLiteral("Upload failed"), QStringLiteral("Try again"),
                                          QStringLiteral("   \n  "));
        auto* e = qobject_cast<LiveErrorDialog*>(ZqOverlay::topOf(&window)->card());
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->hasDetails());
        EXPECT_EQ(e->detailsRow(), nullptr);
        EXPECT_EQ(e->copyButton(), nullptr);
        QTest::mouseClick(e->okButton(), Qt::LeftButton);
        testsupport::run(std::move(task));
    }

    // The details have blanks at both ends and a line break inside. The copied text below shows
    // that the ends are trimmed and the inner break stays.
    auto task = LiveErrorDialog::show(&window, QStringLiteral("Stream stopped"), QStringLiteral("<b>RTMP</b> refused"),
                                      QStringLiteral("  code 403\nat connect  "));
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    auto* e = qobject_cast<LiveErrorDialog*>(overlay->card());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(overlay->accessibleName(), QStringLiteral("error"));
    EXPECT_EQ(shownText(e->findChild<QLabel*>(QStringLiteral("liveErrorMessage"))), QStringLiteral("<b>RTMP</b> refused"));
    EXPECT_TRUE(e->detailsBox()->isHidden());
    e->toggleDetails();
    EXPECT_FALSE(e->detailsBox()->isHidden());
    // Long details may not push the card out of the window, so the box is limited to 160 px in
    // height.
    EXPECT_LE(e->detailsBox()->height(), 160);

    // A clipboard that does not keep the text: nothing is claimed.
    LiveErrorDialog::setClipboardWriterForTesting([](const QString&) { return QStringLiteral("other"); });
    QTest::mouseClick(e->copyButton(), Qt::LeftButton);
    EXPECT_FALSE(e->isCopied());
    EXPECT_EQ(e->copyTag()->text(), QStringLiteral("COPY"));

    // Null brings back the real clipboard, so the next click goes through the normal path.
    LiveErrorDialog::setClipboardWriterForTesting(nullptr);
    QTest::mouseClick(e->copyButton(), Qt::LeftButton);
    // Title and message are on lines of their own, then comes a blank line and the trimmed
    // details. The message keeps its tags, since it is copied as given.
    const QString expected = QStringLiteral("Stream stopped\n<b>RTMP</b> refused\n\ncode 403\nat connect");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_TRUE(e->isCopied());
    EXPECT_EQ(e->copyTag()->text(), QStringLiteral("COPIED"));
    EXPECT_EQ(e->copyTag()->tone(), ZqTone::green);
    EXPECT_EQ(e->copyButton()->toolTip(), QStringLiteral("Copied"));
    // A second click must not switch the state back.
    QTest::mouseClick(e->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(e->isCopied());

    const QRect card = e->geometry();
    // The card reaches its place near the top, at 10 px, only after some time, so the position is
    // awaited rather than read once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return e->geometry().top() == 10; }, 3000));
    EXPECT_LE(card.width(), 560);
    EXPECT_NEAR(e->geometry().center().x(), window.width() / 2, 1);
    // The click lands at (4, 596). The card is at most 560 px wide and centred in 800, so its left
    // edge is near 120 or beyond and this point is on the dimmed area, which closes the error
    // dialog as well.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, window.height() - 4));
    testsupport::run(std::move(task));
}

} // namespace
