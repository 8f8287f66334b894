/*
 * Builds the widgets that browsing screens are put together from, each returned without a parent
 * so that the layout it is added to takes it over. The larger views are composed of small helpers:
 * text comes from centredText, line icons from browseIconLabel and filled buttons from pillButton.
 * Colours are read from the theme in force while a view is being built. swapPage then exchanges
 * one finished view for another inside a stacked layout. Callbacks are moved into the click
 * connections, so they live as long as the view that holds the button.
 */
#include "app/widgets/browse_state_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/themed_style.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"

namespace BrowseStateViews {

namespace {
const ThemeColors& browseColours()
{
    return AppTheme::current().colors;
}

QLabel* browseIconLabel(BrowseIcons::Line icon, int size, const QColor& colour)
{
    auto* l = new QLabel;
    l->setPixmap(BrowseIcons::line(icon, size, colour));
    l->setAlignment(Qt::AlignCenter);
    return l;
}
} // namespace

// `opacity` (0 to 1) becomes the alpha of the theme's text colour. It is written as #AARRGGBB,
// since a plain name() would drop it: 0.8 gives an alpha of cc, 204 of 255. Callers that want a
// single line or another alignment change the label afterwards, as topBar and sectionHeader do.
QLabel* centredText(const QString& text, int px, double opacity, bool bold)
{
    auto* l = new QLabel(text);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    QColor c = browseColours().onSurface;
    c.setAlphaF(opacity);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
    return l;
}

QWidget* topBar(QWidget* screen, const QString& title, QWidget* action)
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("browseTopBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("browseBack"));
    back->setIcon(ScreenIcons::backArrow(browseColours().onSurface));
    back->setIconSize(QSize(22, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    // `screen` is the context object, so the connection ends with it and the lambda cannot meet a
    // deleted screen. The navigator is looked up at the click, so the bar can be built before the
    // screen is in one; without a navigator the click does nothing.
    QObject::connect(back, &QToolButton::clicked, screen, [screen] {
        if (Navigator* nav = Navigator::of(screen))
            nav->pop();
    });
    auto* label = centredText(title, 16, 1.0, true);
    label->setObjectName(QStringLiteral("browseTitle"));
    label->setWordWrap(false);
    row->addWidget(back);
    row->addWidget(label, 1);
    if (action) {
        row->addWidget(action);
    } else {
        // As wide as the back button, so the stretched title stays centred in the bar when no
        // action balances it.
        row->addSpacing(back->sizeHint().width());
    }
    return bar;
}

void swapPage(QStackedLayout* stack, QWidget*& slot, QWidget* view)
{
    stack->replaceWidget(slot, view);
    // Deleted later, not at once: the swap may be started by a button on the old page, such as the
    // Retry of failure, whose click is still being handled.
    slot->deleteLater();
    slot = view;
    stack->setCurrentWidget(view);
}

QPushButton* pillButton(const QString& label, std::optional<BrowseIcons::Line> icon)
{
    const ThemeColors& c = browseColours();
    auto* b = new QPushButton(label);
    if (icon)
        b->setIcon(QIcon(BrowseIcons::line(*icon, 18, c.onSecondaryContainer)));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                    " padding: 8px 18px; font-weight: 600; }"
                                    "QPushButton:disabled { background: %3; color: %4; }")
                         .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name(),
                              c.surfaceContainerHigh.name(), c.outline.name()));
    return b;
}

// `retry` must hold a function: it is called unchecked, and an empty std::function throws. The
// equal stretches above and below keep the group in the middle of whatever height the view gets.
QWidget* failure(const QString& message, std::function<void()> retry, int iconSize)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("browseFailure"));
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    l->addWidget(browseIconLabel(BrowseIcons::Line::offline, iconSize, browseColours().onSurfaceVariant));
    auto* text = centredText(message, 13, 0.8);
    text->setObjectName(QStringLiteral("failureText"));
    l->addWidget(text);
    auto* button = pillButton(QObject::tr("Retry"), BrowseIcons::Line::refresh);
    button->setObjectName(QStringLiteral("retryButton"));
    QObject::connect(button, &QPushButton::clicked, w, [retry = std::move(retry)] { retry(); });
    l->addWidget(button, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

QWidget* empty(BrowseIcons::Line icon, const QString& text, int iconSize, const QString& second, QWidget* extra)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("browseEmpty"));
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    l->addWidget(browseIconLabel(icon, iconSize, browseColours().onSurfaceVariant));
    auto* first = centredText(text, 14);
    first->setObjectName(QStringLiteral("emptyText"));
    l->addWidget(first);
    if (!second.isEmpty())
        // Fainter than the first line, yet 4.5:1 on the page.
        l->addWidget(centredText(second, 12, 0.72));
    if (extra)
        l->addWidget(extra, 0, Qt::AlignHCenter);
    l->addStretch();
    return w;
}

// An absent `count` leaves the pill out, while a count of 0 still shows "0". A null `seeAll`
// leaves the button out, so its click handler needs no check.
QWidget* sectionHeader(BrowseIcons::Line icon, const QString& title, std::optional<int> count,
                       std::function<void()> seeAll)
{
    const ThemeColors& c = browseColours();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("sectionHeader"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(4, 6, 4, 2);
    row->setSpacing(8);
    auto* badge = browseIconLabel(icon, 18, c.primary);
    // Leaves 6 px round the 18 px icon: (30 - 18) / 2.
    badge->setFixedSize(30, 30);
    // The line icon has no fully covered pixel to tell its colour by after a change of
    // theme: drawn again in the accent of the theme in force.
    ThemedStyle::follow(badge, [badge, icon] { badge->setPixmap(BrowseIcons::line(icon, 18, AppTheme::current().colors.primary)); });
    QColor tint = c.primary;
    tint.setAlphaF(0.14);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge);
    auto* label = centredText(title, 16, 1.0, true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(label);
    if (count) {
        auto* pill = centredText(QString::number(*count), 11, 0.9, true);
        pill->setObjectName(QStringLiteral("sectionCount"));
        // The container pair reads in both appearances (the accent on its own tint read 3.9:1).
        pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 1px 8px;")
                                .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
        row->addWidget(pill);
    }
    // Takes up the spare width, which keeps the title and pill at the left and See All at the
    // right edge.
    row->addStretch(1);
    if (seeAll) {
        auto* button = pillButton(QObject::tr("See All"));
        button->setObjectName(QStringLiteral("seeAll"));
        QObject::connect(button, &QPushButton::clicked, w, [seeAll = std::move(seeAll)] { seeAll(); });
        row->addWidget(button);
    }
    return w;
}

} // namespace BrowseStateViews
