// The accordion sections of the desk kit: folding by title, the first-show rule, bare
// scopes and sections outside scroll areas.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_section_scope.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_tile.h"

namespace {

// Builds panels of titled sections, taps their headers with real clicks and checks which bodies
// stay open. Folding is remembered by title and not by widget, so panels share it, and the fixture
// clears it before and after each test. In a panel body the first section starts open and opening
// another folds the rest. Sections in a plain layout, in a bare scope or without a title stay
// outside that rule. Windows are shown before the checks, since the starting state depends on the
// first show.
class ZqSections : public ::testing::Test {
protected:
    void SetUp() override { ZqSection::resetForTesting(); }
    void TearDown() override { ZqSection::resetForTesting(); }

    // A shown panel body holding one section per title, each with two tiles.
    static std::vector<ZqSection*> panelOf(QWidget& window, ZqPanelBody*& body, const QStringList& titles)
    {
        body = new ZqPanelBody(&window);
        std::vector<ZqSection*> out;
        for (const QString& t : titles) {
            auto* s = new ZqSection(t);
            s->addChild(new ZqTile(QStringLiteral("One")));
            s->addChild(new ZqTile(QStringLiteral("Two")));
            body->addChild(s);
            out.push_back(s);
        }
        // A window gets its layout on the first call only, so a second panel could join the same
        // window.
        if (!window.layout())
            new QVBoxLayout(&window);
        window.layout()->addWidget(body);
        return out;
    }
    static void tap(ZqSection* s) { QTest::mouseClick(s->header(), Qt::LeftButton, {}, QPoint(30, 10)); }
};

TEST_F(ZqSections, OnlyTheFirstStartsOpenAndOpeningOneFoldsTheOthers)
{
    QWidget window;
    window.resize(320, 600);
    ZqPanelBody* body = nullptr;
    auto s = panelOf(window, body, {QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("Layout")});
    window.show();
    // Without any tap, the first show alone leaves "Video" open and folds the other two.
    EXPECT_FALSE(s[0]->isFolded());
    EXPECT_TRUE(s[1]->isFolded());
    EXPECT_TRUE(s[2]->isFolded());
    EXPECT_TRUE(s[1]->body()->isHidden());

    tap(s[2]);
    EXPECT_TRUE(s[0]->isFolded());
    EXPECT_TRUE(s[1]->isFolded());
    EXPECT_FALSE(s[2]->isFolded());
    // The folded flag and the hidden body are checked separately, since the flag alone would not
    // prove that the tiles are gone.
    EXPECT_TRUE(s[0]->body()->isHidden());
    EXPECT_FALSE(s[2]->body()->isHidden());

    // The only open one folds too, leaving all folded.
    tap(s[2]);
    for (ZqSection* x : s)
        EXPECT_TRUE(x->isFolded()) << x->title().toStdString();
}

TEST_F(ZqSections, OneTitleFoldsInEveryPanelAndStaysFoldedWhenShownAgain)
{
    QWidget a;
    QWidget b;
    ZqPanelBody* bodyA = nullptr;
    ZqPanelBody* bodyB = nullptr;
    auto inA = panelOf(a, bodyA, {QStringLiteral("Audio")});
    auto inB = panelOf(b, bodyB, {QStringLiteral("Audio")});
    a.show();
    b.show();
    // Each section is the first in its own panel, so both start open.
    ASSERT_FALSE(inA[0]->isFolded());
    ASSERT_FALSE(inB[0]->isFolded());
    tap(inA[0]);
    EXPECT_TRUE(inA[0]->isFolded());
    // Nothing was clicked in the second window; the fold reached it through the shared title.
    EXPECT_TRUE(inB[0]->isFolded());
    EXPECT_TRUE(inB[0]->body()->isHidden());

    // A panel closed and opened again keeps the section folded.
    QWidget again;
    ZqPanelBody* bodyAgain = nullptr;
    auto later = panelOf(again, bodyAgain, {QStringLiteral("Audio")});
    again.show();
    // As the first in its panel this section would start open, but the remembered fold of its
    // title wins over the first-show rule.
    EXPECT_TRUE(later[0]->isFolded());
}

TEST_F(ZqSections, OutsideAScrollAreaOrInABareScopeNothingFoldsItsSiblings)
{
    // No scroll area: each section opens and folds by itself.
    QWidget plain;
    auto* column = new QVBoxLayout(&plain);
    auto* first = new ZqSection(QStringLiteral("Input"));
    auto* second = new ZqSection(QStringLiteral("Output"));
    column->addWidget(first);
    column->addWidget(second);
    plain.show();
    // Without a panel body there is no first-one-open rule, so both start open.
    EXPECT_FALSE(first->isFolded());
    EXPECT_FALSE(second->isFolded());
    // Two taps fold "Output" and open it again. The second is the one that would fold "Input" if
    // the two were siblings in an accordion.
    tap(second);
    tap(second);
    EXPECT_FALSE(first->isFolded());
    EXPECT_FALSE(second->isFolded());

    // A bare scope: no header, children always shown, even inside a scroll area.
    QWidget window;
    auto* body = new ZqPanelBody;
    auto* bareOne = new ZqSection(QStringLiteral("Sources"));
    bareOne->addChild(new ZqTile(QStringLiteral("Camera 1")));
    auto* bareTwo = new ZqSection(QStringLiteral("Scenes"));
    bareTwo->addChild(new ZqTile(QStringLiteral("Opening")));
    body->addChild(bareOne);
    body->addChild(bareTwo);
    // The first argument makes the scope bare, and the sections inside find it through their
    // parents, while `first` in the plain window has none.
    auto* scope = new ZqSectionScope(true, body, &window);
    (new QVBoxLayout(&window))->addWidget(scope);
    window.resize(300, 300);
    window.show();
    EXPECT_TRUE(ZqSectionScope::bareOf(bareOne));
    EXPECT_FALSE(ZqSectionScope::bareOf(first));
    // In an ordinary panel body the second section would start folded; here both must be open.
    for (ZqSection* s : {bareOne, bareTwo}) {
        EXPECT_TRUE(s->isBare());
        EXPECT_FALSE(s->hasHeader());
        EXPECT_FALSE(s->isFolded());
        EXPECT_FALSE(s->body()->isHidden());
    }
    // A bare section has no header to click, so the tap is called directly and must do nothing.
    bareOne->tapHeader();
    EXPECT_FALSE(bareOne->isFolded());
    // The memory of titles must stay untouched too, or "Scenes" would come up folded in an
    // ordinary panel later.
    EXPECT_FALSE(ZqSection::isTitleFolded(QStringLiteral("Scenes")));
}

TEST_F(ZqSections, UntitledHeaderWithATrailingViewNeverFoldsAndAnEmptySectionIsHeaderAndGap)
{
    QWidget window;
    ZqPanelBody* body = nullptr;
    auto s = panelOf(window, body, {QStringLiteral("Scene")});
    auto* untitled = new ZqSection;
    // The trailing tag alone is enough to give an untitled section a header, so there is something
    // to tap, but no title to remember a fold under.
    untitled->setTrailing(new ZqTag(QStringLiteral("LIVE"), ZqTone::red));
    untitled->addChild(new ZqTile(QStringLiteral("Program")));
    body->addChild(untitled);
    // Goes into a plain window of its own, where it starts open and the panel's accordion cannot
    // reach it.
    auto* empty = new ZqSection(QStringLiteral("Nothing here"));
    QWidget plain;
    (new QVBoxLayout(&plain))->addWidget(empty);
    window.resize(300, 400);
    window.show();
    plain.show();
    EXPECT_TRUE(untitled->hasHeader());
    EXPECT_FALSE(untitled->isFolded());
    tap(untitled);
    EXPECT_FALSE(untitled->isFolded());
    EXPECT_FALSE(untitled->body()->isHidden());
    // Never part of the accordion: the titled one stays open beside it.
    EXPECT_FALSE(s[0]->isFolded());

    ASSERT_FALSE(empty->isFolded());
    // A header of 24 and a gap of 4 make 28; with no children the open body adds nothing.
    EXPECT_EQ(empty->sizeHint().height(), 24 + 4);
}

} // namespace
