/*
 * Greets the user and shows the user counts as cards, with a button for admins that tells the apps
 * to fetch their content again. loadStats asks for the counts and rebuilds the cards,
 * forceRefreshContent asks for confirmation and sends the order, and both change flags and then
 * call showState, which alone sets the spinner, cards and button from them. Overlapping stats
 * loads are told apart by a ticket, and only the current one may change the screen. Results of the
 * content order are reported through the panel, which may be absent.
 */
#include "app/screens/admin_panel/admin_dashboard.h"

#include "app/config/app_theme.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/panel_scroll_page.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;

// One card of the dashboard: the key looked up in the stats object, the caption, the UTF-8 glyph
// and the tint.
struct DashboardFigure {
    const char* key;
    const char* label;
    const char* glyph;
    const char* colour;
};
// The cards appear in this order, and values_ is filled in the same order.
const DashboardFigure kDashboardFigures[] = {
    {"total_users", "Total Users", "👥", "#1565c0"},
    {"active_users", "Active", "✔", "#2e7d32"},
    {"admin_count", "Admins", "🛡", "#ef6c00"},
    {"inactive", "Inactive", "⊘", "#c62828"},
};
} // namespace

// Builds the widgets but requests no figures; those come when loadStats is called or the page is
// pulled down.
AdminDashboard::AdminDashboard(AdminPanelScreen* panel, QWidget* parent)
    : QWidget(parent), panel_(panel)
{
    setObjectName(QStringLiteral("adminDashboard"));
    const PanelScrollPage tab = PanelScrollPage::fill(this, 8);
    QScrollArea* scroll = tab.scroll;
    QWidget* page = tab.page;
    QVBoxLayout* column = tab.column;
    const UserRoles roles = AuthService::instance().roles();
    welcome_ = new QLabel(QStringLiteral("Welcome, ") + roles.userName(), page);
    welcome_->setObjectName(QStringLiteral("adminWelcome"));
    welcome_->setTextFormat(Qt::PlainText);
    ThemedStyle::set(welcome_, QStringLiteral("font-size: 24px; font-weight: bold;"));
    column->addWidget(welcome_);
    auto* sub = new QLabel(QStringLiteral("Admin Dashboard"), page);
    ThemedStyle::set(sub, QStringLiteral("color: #666666; font-size: 14px;"));
    column->addWidget(sub);
    // Roles are read once, at construction. Other users get no button at all, which is why
    // showState tests the pointer.
    if (roles.isAdmin()) {
        refreshButton_ = new QPushButton(page);
        refreshButton_->setObjectName(QStringLiteral("adminRefreshContent"));
        ThemedStyle::set(refreshButton_, QStringLiteral("QPushButton { border: 1px solid #1565c0; color: #1565c0; border-radius: 6px;"
                                                     " padding: 8px 14px; background: white; }"
                                                     " QPushButton:disabled { color: #9e9e9e; border-color: #bdbdbd; }"));
        connect(refreshButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(forceRefreshContent()); });
        column->addSpacing(8);
        column->addWidget(refreshButton_, 0, Qt::AlignLeft);
    }
    column->addSpacing(12);
    spinner_ = new QProgressBar(page);
    spinner_->setObjectName(QStringLiteral("adminStatsSpinner"));
    // An empty range makes QProgressBar show a busy animation in place of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(160, 6);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    cards_ = new QWidget(page);
    cards_->setObjectName(QStringLiteral("adminStatCards"));
    // The layout installs itself on cards_ through its parent argument, so cards_->layout() is
    // valid on the next line.
    new FlowLayout(cards_, kCardSpacing, kCardSpacing);
    cards_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cards_);
    column->addStretch(1);
    PullRefresh::attach(scroll, this, [this] { AppErrorHooks::runGuarded(loadStats()); });
    showState();
}

// Makes one card as a child of cards_; loadStats puts it in the layout and deletes it on the next
// accepted reply.
QWidget* AdminDashboard::statCard(const QString& label, const QString& value, const QString& glyph, const QString& colour)
{
    auto* card = new QFrame(cards_);
    card->setObjectName(QStringLiteral("adminStatCard"));
    card->setFixedWidth(kCardWidth);
    ThemedStyle::set(card, QStringLiteral("#adminStatCard { border: 1px solid #e0e0e0; border-radius: 12px; background: white; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* icon = new QLabel(card);
    const QColor tint(colour);
    // The tint's own colour stood out 2.4:1 from its tinted tile in dark: drawn in the
    // tone of it that reads (3:1) on the tile as the theme in force shows it.
    ThemedStyle::follow(icon, [icon, glyph, tint] {
        const QColor shown = AppTheme::ink(tint);
        // Within this lambda card is a colour, the white ground as the theme shows it, and not the
        // frame outside.
        const QColor card = AppTheme::ink(QColor(Qt::white));
        // The same 26 of 255 as the alpha in the icon's background below, and the two must change
        // together. With #1565c0 on white, and neither colour altered by the theme, the mix is
        // about 231, 239, 249: red, for one, is 255 - 234 * 0.102.
        const double share = 26.0 / 255.0;
        const QColor tile = QColor::fromRgbF(float(card.redF() + (shown.redF() - card.redF()) * share),
                                             float(card.greenF() + (shown.greenF() - card.greenF()) * share),
                                             float(card.blueF() + (shown.blueF() - card.blueF()) * share));
        // Asks for 3.2, a little over the 3:1 named above.
        icon->setPixmap(GlyphIcons::pixmapOf(glyph, 22, AppTheme::readableOn(shown, tile, 3.2)));
    });
    icon->setFixedSize(38, 38);
    icon->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(icon, QStringLiteral("background: rgba(%1, %2, %3, 26); border-radius: 8px; border: none;")
                            .arg(tint.red()).arg(tint.green()).arg(tint.blue()));
    column->addWidget(icon);
    auto* figure = new QLabel(value, card);
    figure->setObjectName(QStringLiteral("adminStatValue"));
    figure->setTextFormat(Qt::PlainText);
    ThemedStyle::set(figure, QStringLiteral("font-size: 28px; font-weight: bold; color: %1; border: none;").arg(colour));
    column->addWidget(figure);
    auto* caption = new QLabel(label, card);
    caption->setObjectName(QStringLiteral("adminStatLabel"));
    ThemedStyle::set(caption, QStringLiteral("font-size: 13px; color: #666666; border: none;"));
    column->addWidget(caption);
    return card;
}

// Derives the whole view from the flags, so it can be called after any change to them and in any
// order.
void AdminDashboard::showState()
{
    if (refreshButton_) {
        refreshButton_->setEnabled(!refreshingContent_);
        refreshButton_->setText(refreshingContent_ ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh app content"));
        refreshButton_->setIcon(GlyphIcons::themedIcon(refreshingContent_ ? QStringLiteral("⟳") : QStringLiteral("☁"), 18,
                                                           QColor(refreshingContent_ ? 0x9e9e9e : 0x1565c0)));
    }
    spinner_->setVisible(statsLoading_);
    // Cards are hidden during a reload, not removed, so when it fails the earlier figures come
    // back into view.
    cards_->setVisible(!statsLoading_ && hasStats_);
}

// Fetches the counts and replaces the cards only if the reply is accepted. A refusal, an exception
// or stats of an unexpected type changes nothing but the spinner.
QCoro::Task<void> AdminDashboard::loadStats()
{
    QPointer<AdminDashboard> self = this;
    // Starting a newer load makes this number outdated; the older coroutine then returns without
    // touching cards or spinner.
    const int load = statsLoads_.start();
    statsLoading_ = true;
    showState();
    try {
        auto asking = AuthService::instance().getStats();
        const Json reply = co_await asking;
        if (!self || !statsLoads_.isCurrent(load))
            co_return;
        const auto stats = reply.find("stats");
        // An accepted reply with stats missing or null is valid too: it clears the old figures
        // and, with hasStats_ false, hides the cards.
        if (AdminReply::ok(reply) && (stats == reply.end() || stats->is_object() || stats->is_null())) {
            values_.clear();
            hasStats_ = stats != reply.end() && stats->is_object();
            QLayoutItem* item = nullptr;
            // takeAt hands over the item, and deleting a layout item does not delete its widget,
            // so both are deleted here. Always taking index 0 empties the layout as the rest move
            // up.
            while ((item = cards_->layout()->takeAt(0))) {
                delete item->widget();
                delete item;
            }
            if (hasStats_)
                for (const DashboardFigure& f : kDashboardFigures) {
                    // A figure the reply lacks holds no value: it shows a dash, not a zero.
                    const QString value = stats->contains(f.key) && !(*stats)[f.key].is_null()
                                              ? AdminReply::text(*stats, f.key)
                                              : QStringLiteral("—");
                    values_ << value;
                    cards_->layout()->addWidget(statCard(QLatin1String(f.label), value, QString::fromUtf8(f.glyph),
                                                         QLatin1String(f.colour)));
                }
        }
    } catch (...) {
        // Silent: the previous figures stay.
    }
    // Tested again because an exception skips the check inside the try block. An outdated load
    // must leave the spinner to the newer one.
    if (!self || !statsLoads_.isCurrent(load))
        co_return;
    statsLoading_ = false;
    showState();
}

// With a panel the refresh is left to the panel; standing alone, the dashboard reloads just its
// own figures.
QCoro::Task<void> AdminDashboard::refreshAll()
{
    if (!panel_) {
        auto stats = loadStats();
        co_await stats;
        co_return;
    }
    auto both = panel_->refreshAll();
    co_await both;
}

// The outer try covers the question and the inner one the request. An error from the question ends
// the coroutine silently, while one from the request is shown.
QCoro::Task<void> AdminDashboard::forceRefreshContent()
{
    QPointer<AdminDashboard> self = this;
    try {
        auto asking = ConfirmDialog::ask(this, QStringLiteral("Refresh app content"),
                                         QStringLiteral("Apps will download the latest templates and home screen the next "
                                                        "time they are opened. Continue?"),
                                         QStringLiteral("Cancel"), QStringLiteral("Refresh"));
        // The answer is awaited before self is tested, so the test reflects the time after the
        // dialog. The flag is set only further down, so a cancel leaves the button as it was.
        if (!co_await asking || !self)
            co_return;
        refreshingContent_ = true;
        showState();
        // Catching the request's errors here lets control go on to the lines that clear the flag;
        // otherwise a failure would leave the button disabled at "Refreshing…".
        try {
            auto sending = AuthService::instance().refreshAppContent();
            const Json reply = co_await sending;
            // Without a panel there is nowhere to show the result, and the order finishes without
            // a message.
            if (self && panel_) {
                if (AdminReply::ok(reply))
                    panel_->showSnack(QStringLiteral("Done. Apps will load the latest content on next open."), true);
                else
                    panel_->showSnack(AdminReply::message(reply, QStringLiteral("Could not refresh")), false);
            }
        } catch (...) {
            if (self && panel_)
                panel_->showSnack(AdminReply::failureText(std::current_exception()), false);
        }
        if (!self)
            co_return;
        // Runs after success, refusal and failure alike, and showState then enables the button
        // again.
        refreshingContent_ = false;
        showState();
    } catch (...) {
    }
}
