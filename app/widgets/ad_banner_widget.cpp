/*
 * Keeps an advertisement slot at zero size and hidden, by passing both its size and its visibility
 * through hasAd().
 */
#include "app/widgets/ad_banner_widget.h"

AdBannerWidget::AdBannerWidget(QSize bannerSize, QWidget* parent) : QWidget(parent), bannerSize_(bannerSize)
{
    setObjectName(QStringLiteral("adBanner"));
    setFixedSize(sizeHint());
    setVisible(false);
}

QSize AdBannerWidget::sizeHint() const { return hasAd() ? bannerSize_ : QSize(0, 0); }

void AdBannerWidget::setVisible(bool visible)
{
    QWidget::setVisible(visible && hasAd());
}
