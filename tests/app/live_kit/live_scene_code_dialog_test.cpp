// The scene-code dialog: its size, the clipboard actions, the apply round and closing
// during it, and saving the guide under the names the user gives.
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_scene_code_dialog.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "support/event_wait.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace {

// Opens the dialog over a window of its own and drives it as a user would, finding widgets by
// object name, clicking them and reading the status line. The dialog is a task that stays
// unfinished while the card is open, so a test closes the card with a click and runs the task to
// its end before the window goes. For the apply round a gate holds the callback's answer until the
// test gives it. Saving the guide needs no dialog: a replaceable ask function returns the user's
// pick, and the returned text tells the outcome.
struct OpenCodeDialog {
    OpenCodeDialog(int width, SceneCodeApply apply = {})
    {
        window.resize(width, 800);
        window.show();
        // The task runs at once up to its first wait, so the overlay can be looked up right after
        // this call. Without an overlay the card stays null, which tests check before they use it.
        task.emplace(showSceneCodeDialog(&window, QStringLiteral("<tk-scene></tk-scene>"), QStringLiteral("# Guide"),
                                         std::move(apply)));
        overlay = ZqOverlay::topOf(&window);
        card = overlay ? overlay->card() : nullptr;
    }
    template<class T>
    T* find(const char* name) const
    {
        return card->findChild<T*>(QString::fromLatin1(name));
    }
    void click(const char* name) const { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // A hidden label counts as no status, whatever text it still holds. isVisibleTo() asks only
    // about hiding inside the card, not about the window being on screen.
    QString status() const
    {
        auto* s = find<QLabel>("sceneCodeStatus");
        return s->isVisibleTo(card) ? s->text() : QString();
    }
    QWidget window;
    std::optional<QCoro::Task<void>> task;
    ZqOverlay* overlay = nullptr;
    QWidget* card = nullptr;
};

TEST(SceneCodeDialog, HeightFollowsTheWindowWidth)
{
    // 599 and 600 stand on both sides of the change in height. The width is the window's less 32,
    // but at most 760: 599 gives 567 and 1200 gives 760.
    for (const auto& [width, height] : {std::pair{599, 420}, std::pair{600, 520}, std::pair{1200, 520}}) {
        OpenCodeDialog d(width);
        ASSERT_NE(d.card, nullptr);
        EXPECT_EQ(d.card->height(), height) << width;
        EXPECT_EQ(d.card->width(), std::min(760, width - 32));
        // One pixel of play, because halving a width such as 599 or 567 rounds.
        EXPECT_NEAR(d.card->geometry().center().x(), width / 2, 1);
        d.click("sceneCodeClose");
        testsupport::run(std::move(*d.task));
    }
}

// The guide and paste buttons carry the sparkle, download and clipboard marks, each drawn
// as a picture of its own.
TEST(SceneCodeDialog, ToolButtonsShowTheirOwnGlyphs)
{
    OpenCodeDialog d(900);
    ASSERT_NE(d.card, nullptr);
    std::vector<QImage> drawn;
    for (const auto& [name, glyph] : {std::pair{"sceneCodeCopyGuide", ZqIcon::Glyph::sparkle},
                                      std::pair{"sceneCodeSaveGuide", ZqIcon::Glyph::download},
                                      std::pair{"sceneCodePaste", ZqIcon::Glyph::paste}}) {
        auto* button = d.find<ZqButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->zqIcon().glyph(), glyph) << name;
        const QImage picture = button->zqIcon().toIcon(14, Qt::black).pixmap(28, 28).toImage();
        // Counts the pixels that are not fully transparent, so an empty picture cannot pass as a
        // mark of its own.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20) << name << " draws nothing";
        // Each picture is compared with those drawn before it, which covers all three pairs.
        for (const QImage& other : drawn)
            EXPECT_NE(picture, other) << name << " looks like another button's mark";
        drawn.push_back(picture);
    }
    d.click("sceneCodeClose");
    testsupport::run(std::move(*d.task));
}

// The code field sets its lines 1.35 times the height of its 12 px monospace face apart,
// pasted text included.
TEST(SceneCodeDialog, CodeLinesAreSpacedAtOneAndAThirdTheirHeight)
{
    OpenCodeDialog d(1200);
    ASSERT_NE(d.card, nullptr);
    auto* editor = d.find<QTextEdit>("sceneCodeText");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->font().pixelSize(), 12);
    // Setting the text replaces the blocks along with their formats, so this measures text that
    // arrived after the editor was built.
    editor->setPlainText(QStringLiteral("<tk-scene>\n<tk-text>a</tk-text>\n</tk-scene>"));
    QCoreApplication::processEvents();
    QTextCursor first(editor->document()->findBlockByNumber(0));
    QTextCursor second(editor->document()->findBlockByNumber(1));
    // The distance between the tops of two neighbouring lines. cursorRect() works in whole pixels,
    // hence the tolerance of one pixel below.
    const int step = editor->cursorRect(second).top() - editor->cursorRect(first).top();
    const double line = QFontMetricsF(editor->font()).height();
    EXPECT_NEAR(step, 1.35 * line, 1.0) << "one line is " << line << " px";
    d.click("sceneCodeClose");
    testsupport::run(std::move(*d.task));
}

TEST(SceneCodeDialog, ClipboardActionsUseTheEditedTextAndBlankPastesChangeNothing)
{
    OpenCodeDialog d(900);
    d.find<QTextEdit>("sceneCodeText")->setPlainText(QStringLiteral("<tk-text>edited</tk-text>"));
    d.click("sceneCodeCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<tk-text>edited</tk-text>"));
    EXPECT_EQ(d.status(), QStringLiteral("Code copied."));
    d.click("sceneCodeCopyGuide");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("# Guide"));

    // Spaces, tabs and line breaks alone count as nothing to paste: the text stays, and so does
    // the status left by copying the guide.
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n\t \n"));
    d.click("sceneCodePaste");
    EXPECT_EQ(d.find<QTextEdit>("sceneCodeText")->toPlainText(), QStringLiteral("<tk-text>edited</tk-text>"));
    EXPECT_EQ(d.status(), QStringLiteral("Guide copied. Give it to an AI with what you want."));
    QGuiApplication::clipboard()->setText(QStringLiteral("<tk-text>pasted</tk-text>"));
    d.click("sceneCodePaste");
    EXPECT_EQ(d.find<QTextEdit>("sceneCodeText")->toPlainText(), QStringLiteral("<tk-text>pasted</tk-text>"));
    // A paste that took effect clears the old status.
    EXPECT_EQ(d.status(), QString());
    d.click("sceneCodeCancel");
    testsupport::run(std::move(*d.task));
}

// Lets a test decide when an apply ends: the callback notes its arguments, then waits on the
// promise. It has to outlive that coroutine, which touches its members after the wait, so tests
// declare it before the dialog.
struct ApplyGate {
    SceneCodeApply callback()
    {
        return [this](QString code, bool replace) -> QCoro::Task<std::optional<QString>> {
            calls.push_back({code, replace});
            QFuture<QString> answer = gate.future();
            const QString message = co_await answer;
            finished = true;
            co_return message;
        };
    }
    void answer(const QString& message)
    {
        // The result goes in before finish(), since a finished promise takes no more results.
        gate.addResult(message);
        gate.finish();
    }
    // The promise is started with the gate, so its future is already running when the callback
    // waits on it.
    ApplyGate() { gate.start(); }
    QPromise<QString> gate;
    std::vector<std::pair<QString, bool>> calls;
    bool finished = false;
};

TEST(SceneCodeDialog, ApplyStaysDisabledUntilTheCallbackAnswers)
{
    ApplyGate apply;
    OpenCodeDialog d(900, apply.callback());
    auto* button = d.find<ZqButton>("sceneCodeApply");
    d.click("sceneCodeApply");
    ASSERT_EQ(apply.calls.size(), 1u);
    EXPECT_EQ(apply.calls[0], (std::pair{QStringLiteral("<tk-scene></tk-scene>"), false}));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("Applying…"));
    // The disabled button swallows this click, so the callback is not called a second time.
    d.click("sceneCodeApply");
    EXPECT_EQ(apply.calls.size(), 1u);
    apply.answer(QStringLiteral("Added 2 texts."));
    // The answer reaches the dialog through the event loop, so the button is not back the moment
    // answer() returns.
    ASSERT_TRUE(testsupport::waitUntil([&] { return button->isEnabled(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Apply"));
    EXPECT_EQ(d.status(), QStringLiteral("Added 2 texts."));
    d.click("sceneCodeClose");
    testsupport::run(std::move(*d.task));
}

TEST(SceneCodeDialog, ClosingDuringAnApplyLeavesTheCallbackRunning)
{
    ApplyGate apply;
    OpenCodeDialog d(900, apply.callback());
    d.click("sceneCodeApply");
    d.click("sceneCodeCancel");
    // The gate has not been answered yet, so this returns only if the dialog ends without waiting
    // for the callback.
    testsupport::run(std::move(*d.task));
    EXPECT_EQ(ZqOverlay::topOf(&d.window), nullptr);
    apply.answer(QStringLiteral("Added 1 shape."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return apply.finished; }));
    // Gives work that is still queued after the callback time to run while the window exists.
    testsupport::spin(20);   // the dropped message has nowhere to land
}

TEST(SceneGuideSave, NamesGetOneMdAndTakenNamesAFreeOne)
{
    testsupport::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    QString answer;
    // The lambda refers to answer, so each step below changes the pick by assigning to it.
    setSceneGuideAsk([&answer](const QString& title, const QString& proposed) {
        EXPECT_EQ(title, QStringLiteral("Save the AI guide"));
        EXPECT_EQ(proposed, QStringLiteral("scene-design-guide.md"));
        return SceneGuidePick{true, answer};
    });
    const QString saved = QStringLiteral("Guide saved. Attach it in your AI chat, then say what you want.");
    struct Case {
        const char* given;
        const char* written;
    };
    // The cases share one folder and their order matters: the third finds the guide.md of the
    // first and gets the free name with (2). Guide.MD already has its ending, in capitals, and is
    // left as given.
    for (const Case c : {Case{"guide", "guide.md"}, Case{"Guide.MD", "Guide.MD"}, Case{"guide", "guide (2).md"}}) {
        answer = root + QLatin1Char('/') + QLatin1String(c.given);
        EXPECT_EQ(testsupport::run(saveSceneGuide(QStringLiteral("# Guide é"))), saved) << c.given;
        QFile f(root + QLatin1Char('/') + QLatin1String(c.written));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.written;
        // Compares bytes, which shows that the é is written as UTF-8.
        EXPECT_EQ(f.readAll(), QStringLiteral("# Guide é").toUtf8());
    }
    // An empty path in an otherwise good pick means that the user chose nothing, so it is no
    // error.
    answer.clear();
    EXPECT_EQ(testsupport::run(saveSceneGuide(QStringLiteral("x"))), QStringLiteral("Not saved."));
    // The missing folders are not created; the user is asked for another place.
    answer = root + QStringLiteral("/no/such/folder/guide.md");
    EXPECT_EQ(testsupport::run(saveSceneGuide(QStringLiteral("x"))),
              QStringLiteral("The guide could not be saved there. Please pick another folder."));
    // A false first field means that asking itself failed, so the message points to copying
    // instead of to another folder.
    setSceneGuideAsk([](const QString&, const QString&) { return SceneGuidePick{false, {}}; });
    EXPECT_EQ(testsupport::run(saveSceneGuide(QStringLiteral("x"))),
              QStringLiteral("The guide could not be saved. Use Copy AI guide instead."));
    // The ask function outlives this test, so it is put back for the next one.
    setSceneGuideAsk({});
}

} // namespace
