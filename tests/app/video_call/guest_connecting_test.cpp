// The connecting badge and the pulsing dot as drawn: the ring grows to its progress, the
// dot's alpha swings, and both sizes of the badge as pictures in <build>/screenshots.
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/widgets/guest_connecting.h"
#include "support/event_wait.h"

namespace {

TEST(GuestConnecting, TheRingMovesToItsProgressAndTheDotPulses)
{
    QWidget panel;
    panel.setStyleSheet(QStringLiteral("background:#1b1f27"));
    auto* row = new QHBoxLayout(&panel);
    auto* full = new GuestConnectingBadge(false);
    auto* compact = new GuestConnectingBadge(true);
    auto* dot = new GuestPulsingDot(8);
    full->setProgress(25);
    full->setStage(QStringLiteral("Opened the link — admit them"));
    compact->setProgress(170); // shown clamped
    compact->setStage(QStringLiteral("Connecting video"));
    row->addWidget(full);
    row->addWidget(compact);
    row->addWidget(dot);
    panel.resize(420, 160);
    panel.show();
    EXPECT_EQ(compact->progress(), 100);
    ASSERT_TRUE(testsupport::waitUntil([&] { return full->shownFraction() == 0.25 && compact->shownFraction() == 1.0; }, 5000));
    double low = 1, high = 0;
    testsupport::waitUntil([&] {
        low = std::min(low, dot->alpha());
        high = std::max(high, dot->alpha());
        return low < 0.4 && high > 0.9;
    }, 5000);
    EXPECT_LT(low, 0.4);
    EXPECT_GT(high, 0.9);

    // A new value moves on from where the ring stands.
    full->setProgress(70);
    ASSERT_TRUE(testsupport::waitUntil([&] { return full->shownFraction() > 0.25 && full->shownFraction() < 0.7; }, 5000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return full->shownFraction() == 0.7; }, 5000));

    EXPECT_TRUE(testsupport::saveShot(&panel, QStringLiteral("guest_connecting_badges")));
    // Amber ink where the full badge's arc runs (its top centre).
    const QImage badge = full->grab().toImage();
    bool amber = false;
    for (int y = 0; y < badge.height() / 3 && !amber; ++y)
        for (int x = badge.width() / 2 - 3; x <= badge.width() / 2 + 3; ++x) {
            const QColor c = badge.pixelColor(x, y);
            amber = amber || (c.red() > 200 && c.green() > 140 && c.blue() < 80);
        }
    EXPECT_TRUE(amber);
}

} // namespace
