/*
 * Assembles the desktop sidebar from parts shared with the phone layout and passes their clicks on
 * as its own signals. The owner feeds it: setUser() fills the user card, setFacts() rebuilds the
 * account entries and the foot, and setCurrentTab() and setMenuKey() move the two separate
 * highlights. A click does not move a highlight by itself. Tab numbers are those of
 * FuturisticBottomBar, so both layouts can be driven by the same index.
 */
#include "app/screens/user_panel/panel_sidebar.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/reseller_registry.h"
#include "app/screens/user_panel/account_menu_foot.h"
#include "app/screens/user_panel/account_menu_list.h"
#include "app/screens/user_panel/futuristic_bottom_bar.h"
#include "app/screens/user_panel/panel_avatar.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/widgets/themed_style.h"

namespace {

// The 36 by 36 brand mark: a rounded square on the primary-to-tertiary gradient with a
// white play symbol.
class SidebarBrandMark : public QWidget {
public:
    explicit SidebarBrandMark(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 36, 36);
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.tertiary.isValid() ? c.tertiary : c.secondary);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(rect(), 9, 9);
        p.setBrush(Qt::white);
        // Fixed points that fit the 36 by 36 size. The triangle's centre of gravity is (14 + 14 +
        // 26) / 3 = 18 across and 18 down, the middle of the mark.
        const QPointF play[] = {{14, 11}, {14, 25}, {26, 18}};
        p.drawPolygon(play, 3);
    }
};

// Shared by the account list and the foot, so the rows of both line up. The values follow the
// order of Look's fields: symbol 18, font 12, weight 400, bar 14, height 36.
PanelMenuButton::Look sidebarAccountLook()
{
    return PanelMenuButton::Look{18, 12, 400, 14, 36};
}

// The navigation entries of the sidebar: the tabs without Create.
constexpr int kSidebarNavTabs[] = {0, 1, 3, 4};

} // namespace

PanelSidebar::PanelSidebar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("panelSidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    // The right margin is one pixel wider than the left because paintEvent() draws the border line
    // in the last pixel column, which the children must not cover.
    column->setContentsMargins(8, 16, 9, 8);
    column->setSpacing(6);
    column->addWidget(buildBrandRow());
    column->addWidget(buildUserCard());
    column->addWidget(AccountMenuList::divider(this));
    column->addWidget(buildNavigation());
    column->addWidget(sectionTitle(QStringLiteral("ACCOUNT"), this));

    list_ = new AccountMenuList(QStringLiteral("sidebar"), sidebarAccountLook(), this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarAccountScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list_);
    // The account list takes all spare height and scrolls when it is too long, so the foot stays
    // at the bottom.
    column->addWidget(scroll, 1);

    foot_ = new AccountMenuFoot(QStringLiteral("sidebar"), AccountMenu::Place::sidebar, sidebarAccountLook(), this);
    column->addWidget(foot_);

    connect(list_, &AccountMenuList::chosen, this, &PanelSidebar::entryChosen);
    connect(foot_, &AccountMenuFoot::adminSwitchChosen, this, &PanelSidebar::adminSwitchChosen);
    connect(foot_, &AccountMenuFoot::logoutChosen, this, &PanelSidebar::logoutChosen);
}

QLabel* PanelSidebar::sectionTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("sidebarSection:") + text);
    label->setStyleSheet(QStringLiteral("font-size: 10px; letter-spacing: 1.2px; font-weight: 600; color: %1; padding-left: 12px;")
                             .arg(AppTheme::current().colors.onSurfaceVariant.name()));
    return label;
}

QWidget* PanelSidebar::buildBrandRow()
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 8, 8);
    h->addWidget(new SidebarBrandMark(row));
    const auto name = ResellerRegistry::current().displayName;
    // The name is handed over with its length, so it need not end in a null character.
    auto* label = new QLabel(QString::fromUtf8(name.data(), qsizetype(name.size())), row);
    label->setObjectName(QStringLiteral("sidebarBrandName"));
    label->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    h->addWidget(label, 1);
    return row;
}

QWidget* PanelSidebar::buildUserCard()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("sidebarUserCard"));
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(8, 6, 8, 6);
    avatar_ = new PanelAvatar(40, 18, card);
    avatar_->setObjectName(QStringLiteral("sidebarAvatar"));
    ThemedStyle::follow(avatar_, [avatar = avatar_] {
        const ThemeColors& now = AppTheme::current().colors;
        avatar->setColours(now.primaryContainer, now.onPrimaryContainer);
    });
    h->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    name_ = new QLabel(card);
    name_->setObjectName(QStringLiteral("sidebarUserName"));
    name_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    email_ = new QLabel(card);
    email_->setObjectName(QStringLiteral("sidebarUserEmail"));
    email_->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.onSurfaceVariant.name()));
    // Ignoring the text's own width keeps a long name or address from demanding more room than the
    // fixed-width sidebar has.
    for (QLabel* l : {name_, email_})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name_);
    texts->addWidget(email_);
    h->addLayout(texts, 1);
    return card;
}

QWidget* PanelSidebar::buildNavigation()
{
    navigation_ = new QWidget(this);
    navigation_->setObjectName(QStringLiteral("sidebarNavigation"));
    auto* column = new QVBoxLayout(navigation_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(sectionTitle(QStringLiteral("NAVIGATION"), navigation_));
    const auto& items = FuturisticBottomBar::navItems();
    for (int tab : kSidebarNavTabs) {
        const PanelNavItem& item = items[size_t(tab)];
        auto* button = new PanelMenuButton(item.outlined, item.label, PanelMenuButton::Look{18, 13, 400, 18, 38}, navigation_);
        button->setHighlightSymbol(item.filled);
        button->setObjectName(QStringLiteral("sidebarNav:") + item.label);
        // The tab number is stored on the button because it differs from the place in navButtons_:
        // Favourites is third there, at index 2, but is tab 3.
        button->setProperty("tab", tab);
        connect(button, &QAbstractButton::clicked, this, [this, tab] { emit tabChosen(tab); });
        column->addWidget(button);
        navButtons_.push_back(button);
    }
    column->addSpacing(4);
    column->addWidget(AccountMenuList::divider(navigation_));
    return navigation_;
}

// The avatar gets the name as given, so an empty one shows "?" beside the label "User".
void PanelSidebar::setUser(const QString& name, const QString& email)
{
    avatar_->setName(name);
    const QString shown = PanelAvatar::shownName(name);
    // The margins and the avatar take 8 + 9 + 8 + 8 + 40 = 73 pixels, so subtracting 90 leaves 17
    // for the gap between avatar and text. The tooltip holds the full text.
    name_->setText(name_->fontMetrics().elidedText(shown, Qt::ElideRight, kWidth - 90));
    name_->setToolTip(shown);
    email_->setText(email_->fontMetrics().elidedText(email, Qt::ElideRight, kWidth - 90));
    email_->setToolTip(email);
}

// The account buttons are made anew here, which loses their highlight; setMenuKey() has to follow
// if an entry should stay marked.
void PanelSidebar::setFacts(const AccountMenuFacts& facts)
{
    list_->setItems(AccountMenu::items(facts, AccountMenu::Place::sidebar));
    foot_->setFacts(facts);
}

void PanelSidebar::setNewsBlocked(bool blocked)
{
    // Hides the section title and the closing divider along with the tabs, as they are children of
    // the same widget; the account entries stay.
    navigation_->setVisible(!blocked);
}

// A number without a button here, such as 2 for Create, clears the highlight from the navigation.
void PanelSidebar::setCurrentTab(int tab)
{
    for (PanelMenuButton* b : navButtons_)
        b->setHighlighted(b->property("tab").toInt() == tab);
}

// Entries are matched by their label text, and an empty text clears the mark. The navigation
// highlight is not touched.
void PanelSidebar::setMenuKey(const QString& label)
{
    list_->setHighlighted(label);
}

void PanelSidebar::paintEvent(QPaintEvent*)
{
    const ThemeColors& c = AppTheme::current().colors;
    QPainter p(this);
    p.fillRect(rect(), c.surfaceContainer);
    p.setPen(c.outlineVariant);
    p.drawLine(width() - 1, 0, width() - 1, height());
}
