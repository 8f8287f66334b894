/*
 * Shows a timed message as a child label at the bottom of a window, one at a time. The show method
 * retires the notice found by its object name, then places the new one and starts its timer; the
 * coloured variants go through it and restyle the result. Each notice watches its window for
 * resizes to keep its place, and deletes itself on closing.
 */
#include "app/widgets/notice.h"

#include "app/config/app_theme.h"

#include <QEvent>
#include <QTimer>

namespace {
// The style sheets below spell this name out in their selectors, so it must be changed there as
// well or the styling is lost.
constexpr char kObjectName[] = "tarnwickNotice";
}

Notice::Notice(QWidget* window)
    : QLabel(window)
{
    setObjectName(QLatin1String(kObjectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWordWrap(true);
    // Messages often carry the backend's or a user's words: markup in them stays text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: #323232; color: white; border-radius: 6px;"
                                 " padding: 10px 16px; font-size: 13px; }"));
    window->installEventFilter(this);
}

Notice* Notice::current(QWidget* host)
{
    if (!host)
        return nullptr;
    // Looks at direct children only, so a notice belonging to a dialog nested under this window is
    // not mistaken for its own.
    return host->window()->findChild<Notice*>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
}

Notice* Notice::show(QWidget* host, const QString& text, int ms)
{
    if (!host)
        return nullptr;
    if (Notice* old = current(host)) {
        // Closing deletes the old notice only later, from the event loop. Clearing its name takes
        // it out of the lookup at once, so current can't return the dying one.
        old->setObjectName(QString());
        old->close();
    }
    auto* notice = new Notice(host->window());
    notice->setText(text);
    notice->place();
    notice->QLabel::show();
    notice->raise();
    // The notice is the timer's context, so one that was replaced and deleted early gets no late
    // call.
    QTimer::singleShot(ms, notice, &QWidget::close);
    return notice;
}

Notice* Notice::showError(QWidget* host, const QString& text, int ms)
{
    Notice* notice = show(host, text, ms);
    if (notice) {
        notice->error_ = true;
        // Only the colour differs from the first style. Padding and font size must stay equal,
        // because the notice was already measured and placed in show.
        notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: #c62828; color: white; border-radius: 6px;"
                                             " padding: 10px 16px; font-size: 13px; }"));
    }
    return notice;
}

Notice* Notice::showSuccess(QWidget* host, const QString& text, int ms)
{
    Notice* notice = show(host, text, ms);
    if (notice) {
        notice->success_ = true;
        notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: #2e7d32; color: white; border-radius: 6px;"
                                             " padding: 10px 16px; font-size: 13px; }"));
    }
    return notice;
}

Notice* Notice::showPrimary(QWidget* host, const QString& text, int ms)
{
    Notice* notice = show(host, text, ms);
    if (notice) {
        notice->success_ = true;
        const ThemeColors& c = AppTheme::current().colors;
        notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: %1; color: %2; border-radius: 6px;"
                                             " padding: 10px 16px; font-size: 13px; }")
                                  .arg(c.primary.name(), c.onPrimary.name()));
    }
    return notice;
}

void placeNoticeAtBottom(QWidget* notice)
{
    QWidget* w = notice->parentWidget();
    // Leaves 16 pixels on each side within limits: a window 400 wide gives 368, one 1000 wide
    // gives 560, and one below 232 still gives 200.
    const int width = qMin(560, qMax(200, w->width() - 32));
    // The width is fixed before adjustSize, since the height of wrapped text depends on it.
    notice->setFixedWidth(width);
    notice->adjustSize();
    notice->move((w->width() - width) / 2, w->height() - notice->height() - 16);
}

void Notice::place()
{
    placeNoticeAtBottom(this);
}

bool Notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The resize is only observed; passing it on lets the window handle it as usual.
    return QLabel::eventFilter(watched, event);
}
