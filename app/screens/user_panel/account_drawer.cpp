/*
 * Lays a dimmed, panel-wide widget over its parent with a card at the left edge holding a header,
 * a scrolling list of entries and a foot. The owner fills it through setUser() and setFacts() and
 * shows it with open(). Choices in the list and the foot come in as signals, hide the drawer and
 * are then passed on as its own signals, so the drawer itself carries out no action. An event
 * filter on the panel keeps the size in step while it is shown.
 */
#include "app/screens/user_panel/account_drawer.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/screens/user_panel/account_menu_foot.h"
#include "app/screens/user_panel/account_menu_list.h"
#include "app/screens/user_panel/panel_avatar.h"
#include "app/widgets/themed_style.h"

namespace {

// The drawer header's diagonal gradient from the primary to the tertiary colour.
class DrawerHeader : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, c.primary);
        // A theme without a tertiary colour runs to its secondary one instead.
        g.setColorAt(1, c.tertiary.isValid() ? c.tertiary : c.secondary);
        QPainter(this).fillRect(rect(), g);
    }
};

// Given to both the list and the foot, so their rows match in symbol size, font and height.
PanelMenuButton::Look drawerEntryLook()
{
    PanelMenuButton::Look look;
    look.symbolSize = 22;
    look.fontPx = 14;
    look.fontWeight = 500;
    look.barHeight = 0;
    look.height = 46;
    return look;
}

} // namespace

AccountDrawer::AccountDrawer(QWidget* panel) : QWidget(panel), card_(new QWidget(this))
{
    setObjectName(QStringLiteral("accountDrawer"));
    // Needed for setFocus() in open() to bring the Escape key here.
    setFocusPolicy(Qt::StrongFocus);
    card_->setObjectName(QStringLiteral("accountDrawerCard"));
    // Without a background of its own the card would show the dimmed backdrop through.
    card_->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    list_ = new AccountMenuList(QStringLiteral("drawer"), drawerEntryLook(), card_);
    auto* scroll = new QScrollArea(card_);
    scroll->setObjectName(QStringLiteral("accountDrawerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list_);
    // Only the list stretches and scrolls; the header and the foot keep their places on a low
    // screen.
    column->addWidget(scroll, 1);

    foot_ = new AccountMenuFoot(QStringLiteral("drawer"), AccountMenu::Place::drawer, drawerEntryLook(), card_);
    column->addWidget(foot_);

    connect(list_, &AccountMenuList::chosen, this, [this](AccountEntry entry, const QString& label) {
        // Hidden before the signal goes out, so a receiver already finds isOpen() false.
        close();
        emit entryChosen(entry, label);
    });
    connect(foot_, &AccountMenuFoot::adminSwitchChosen, this, [this] {
        close();
        emit adminSwitchChosen();
    });
    connect(foot_, &AccountMenuFoot::logoutChosen, this, [this] {
        close();
        emit logoutChosen();
    });
    panel->installEventFilter(this);
    // An explicit hide, because a child left alone would appear together with its panel.
    hide();
}

QWidget* AccountDrawer::buildHeader()
{
    auto* header = new DrawerHeader(card_);
    header->setObjectName(QStringLiteral("accountDrawerHeader"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(20, 28, 20, 18);
    avatar_ = new PanelAvatar(60, 28, header);
    avatar_->setObjectName(QStringLiteral("drawerAvatar"));
    name_ = new QLabel(header);
    name_->setObjectName(QStringLiteral("drawerUserName"));
    email_ = new QLabel(header);
    email_->setObjectName(QStringLiteral("drawerUserEmail"));
    // The header takes the ink made for the primary colour: white on the light theme's
    // deep blue, dark on the dark theme's pale primary. Set as it stands: the themed style
    // sheets read a label as lying on the page, not on this gradient.
    ThemedStyle::follow(header, [this] {
        const ThemeColors& c = AppTheme::current().colors;
        avatar_->setColours(c.onPrimary, c.primary);
        name_->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(c.onPrimary.name()));
        QColor soft = c.onPrimary;
        soft.setAlphaF(0.85f);
        // HexArgb keeps the 85% opacity in the style sheet; the plain name() would drop the alpha.
        email_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(soft.name(QColor::HexArgb)));
    });
    column->addWidget(avatar_);
    column->addSpacing(10);
    column->addWidget(name_);
    column->addWidget(email_);
    return header;
}

void AccountDrawer::setUser(const QString& name, const QString& email)
{
    avatar_->setName(name);
    name_->setText(PanelAvatar::shownName(name));
    email_->setText(email);
}

// Both parts take the same facts, so the entries and the administration switch cannot disagree
// about the user.
void AccountDrawer::setFacts(const AccountMenuFacts& facts)
{
    list_->setItems(AccountMenu::items(facts, AccountMenu::Place::drawer));
    foot_->setFacts(facts);
}

void AccountDrawer::open()
{
    // Placed on each opening, as the filter ignores resizes of the panel while the drawer is
    // hidden.
    place();
    show();
    raise();
    setFocus();
}

void AccountDrawer::close()
{
    hide();
}

void AccountDrawer::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // At most 85% of the panel, so a strip of backdrop stays free to tap: a panel 320 wide gives a
    // card of 272, one 400 wide stops at 304. width() is already the new one, set by the line
    // above.
    card_->setGeometry(0, 0, std::min(kCardWidth, int(width() * 0.85)), height());
}

bool AccountDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    // The resize is only watched, not consumed, so the panel still handles it.
    return QWidget::eventFilter(watched, event);
}

void AccountDrawer::mousePressEvent(QMouseEvent* event)
{
    // A press on an empty spot of the card can pass up to the drawer too, hence the test of the
    // position.
    if (!card_->geometry().contains(event->position().toPoint()))
        close();
}

void AccountDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void AccountDrawer::paintEvent(QPaintEvent*)
{
    // Black at 110 of 255, about 43%. The card is a child and paints over it.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 110));
}
