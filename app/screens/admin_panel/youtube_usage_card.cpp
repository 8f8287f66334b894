/*
 * Shows how many of the day's units are used, and lets the allowance be changed or the count
 * cleared. Data flows one way: load() turns a reply into a Usage kept in held_, and showState()
 * redraws the widgets from held_ and loading_. saveLimit() and reset() leave the figures alone;
 * after a successful request they start load() to fetch them again. Loads can overlap, so each
 * takes a number from loads_ and only the newest may change the card. The card can be destroyed
 * during a wait, so each coroutine tests a QPointer to it before going on.
 */
#include "app/screens/admin_panel/youtube_usage_card.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;
// Shared by the "not ready" line, the "Titles off" pill and the bar of a blocked account, so the
// three stay the same red.
constexpr char kUsageError[] = "#c62828";

// Plain text is forced because some labels show names and mail addresses from the reply, which
// must not be read as markup.
QLabel* usageLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}
} // namespace

YoutubeUsageCard::YoutubeUsageCard(AdminPanelScreen* panel, QWidget* parent)
    : QFrame(parent), panel_(panel)
{
    setObjectName(QStringLiteral("youtubeUsageCard"));
    // The id selector keeps the border and background on the card itself; a bare type selector
    // would also reach child widgets.
    ThemedStyle::set(this, QStringLiteral("#youtubeUsageCard { border: 1px solid #e0e0e0; border-radius: 12px; background: white; }"
                                 " QLabel { border: none; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(new YouTubeIcon(24, this));
    head->addWidget(usageLabel(QStringLiteral("YouTube Usage Today"), QStringLiteral("font-weight: bold; font-size: 15px;"), this), 1);
    refresh_ = new QToolButton(this);
    refresh_->setObjectName(QStringLiteral("youtubeRefresh"));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setAutoRaise(true);
    refresh_->setIcon(GlyphIcons::themedIcon(QStringLiteral("⟳"), 20, QColor(0x42, 0x42, 0x42)));
    connect(refresh_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    head->addWidget(refresh_);
    column->addLayout(head);

    spinner_ = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
    spinner_->setRange(0, 0);
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(120, 6);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    notReady_ = usageLabel(QStringLiteral("Please run the database update first."),
                           QStringLiteral("color: %1;").arg(QLatin1String(kUsageError)), this);
    notReady_->setObjectName(QStringLiteral("youtubeNotReady"));
    column->addWidget(notReady_);

    body_ = new QWidget(this);
    auto* inner = new QVBoxLayout(body_);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* figuresRow = new QHBoxLayout;
    figures_ = new QLabel(body_);
    figures_->setObjectName(QStringLiteral("youtubeFigures"));
    figuresRow->addWidget(figures_, 1);
    pill_ = usageLabel(QStringLiteral("Titles off"),
                       QStringLiteral("background: #ffebee; color: %1; border-radius: 10px; padding: 3px 10px;"
                                      " font-weight: 600; font-size: 12px;")
                           .arg(QLatin1String(kUsageError)),
                       body_);
    pill_->setObjectName(QStringLiteral("youtubeTitlesOff"));
    figuresRow->addWidget(pill_);
    inner->addLayout(figuresRow);
    bar_ = new QProgressBar(body_);
    bar_->setObjectName(QStringLiteral("youtubeBar"));
    // A thousand steps let the bar move by tenths of a percent; showState() scales the fill to
    // match.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    inner->addWidget(bar_);
    left_ = usageLabel(QString(), QStringLiteral("color: #555555; font-size: 13px;"), body_);
    left_->setObjectName(QStringLiteral("youtubeLeft"));
    left_->setWordWrap(true);
    inner->addWidget(left_);
    inner->addWidget(usageLabel(QStringLiteral("Daily allowance"), QStringLiteral("font-weight: 600; font-size: 13px;"), body_));
    auto* limitRow = new QHBoxLayout;
    units_ = new QLineEdit(body_);
    units_->setObjectName(QStringLiteral("youtubeUnits"));
    // Visible while the field is empty, which is how load() shows a limit below 1 and how
    // saveLimit() is told to send 0.
    units_->setPlaceholderText(QStringLiteral("Standard"));
    units_->setToolTip(QStringLiteral("Units"));
    units_->setMinimumWidth(120);
    limitRow->addWidget(units_, 1);
    save_ = new QPushButton(QStringLiteral("Save"), body_);
    save_->setObjectName(QStringLiteral("youtubeSave"));
    ThemedStyle::set(save_, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 6px; padding: 7px 16px; }"));
    connect(save_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(saveLimit()); });
    limitRow->addWidget(save_);
    clear_ = new QPushButton(QStringLiteral("Clear today"), body_);
    clear_->setObjectName(QStringLiteral("youtubeClear"));
    clear_->setIcon(GlyphIcons::themedIcon(QStringLiteral("↺"), 16, QColor(0x15, 0x65, 0xc0)));
    ThemedStyle::set(clear_, QStringLiteral("QPushButton { border: 1px solid #1565c0; color: #1565c0; border-radius: 6px;"
                                         " padding: 7px 14px; background: white; }"));
    connect(clear_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(reset()); });
    limitRow->addWidget(clear_);
    inner->addLayout(limitRow);
    spentBy_ = new QWidget(body_);
    spentRows_ = new QVBoxLayout(spentBy_);
    spentRows_->setContentsMargins(0, 4, 0, 0);
    spentRows_->setSpacing(4);
    inner->addWidget(spentBy_);
    column->addWidget(body_);
    // Brings the widgets into a consistent state before any reply. No load is started here: the
    // figures arrive once load() is called.
    showState();
}

// Share of the limit used, kept within 0 to 1: 2500 of 10000 gives 0.25, and 12000 of 10000 gives
// 1 rather than 1.2.
double YoutubeUsageCard::fillOf(const Usage& usage)
{
    // Also keeps a limit of 0 out of the division below.
    if (usage.limit < 1)
        return 0;
    return qBound(0.0, double(usage.used) / double(usage.limit), 1.0);
}

QColor YoutubeUsageCard::barColour(const Usage& usage)
{
    // Blocked wins over the fill: the bar is red even when few units are used.
    if (usage.blocked)
        return QColor(QLatin1String(kUsageError));
    // The bound is exclusive: 7000 of 10000 is still green, 7001 turns orange.
    return fillOf(usage) > 0.7 ? QColor(0xef, 0x6c, 0x00) : QColor(0x2e, 0x7d, 0x32);
}

// Counts 100 units for a custom title and 150 with a thumbnail. Integer division drops the
// remainder, so 1000 units left read as about 10 lives or 6, and 99 units as 0 of either.
QString YoutubeUsageCard::leftLine(qint64 left)
{
    return QStringLiteral("%1 units left — about %2 more lives with a custom title, or %3 with a thumbnail. Streaming on a "
                          "stream key costs nothing.")
        .arg(left)
        .arg(left / 100)
        .arg(left / 150);
}

// Redraws everything from the current state and can be called at any time; load() calls it both
// when it starts and when it ends.
void YoutubeUsageCard::showState()
{
    // With nothing held yet a default Usage is drawn, so the lines below need no null checks.
    const Usage shown = held_ ? *held_ : Usage();
    refresh_->setEnabled(!loading_);
    spinner_->setVisible(loading_ && !held_);
    // False only while a load runs with nothing held; then just the spinner shows. Otherwise
    // exactly one of the notice and the body is visible, chosen by `ready`. A reload with figures
    // on the card keeps them in view.
    const bool settled = !(loading_ && !held_);
    notReady_->setVisible(settled && !shown.ready);
    body_->setVisible(settled && shown.ready);
    // This label is the one with markup, which is fine because only numbers are put into it.
    figures_->setText(QStringLiteral("<span style=\"font-size: 26px; font-weight: bold;\">%1</span>"
                                     "&nbsp;&nbsp;of %2 units used")
                          .arg(shown.used)
                          .arg(shown.limit));
    pill_->setVisible(shown.blocked);
    // A fill of 0.25 becomes 250 of the bar's 1000 steps.
    bar_->setValue(int(fillOf(shown) * 1000));
    // The sheet is set on each redraw because the chunk's colour depends on the usage shown.
    ThemedStyle::set(bar_, QStringLiteral("QProgressBar { background: #eeeeee; border: none; border-radius: 4px; }"
                                       " QProgressBar::chunk { background: %1; border-radius: 4px; }")
                            .arg(barColour(shown).name()));
    left_->setText(leftLine(shown.left));
    QLayoutItem* item = nullptr;
    // takeAt() only detaches an item, so both the widget and its layout item are deleted here.
    // Without this, each redraw would add the list again below the old one.
    while ((item = spentRows_->takeAt(0))) {
        delete item->widget();
        delete item;
    }
    spentBy_->setVisible(!shown.top.empty());
    if (!shown.top.empty()) {
        spentRows_->addWidget(usageLabel(QStringLiteral("Spent by"), QStringLiteral("font-weight: 600; font-size: 13px;"), spentBy_));
        for (const auto& [who, units] : shown.top) {
            auto* row = new QWidget(spentBy_);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* name = usageLabel(QString(), QStringLiteral("font-size: 13px;"), row);
            name->setMinimumWidth(40);
            // Ignoring the width hint keeps a long name from widening the card.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // Cut to 420 pixels as measured in the label's font; the tooltip keeps the full text.
            name->setText(name->fontMetrics().elidedText(who, Qt::ElideRight, 420));
            name->setToolTip(who);
            line->addWidget(name, 1);
            line->addWidget(usageLabel(QStringLiteral("%1 units").arg(units), QStringLiteral("font-size: 13px; color: #555555;"), row));
            spentRows_->addWidget(row);
        }
    }
}

QCoro::Task<void> YoutubeUsageCard::load()
{
    QPointer<YoutubeUsageCard> self = this;
    // Taking a number makes every load still under way stale.
    const int load = loads_.start();
    loading_ = true;
    showState();
    try {
        auto asking = AuthService::instance().getYoutubeUsage();
        const Json reply = co_await asking;
        // `self` comes first, since loads_ belongs to the card. A refused reply changes nothing,
        // so the previous figures stay.
        if (self && loads_.isCurrent(load) && AdminReply::ok(reply)) {
            // Filled on the side and moved into held_ at the end, so an exception halfway through
            // cannot leave a half-read Usage on the card.
            auto usage = std::make_unique<Usage>();
            usage->used = AdminReply::intByText(reply, "used");
            usage->limit = AdminReply::intByText(reply, "limit");
            usage->left = AdminReply::intByText(reply, "left");
            usage->blocked = AdminReply::flag(reply, "blocked");
            const auto ready = reply.find("ready");
            // Only an explicit boolean false means not ready; a missing field or one of another
            // type counts as ready.
            usage->ready = !(ready != reply.end() && ready->is_boolean() && !ready->get<bool>());
            const auto top = reply.find("top");
            if (top != reply.end() && top->is_array())
                for (const Json& entry : *top)
                    usage->top.emplace_back(AdminReply::text(entry, "name") + QStringLiteral(" · ")
                                                + AdminReply::text(entry, "email"),
                                            AdminReply::intByText(entry, "used"));
            // Each accepted reply rewrites the field, so it shows the limit the server holds; a
            // limit below 1 leaves it empty.
            units_->setText(usage->limit >= 1 ? QString::number(usage->limit) : QString());
            held_ = std::move(usage);
        }
    } catch (...) {
        // Silent: an earlier reply stays on the card.
    }
    // A stale load must not clear loading_, because the newer one is still running and will clear
    // it itself. A failed newest load does get past here, so the spinner stops and Refresh is
    // enabled again.
    if (!self || !loads_.isCurrent(load))
        co_return;
    loading_ = false;
    showState();
}

QCoro::Task<void> YoutubeUsageCard::saveLimit()
{
    QPointer<YoutubeUsageCard> self = this;
    try {
        // Read before the first wait, while the card is certain to exist.
        const QString typed = units_->text().trimmed();
        // An empty field sends 0, the same as typing 0.
        qint64 limit = 0;
        if (!typed.isEmpty()) {
            bool parsed = false;
            limit = typed.toLongLong(&parsed, 10);
            // Refuses "12a", "-5" and numbers too large for 64 bits; nothing is sent then.
            if (!parsed || limit < 0) {
                if (panel_)
                    panel_->showSnack(QStringLiteral("Enter a number"), false);
                co_return;
            }
        }
        auto sending = AuthService::instance().saveYoutubeUsageLimit(limit);
        const Json reply = co_await sending;
        // The outcome is shown through the panel, so both it and the card must still exist.
        if (!self || !panel_)
            co_return;
        const bool ok = AdminReply::ok(reply);
        panel_->showSnack(AdminReply::message(reply, QStringLiteral("Saved")), ok);
        // The new limit reaches the card through a fresh reply, not from the typed text; a refusal
        // leaves the field as typed for another try.
        if (ok)
            AppErrorHooks::runGuarded(load());
    } catch (...) {
        // The failure can arrive after the card is gone, so `self` is tested before the member
        // panel_ is read.
        if (self && panel_)
            panel_->showSnack(AdminReply::failureText(std::current_exception()), false);
    }
}

QCoro::Task<void> YoutubeUsageCard::reset()
{
    QPointer<YoutubeUsageCard> self = this;
    try {
        // Parented to the window rather than the card, so either can go without the other; each
        // has its own QPointer.
        QPointer<QDialog> dialog = new QDialog(window());
        dialog->setObjectName(QStringLiteral("youtubeClearDialog"));
        dialog->setWindowTitle(QStringLiteral("Clear today's count?"));
        dialog->setModal(true);
        auto* column = new QVBoxLayout(dialog);
        column->setContentsMargins(20, 18, 20, 14);
        column->addWidget(usageLabel(QStringLiteral("Clear today's count?"), QStringLiteral("font-size: 17px; font-weight: 600;"), dialog));
        auto* text = usageLabel(QStringLiteral("Custom titles open again straight away. Use this when a bigger allowance has just "
                                               "been granted, or when a new day has started on Google but not here."),
                                QString(), dialog);
        text->setWordWrap(true);
        text->setMinimumWidth(380);
        column->addWidget(text);
        auto* users = new QCheckBox(QStringLiteral("Clear every user's count too"), dialog);
        users->setObjectName(QStringLiteral("youtubeClearUsers"));
        // Ticked at the start: confirming without a change clears every user's count as well.
        users->setChecked(true);
        column->addWidget(users);
        auto* buttons = new QDialogButtonBox(dialog);
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("youtubeClearCancel"));
        QPushButton* confirm = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::AcceptRole);
        confirm->setObjectName(QStringLiteral("youtubeClearConfirm"));
        confirm->setDefault(true);
        // Both buttons end in finished(), whose result code tells them apart after the wait.
        connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(buttons);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        // The card (and the window with the dialog) may be gone once the dialog ended:
        // nothing of either is read before both are known to be alive.
        if (!self || !dialog) {
            // Deleting a null pointer does nothing, so this covers both cases: the dialog already
            // gone, or only the card.
            delete dialog.data();
            co_return;
        }
        // Read before the delete below, because the box is a child of the dialog.
        const bool clearUsers = users->isChecked();
        // Deleted only after its end was awaited, so the wait always ends.
        delete dialog.data();
        // Cancelling or closing the dialog ends here, before any request is sent.
        if (result != QDialog::Accepted)
            co_return;
        auto sending = AuthService::instance().resetYoutubeUsage(clearUsers);
        const Json reply = co_await sending;
        if (!self || !panel_)
            co_return;
        const bool ok = AdminReply::ok(reply);
        panel_->showSnack(AdminReply::message(reply, QStringLiteral("Cleared")), ok);
        // The cleared count is shown only once this load brings it back from the server.
        if (ok)
            AppErrorHooks::runGuarded(load());
    } catch (...) {
        if (self && panel_)
            panel_->showSnack(AdminReply::failureText(std::current_exception()), false);
    }
}
