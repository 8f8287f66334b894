#include "app/screens/agency_blocked_gate.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/themed_style.h"

AgencyBlockedGate::AgencyBlockedGate(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child ? child : new QWidget), barrier_(new QFrame(this))
{
    setObjectName(QStringLiteral("agencyBlockedGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);

    barrier_->setObjectName(QStringLiteral("agencyBlockedBarrier"));
    // Black at 87 %.
    barrier_->setStyleSheet(QStringLiteral("#agencyBlockedBarrier { background: rgba(0, 0, 0, 222); }"));
    auto* outer = new QVBoxLayout(barrier_);
    auto* card = new QFrame(barrier_);
    card->setObjectName(QStringLiteral("agencyBlockedNotice"));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 24, 24, 20);
    inner->setSpacing(12);
    auto* badge = new QLabel(QStringLiteral("🔒"), card);
    badge->setObjectName(QStringLiteral("agencyBlockedBadge"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    // A lock with a clock: blocked for now, not for ever.
    badge->setText(QStringLiteral("🔒\u23F1"));
    ThemedStyle::set(badge, QStringLiteral("QLabel { background: #ffe0b2; color: #e65100; border-radius: 32px; font-size: 22px; }"));
    auto* title = new QLabel(QStringLiteral("Account temporarily blocked"), card);
    title->setObjectName(QStringLiteral("agencyBlockedTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(QStringLiteral("Your agency account is temporarily blocked. Please contact your agency to continue."), card);
    text->setObjectName(QStringLiteral("agencyBlockedText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* button = new QPushButton(QStringLiteral("⎋  Logout"), card);
    button->setObjectName(QStringLiteral("agencyBlockedLogout"));
    button->setMinimumHeight(40);
    connect(button, &QPushButton::clicked, this, &AgencyBlockedGate::logout);
    logout_ = button;
    inner->addWidget(badge, 0, Qt::AlignHCenter);
    inner->addWidget(title);
    inner->addWidget(text);
    inner->addWidget(button);
    // A fixed width lets the card take the height its wrapped text needs (an aligned
    // layout item does not ask for a height for its width by itself); the height is
    // measured once the theme's fonts apply.
    card->setFixedWidth(kNoticeWidth);
    card_ = card;
    title_ = title;
    text_ = text;
    restyle();
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    barrier_->hide();
    // The barrier swallows every key and click meant for the screens below it.
    barrier_->installEventFilter(this);

    connect(&AuthService::instance(), &AuthService::agencyBlockedChanged, this, &AgencyBlockedGate::update);
    // A sign-out the session service forces while blocked goes the same way as "Logout".
    AuthService::instance().addSignOutHook([gate = QPointer<AgencyBlockedGate>(this)] {
        if (gate && gate->isBlocking())
            gate->dismissHeld();
    });
    update(AuthService::instance().agencyBlocked());
}

void AgencyBlockedGate::restyle()
{
    ThemedStyle::set(card_, QStringLiteral("#agencyBlockedNotice { background: @surface; border-radius: 16px; }"));
    ThemedStyle::set(title_, QStringLiteral("font-size: 18px; font-weight: 700; color: @onSurface;"));
    ThemedStyle::set(text_, QStringLiteral("color: @onSurfaceVariant;"));
    ThemedStyle::set(logout_, QStringLiteral("QPushButton { background: transparent; color: @primary; border: 1px solid @primary; "
                                             "border-radius: 10px; font-weight: 600; }"));
}

AgencyBlockedGate::~AgencyBlockedGate()
{
    // The barrier may live on the window; it goes with the gate.
    if (barrier_ && barrier_->parentWidget() != this)
        delete barrier_.data();
    if (watchingDialogs_)
        qApp->removeEventFilter(this);
}

bool AgencyBlockedGate::isBlocking() const
{
    return blocking_;
}

void AgencyBlockedGate::update(bool blocked)
{
    // The barrier lives on the window itself, above every sheet shown there.
    QWidget* host = window() != this ? window() : this;
    if (blocked && barrier_->parentWidget() != host) {
        barrier_->setParent(host);
        host->installEventFilter(this);
    }
    barrier_->setGeometry(barrier_->parentWidget()->rect());
    blocking_ = blocked;
    barrier_->setVisible(blocked);
    child_->setEnabled(!blocked);
    if (blocked) {
        card_->setFixedWidth(std::min(kNoticeWidth, std::max(200, barrier_->width() - 32)));
        card_->ensurePolished();
        card_->setMinimumHeight(card_->heightForWidth(card_->width()));
        barrier_->raise();
        // An open menu would keep its own window above the barrier.
        while (QWidget* popup = QApplication::activePopupWidget())
            if (!popup->close())
                break;
        holdOpenDialogs();
    } else {
        releaseDialogs();
    }
}

void AgencyBlockedGate::closeOpenSheets()
{
    QWidget* host = window();
    for (BottomSheet* sheet : host->findChildren<BottomSheet*>())
        sheet->finish(-1);
}

std::vector<QDialog*> AgencyBlockedGate::heldDialogs() const
{
    std::vector<QDialog*> out;
    for (const auto& d : held_)
        if (d)
            out.push_back(d);
    return out;
}

// Hides the dialogs open now and, through the application-wide filter, every dialog
// shown while the block lasts.
void AgencyBlockedGate::holdOpenDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
            hold(dialog);
    if (!watchingDialogs_) {
        qApp->installEventFilter(this);
        watchingDialogs_ = true;
    }
}

void AgencyBlockedGate::hold(QDialog* dialog)
{
    for (const auto& d : held_)
        if (d == dialog) {
            dialog->hide();
            return;
        }
    held_.emplace_back(dialog);
    // A dialog that finishes while hidden (its caller gave up) is not shown again.
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        std::erase_if(held_, [dialog](const QPointer<QDialog>& d) { return !d || d == dialog; });
        enableHeld(dialog);
    });
    dialog->hide();
    // A hidden dialog keeps its platform window, and input sent to that window would
    // still reach its buttons: a held dialog takes no input until it is released.
    if (dialog->isEnabled()) {
        dialog->setEnabled(false);
        dialog->setProperty("heldDisabled", true);
    }
}

void AgencyBlockedGate::enableHeld(QDialog* dialog)
{
    if (dialog->property("heldDisabled").toBool()) {
        dialog->setProperty("heldDisabled", QVariant());
        dialog->setEnabled(true);
    }
}

void AgencyBlockedGate::releaseDialogs()
{
    if (watchingDialogs_) {
        qApp->removeEventFilter(this);
        watchingDialogs_ = false;
    }
    auto held = std::move(held_);
    held_.clear();
    for (const auto& d : held) {
        if (!d)
            continue;
        disconnect(d, &QDialog::finished, this, nullptr);
        enableHeld(d);
        // A dialog held at its first showing never got its place over the window.
        if (d->property("heldBeforeShown").toBool()) {
            d->setProperty("heldBeforeShown", QVariant());
            d->move(window()->geometry().center() - d->rect().center());
        }
        d->show();
        d->raise();
        d->activateWindow();
    }
}

// Every held dialog ends as rejected, so that whoever awaits it resumes; the dialogs'
// owners delete them as they always do.
void AgencyBlockedGate::rejectHeldDialogs()
{
    auto held = std::move(held_);
    held_.clear();
    for (const auto& d : held)
        if (d) {
            disconnect(d, &QDialog::finished, this, nullptr);
            enableHeld(d);
            d->reject();
        }
}

void AgencyBlockedGate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (barrier_->parentWidget() == this)
        barrier_->setGeometry(rect());
}

bool AgencyBlockedGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == barrier_ && event->type() == QEvent::KeyPress)
        return true;
    if (blocking_ && watched == barrier_->parentWidget() && watched != this) {
        if (event->type() == QEvent::Resize)
            barrier_->setGeometry(barrier_->parentWidget()->rect());
        // A sheet opened while blocked stays below the barrier.
        if (event->type() == QEvent::ChildAdded)
            QMetaObject::invokeMethod(barrier_, &QWidget::raise, Qt::QueuedConnection);
    }
    if (watchingDialogs_ && event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isWindow()) {
            // Hidden as it appears: it gets its place over the window when it comes back.
            dialog->setProperty("heldBeforeShown", true);
            hold(dialog);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// What every sign-out while blocked does first: the held dialogs end as rejected and
// open sheets close without a result, so their openers change nothing.
void AgencyBlockedGate::dismissHeld()
{
    if (watchingDialogs_) {
        qApp->removeEventFilter(this);
        watchingDialogs_ = false;
    }
    rejectHeldDialogs();
    closeOpenSheets();
}

void AgencyBlockedGate::logout()
{
    dismissHeld();
    AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
        co_await AuthService::instance().logout();
        AuthService::navigatorKey().resetTo(QStringLiteral("/login"));
    }());
}
