#include "app/screens/account_page_layouts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/config/app_theme.h"
#include "app/widgets/account_chrome.h"
#include "app/widgets/reseller_support_card.h"

namespace {

QScrollArea* scroller(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

} // namespace

AccountPageLayouts::AccountPageLayouts(QWidget* page, QWidget* form, Options options, std::function<void()> onBack)
    : page_(page), form_(form), options_(std::move(options))
{
    layouts_ = new QStackedLayout(page);
    wideView_ = buildWide(onBack);
    narrowView_ = buildNarrow(onBack);
    layouts_->addWidget(wideView_);
    layouts_->addWidget(narrowView_);
    apply();
}

QWidget* AccountPageLayouts::buildWide(const std::function<void()>& onBack)
{
    const QString& prefix = options_.prefix;
    auto* view = new QWidget;
    auto* h = new QHBoxLayout(view);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* branding = new AccountBrandingPanel(prefix, view);
    h->addWidget(branding, 1);

    auto* right = new QWidget(view);
    right->setObjectName(prefix + QStringLiteral("WideRight"));
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(24, 16, 24, 16);
    auto* back = AccountChrome::backButton(right, AppTheme::current().colors.onSurface, prefix + QStringLiteral("Back"));
    QObject::connect(back, &QToolButton::clicked, page_, onBack);
    rv->addWidget(back, 0, Qt::AlignLeft);

    auto* scroll = scroller(right);
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(inner);
    column->setMaximumWidth(options_.columnWidth);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    cv->addWidget(AccountChrome::heading(options_.title, 30, true, column));
    cv->addSpacing(6);
    auto* sub = AccountChrome::heading(options_.subtitle, 15, false, column);
    sub->setProperty("role", QStringLiteral("secondary"));
    cv->addWidget(sub);
    cv->addSpacing(24);
    wideSlot_ = new QVBoxLayout;
    wideSlot_->setContentsMargins(0, 0, 0, 0);
    cv->addLayout(wideSlot_);

    ResellerSupportCard::Options card;
    card.title = QStringLiteral("Need help?");
    card.dark = options_.supportOnBranding;
    auto* support = new ResellerSupportCard(card, column);
    support->setObjectName(prefix + QStringLiteral("SupportCard"));
    if (options_.supportOnBranding) {
        branding->addBelow(support, 340);
    } else {
        cv->addSpacing(20);
        cv->addWidget(support);
    }
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    iv->addStretch(1);
    iv->addLayout(centre);
    iv->addStretch(1);
    scroll->setWidget(inner);
    rv->addWidget(scroll, 1);
    h->addWidget(right, 1);
    return view;
}

QWidget* AccountPageLayouts::buildNarrow(const std::function<void()>& onBack)
{
    const QString& prefix = options_.prefix;
    auto* view = new QWidget;
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new AccountHeaderBand(prefix + QStringLiteral("Header"), view);
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(16, 12, 24, 28);
    hv->setSpacing(4);
    auto* back = AccountChrome::backButton(header, Qt::white, prefix + QStringLiteral("Back"));
    QObject::connect(back, &QToolButton::clicked, page_, onBack);
    hv->addWidget(back, 0, Qt::AlignLeft);
    auto* title = AccountChrome::heading(options_.title, 28, true, header);
    title->setStyleSheet(QStringLiteral("color: white;"));
    auto* sub = AccountChrome::heading(options_.subtitle, 15, false, header);
    sub->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 200);"));
    title->setContentsMargins(8, 0, 0, 0);
    sub->setContentsMargins(8, 0, 0, 0);
    hv->addWidget(title);
    hv->addWidget(sub);
    v->addWidget(header);

    auto* scroll = scroller(view);
    auto* inner = new QWidget;
    auto* iv = new QVBoxLayout(inner);
    iv->setContentsMargins(16, 24, 16, 24);
    narrowColumn_ = new QWidget(inner);
    narrowSlot_ = new QVBoxLayout(narrowColumn_);
    narrowSlot_->setContentsMargins(0, 0, 0, 0);
    iv->addWidget(narrowColumn_, 0, Qt::AlignHCenter | Qt::AlignTop);
    iv->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);

    ResellerSupportCard::Options card;
    card.title = QStringLiteral("Need help?");
    card.compact = true;
    auto* support = new ResellerSupportCard(card, view);
    support->setObjectName(prefix + QStringLiteral("SupportFooter"));
    v->addWidget(support);
    return view;
}

bool AccountPageLayouts::apply()
{
    const int width = page_->width();
    const bool wide = width > kWideAbove;
    if (wide != wide_ || !placed_) {
        wide_ = wide;
        placed_ = true;
        (wide_ ? wideSlot_ : narrowSlot_)->addWidget(form_);
        form_->show();
        layouts_->setCurrentWidget(wide_ ? wideView_ : narrowView_);
    }
    if (!wide_) {
        narrowColumn_->setMinimumWidth(0);
        narrowColumn_->setMaximumWidth(QWIDGETSIZE_MAX);
        const bool fixed = options_.narrowFixedAbove > 0 && width > options_.narrowFixedAbove;
        narrowColumn_->setFixedWidth(fixed ? options_.columnWidth : std::max(0, width - 32));
    }
    return wide_;
}
