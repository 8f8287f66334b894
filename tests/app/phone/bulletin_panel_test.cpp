// The data desk with its three pages on a fake studio host: the Bulletins tab (run
// order, the story form, the teleprompter hand-off) and the desk's leave question.
// Pictures: <build>/screenshots/data_desk_bulletins_{1200,700}.png.

#include "app/screens/live_studio/data/live_bulletin_panel.h"
#include "app/config/live_palette.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/screens/live_studio/phone/live_data_desk_screen.h"
#include "app/screens/live_studio/data/live_election_panel.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/notice.h"

#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_studio_host.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using testsupport::run;
using testsupport::spin;

namespace {

NewsStory deskStory(QStringList slugs, QString script, QString location = QString())
{
    NewsStory::Fields f;
    f.slugs = std::move(slugs);
    f.script = std::move(script);
    f.location = std::move(location);
    return NewsStory(std::move(f));
}

class DataDeskPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        host.bulletins.items.emplace_back(QStringLiteral("Evening"), QStringLiteral("bl_1"));
        host.bulletins.openId = QStringLiteral("bl_1");
        LiveDataDeskScreen::bulletinPanelMaker() = [this] {
            return new BulletinPanel(host.bulletins, host.onChanged(), host.onPick());
        };
        LiveDataDeskScreen::electionPanelMaker() = [this](ElectionBoard& board, std::function<void(bool)> setUnsaved) {
            return new ElectionPanel(board, host.onSaved(), host.onPick(), std::move(setUnsaved));
        };
        window.resize(1200, 640);
        desk = new LiveDataDeskScreen(host.variables, host.board, DataDeskHooks{}, LiveDataDeskScreen::kBulletinsTab, nullptr, &window);
        desk->setGeometry(window.rect());
        window.show();
        settle();
        panel = desk->findChild<BulletinPanel*>();
    }
    void TearDown() override
    {
        LiveDataDeskScreen::bulletinPanelMaker() = nullptr;
        LiveDataDeskScreen::electionPanelMaker() = nullptr;
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    LiveDialog* dialog()
    {
        ZqOverlay* overlay = ZqOverlay::topOf(&window);
        return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
    }
    QString notice()
    {
        Notice* n = Notice::current(&window);
        return n ? n->text() : QString();
    }
    std::vector<NewsStory>& stories() { return host.bulletins.items[0].stories; }

    testsupport::IsolatedHome home;
    testsupport::FakeStudioHost host;
    QWidget window;
    LiveDataDeskScreen* desk = nullptr;
    BulletinPanel* panel = nullptr;
};

} // namespace

TEST_F(DataDeskPagesTest, TabsAndTheBulletinPageSendsItsStories)
{
    ASSERT_TRUE(panel);
    for (const char* chip : {"charactersChip", "bulletinsChip", "electionChip"})
        EXPECT_TRUE(desk->findChild<QPushButton*>(QLatin1String(chip))) << chip;
    EXPECT_EQ(desk->tab(), LiveDataDeskScreen::kBulletinsTab);

    stories() = {deskStory({"Flood"}, "Water rose.", "Riverside"), deskStory({}, ""), deskStory({}, "Roads closed.")};
    panel->_clearDraft();
    settle();
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("data_desk_bulletins_1200")));
    panel->findChild<QPushButton*>("toPrompter")->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !notice().isEmpty(); }, 5000));
    EXPECT_EQ(notice(), "2 stories sent to the teleprompter.");
    const QList<TpScriptItem> rundown = run(TeleprompterPcService::getRundown());
    ASSERT_EQ(rundown.size(), 2);
    EXPECT_EQ(rundown[0].title, "Flood");
    EXPECT_EQ(rundown[1].title, "Story 3");
    run(panel->_toPrompter({stories()[2]}));
    EXPECT_EQ(run(TeleprompterPcService::getRundown()).last().title, "Story 1");

    // Below 820 px only the form shows.
    window.resize(700, 640);
    desk->setGeometry(window.rect());
    settle();
    EXPECT_FALSE(panel->runOrderShown());
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("data_desk_bulletins_700")));
}

TEST_F(DataDeskPagesTest, SlugsDraftAndTheRunOrder)
{
    // "Add" with spaces keeps them in the box and adds nothing.
    panel->slugBox()->setPlainText("   ");
    panel->findChild<QPushButton*>("addSlug")->click();
    settle();
    EXPECT_TRUE(panel->draft().slugs.isEmpty());
    EXPECT_EQ(panel->slugBox()->toPlainText(), "   ");

    // A slug differing only in spacing is not added; one differing in case is.
    for (const char* slug : {"Flood warning", " Flood \n warning", "flood warning"}) {
        panel->slugBox()->setPlainText(QString::fromUtf8(slug));
        panel->_addSlug();
    }
    EXPECT_EQ(panel->draft().slugs, QStringList({"Flood warning", "flood warning"}));

    // Adding a draft appends it; an empty draft asks for something first.
    panel->locationBox()->setText("Riverside");
    panel->_addOrUpdate();
    ASSERT_EQ(stories().size(), 1u);
    EXPECT_EQ(stories()[0].location, "Riverside");
    EXPECT_EQ(host.changed, 1);
    panel->_addOrUpdate();
    EXPECT_EQ(stories().size(), 1u);
    EXPECT_EQ(notice(), "Write something first.");

    // Editing works on a copy; deleting the edited story clears the form.
    panel->_editStory(stories()[0].id);
    EXPECT_EQ(panel->editingId(), stories()[0].id);
    EXPECT_EQ(panel->locationBox()->text(), "Riverside");
    auto deleting = panel->_deleteStory(stories()[0].id);
    spin(30);
    ASSERT_TRUE(dialog());
    dialog()->close(QVariant(true));
    run(std::move(deleting));
    EXPECT_TRUE(stories().empty());
    EXPECT_FALSE(panel->editingId());
    EXPECT_EQ(panel->locationBox()->text(), "");

    // The visuals badge counts the filled slots.
    host.pickAnswers = {QStringLiteral("/v/one.mp4"), QStringLiteral("/v/two.mp4")};
    NewsStory::Fields f;
    f.visuals = {QStringLiteral("/v/one.mp4"), std::nullopt, QStringLiteral("/v/two.mp4")};
    panel->_loadDraft(NewsStory(f));
    EXPECT_EQ(panel->summaryOf("visuals"), "2 of 3");
    EXPECT_EQ(panel->summaryOf("bytes"), "");
}

TEST_F(DataDeskPagesTest, LeavingAsksOnlyWhileTheElectionBoardHasUnsavedChanges)
{
    EXPECT_TRUE(run(desk->_canLeave()));
    desk->findChild<QPushButton*>("electionChip")->click();
    ElectionPanel* election = desk->findChild<ElectionPanel*>();
    ASSERT_TRUE(election);
    election->_addParty();
    settle();
    EXPECT_TRUE(desk->electionUnsaved());
    auto leaving = desk->_canLeave();
    spin(30);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Leave without saving?");
    dialog()->close(QVariant(false));   // "Stay"
    EXPECT_FALSE(run(std::move(leaving)));

    // A blank new row is noted in the check; saving it leaves nothing to ask about.
    auto saving = election->_save();
    spin(30);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->titleText(), "Before you save");
    dialog()->close(QVariant(true));
    run(std::move(saving));
    EXPECT_FALSE(desk->electionUnsaved());
    EXPECT_TRUE(run(desk->_canLeave()));
}

TEST_F(DataDeskPagesTest, SlugListShowsItsEmptyBoxAndMovesRowsUpAndDown)
{
    auto emptyBoxShown = [&] {
        for (QLabel* l : panel->findChildren<QLabel*>())
            if (l->text() == "No slugs yet" && l->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(emptyBoxShown());

    for (const char* slug : {"First", "Second", "Third"}) {
        panel->slugBox()->setPlainText(QString::fromUtf8(slug));
        testsupport::clickOn(panel->findChild<QPushButton*>("addSlug"));
        settle();
    }
    EXPECT_FALSE(emptyBoxShown());

    // Up on the first row and down on the last do nothing; the others swap neighbours.
    const struct {
        const char* button;
        QStringList after;
    } moves[] = {
        {"slugUp1", {"Second", "First", "Third"}},
        {"slugUp0", {"Second", "First", "Third"}},
        {"slugDown2", {"Second", "First", "Third"}},
        {"slugDown1", {"Second", "Third", "First"}},
    };
    for (const auto& m : moves) {
        QPushButton* b = panel->findChild<QPushButton*>(QLatin1String(m.button));
        ASSERT_TRUE(b) << m.button;
        testsupport::clickOn(b);
        settle();
        EXPECT_EQ(panel->draft().slugs, m.after) << m.button;
    }
}

TEST_F(DataDeskPagesTest, SlugListIsHeldShortAndMarksTheSlugBeingRewritten)
{
    const QString longSlug = QStringLiteral("Flood waters rise along the river\nas the council opens three shelters and "
                                            "closes the old bridge to all traffic until the morning inspection");
    QStringList slugs{longSlug};
    for (int i = 1; i <= 9; ++i)
        slugs << QStringLiteral("Slug %1").arg(i);
    for (const QString& slug : slugs) {
        panel->slugBox()->setPlainText(slug);
        testsupport::clickOn(panel->findChild<QPushButton*>("addSlug"));
        settle();
    }
    ASSERT_EQ(panel->draft().slugs, slugs);

    // Ten rows do not fit in 190 px: the list keeps its height and scrolls.
    auto* list = panel->findChild<QScrollArea*>("slugList");
    ASSERT_TRUE(list);
    EXPECT_LE(list->height(), 190);
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0);

    // The long slug is one flattened line wrapped onto two, the rest cut with an ellipsis.
    auto* first = panel->findChild<QLabel*>("slugText0");
    ASSERT_TRUE(first);
    const QStringList lines = first->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << first->text().toStdString();
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();

    // Rewriting slug 2 tints and borders its row in the accent colour; its neighbour stays plain.
    testsupport::clickOn(panel->findChild<QPushButton*>("slugEdit1"));
    settle();
    EXPECT_EQ(panel->slugBox()->toPlainText(), "Slug 1");
    const QColor accent = QColor::fromRgba(LivePalette::of(panel).accent);
    auto borderOf = [&](const char* name) {
        auto* row = panel->findChild<QFrame*>(QLatin1String(name));
        EXPECT_TRUE(row) << name;
        testsupport::scrollIntoView(row);
        settle();
        return row ? row->grab().toImage().pixelColor(row->width() / 2, 0) : QColor();
    };
    EXPECT_EQ(borderOf("slugRow1"), accent);
    EXPECT_NE(borderOf("slugRow2"), accent);

    // The row's remove button is the bin; a click removes the slug and ends its rewrite.
    auto* remove = panel->findChild<QPushButton*>("slugRemove1");
    ASSERT_TRUE(remove);
    const QColor ink = QColor::fromRgba(LivePalette::of(panel).text);
    EXPECT_EQ(remove->icon().pixmap(16).toImage(), ZqIcon(ZqIcon::Glyph::trash).toIcon(16, ink).pixmap(16).toImage());
    testsupport::clickOn(remove);
    settle();
    EXPECT_EQ(panel->draft().slugs.size(), 9);
    EXPECT_EQ(panel->slugBox()->toPlainText(), "");
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("data_desk_slug_list")));
}

TEST(DataDeskDarkLook, TheStoryFormReadsInTheStudiosDarkLook)
{
    // The app in its light theme, the studio dark (the studio's own appearance switch):
    // the form's words and boxes follow the studio, as its buttons and cards do.
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    testsupport::IsolatedHome home;
    testsupport::FakeStudioHost host;
    host.bulletins.items.emplace_back(QStringLiteral("Evening"), QStringLiteral("bl_1"));
    host.bulletins.openId = QStringLiteral("bl_1");
    QWidget window;
    window.resize(1200, 640);
    auto* panel = new BulletinPanel(host.bulletins, host.onChanged(), host.onPick(), &window);
    panel->setGeometry(window.rect());
    window.show();
    testsupport::settle();
    testsupport::expectReadable(panel, QStringLiteral("data_desk_bulletins_dark_empty"));
    panel->slugBox()->setPlainText(QStringLiteral("Flood waters rise along the river"));
    testsupport::clickOn(panel->findChild<QPushButton*>("addSlug"));
    panel->slugBox()->setPlainText(QStringLiteral("Council meets"));
    testsupport::settle();
    testsupport::expectReadable(panel, QStringLiteral("data_desk_bulletins_dark_slugs"));
}

TEST_F(DataDeskPagesTest, FormButtonsCarryTheirLabelsAndIcons)
{
    // The label is the button's whole text; the sign sits in its icon.
    for (const char* label : {"Clear text", "Add", "Clear", "Add news"}) {
        QAbstractButton* b = testsupport::shownButton(panel, QString::fromUtf8(label));
        ASSERT_TRUE(b) << label;
        EXPECT_FALSE(b->icon().isNull()) << label;
    }
}
