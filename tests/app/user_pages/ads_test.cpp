// Advertisements are off: the service answers at once and banner slots take no room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/services/ad_service.h"
#include "app/widgets/ad_banner_widget.h"
#include "support/run_task.h"

namespace {

// Exercises advertising in its switched-off state from two sides. The first test asks AdService
// for both kinds of full-screen ad and expects tasks that are already finished. The second builds
// one list twice, with and without AdBannerWidget slots, and compares label geometry after layout.
TEST(Ads, TheServiceAnswersAtOnceWithoutShowingAnything)
{
    AdService& ads = AdService::instance();
    EXPECT_FALSE(ads.shouldShowAds());
    QCoro::Task<bool> interstitial = ads.showInterstitial();
    QCoro::Task<bool> rewarded = ads.showRewarded();
    EXPECT_TRUE(interstitial.isReady()) << "no wait before the caller's next step";
    EXPECT_TRUE(rewarded.isReady());
    EXPECT_FALSE(testsupport::run(std::move(interstitial)));
    EXPECT_TRUE(testsupport::run(std::move(rewarded))) << "leave to go on";
}

TEST(Ads, AListWithSlotsLaysOutLikeTheSameListWithout)
{
    const auto build = [](bool withSlots) {
        auto* list = new QWidget;
        auto* v = new QVBoxLayout(list);
        // A non-zero gap matters: a slot still counted by the layout would push later items down
        // by 12 pixels even at zero height.
        v->setSpacing(12);
        for (int i = 0; i < 3; ++i) {
            if (withSlots)
                v->addWidget(new AdBannerWidget(i == 1 ? QSize(300, 250) : QSize(320, 50)));
            auto* item = new QLabel(QStringLiteral("Item %1").arg(i));
            item->setObjectName(QStringLiteral("item%1").arg(i));
            v->addWidget(item);
        }
        // The stretch takes the spare height, so labels are not enlarged to fill 500 pixels.
        v->addStretch(1);
        list->resize(400, 500);
        list->show();
        return std::unique_ptr<QWidget>(list);
    };
    const auto plain = build(false);
    const auto slotted = build(true);
    for (AdBannerWidget* slot : slotted->findChildren<AdBannerWidget*>())
        slot->show(); // a caller showing a slot changes nothing
    // Pending layout requests, including those caused by show() above, must run before geometries
    // are compared.
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("item%1").arg(i);
        EXPECT_EQ(slotted->findChild<QLabel*>(name)->geometry(), plain->findChild<QLabel*>(name)->geometry()) << i;
    }
    for (AdBannerWidget* slot : slotted->findChildren<AdBannerWidget*>()) {
        EXPECT_FALSE(slot->isVisible());
        EXPECT_EQ(slot->size(), QSize(0, 0));
    }
}

} // namespace
