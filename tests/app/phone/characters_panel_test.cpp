// The characters panel: names made free, commits that pad, removals, multi-line values,
// media labels, footers and the delete question, rows following a phone's change through
// the real server on 127.0.0.1 (typed rows kept), and uploads following the folder
// setting at once.

#include "app/screens/live_studio/phone/characters_panel.h"
#include "app/screens/live_studio/phone/live_server_room_screen.h"
#include "app/services/settings_service.h"
#include "app/utils/late_dispose.h"

#include "phone_screens_support.h"
#include "support/dark_look.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

class CharactersPanelTest : public testing::Test {
protected:
    void SetUp() override
    {
        vars.items = {LiveVariable("score", LiveVarType::singleLine, false, {"x"}),
                      LiveVariable("pair", LiveVarType::singleLine, false, {"a", "b"}),
                      LiveVariable("story", LiveVarType::multiLine),
                      LiveVariable("clip", LiveVarType::video, false, {"D:\\clips\\goal.final.mp4", ""}),
                      LiveVariable("el_seats", LiveVarType::singleLine)};
        hooks.onSave = [this] { ++saves; };
        hooks.onPushVariable = [this](const LiveVariable& v) { pushed << v.name + "=" + v.values.join("|"); };
        hooks.boundBoxCount = [this](const QString& name) { return boxes.value(name); };
        onLoopback(server);
        run(server.setPin(QStringLiteral("123456")));
        server.variables.set(nullptr, [this] { return vars; });
        server.onSetValue.set(nullptr, [this](QString name, int index, QString value) {
            if (LiveVariable* v = vars.byName(name)) {
                while (v->values.size() <= index)
                    v->values << QString();
                v->values[index] = value;
            }
        });
    }
    void TearDown() override { run(server.stop()); }

    std::unique_ptr<CharactersPanel> open(int width = 900)
    {
        auto panel = std::make_unique<CharactersPanel>(vars, hooks, &server);
        panel->resize(width, 600);
        panel->show();
        EXPECT_TRUE(waitUntil([&] { return server.state() == ServerState::running; }));
        return panel;
    }

    QWidget* rowEditor(CharactersPanel& panel, int position)
    {
        QCoreApplication::processEvents();
        const auto editors = panel.findChildren<QWidget*>("valueField");
        QList<QWidget*> shown;
        for (QWidget* e : editors)
            if (e->isVisibleTo(&panel))
                shown << e;
        return position < shown.size() ? shown[position] : nullptr;
    }

    testsupport::IsolatedHome home;
    CharactersServer server;
    LiveVariables vars;
    DataDeskHooks hooks;
    QMap<QString, int> boxes;
    QStringList pushed;
    int saves = 0;
};

} // namespace

TEST_F(CharactersPanelTest, AddMakesFreeNamesAndOpensThem)
{
    auto panel = open();
    EXPECT_EQ(panel->openName(), "score") << "the first listed variable opens";
    struct Case {
        const char* typed;
        const char* made;
    };
    for (const Case& c : {Case{"Score", "score_2"}, Case{"el_seats", "my_el_seats"}, Case{"!!!", "field"}, Case{"  ", nullptr}}) {
        auto* name = shown<QLineEdit>(panel.get(), "nameField");
        name->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(shown<QPushButton>(panel.get(), "addButton"), Qt::LeftButton);
        if (c.made) {
            EXPECT_EQ(panel->openName(), QString::fromLatin1(c.made));
            EXPECT_TRUE(name->text().isEmpty());
        }
    }
    EXPECT_EQ(saves, 3) << "an empty name adds nothing";
    EXPECT_EQ(vars.items.back().name, "field");
    // The election fields belong to the election panel.
    for (QWidget* row : panel->findChildren<QWidget*>("varRow"))
        EXPECT_NE(row->property("name").toString(), "el_seats");
    shown<QLineEdit>(panel.get(), "findField")->setText("zzz");
    EXPECT_TRUE(labelWith(panel.get(), "Nothing by that name"));
}

// The type menu opens on the type a new field gets now, also after another was chosen.
TEST_F(CharactersPanelTest, TheTypeMenuOpensOnTheCurrentType)
{
    auto panel = open();
    auto* picker = shown<QPushButton>(panel.get(), "typePicker");
    const auto openMenu = [&]() -> QMenu* {
        testsupport::clickOn(picker);
        QMenu* menu = nullptr;
        waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, 2000);
        return menu;
    };
    const auto boldTexts = [](QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->font().bold())
                texts << a->text();
        return texts;
    };
    QMenu* menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->activeAction());
    EXPECT_TRUE(menu->activeAction()->text().endsWith("Single line")) << menu->activeAction()->text().toStdString();
    EXPECT_EQ(boldTexts(menu), QStringList{menu->activeAction()->text()});
    QAction* image = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().endsWith("Image"))
            image = a;
    ASSERT_TRUE(image);
    testsupport::clickOn(menu, menu->actionGeometry(image).center());
    ASSERT_EQ(panel->newType(), LiveVarType::image);

    menu = openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->activeAction());
    EXPECT_TRUE(menu->activeAction()->text().endsWith("Image"));
    EXPECT_EQ(boldTexts(menu), QStringList{image->text()}) << "only the current type stands out";
    testsupport::closeOpenPopup();
}

TEST_F(CharactersPanelTest, CommitPadsRemoveShiftsAndMultiLineNeedsTheTick)
{
    auto panel = open();
    // Row 3 over a stored "x": x, "", "", text.
    for (int i = 0; i < 3; ++i)
        panel->_addValueRow();
    auto* row3 = qobject_cast<QLineEdit*>(rowEditor(*panel, 3));
    ASSERT_TRUE(row3);
    QTest::keyClicks(row3, "text");
    EXPECT_TRUE(panel->_waiting(3));
    QTest::keyClick(row3, Qt::Key_Return);
    EXPECT_EQ(vars.byName("score")->values, QStringList({"x", "", "", "text"}));
    EXPECT_EQ(pushed, QStringList({"score=x|||text"}));

    // Row 0 of a, b removed: b alone, pushed.
    panel->_openVar("pair");
    panel->_removeValue(0);
    EXPECT_EQ(vars.byName("pair")->values, QStringList({"b"}));
    EXPECT_EQ(pushed.last(), "pair=b");
    EXPECT_FALSE(shown(panel.get(), "removeValue")) << "a single row has no delete icon";

    // Enter adds a line to a multi-line value; only the tick stores it.
    panel->_openVar("story");
    auto* story = qobject_cast<QPlainTextEdit*>(rowEditor(*panel, 0));
    ASSERT_TRUE(story);
    story->setFocus();
    QTest::keyClicks(story, "one");
    QTest::keyClick(story, Qt::Key_Return);
    QTest::keyClicks(story, "two");
    EXPECT_TRUE(vars.byName("story")->values.isEmpty());
    EXPECT_EQ(panel->rows()[0].text, "one\ntwo");
    auto* tick = shown<QPushButton>(panel.get(), "tick");
    EXPECT_EQ(tick->toolTip(), "Put this on screen");
    QTest::mouseClick(tick, Qt::LeftButton);
    EXPECT_EQ(vars.byName("story")->values, QStringList({"one\ntwo"}));
}

TEST_F(CharactersPanelTest, MediaLabelsFootersAndTheDeleteQuestion)
{
    struct Label {
        const char* path;
        const char* shown;
    };
    for (const Label& c : {Label{"D:\\clips\\goal.final.mp4", "goal.final"}, Label{"/m/a/intro.mov", "intro"},
                           Label{"noext", "noext"}, Label{"", "No file"}})
        EXPECT_EQ(CharactersPanel::fileLabel(QString::fromLatin1(c.path)), QString::fromLatin1(c.shown));
    EXPECT_EQ(CharactersPanel::footerText(0), "Not used by any box yet");
    EXPECT_EQ(CharactersPanel::footerText(1), "Used by 1 box");
    EXPECT_EQ(CharactersPanel::footerText(3), "Used by 3 boxes");

    boxes["clip"] = 1;
    auto panel = open();
    panel->_openVar("clip");
    QCoreApplication::processEvents();
    QStringList labels;
    for (QLabel* l : panel->findChildren<QLabel*>("fileLabel"))
        if (l->isVisibleTo(panel.get()))
            labels << l->text();
    EXPECT_EQ(labels, QStringList({"goal.final", "No file"}));
    EXPECT_EQ(shown<QLabel>(panel.get(), "footer")->text(), "Used by 1 box");
    testsupport::saveShot(panel.get(), "characters_panel_900");

    auto asking = panel->_delete();
    LiveDialog* ask = waitDialog(panel.get());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleText(), "Delete clip?");
    testsupport::saveShot(panel.get(), "characters_delete_dialog");
    auto* message = qobject_cast<QLabel*>(ask->bodyView());
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains("This field is used by 1 box. They will keep the words they are showing now."));
    ASSERT_TRUE(pressAction(ask, "Delete"));
    run(std::move(asking));
    EXPECT_FALSE(vars.has("clip"));
    EXPECT_FALSE(panel->openName());
    EXPECT_EQ(saves, 1);
}

TEST_F(CharactersPanelTest, AFileRowsChangeReadsOnItsGroundInBothLooks)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto look = testsupport::appearance(dark);
        auto panel = open();
        panel->_openVar("clip");
        QCoreApplication::processEvents();
        QWidget* row = nullptr;
        for (QWidget* w : panel->findChildren<QWidget*>("fileRow"))
            if (w->isVisibleTo(panel.get()))
                row = w;
        ASSERT_TRUE(row);
        QLabel* change = nullptr;
        for (QLabel* l : row->findChildren<QLabel*>())
            if (l->text() == QLatin1String("Change"))
                change = l;
        ASSERT_TRUE(change);
        const QImage drawn = row->grab().toImage();
        // The row's ground halfway along it, where no words are drawn.
        const QRgb ground = drawn.pixel(drawn.width() / 2, drawn.height() / 2);
        double best = 1;
        const QRect words = change->geometry();
        for (int y = words.top(); y <= words.bottom(); ++y)
            for (int x = words.left(); x <= words.right(); ++x)
                best = std::max(best, testsupport::contrastRatio(drawn.pixel(x, y), ground));
        EXPECT_GE(best, 4.5) << "ground " << QColor(ground).name().toStdString();
    }
}

TEST_F(CharactersPanelTest, PhoneChangesReachUntouchedRowsOnly)
{
    auto panel = open();
    panel->_openVar("pair");
    auto* typed = qobject_cast<QLineEdit*>(rowEditor(*panel, 1));
    ASSERT_TRUE(typed);
    QTest::keyClicks(typed, "-mine");
    const int port = server.port();
    for (const char* body : {R"({"name":"pair","index":0,"value":"from phone"})", R"({"name":"pair","index":1,"value":"phone 2"})"}) {
        const auto reply = phonetest::send("127.0.0.1", port,
                                           phonetest::request("POST", "/api/set", port, {{"x-pin", "123456"}}, body));
        ASSERT_EQ(reply.status, 200);
    }
    ASSERT_TRUE(waitUntil([&] { return panel->rows()[0].text == "from phone"; }));
    EXPECT_EQ(qobject_cast<QLineEdit*>(rowEditor(*panel, 0))->text(), "from phone");
    EXPECT_FALSE(panel->_waiting(0));
    EXPECT_EQ(typed->text(), "b-mine") << "a typed row keeps its text";
    EXPECT_TRUE(panel->_waiting(1));
    EXPECT_EQ(vars.byName("pair")->values, QStringList({"from phone", "phone 2"}));
}

TEST_F(CharactersPanelTest, UploadsFollowTheFolderSettingAtOnce)
{
    const QString first = home.path("first"), second = home.path("second");
    run(SettingsService::setCharactersPath(first));
    auto panel = open();
    ASSERT_TRUE(waitUntil([&] { return panel->uploadPath() == first; }));
    ASSERT_TRUE(server.uploadFolder);
    panel.reset();   // the hook outlives the panel and holds nothing of it
    // "Change folder" in the server room.
    LiveServerRoomScreen room(&server);
    room.pickFolder = [second](QString) -> QCoro::Task<std::optional<QString>> { co_return second; };
    run(room._changeFolder());
    EXPECT_EQ(room.folder(), second);
    const int port = server.port();
    const auto reply = phonetest::send(
        "127.0.0.1", port, phonetest::request("POST", "/api/upload", port, {{"x-pin", "123456"}, {"x-name", "goal.mp4"}}, "clip"));
    ASSERT_EQ(reply.status, 200) << reply.body;
    QStringList landed;
    for (QDirIterator it(second, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        landed << QFileInfo(it.next()).fileName();
    EXPECT_EQ(landed, QStringList({"goal.mp4"}));
}

TEST(LateDisposeTest, NowDeletesAtOnceLaterAfterTheTurn)
{
    QPointer<QObject> a = new QObject, b = new QObject;
    lateDispose({a.data(), nullptr}, true);
    EXPECT_FALSE(a);
    lateDispose({b.data()});
    EXPECT_TRUE(b) << "still there in this turn";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b);
    lateDispose({});
}
