#include "app/screens/agency_blocked_gate.h"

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
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    barrier_->hide();
    // The barrier swallows every key and click meant for the screens below it.
    barrier_->installEventFilter(this);

    connect(&AuthService::instance(), &AuthService::agencyBlockedChanged, this, &AgencyBlockedGate::update);
    update(AuthService::instance().agencyBlocked());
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
    if (blocked)
        barrier_->raise();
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
    return QWidget::eventFilter(watched, event);
}

void AgencyBlockedGate::logout()
{
    AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
        co_await AuthService::instance().logout();
        AuthService::navigatorKey().resetTo(QStringLiteral("/login"));
    }());
}
