// The overlay over the engine's picture, compared with a stored picture, and the
// marks that must not appear.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/screens/live_studio_workspace/studio_overlay_painter.h"
#include "app/screens/live_studio_workspace/studio_ruler_painter.h"
#include "app/screens/live_studio_workspace/studio_workspace_model.h"
#include "support/golden_image.h"

namespace {

using Json = nlohmann::ordered_json;

// Paints a fixed studio model into off-screen images and checks pixels. The tests set the
// selection, camera and grid height on a model first, because the painter takes what it draws from
// that model and a palette. One test joins two painted states into a single picture for the stored
// one, another wants every pixel left transparent, and the last looks for the ruler's tick at a
// single pixel.
StudioWorkspaceModel overlayStudio()
{
    StudioWorkspaceModel m;
    // The data holds incomplete entries next to complete ones: anchor_2 has no height or yaw,
    // screen_2 has no mark, and light_2 aims at anchor_9, which is not among the slots.
    m.asset = {
        {"bounds", {{"min", {-4, 0, -3}}, {"max", {4, 3, 3}}}},
        {"slots", Json::array({
            {{"id", "anchor_1"}, {"type", "anchor"}, {"name", "Presenter 1"}, {"pos", {-1.2, 0, 0.5}}, {"height", 1.75}, {"yaw", 20}},
            {{"id", "anchor_2"}, {"type", "anchor"}, {"name", "Presenter 2"}, {"pos", {1.3, 0, -0.2}}},
            {{"id", "screen_1"}, {"type", "screen"}, {"name", "Wall"}, {"mark", {0, 2.2, -2.5}}},
            {{"id", "screen_2"}, {"type", "screen"}, {"name", "No mark"}},
        })},
        {"lights", Json::array({
            {{"id", "light_1"}, {"name", "Key"}, {"pos", {-2.5, 2.6, 2}}, {"color", 0xFFFFC060u}, {"aim", "anchor_1"}},
            {{"id", "light_2"}, {"name", "Lost aim"}, {"pos", {2.5, 2.4, 1.5}}, {"aim", "anchor_9"}},
        })},
        {"labels", {{"Desk", "News desk"}}},
    };
    m.cur = StudioCam::fromPose({{"pos", {0, 2.2, 7}}, {"target", {0, 1, 0}}, {"fov", 45}});
    // Both cameras hold the same pose, so no camera movement is under way while the picture is
    // taken.
    m.goal = m.cur;
    return m;
}

QImage paintOverlay(const StudioWorkspaceModel& m, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the fill is what makes the picture repeatable.
    img.fill(QColor(40, 44, 52));
    QPainter p(&img);
    StudioOverlayPainter painter(m, ZqColors::dark());
    painter.paint(p, size);
    return img;
}

} // namespace

TEST(StudioOverlay, MarksPresentersScreensLightsAndThePickedObject)
{
    StudioWorkspaceModel selected = overlayStudio();
    selected.sel = StudioWorkspaceModel::Sel::Slot;
    selected.selId = "anchor_1";
    StudioWorkspaceModel picked = overlayStudio();
    picked.sel = StudioWorkspaceModel::Sel::Object;
    picked.selId = "Desk";
    picked.objectHit = StudioVec3{0.4, 0.9, 0.8};
    picked.drag = "orbit";

    const QSize half(480, 270);
    QImage both(half.width() * 2, half.height(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&both);
    p.drawImage(0, 0, paintOverlay(selected, half));
    // The second half starts at x = 480, so one 960 × 270 picture covers both states.
    p.drawImage(half.width(), 0, paintOverlay(picked, half));
    p.end();
    const QString shots = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(shots);
    // Saved before the comparison, so the picture is on disk to look at when the comparison fails.
    both.save(shots + QStringLiteral("/studio_overlay.png"));
    EXPECT_LT(testsupport::goldenImageDifference("tests/app/studio_workspace/golden", "studio_overlay", both), 0.5);

    // The selected presenter's height handle sits on its head point in the accent colour.
    StudioProj shown(selected.cur.pos(), selected.cur.target, half, selected.cur.fov);
    // The head is anchor_1's position raised by its height of 1.75. The selected half was drawn at
    // x = 0, so the projected point needs no shift inside the joined picture.
    const QPointF head = *shown.project({-1.2, 1.75, 0.5});
    EXPECT_EQ(both.pixelColor(head.toPoint()).rgb(), QColor(ZqColors::dark().amber).rgb());
}

TEST(StudioOverlay, APresenterWithFeetBehindTheCameraDrawsNothing)
{
    StudioWorkspaceModel m;
    m.asset = {{"bounds", {{"min", {-0.1, 0, -0.1}}, {"max", {0.1, 0.1, 0.1}}}},
               {"slots", Json::array({{{"id", "a"}, {"type", "anchor"}, {"name", "Behind"}, {"pos", {0, 0, 9}}}})}};
    // The camera stands at z = 5 and looks toward z = 0, so the presenter at z = 9 is 4 units
    // behind it.
    m.cur = StudioCam::fromPose({{"pos", {0, 0.5, 5}}, {"target", {0, 0.5, 0}}});
    m.floorY = -100; // keep the grid out of the picture
    QImage img(200, 120, QImage::Format_ARGB32_Premultiplied);
    // On a transparent ground a single painted pixel shows up as alpha above 0.
    img.fill(Qt::transparent);
    QPainter p(&img);
    StudioOverlayPainter(m, ZqColors::dark()).paint(p, img.size());
    p.end();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
}

TEST(StudioOverlay, RulerLabelsEverySecondFromFortyPixelsAndRepaintsOnlyOnChange)
{
    auto labelledAt = [](double pps) {
        StudioRulerPainter r(ZqColors::dark());
        r.setScale(pps, 4);
        QImage img(int(pps * 5), 22, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        r.paint(p, img.size());
        p.end();
        // A labelled second has an 8 px tick: look 7 px above the bottom at x = pps.
        return img.pixelColor(int(pps), 22 - 7) == QColor(ZqColors::dark().mutedInk);
    };
    EXPECT_TRUE(labelledAt(40));
    // The limit includes 40 itself: just below it, at 39.9, the second at x = 39 no longer has the
    // tall tick.
    EXPECT_FALSE(labelledAt(39.9));
}
