// The hotkeys page, its field and the capture dialog with key events sent to the
// dialog: modifiers alone, Escape, Tab, auto-repeat, a key in use and Remove key.
#include <gtest/gtest.h>

#include "app/config/live_palette.h"
#include "app/widgets/material_icon.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "app/models/live/live_scene.h"
#include "app/screens/live_hotkeys_screen.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_hotkey_capture_dialog.h"
#include "app/widgets/live_hotkey_field.h"
#include "support/channel_client.h"
#include "support/dark_look.h"
#include "support/reading_contrast.h"
#include "support/event_wait.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

#include <memory>

using testsupport::run;
using testsupport::spinUntil;

namespace {

// Checks the rule for keys in use, the hotkeys page and the capture dialog inside one window. A
// capture is a task that stays pending until a key is recorded or the dialog is cancelled, so a
// test starts it, spins until the dialog is on top of the window's overlay, sends keys and then
// takes the task's result. Most tests send key events straight to the dialog; the last one sends
// them through the X server and is skipped on other platforms.
LiveDialog* shownDialog(QWidget& window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

// Also null while another dialog is on top, such as "Key in use", so spinning on it waits for a
// capture dialog in particular.
QWidget* captureTarget(QWidget& window)
{
    LiveDialog* d = shownDialog(window);
    return d ? d->findChild<LiveHotkeyCaptureDialog*>() : nullptr;
}

// sendEvent delivers at once and straight to the target, so neither focus nor an active window is
// needed, and the event can live on the stack.
void press(QWidget* target, int key, Qt::KeyboardModifiers mods = {}, bool repeat = false)
{
    QKeyEvent down(QEvent::KeyPress, key, mods, QString(), repeat);
    QCoreApplication::sendEvent(target, &down);
}

class LiveHotkeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 700);
        window.show();
        // The second argument is Ctrl: the news scene starts with Ctrl + 1, the weather scene
        // without a key.
        news.hotkey = LiveHotkey(Qt::Key_1, true);
    }
    QWidget window;
    LiveScene news{QStringLiteral("s1"), QStringLiteral("News desk")};
    LiveScene weather{QStringLiteral("s2"), QStringLiteral("Weather")};
};

} // namespace

// The back arrow reads on the page in each pairing of the app's and the studio's looks
// (the studio may stay light while the rest of the app is dark).
TEST_F(LiveHotkeys, BackArrowReadsInEveryAppearance)
{
    const struct {
        const char* what;
        bool appDark;
        ThemeMode studio;
    } cases[] = {
        {"app dark, studio light", true, ThemeMode::light},
        {"app dark, studio dark", true, ThemeMode::dark},
        {"app light, studio light", false, ThemeMode::light},
    };
    for (const auto& c : cases) {
        testsupport::AppearanceScope look(c.appDark ? AppTheme::buildDark() : AppTheme::buildLight(), c.studio);
        LiveHotkeysConfig config;
        auto* screen = new LiveHotkeysScreen(config, {&news}, [] {}, &window);
        screen->resize(window.size());
        screen->show();
        QPushButton* back = nullptr;
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->toolTip() == QLatin1String("Back"))
                back = b;
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(testsupport::readingFaultsOf(back).toStdString(), "") << c.what;
        // The screen works on this pass's config, so it has to go before the pass ends and not
        // later with the window.
        delete screen;
    }
}

TEST_F(LiveHotkeys, ConflictNamesActionsFirstThenOtherScenes)
{
    LiveHotkeysConfig config;
    config.keys.insert_or_assign(LiveHotkeyAction::nextScene, LiveHotkey(Qt::Key_N, true));
    // The same key as the news scene's, for the check below where an action and a scene both hold
    // it.
    config.keys.insert_or_assign(LiveHotkeyAction::micToggle, LiveHotkey(Qt::Key_1, true));
    weather.hotkey = LiveHotkey(Qt::Key_W);
    const std::vector<LiveScene*> scenes{&news, &weather};
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_N, true)), "\"Next scene\"");
    // Asked on behalf of the action that holds the key. Without this exception an action could not
    // be given its own key again.
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_N, true), nullptr, LiveHotkeyAction::nextScene),
              std::nullopt);
    // The weather scene holds W: that is a conflict when asked for the news scene, but none when
    // asked for the weather scene itself.
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_W), &news), "scene \"Weather\"");
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_W), &weather), std::nullopt);
    // Held by an action and a scene both: the action's.
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_1, true), &weather), "\"Mic on / off\"");
    // Modifiers are part of the key: N alone is free although Ctrl + N is taken.
    EXPECT_EQ(liveHotkeyConflict(config, scenes, LiveHotkey(Qt::Key_N)), std::nullopt);
}

TEST_F(LiveHotkeys, CaptureWaitsThroughModifiersAndTakesTabButNotRepeats)
{
    const struct {
        const char* what;
        std::function<void(QWidget*)> keys;
        std::optional<QString> label;
    } cases[] = {
        {"shift then F2",
         [](QWidget* t) {
             press(t, Qt::Key_Shift, Qt::ShiftModifier);
             // Ctrl is pressed on the way, but the F2 event carries Shift alone. The result is
             // "Shift + F2", so the modifiers come from the final key's own event and not from the
             // presses before it.
             press(t, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
             press(t, Qt::Key_Hyper_L);
             press(t, Qt::Key_CapsLock);
             press(t, Qt::Key_F2, Qt::ShiftModifier);
         },
         QStringLiteral("Shift + F2")},
        {"escape", [](QWidget* t) { press(t, Qt::Key_Escape); }, std::nullopt},
        {"tab", [](QWidget* t) { press(t, Qt::Key_Tab); }, QStringLiteral("Tab")},
        {"repeat ignored", [](QWidget* t) {
             // Flagged as a repeat, so F5 is passed over and the first fresh press, F6, is
             // recorded.
             press(t, Qt::Key_F5, {}, true);
             press(t, Qt::Key_F6);
         }, QStringLiteral("F6")},
        {"meta not recorded", [](QWidget* t) { press(t, Qt::Key_K, Qt::MetaModifier | Qt::AltModifier); },
         QStringLiteral("Alt + K")},
    };
    for (const auto& c : cases) {
        auto task = LiveHotkeyCaptureDialog::capture(&window);
        QWidget* target = nullptr;
        // The condition stores the target as it tests it, so the pointer is set as soon as the
        // wait succeeds.
        ASSERT_TRUE(spinUntil([&] { return (target = captureTarget(window)) != nullptr; }, 2000)) << c.what;
        EXPECT_EQ(shownDialog(window)->titleText(), "Press a key");
        c.keys(target);
        ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000)) << c.what;
        const std::optional<LiveHotkey> got = run(std::move(task));
        // Escape has to end in nullopt and not in a key called Escape. Meta is left out of the
        // recorded key, so Meta + Alt + K gives "Alt + K".
        EXPECT_EQ(got ? std::optional<QString>(got->label()) : std::nullopt, c.label) << c.what;
    }
    // A modifier alone leaves the dialog waiting.
    auto task = LiveHotkeyCaptureDialog::capture(&window);
    QWidget* target = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (target = captureTarget(window)) != nullptr; }, 2000));
    press(target, Qt::Key_Shift, Qt::ShiftModifier);
    // Gives the event loop 20 milliseconds in which a wrongly accepted Shift could finish the
    // task.
    testsupport::spin(20);
    EXPECT_FALSE(task.isReady());
    // The dialog shows the keyboard, in the accent.
    const auto* icon = shownDialog(window)->findChild<QLabel*>(QStringLiteral("hotkeyCaptureIcon"));
    ASSERT_NE(icon, nullptr);
    const QColor accent = QColor::fromRgba(LivePalette::of(shownDialog(window)).accent);
    // Both pictures are brought to one format first, because images with equal pixels but
    // different formats do not compare as equal.
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              MaterialIcon::icon(QStringLiteral("keyboard"), 22, accent).pixmap(22).toImage().convertToFormat(QImage::Format_ARGB32));
    testsupport::saveShot(&window, QStringLiteral("live_hotkeys_capture"));
    // Ends this last capture, so no dialog is left waiting when the test returns.
    press(target, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
}

TEST_F(LiveHotkeys, AKeyInUseIsRefusedAndRemoveKeyClears)
{
    LiveHotkeysConfig config;
    config.enabled = true;
    config.keys.insert_or_assign(LiveHotkeyAction::nextScene, LiveHotkey(Qt::Key_N, true));
    int changes = 0;
    auto* screen = new LiveHotkeysScreen(config, {&news, &weather}, [&] { ++changes; }, &window);
    screen->resize(window.size());
    screen->show();

    LiveHotkeyField* prev = screen->actionField(LiveHotkeyAction::prevScene);
    auto task = prev->capture();
    QWidget* target = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (target = captureTarget(window)) != nullptr; }, 2000));
    // Ctrl + N belongs to "Next scene", so the capture goes on to a second dialog and its task
    // stays pending until that one is closed.
    press(target, Qt::Key_N, Qt::ControlModifier);
    LiveDialog* info = nullptr;
    // Waits for the title, because the capture dialog may still be on top for a moment.
    ASSERT_TRUE(spinUntil([&] {
        info = shownDialog(window);
        return info && info->titleText() == "Key in use";
    }, 2000));
    auto* message = qobject_cast<QLabel*>(info->bodyView());
    ASSERT_NE(message, nullptr);
    // The label holds rich text; reading it through a document leaves the plain words without tags
    // or escaped quotes.
    QTextDocument shown;
    shown.setHtml(message->text());
    EXPECT_EQ(shown.toPlainText(), "Ctrl + N is already used by \"Next scene\".");
    testsupport::saveShot(&window, QStringLiteral("live_hotkeys_key_in_use"));
    info->close(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
    // The refused key is not stored, and the page does not report a change.
    EXPECT_EQ(config.keys.count(LiveHotkeyAction::prevScene), 0u);
    EXPECT_EQ(changes, 0);

    // A scene given its own key again: no conflict and no change.
    LiveHotkeyField* newsField = screen->sceneField(&news);
    auto again = newsField->capture();
    // Fetches the target again: the one from the first capture belongs to a dialog that has been
    // closed.
    ASSERT_TRUE(spinUntil([&] { return (target = captureTarget(window)) != nullptr; }, 2000));
    press(target, Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return again.isReady(); }, 2000));
    // No "Key in use" dialog follows, as the key already belongs to this scene.
    EXPECT_EQ(shownDialog(window), nullptr);
    EXPECT_EQ(changes, 0);

    screen->actionField(LiveHotkeyAction::nextScene)->removeButton()->click();
    // Removing takes the action out of the map instead of leaving an empty key behind.
    EXPECT_EQ(config.keys.count(LiveHotkeyAction::nextScene), 0u);
    newsField->removeButton()->click();
    EXPECT_FALSE(news.hotkey.has_value());
    // One change for each of the two removals; the refused key and the repeated one added none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(newsField->box()->text(), "Set key");
    // Set or not, the box shows the keyboard: its key's, or the quiet one.
    const auto drawn = [](const QIcon& icon) { return icon.pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32); };
    const LivePalette& pal = LivePalette::of(newsField);
    EXPECT_EQ(drawn(newsField->box()->icon()),
              drawn(MaterialIcon::icon(QStringLiteral("keyboard"), 14, QColor::fromRgba(pal.textMuted))));
    newsField->setHotkey(LiveHotkey(Qt::Key_1, true));
    EXPECT_EQ(drawn(newsField->box()->icon()),
              drawn(MaterialIcon::icon(QStringLiteral("keyboard"), 14, QColor::fromRgba(pal.accent))));
}

namespace {

// Counts the key presses that reach a widget, auto-repeats apart.
class KeyTally : public QObject {
public:
    int presses = 0;
    int repeats = 0;

protected:
    // Returning false lets the event go on to the dialog, so counting does not alter what is
    // recorded.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++(static_cast<QKeyEvent*>(event)->isAutoRepeat() ? repeats : presses);
        return false;
    }
};

// Waits for the program to end and is false when it fails or cannot be started. The key itself
// reaches the window later, through the event loop, so callers have to spin after it.
bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

} // namespace

// Needs a real X server (run under Xvfb): the keys come from another client through it.
TEST_F(LiveHotkeys, OnX_RealKeysReachTheCaptureDialog)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    // The server sends keys to whatever has the focus, so the window must be active before the
    // first one.
    window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow(); }, 5000));
    struct Opened {
        QCoro::Task<std::optional<LiveHotkey>> task;
        QWidget* target = nullptr;
        // Held by pointer, so the filter keeps its address when the struct is moved.
        std::unique_ptr<KeyTally> tally = std::make_unique<KeyTally>();
    };
    auto open = [&]() {
        Opened o{LiveHotkeyCaptureDialog::capture(&window)};
        // Real keys follow the focus, so finding the target is not enough here as it is for
        // press().
        EXPECT_TRUE(spinUntil([&] { return (o.target = captureTarget(window)) && o.target->hasFocus(); }, 5000));
        if (o.target)
            o.target->installEventFilter(o.tally.get());
        return o;
    };
    auto label = [](QCoro::Task<std::optional<LiveHotkey>>& task) {
        const std::optional<LiveHotkey> got = run(std::move(task));
        return got ? std::optional<QString>(got->label()) : std::nullopt;
    };

    // Shift alone keeps the dialog waiting; F2 with it is recorded as the pair.
    Opened shifted = open();
    ASSERT_TRUE(shifted.target);
    ASSERT_TRUE(xdotool({"keydown", "shift"}));
    // Waits until Shift has really arrived; checked sooner, the task would be pending just because
    // no key had come yet.
    ASSERT_TRUE(spinUntil([&] { return shifted.tally->presses >= 1; }, 5000));
    EXPECT_FALSE(shifted.task.isReady());
    ASSERT_TRUE(xdotool({"key", "F2"}));
    // Shift must be up again before the next cases, or their keys would arrive as Shift
    // combinations.
    ASSERT_TRUE(xdotool({"keyup", "shift"}));
    ASSERT_TRUE(spinUntil([&] { return shifted.task.isReady(); }, 5000));
    EXPECT_EQ(label(shifted.task), QStringLiteral("Shift + F2"));

    // Escape cancels; Tab is a key like any other.
    for (const auto& [key, expected] : std::vector<std::pair<QString, std::optional<QString>>>{
             {"Escape", std::nullopt}, {"Tab", QStringLiteral("Tab")}, {"ctrl+n", QStringLiteral("Ctrl + N")}}) {
        Opened o = open();
        ASSERT_TRUE(o.target) << key.toStdString();
        ASSERT_TRUE(xdotool({"key", key}));
        ASSERT_TRUE(spinUntil([&] { return o.task.isReady(); }, 5000)) << key.toStdString();
        EXPECT_EQ(label(o.task), expected) << key.toStdString();
    }

    // A held key is one capture: the repeats the server sends while it stays down reach
    // the next dialog and are not taken for a key.
    Opened held = open();
    ASSERT_TRUE(held.target);
    ASSERT_TRUE(xdotool({"keydown", "F6"}));
    // The press alone finishes the capture, while F6 is still held down.
    ASSERT_TRUE(spinUntil([&] { return held.task.isReady(); }, 5000));
    EXPECT_EQ(label(held.task), QStringLiteral("F6"));
    // Opened before F6 is released, so the repeats of the held key land in this dialog.
    Opened next = open();
    ASSERT_TRUE(next.target);
    // Only where the server repeats keys; a repeat the toolkit did not flag counts too.
    spinUntil([&] { return next.tally->repeats + next.tally->presses >= 2; }, 3000);
    EXPECT_FALSE(next.task.isReady()) << "a repeat of the held key was taken";
    ASSERT_TRUE(xdotool({"keyup", "F6"}));
    ASSERT_TRUE(xdotool({"key", "F7"}));
    ASSERT_TRUE(spinUntil([&] { return next.task.isReady(); }, 5000));
    // The fresh press is what gets recorded, which also shows that the dialog still takes keys
    // after the repeats.
    EXPECT_EQ(label(next.task), QStringLiteral("F7"));
}
