/*
 * Puts a one-action notice over a window and ties its life to the widget that asked for it. The
 * static show() retires the notice already there, builds a new one as a child of the window and
 * wires its two buttons. From then on eventFilter() drives it: a resize of the window places it
 * again, and hiding the host closes it. The object name links these steps, because current() finds
 * the notice by it.
 */
#include "app/widgets/action_notice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
// Both the key current() searches by and the id in the style sheet below, so the two spellings
// must stay equal.
constexpr char kActionNoticeName[] = "actionNotice";
}

ActionNotice::ActionNotice(QWidget* window) : QFrame(window)
{
    setObjectName(QLatin1String(kActionNoticeName));
    setAttribute(Qt::WA_DeleteOnClose);
    ThemedStyle::set(this, QStringLiteral("QFrame#actionNotice { background: #323232; border-radius: 6px; }"
                                 " QFrame#actionNotice QLabel { color: white; font-size: 13px; }"
                                 " QFrame#actionNotice QPushButton { color: #90caf9; background: transparent;"
                                 " border: none; font-weight: 600; padding: 4px 8px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 6, 6);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("actionNoticeAction"));
    action_->setCursor(Qt::PointingHandCursor);
    close_ = new QPushButton(QStringLiteral("✕"), this);
    close_->setObjectName(QStringLiteral("actionNoticeClose"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setToolTip(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(label_, 1);
    row->addWidget(action_);
    row->addWidget(close_);
    window->installEventFilter(this);
}

ActionNotice* ActionNotice::current(QWidget* host)
{
    if (!host)
        return nullptr;
    return host->window()->findChild<ActionNotice*>(QLatin1String(kActionNoticeName), Qt::FindDirectChildrenOnly);
}

ActionNotice* ActionNotice::show(QWidget* host, const QString& text, const QString& actionLabel,
                                 std::function<void()> action)
{
    if (!host)
        return nullptr;
    if (ActionNotice* old = current(host)) {
        // WA_DeleteOnClose deletes through the event loop, so the old notice is still a child for
        // a while. Without its name, current() can't find it in place of the new one.
        old->setObjectName(QString());
        old->close();
    }
    auto* notice = new ActionNotice(host->window());
    // The notice speaks of the page that showed it: it goes when that page is left
    // (hidden by another tab or page) or deleted, never covering the next one.
    notice->host_ = host;
    // A host that is itself the window needs neither hook, since the notice is its child and is
    // deleted with it.
    if (host != host->window()) {
        host->installEventFilter(notice);
        connect(host, &QObject::destroyed, notice, &QWidget::close);
    }
    notice->label_->setText(text);
    notice->action_->setText(actionLabel);
    connect(notice->action_, &QPushButton::clicked, notice, [notice, action = std::move(action)] {
        // Closing only schedules the deletion, so this lambda and the action it holds are still
        // alive for the call below.
        notice->close();
        if (action)
            action();
    });
    notice->place();
    // The static show() hides the inherited one, hence the qualified call.
    notice->QFrame::show();
    notice->raise();
    return notice;
}

QString ActionNotice::text() const
{
    return label_->text();
}

void ActionNotice::place()
{
    placeNoticeAtBottom(this);
}

bool ActionNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (watched == host_ && host_ != parentWidget() && event->type() == QEvent::Hide)
        close();
    return QFrame::eventFilter(watched, event);
}
