// The disclaimer: seven languages, and only its button closes it.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cerrno>

#include "app/data/disclaimer_languages.h"
#include "app/screens/disclaimer_popup.h"
#include "app/services/settings_service.h"
#include "support/test_files.h"
#include "user_pages_fixture.h"

using namespace userpagestest;

namespace {

// Opens the disclaimer over a real host window and drives it through its widgets, which are looked
// up by object name. SetUp starts the popup's coroutine without waiting for its end, then waits
// until the dialog is visible, so tests begin with an open popup. The flag closed turns true when
// that coroutine resumes, which separates a finished popup from one merely hidden. What was stored
// is checked through the service or in the raw settings file.
class Disclaimer : public UserPagesFixture {
protected:
    void SetUp() override
    {
        UserPagesFixture::SetUp();
        host = std::make_unique<QWidget>();
        host->resize(1000, 760);
        host->show();
        AppErrorHooks::runGuarded(awaitClose());
        ASSERT_TRUE(waitUntil([this] { return dialog() && dialog()->isVisible(); }));
    }
    void TearDown() override
    {
        // These hooks are static and outlive the test object, so they are reset here even if a
        // test stopped early at a failed assertion.
        AtomicJsonFile::setRenameFunctionForTesting(nullptr);
        AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
        // The window goes before the base fixture is torn down; from then on dialog() returns
        // null.
        host.reset();
        UserPagesFixture::TearDown();
    }

    QCoro::Task<void> awaitClose()
    {
        co_await showDisclaimerPopup(host.get());
        closed = true;
    }
    QDialog* dialog() const { return host ? host->findChild<QDialog*>(QStringLiteral("disclaimerDialog")) : nullptr; }
    // Needs an open dialog, since dialog() is used without a null check; an unknown name gives
    // null.
    QPushButton* button(const QString& name) const { return dialog()->findChild<QPushButton*>(name); }
    // The label as the user reads it ("&&" draws one "&").
    QString label(const QString& name) const { return button(name)->text().replace(QStringLiteral("&&"), QStringLiteral("&")); }
    // Reads the file itself rather than asking the service, so a test can check the exact stored
    // form.
    QString settingsText() const { return QString::fromUtf8(testsupport::readFile(SettingsService::settingsFile())); }

    std::unique_ptr<QWidget> host;
    bool closed = false;
};

TEST_F(Disclaimer, EscapeAndAClickOutsideLeaveItOpen)
{
    QTest::keyClick(dialog(), Qt::Key_Escape);
    // The point (5, 5) is in the window's corner, well away from the centred card.
    QTest::mouseClick(host->findChild<QWidget*>(QStringLiteral("disclaimerBarrier")), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, QPoint(5, 5));
    dialog()->close(); // the window's own close request
    QApplication::processEvents();
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(closed);
    const QColor dimmed = host->grab().toImage().pixelColor(5, 5);
    EXPECT_LT(dimmed.lightness(), host->palette().color(QPalette::Window).lightness() / 2) << "the window lies under the barrier";
    EXPECT_FALSE(run(SettingsService::isDisclaimerAccepted()));
}

// The card stays in the middle of the window, and within it, as the window changes size.
TEST_F(Disclaimer, TheCardFollowsTheWindowsSizeAndPlace)
{
    const auto centred = [this] {
        const QPoint windowCentre = host->mapToGlobal(host->rect().center());
        const QPoint cardCentre = dialog()->geometry().center();
        // Integer centres round down: a width of 1000 gives 499 from rect().center(). The
        // tolerance of 2, summed over both axes, absorbs such one-pixel differences.
        return (windowCentre - cardCentre).manhattanLength() <= 2 && dialog()->width() <= host->width();
    };
    EXPECT_TRUE(centred());
    // The middle size is narrower and lower than the starting one, so the card has to fit as well
    // as move; the last size returns to the start.
    for (const QSize size : {QSize(1400, 900), QSize(420, 500), QSize(1000, 760)}) {
        host->resize(size);
        EXPECT_TRUE(waitUntil(centred)) << size.width() << "x" << size.height() << ": card at "
                                        << dialog()->geometry().x() << "," << dialog()->geometry().y();
    }
    host->move(host->pos() + QPoint(60, 40));
    EXPECT_TRUE(waitUntil(centred)) << "after a move";
}

TEST_F(Disclaimer, EveryLanguageHasItsTextsAndTamilStoresTheSameFlag)
{
    auto* title = dialog()->findChild<QLabel*>(QStringLiteral("disclaimerTitle"));
    EXPECT_EQ(title->text(), QStringLiteral("Terms of Use"));
    EXPECT_EQ(label(QStringLiteral("disclaimerAgree")), QStringLiteral("I Agree & Continue"));
    for (const DisclaimerLanguage& lang : kDisclaimerLanguages) {
        SCOPED_TRACE(lang.code);
        QPushButton* chip = button(QStringLiteral("disclaimerChip_") + QString::fromLatin1(lang.code));
        ASSERT_TRUE(chip);
        EXPECT_EQ(label(chip->objectName()), QString::fromUtf8(lang.name));
        chip->click();
        EXPECT_EQ(title->text(), QString::fromUtf8(lang.title));
        EXPECT_EQ(label(QStringLiteral("disclaimerAgree")), QString::fromUtf8(lang.button));
    }

    // A long text scrolled down starts again at its top in the next language.
    dialog()->resize(dialog()->width(), 300);
    auto* text = dialog()->findChild<QScrollArea*>(QStringLiteral("disclaimerText"));
    // The smaller height must reach the scroll area first. Without a scroll range the maximum
    // would be 0, and the check for a return to the top would prove nothing.
    QApplication::processEvents();
    text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
    button(QStringLiteral("disclaimerChip_ta"))->click();
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    EXPECT_EQ(title->text(), QStringLiteral("பயன்பாட்டு விதிமுறைகள்"));

    // Agreeing while Tamil is selected shows that the stored flag does not depend on the language:
    // it is the text "true", not a JSON boolean.
    button(QStringLiteral("disclaimerAgree"))->click();
    ASSERT_TRUE(waitUntil([this] { return closed; }));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("\"disclaimer_accepted\":\"true\""))) << settingsText().toStdString();
}

TEST_F(Disclaimer, AFailedSettingsWriteKeepsItOpen)
{
    // A scale of zero removes the waits between write retries, so the failure is reported quickly.
    AtomicJsonFile::setRetryDelayScaleForTesting(0.0);
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return EACCES; });
    button(QStringLiteral("disclaimerAgree"))->click();
    // findChild also finds hidden widgets, so the label can be fetched before the failure makes it
    // visible.
    auto* failure = dialog()->findChild<QLabel*>(QStringLiteral("disclaimerFailure"));
    ASSERT_TRUE(waitUntil([failure] { return failure->isVisible(); }));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(button(QStringLiteral("disclaimerAgree"))->isEnabled()) << "the user can try again";

    // With renaming restored, the same dialog must accept a second press; nothing is reopened in
    // between.
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    button(QStringLiteral("disclaimerAgree"))->click();
    ASSERT_TRUE(waitUntil([this] { return closed; }));
    EXPECT_TRUE(run(SettingsService::isDisclaimerAccepted()));
}

} // namespace
