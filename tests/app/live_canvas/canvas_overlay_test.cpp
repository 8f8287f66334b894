// The canvas overlay as the pointer meets it: topmost first, pass-through items never
// hit, a click apart from a drag, one wheel handler per event, and a drag that survives
// the list being rebuilt under it; its items drawn once for each list, however often the
// picture under them repaints.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "canvas_fixtures.h"

using namespace canvasfixtures;

TEST(CanvasOverlay, TopmostFirstClicksDragsAndTheWheel)
{
    PcOverlay overlay;
    overlay.resize(300, 100);
    std::vector<std::string> log;
    const auto item = [&](const char* key, QRectF rect) {
        PcOverlayItem i;
        i.key = QString::fromLatin1(key);
        i.rect = rect;
        const std::string k = key;
        i.onPress = [&log, k](QPointF, Qt::KeyboardModifiers) { log.push_back(k + ".press"); };
        i.onClick = [&log, k](QPointF, Qt::KeyboardModifiers) { log.push_back(k + ".click"); };
        i.onDragStart = [&log, k](QPointF, Qt::KeyboardModifiers) { log.push_back(k + ".start"); };
        i.onDragEnd = [&log, k](QPointF, Qt::KeyboardModifiers) { log.push_back(k + ".end"); };
        return i;
    };
    PcOverlayItem glass = item("glass", QRectF(0, 0, 300, 100));
    glass.passThrough = true;
    PcOverlayItem lower = item("lower", QRectF(0, 0, 150, 100));
    lower.onWheel = [&](QPointF, double, double dy, Qt::KeyboardModifiers) {
        log.push_back("lower.wheel");
        return dy != 0;
    };
    PcOverlayItem upper = item("upper", QRectF(100, 0, 150, 100));
    upper.onWheel = [&](QPointF, double, double, Qt::KeyboardModifiers) {
        log.push_back("upper.wheel");
        return false;   // not taken: the item below gets it
    };
    overlay.setItems({lower, upper, glass});

    struct Row {
        const char* name;
        QPointF at;
        const char* hit;   // "" for none
    };
    for (const Row& r : {Row{"only the lower", QPointF(50, 50), "lower"}, Row{"both: the upper", QPointF(120, 50), "upper"},
                         Row{"the glass alone is never hit", QPointF(280, 50), ""}}) {
        const PcOverlayItem* hit = overlay.itemAt(r.at);
        EXPECT_EQ(hit ? hit->key.toStdString() : std::string(), r.hit) << r.name;
    }

    // A press and release in place is a click; a move past the slop makes it a drag.
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(50, 50));
    sendMouse(overlay, QEvent::MouseMove, QPointF(51, 51));
    sendMouse(overlay, QEvent::MouseButtonRelease, QPointF(51, 51));
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(120, 50));
    sendMouse(overlay, QEvent::MouseMove, QPointF(130, 50));
    sendMouse(overlay, QEvent::MouseButtonRelease, QPointF(130, 50));
    EXPECT_EQ(log, (std::vector<std::string>{"lower.press", "lower.click", "upper.press", "upper.start", "upper.end"}));

    // The upper item passes the wheel on; the lower one takes it, once.
    log.clear();
    EXPECT_TRUE(sendWheel(overlay, QPointF(120, 50), 120));
    EXPECT_EQ(log, (std::vector<std::string>{"upper.wheel", "lower.wheel"}));
    log.clear();
    EXPECT_FALSE(sendWheel(overlay, QPointF(280, 50), 120)) << "nothing there: the work area gets it";
    EXPECT_TRUE(log.empty());
}

TEST(CanvasOverlay, ARebuildDuringADragKeepsTheDrag)
{
    PcOverlay overlay;
    overlay.resize(400, 300);
    QPointF boxAt(20, 20);
    int builds = 0;
    int ends = 0;
    // The box item as every build makes it anew, at the box's position of the moment.
    std::function<void()> build;
    build = [&] {
        ++builds;
        PcOverlayItem box;
        box.key = QStringLiteral("boxdrag_0");
        box.rect = QRectF(boxAt, QSizeF(60, 40));
        box.onDragMove = [&](QPointF delta, QPointF, Qt::KeyboardModifiers) {
            boxAt += delta;
            build();   // the state changed: the overlay gets a new list
        };
        box.onDragEnd = [&](QPointF, Qt::KeyboardModifiers) { ++ends; };
        PcOverlayItem other;
        other.key = QStringLiteral("boxdrag_1");
        other.rect = QRectF(200, 20, 60, 40);
        overlay.setItems({box, other});
    };
    build();
    sendMouse(overlay, QEvent::MouseButtonPress, QPointF(30, 30));
    for (int x = 40; x <= 240; x += 20)
        sendMouse(overlay, QEvent::MouseMove, QPointF(x, 30));
    // The pointer now lies over the other box: the drag still belongs to the first.
    EXPECT_EQ(overlay.draggedKey(), QStringLiteral("boxdrag_0"));
    sendMouse(overlay, QEvent::MouseButtonRelease, QPointF(240, 30));
    EXPECT_EQ(boxAt, QPointF(230, 20));
    EXPECT_GT(builds, 10);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(overlay.draggedKey());
}

// The program picture under the overlay repaints with every picture, and the overlay with
// it: the items are drawn once for each list they are given, and what shows is the list of
// the moment.
TEST(CanvasOverlay, ItemsAreDrawnOnceForEachListWhileThePictureUnderThemRepaints)
{
    QWidget surface;
    surface.resize(200, 100);
    QWidget picture(&surface);
    picture.setGeometry(0, 0, 200, 100);
    picture.setAutoFillBackground(true);
    QPalette grey = picture.palette();
    grey.setColor(QPalette::Window, Qt::gray);
    picture.setPalette(grey);
    PcOverlay overlay(&surface);
    overlay.setGeometry(0, 0, 200, 100);
    const auto square = [](QColor colour) {
        PcOverlayItem item;
        item.key = QStringLiteral("square");
        item.rect = QRectF(10, 10, 40, 30);
        item.paint = [colour](QPainter& p, const QRectF& r) { p.fillRect(r, colour); };
        return std::vector<PcOverlayItem>{item};
    };
    const auto shown = [&](QPoint at) { return surface.grab().toImage().pixelColor(at); };

    overlay.setItems(square(Qt::red));
    EXPECT_EQ(shown(QPoint(20, 20)), QColor(Qt::red));
    const int drawn = overlay.itemDraws();
    // Each grab paints the surface whole, the picture and the overlay over it.
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(shown(QPoint(20, 20)), QColor(Qt::red));
    EXPECT_EQ(shown(QPoint(100, 60)), QColor(Qt::gray)) << "the picture shows around the items";
    EXPECT_EQ(overlay.itemDraws(), drawn) << "the items were drawn again for repaints of the picture";

    overlay.setItems(square(Qt::blue));
    EXPECT_EQ(shown(QPoint(20, 20)), QColor(Qt::blue));
    EXPECT_EQ(overlay.itemDraws(), drawn + 1);
}
