/*
 * Builds one column in two shapes picked by the mode: a head with the user, a scrolling list of
 * tabs, and two fixed entries below. The owner fills it with setUser and setTabs and marks a row
 * with setSelected. Clicks go out as signals only, so a click does not move the mark until the
 * owner calls back. A row is known by its position in the list last given to setTabs, and the
 * receiver must read positions against that same list.
 */
#include "app/screens/admin_panel/admin_panel_nav.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

namespace {
constexpr char kNavPrimary[] = "#1565c0";

QFrame* adminNavDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    ThemedStyle::set(line, QStringLiteral("color: #dddddd;"));
    return line;
}
} // namespace

AdminPanelNav::AdminPanelNav(Mode mode, QWidget* parent)
    : QWidget(parent), mode_(mode)
{
    setObjectName(mode == Mode::sidebar ? QStringLiteral("adminSidebar") : QStringLiteral("adminDrawerNav"));
    // A QWidget subclass needs this attribute to paint a background that comes from a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    // Selecting by object name keeps the background off the child widgets; the names must match
    // the two set above.
    ThemedStyle::set(this, QStringLiteral("#adminSidebar, #adminDrawerNav { background: #fafafa; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QWidget(this);
    // The casts give both arms one type, which the conditional operator needs, and the calls below
    // work on either direction.
    auto* headLayout = mode == Mode::sidebar ? static_cast<QBoxLayout*>(new QHBoxLayout(head))
                                             : static_cast<QBoxLayout*>(new QVBoxLayout(head));
    headLayout->setContentsMargins(16, 16, 16, 12);
    headLayout->setSpacing(mode == Mode::sidebar ? 10 : 4);
    const int diameter = mode == Mode::sidebar ? 40 : 56;
    avatar_ = new QLabel(head);
    avatar_->setObjectName(QStringLiteral("adminAvatar"));
    avatar_->setFixedSize(diameter, diameter);
    avatar_->setAlignment(Qt::AlignCenter);
    // Text size and corner radius follow the diameter: 40 gives 18px text and a 20px radius, 56
    // gives 26px and 28px. A radius of half the side turns the square label into a circle.
    ThemedStyle::set(avatar_, QStringLiteral("background: #d6e4ff; color: %1; font-weight: bold; font-size: %2px;"
                                          " border-radius: %3px;")
                               .arg(QLatin1String(kNavPrimary))
                               .arg(diameter / 2 - 2)
                               .arg(diameter / 2));
    headLayout->addWidget(avatar_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    name_ = new QLabel(head);
    name_->setObjectName(QStringLiteral("adminNavName"));
    ThemedStyle::set(name_, QStringLiteral("font-weight: 600; font-size: 14px;"));
    // Plain text shows a name that contains markup as typed instead of rendering it.
    name_->setTextFormat(Qt::PlainText);
    texts->addWidget(name_);
    // The sidebar has no e-mail line, so email_ stays null there and setUser has to test it.
    if (mode == Mode::drawer) {
        email_ = new QLabel(head);
        email_->setObjectName(QStringLiteral("adminNavEmail"));
        ThemedStyle::set(email_, QStringLiteral("color: #666666; font-size: 12px;"));
        email_->setTextFormat(Qt::PlainText);
        texts->addWidget(email_);
    }
    role_ = new QLabel(head);
    role_->setObjectName(QStringLiteral("adminNavRole"));
    role_->setTextFormat(Qt::PlainText);
    // Aligned left, the badge keeps the width of its text; otherwise its coloured background would
    // fill the column.
    if (mode == Mode::drawer)
        texts->addWidget(role_, 0, Qt::AlignLeft);
    else
        texts->addWidget(role_);
    headLayout->addLayout(texts, 1);
    column->addWidget(head);
    column->addWidget(adminNavDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("adminNavList"));
    items_ = new QVBoxLayout(list);
    items_->setContentsMargins(8, 6, 8, 6);
    items_->setSpacing(2);
    // This stretch pushes the rows to the top. It must stay the last item, because setTabs inserts
    // just before it.
    items_->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(adminNavDivider(this));

    userPanel_ = new QPushButton(QStringLiteral("User Panel"), this);
    userPanel_->setObjectName(QStringLiteral("adminUserPanelItem"));
    userPanel_->setIcon(GlyphIcons::themedIcon(QStringLiteral("⇄"), 20, QColor(QLatin1String(kNavPrimary))));
    userPanel_->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(userPanel_, QStringLiteral("QPushButton { text-align: left; padding: 10px 16px; border: none;"
                                             " color: %1; font-weight: 600; font-size: 14px; background: transparent; }"
                                             " QPushButton:hover { background: #eeeeee; }")
                                  .arg(QLatin1String(kNavPrimary)));
    connect(userPanel_, &QPushButton::clicked, this, &AdminPanelNav::userPanelChosen);
    column->addWidget(userPanel_);
    logout_ = new QPushButton(QStringLiteral("Logout"), this);
    logout_->setObjectName(QStringLiteral("adminLogoutItem"));
    logout_->setCursor(Qt::PointingHandCursor);
    styleItem(logout_, false, true);
    connect(logout_, &QPushButton::clicked, this, &AdminPanelNav::logoutChosen);
    column->addWidget(logout_);
    column->addSpacing(8);
}

void AdminPanelNav::setUser(const QString& name, const QString& email, const QString& roleLine, const QString& badge,
                            const QString& badgeStyle)
{
    // The initial is taken from the trimmed name, so "  anna" gives "A"; an empty or blank name
    // falls back to "A" too.
    avatar_->setText(name.trimmed().isEmpty() ? QStringLiteral("A") : name.trimmed().left(1).toUpper());
    name_->setText(name);
    name_->setToolTip(name);
    if (email_)
        email_->setText(email);
    // Callers pass both role texts every time and the mode picks one: the sidebar shows roleLine
    // in grey, the drawer shows badge with the caller's colours added to the common shape.
    if (mode_ == Mode::sidebar) {
        role_->setText(roleLine);
        ThemedStyle::set(role_, QStringLiteral("color: #666666; font-size: 12px;"));
    } else {
        role_->setText(badge);
        ThemedStyle::set(role_, QStringLiteral("font-size: 11px; font-weight: bold; padding: 2px 8px; border-radius: 8px; ")
                             + badgeStyle);
    }
}

// Replaces the whole list. The new rows start unselected, so the owner has to call setSelected
// afterwards.
void AdminPanelNav::setTabs(const std::vector<std::pair<QString, QString>>& titlesAndGlyphs)
{
    // Deleting a button also takes it out of the layout, which leaves only the stretch; the
    // pointers left in tabButtons_ are dropped right after.
    for (QPushButton* b : tabButtons_)
        delete b;
    tabButtons_.clear();
    int position = 0;
    for (const auto& [title, glyph] : titlesAndGlyphs) {
        // "&" would mark a shortcut letter on a button ("Crash & Debug").
        auto* item = new QPushButton(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")), items_->parentWidget());
        item->setObjectName(QStringLiteral("adminTabItem"));
        // styleItem reads the glyph back from this property on each restyle, so it has to be set
        // before the first call below.
        item->setProperty("glyph", glyph);
        item->setCursor(Qt::PointingHandCursor);
        styleItem(item, false, false);
        // The position is captured by value; a reference would see the counter after it has moved
        // on.
        connect(item, &QPushButton::clicked, this, [this, position] { emit tabChosen(position); });
        // The index is the place of the stretch: with two rows present count() is 3, so the third
        // row goes in at 2 and the stretch moves to 3.
        items_->insertWidget(items_->count() - 1, item);
        tabButtons_.push_back(item);
        ++position;
    }
}

// Restyles all rows, which also clears the earlier mark. A position outside the list, such as -1,
// leaves no row marked.
void AdminPanelNav::setSelected(int position)
{
    for (int i = 0; i < int(tabButtons_.size()); ++i)
        styleItem(tabButtons_[size_t(i)], i == position, false);
}

QString AdminPanelNav::avatarText() const { return avatar_->text(); }
QString AdminPanelNav::roleText() const { return role_->text(); }

// Icon and text share one ink, so both change together when the mark moves. The logout flag wins
// over selected for the ink and brings its own glyph, while a tab row must already carry the
// "glyph" property.
void AdminPanelNav::styleItem(QPushButton* item, bool selected, bool logout)
{
    const QString ink = logout ? QStringLiteral("#c62828") : selected ? QLatin1String(kNavPrimary) : QStringLiteral("#212121");
    const QString glyph = logout ? QStringLiteral("⎋") : item->property("glyph").toString();
    item->setIcon(GlyphIcons::themedIcon(glyph, 20, QColor(ink)));
    item->setIconSize(QSize(20, 20));
    item->setProperty("selected", selected);
    // Passing the four texts in one arg call fills all places in a single pass, so an inserted
    // text is not searched for further place markers.
    ThemedStyle::set(item, QStringLiteral("QPushButton { text-align: left; padding: 9px 12px; border: none; border-radius: 8px;"
                                       " color: %1; font-size: 14px; font-weight: %2; background: %3; }"
                                       " QPushButton:hover { background: %4; }")
                            .arg(ink, selected ? QStringLiteral("600") : QStringLiteral("normal"),
                                 selected ? QStringLiteral("rgba(214, 228, 255, 128)") : QStringLiteral("transparent"),
                                 selected ? QStringLiteral("rgba(214, 228, 255, 160)") : QStringLiteral("#eeeeee")));
}
