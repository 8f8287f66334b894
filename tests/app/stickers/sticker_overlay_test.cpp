// The sticker overlay over the editor canvas, driven by mouse events: the box follows
// a drag past the canvas edge and commits a place inside it, the handle's scale limits,
// the drawn box limits, and which engine sticker a live move names.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include "app/models/step_data.h"
#include "sticker_test_step.h"
#include "app/services/preview_sections.h"
#include "app/widgets/sticker_canvas_overlay.h"
#include "support/isolated_home.h"

namespace {

// Mouse events are sent straight to an overlay of 1000 by 500 px, and its callbacks write what
// they receive into these lists for comparison. An entry holds the sticker index, x, y and scale.
// Positions are fractions of the canvas and the scale is a fraction of its width, so 0.1 is a box
// 100 px wide. The last test leaves the overlay aside and checks how list positions map to engine
// positions.
struct Moves {
    std::vector<std::tuple<int, double, double, double>> live, commits;
    std::vector<int> selects;
};

class Overlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        StickerCanvasOverlay::Callbacks c;
        // Read through the fixture at call time, so a test can change the shape after the overlay
        // is built.
        c.aspectFor = [this](const StickerItem&) { return aspect; };
        c.onSelect = [this](int i) { moves.selects.push_back(i); };
        c.onCommit = [this](int i, double x, double y, double s) { moves.commits.emplace_back(i, x, y, s); };
        c.onLiveMove = [this](int i, double x, double y, double s) { moves.live.emplace_back(i, x, y, s); };
        overlay = std::make_unique<StickerCanvasOverlay>(std::move(c));
        overlay->resize(1000, 500);
    }
    void place(std::vector<StickerItem> stickers, std::optional<int> selected) { overlay->setStickers(std::move(stickers), selected); }
    void send(QEvent::Type type, QPointF at, Qt::MouseButtons held)
    {
        // Qt gives a move event no button of its own; a held button shows just in the button set.
        QMouseEvent e(type, at, overlay->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
        // Delivery is synchronous, so the callbacks have run when this returns.
        QCoreApplication::sendEvent(overlay.get(), &e);
    }
    void drag(QPointF from, std::vector<QPointF> path)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (QPointF p : path)
            send(QEvent::MouseMove, p, Qt::LeftButton);
        // The release lands on the last point, so the path must not be empty.
        send(QEvent::MouseButtonRelease, path.back(), Qt::NoButton);
    }
    static StickerItem at(double x, double y, double scale)
    {
        StickerItem s;
        s.posX = x;
        s.posY = y;
        s.scale = scale;
        return s;
    }

    // Height divided by width.
    double aspect = 1;
    Moves moves;
    // Declared last and so destroyed first, since its callbacks use the members above.
    std::unique_ptr<StickerCanvasOverlay> overlay;
};

TEST_F(Overlay, DragPastTheRightEdgeFollowsThePointerAndCommitsTheEdge)
{
    place({at(0.5, 0.5, 0.1)}, 0);
    // This is the box centre, so pointer and centre coincide during the drag.
    send(QEvent::MouseButtonPress, {500, 250}, Qt::LeftButton);
    send(QEvent::MouseMove, {900, 250}, Qt::LeftButton);
    send(QEvent::MouseMove, {1200, 300}, Qt::LeftButton);
    EXPECT_EQ(overlay->boxOf(0).center(), QPointF(1200, 300)); // beyond the canvas
    ASSERT_EQ(moves.live.size(), 2u);                           // one per pointer move
    // 1200 / 1000 gives 1.2, reported as 1.0, and 300 / 500 gives 0.6. The reported place is
    // limited even while the drawn box is not.
    EXPECT_EQ(moves.live[1], std::make_tuple(0, 1.0, 0.6, 0.1));
    send(QEvent::MouseButtonRelease, {1200, 300}, Qt::NoButton);
    ASSERT_EQ(moves.commits.size(), 1u);
    EXPECT_EQ(moves.commits[0], std::make_tuple(0, 1.0, 0.6, 0.1));
    EXPECT_FALSE(overlay->dragging());
}

TEST_F(Overlay, HandleScalesWithinItsLimits)
{
    struct Case {
        const char* what;
        double scale;
        QPointF by;
        double committed;
    };
    // Both directions add up: 100 + 30 + 20 is 150 px, or 0.15. In the second case 50 - 60 would
    // be negative, so 20 px, or 0.02, remains.
    const Case cases[] = {
        {"30 right and 20 down widen by 50 px", 0.1, {30, 20}, 0.15},
        {"60 left stops at 20 px", 0.05, {-60, 0}, 0.02},
        {"far right and down stop at 1.5", 0.5, {2000, 2000}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so that the commit count below belongs to this case alone.
        moves = {};
        place({at(0.3, 0.3, c.scale)}, 0);
        const QPointF handle = overlay->handleRect().center();
        drag(handle, {handle + c.by});
        ASSERT_EQ(moves.commits.size(), 1u);
        EXPECT_NEAR(std::get<3>(moves.commits[0]), c.committed, 1e-9);
        EXPECT_EQ(std::get<1>(moves.commits[0]), 0.3); // the place stays
    }
}

TEST_F(Overlay, TapsSelectAndBoxesKeepTheirLimits)
{
    place({at(0.2, 0.5, 0.001), at(0.7, 0.5, 0.9)}, std::nullopt);
    // A scale of 0.001 would be 1 px, too small to hit, so the box is drawn 8 px wide.
    EXPECT_EQ(overlay->boxOf(0).width(), 8.0);
    aspect = 3; // 900 wide, 2700 high limited to twice the height
    EXPECT_EQ(overlay->boxOf(1).size(), QSizeF(900, 1000));
    aspect = 1;
    // The pointer does not travel, so this counts as a tap: it selects and commits nothing.
    drag({200, 250}, {{200, 250}});
    EXPECT_EQ(moves.selects, std::vector<int>{0});
    EXPECT_TRUE(moves.commits.empty());
}

TEST(LiveSticker, EngineIndexSkipsStickersWithoutTheirFile)
{
    testsupport::IsolatedHome home;
    const QString present = home.path("s.png");
    QImage(4, 4, QImage::Format_ARGB32).save(present);
    StepData step = stickerTestStep();
    StickerItem missing;
    missing.type = QStringLiteral("image");
    missing.imagePath = home.path("gone.png");
    StickerItem image = missing;
    image.imagePath = present;
    StickerItem text;
    text.pngPath = present;
    step.stickers = {missing, image, text};
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 0), std::nullopt);
    // The engine counts just the stickers whose file exists, so the missing one shifts those
    // behind it down by one. Passing the list position on would move the wrong sticker.
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 1), 0);
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 2), 1);
}

} // namespace
