#include "app/screens/agency_blocked_gate.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/widgets/dialog_style.h"

AgencyBlockedGate::AgencyBlockedGate(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child ? child : new QWidget), barrier_(new QFrame(this))
{
    setObjectName(QStringLiteral("agencyBlockedGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child_);

    barrier_->setObjectName(QStringLiteral("agencyBlockedBarrier"));
    barrier_->setStyleSheet(QStringLiteral("#agencyBlockedBarrier { background: rgba(0, 0, 0, 184); }"));
    auto* outer = new QVBoxLayout(barrier_);
    auto* card = new QFrame(barrier_);
    card->setObjectName(QStringLiteral("agencyBlockedNotice"));
    card->setProperty("card", true);
    card->setMaximumWidth(420);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 24, 24, 20);
    inner->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Account blocked"), card);
    DialogStyle::makeTitle(title);
    auto* text = new QLabel(QStringLiteral("Your agency's account has been blocked. Please contact your agency or support."), card);
    text->setWordWrap(true);
    auto* button = new QPushButton(QStringLiteral("Logout"), card);
    button->setObjectName(QStringLiteral("agencyBlockedLogout"));
    connect(button, &QPushButton::clicked, this, &AgencyBlockedGate::logout);
    inner->addWidget(title);
    inner->addWidget(text);
    inner->addWidget(button, 0, Qt::AlignRight);
    // A fixed width lets the card take the height its wrapped text needs (an aligned
    // layout item does not ask for a height for its width by itself); the height is
    // measured once the theme's fonts apply.
    card->setFixedWidth(420);
    card_ = card;
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    barrier_->hide();
    // The barrier swallows every key and click meant for the screens below it.
    barrier_->installEventFilter(this);

    connect(&AuthService::instance(), &AuthService::agencyBlockedChanged, this, &AgencyBlockedGate::update);
    update(AuthService::instance().agencyBlocked());
}

AgencyBlockedGate::~AgencyBlockedGate()
{
    if (watchingDialogs_)
        qApp->removeEventFilter(this);
}

bool AgencyBlockedGate::isBlocking() const
{
    return barrier_->isVisibleTo(this);
}

void AgencyBlockedGate::update(bool blocked)
{
    barrier_->setGeometry(rect());
    barrier_->setVisible(blocked);
    child_->setEnabled(!blocked);
    if (blocked) {
        card_->ensurePolished();
        card_->setMinimumHeight(card_->heightForWidth(card_->width()));
        barrier_->raise();
        holdOpenDialogs();
    } else {
        releaseDialogs();
    }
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
    });
    dialog->hide();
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
            d->reject();
        }
}

void AgencyBlockedGate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    barrier_->setGeometry(rect());
}

bool AgencyBlockedGate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == barrier_ && event->type() == QEvent::KeyPress)
        return true;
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

void AgencyBlockedGate::logout()
{
    if (watchingDialogs_) {
        qApp->removeEventFilter(this);
        watchingDialogs_ = false;
    }
    rejectHeldDialogs();
    AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
        co_await AuthService::instance().logout();
        AuthService::navigatorKey().resetTo(QStringLiteral("/login"));
    }());
}
