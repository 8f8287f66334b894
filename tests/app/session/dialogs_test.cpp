#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cstdlib>
#include <stdexcept>

#include "app/widgets/app_problem_dialog.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/no_internet_dialog.h"
#include "app/widgets/notice.h"
#include "session_test_support.h"
#include "support/real_input.h"

using sessiontest::run;

namespace {

QString screenshotPath(const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots" / "session").string());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

void settle(int ms = 20)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

AppProblemDialog::Options storageProblem()
{
    return {QStringLiteral("Storage problem"),
            QStringLiteral("This app cannot save files in its data folder. Fix it now, or contact support."),
            QStringLiteral("LG-2"),
            QStringLiteral("read-only file: /home/asha/.local/share/BRISQUEL/files/tarnwick_settings.json"),
            {}};
}

class ProblemDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(900, 640);
        host.show();
    }
    QWidget host;
};

TEST_F(ProblemDialogTest, WithoutCodeDetailsOrFixOnlyTitleMessageAndClose)
{
    AppProblemDialog d({QStringLiteral("No connection"), QStringLiteral("Check the network."), {}, {}, {}}, &host);
    EXPECT_TRUE(d.closeButton());
    EXPECT_FALSE(d.fixButton());
    EXPECT_FALSE(d.copyButton());
    EXPECT_FALSE(d.detailsButton());
    EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("problemCode")));
}

TEST_F(ProblemDialogTest, CopyPutsCodeTitleAndDetails)
{
    auto withCode = storageProblem();
    AppProblemDialog d(withCode, &host);
    d.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("LG-2 Storage problem\n") + *withCode.details);
    ASSERT_TRUE(Notice::current(&d));
    EXPECT_EQ(Notice::current(&d)->text(), QStringLiteral("Copied."));

    auto noCode = storageProblem();
    noCode.code.reset();
    AppProblemDialog plain(noCode, &host);
    EXPECT_EQ(plain.copyText(), QStringLiteral(" Storage problem\n") + *noCode.details);
}

TEST_F(ProblemDialogTest, DetailsToggle)
{
    AppProblemDialog d(storageProblem(), &host);
    d.show();
    auto* box = d.findChild<QPlainTextEdit*>(QStringLiteral("problemDetails"));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isVisible());
    d.detailsButton()->click();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(d.detailsButton()->text(), QStringLiteral("Hide details"));
    // The details stand in a shaded box: its ground is told apart from the dialog's.
    settle();
    const QImage drawn = d.grab().toImage();
    const QPoint inBox = box->mapTo(&d, QPoint(3, box->height() - 4));
    const QPoint beside = box->mapTo(&d, QPoint(3, box->height() + 6));
    EXPECT_GE(std::abs(qGray(drawn.pixel(inBox)) - qGray(drawn.pixel(beside))), 8)
        << QColor(drawn.pixel(inBox)).name().toStdString() << " on " << QColor(drawn.pixel(beside)).name().toStdString();
    d.detailsButton()->click();
    EXPECT_EQ(d.detailsButton()->text(), QStringLiteral("Show details"));
}

TEST_F(ProblemDialogTest, FailedFixShowsTheFailureAndEnablesBothButtonsAgain)
{
    bool disabledWhileFixing = false;
    int attempts = 0;
    AppProblemDialog* dialog = nullptr;
    auto options = storageProblem();
    options.fix = [&]() -> QCoro::Task<bool> {
        ++attempts;
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        disabledWhileFixing = !dialog->closeButton()->isEnabled() && !dialog->fixButton()->isEnabled()
                              && dialog->isFixing();
        if (attempts == 2)
            throw std::runtime_error("repair crashed");
        co_return false;
    };
    AppProblemDialog d(options, &host);
    dialog = &d;
    d.show();
    d.fixButton()->click();
    EXPECT_TRUE(d.fixButton()->text().isEmpty()) << "the spinner replaces the label";
    settle(120);
    EXPECT_TRUE(disabledWhileFixing);
    EXPECT_TRUE(d.closeButton()->isEnabled());
    EXPECT_TRUE(d.fixButton()->isEnabled());
    EXPECT_TRUE(d.fixFailureLabel()->isVisible());
    EXPECT_EQ(d.fixFailureLabel()->text(), AppProblemDialog::fixFailureText());
    // A fix that throws counts as failed too.
    d.fixButton()->click();
    settle(120);
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.fixFailureLabel()->isVisible());
}

TEST_F(ProblemDialogTest, SuccessfulFixClosesAndTellsTheScreenBelow)
{
    auto options = storageProblem();
    options.fix = []() -> QCoro::Task<bool> { co_return true; };
    sessiontest::whenShown<AppProblemDialog>("appProblemDialog", [](AppProblemDialog* d) { d->fixButton()->click(); });
    run(AppProblemDialog::show(&host, options));
    ASSERT_TRUE(Notice::current(&host));
    EXPECT_EQ(Notice::current(&host)->text(), QStringLiteral("Fixed. You can continue."));
}

TEST_F(ProblemDialogTest, Screenshot)
{
    auto options = storageProblem();
    options.fix = []() -> QCoro::Task<bool> { co_return false; };
    AppProblemDialog d(options, &host);
    d.show();
    d.detailsButton()->click();
    settle();
    const QString path = screenshotPath(QStringLiteral("app_problem_dialog.png"));
    ASSERT_TRUE(d.grab().save(path));
    std::cout << "screenshot: " << path.toStdString() << "\n";
}

// The application's font is sized in pixels: a title still reads larger than the text
// under it, and a code or a details link smaller.
TEST_F(ProblemDialogTest, TitlesReadLargerAndNotesSmallerUnderThePixelSizedAppFont)
{
    ASSERT_GT(QApplication::font().pixelSize(), 0) << "the app's look sizes its font in pixels";
    AppProblemDialog problem(storageProblem(), &host);
    NoInternetDialog offline(QStringLiteral("The call needs a connection."), QStringLiteral("Try again"));
    struct Case {
        QWidget* dialog;
        const char* text;
        const char* other;
        bool larger;
    };
    const Case cases[] = {
        {&problem, "problemMessage", "problemTitle", true},
        {&problem, "problemMessage", "problemCode", false},
        {&problem, "problemMessage", "problemDetailsToggle", false},
        {&offline, "noInternetMessage", "noInternetTitle", true},
    };
    for (const Case& c : cases) {
        auto* text = c.dialog->findChild<QWidget*>(QString::fromLatin1(c.text));
        auto* other = c.dialog->findChild<QWidget*>(QString::fromLatin1(c.other));
        ASSERT_TRUE(text && other) << c.other;
        text->ensurePolished();
        other->ensurePolished();
        const int textPx = QFontInfo(text->font()).pixelSize();
        const int otherPx = QFontInfo(other->font()).pixelSize();
        if (c.larger)
            EXPECT_GT(otherPx, textPx) << c.other;
        else
            EXPECT_LT(otherPx, textPx) << c.other;
    }
}

TEST(ColorPicker, CancelGivesNothingEvenAfterAChange)
{
    QWidget host;
    host.resize(800, 500);
    host.show();
    sessiontest::whenShown<ColorPickerDialog>("colorPickerDialog", [](ColorPickerDialog* d) {
        d->setColour(Qt::red);
        d->findChild<QPushButton*>(QStringLiteral("colorCancel"))->click();
    });
    EXPECT_FALSE(run(showColorPickerDialog(&host, QColor(Qt::blue))));

    sessiontest::whenShown<ColorPickerDialog>("colorPickerDialog", [](ColorPickerDialog* d) {
        d->hexField()->setText(QStringLiteral("801976D2"));
        emit d->hexField()->textEdited(d->hexField()->text());
        d->findChild<QPushButton*>(QStringLiteral("colorSelect"))->click();
    });
    const auto chosen = run(showColorPickerDialog(&host, QColor(Qt::blue)));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->rgba(), 0x801976D2u);
}

TEST(ColorPicker, ReturnInTheHexFieldSelectsTheTypedColour)
{
    // A colour typed as hex and closed with Return is the pick, not a cancel.
    QWidget host;
    host.resize(800, 500);
    host.show();
    sessiontest::whenShown<ColorPickerDialog>("colorPickerDialog", [](ColorPickerDialog* d) {
        testsupport::typeAndReturn(d->hexField(), QStringLiteral("FF0000"));
    });
    const auto chosen = run(showColorPickerDialog(&host, QColor(Qt::white)));
    ASSERT_TRUE(chosen) << "Return closed the picker as a cancel";
    EXPECT_EQ(chosen->rgba(), 0xFFFF0000u);
}

TEST(ColorPicker, HexText)
{
    EXPECT_EQ(ColorPickerDialog::hexOf(QColor(0x19, 0x76, 0xD2)), QStringLiteral("1976D2"));
    EXPECT_EQ(ColorPickerDialog::hexOf(QColor(0x19, 0x76, 0xD2, 0x80)), QStringLiteral("801976D2"));
    EXPECT_FALSE(ColorPickerDialog::parseHex(QStringLiteral("#FFF")));
    EXPECT_EQ(ColorPickerDialog::parseHex(QStringLiteral("#1976d2"))->rgba(), 0xFF1976D2u);
}

TEST(NoInternetDialogTest, BlankMessageShowsTheStandardSentenceAlone)
{
    NoInternetDialog d(QStringLiteral("   "), QStringLiteral("Start again"));
    EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("noInternetMessage")));
    EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("noInternetSentence"))->text(), NoInternetDialog::standardSentence());
    EXPECT_EQ(d.retryButton()->text(), QStringLiteral("Start again"));
}

TEST(NoInternetDialogTest, AnswersWhetherToTryAgain)
{
    QWidget host;
    sessiontest::whenShown<NoInternetDialog>("noInternetDialog", [](NoInternetDialog* d) { d->retryButton()->click(); });
    EXPECT_TRUE(run(showNoInternetDialog(&host, QStringLiteral("The call needs a connection."))));
    sessiontest::whenShown<NoInternetDialog>("noInternetDialog", [](NoInternetDialog* d) { d->closeButton()->click(); });
    EXPECT_FALSE(run(showNoInternetDialog(&host, QString())));
}

} // namespace
