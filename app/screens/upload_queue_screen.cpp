/*
 * Shows the one task of the upload queue as a card, or an empty picture when there is none. The
 * screen keeps no copy of the task: the queue's listener, and the end of its first load, both lead
 * to rebuild(), which clears the column and builds it again from the queue's current task. The
 * card's buttons start coroutines through runReported() and change only the queue, whose next
 * notice brings the new state back here. Since a coroutine or a notice can outlast the screen,
 * they hold a shared alive flag that the destructor turns false, and test it before touching the
 * screen.
 */
#include "app/screens/upload_queue_screen.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QDateTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/config/app_theme.h"
#include "app/models/upload_task.h"
#include "app/services/upload_log_service.h"
#include "app/services/upload_queue_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/tap_area.h"

namespace {
constexpr char kUploadQueueLogTag[] = "[UploadQueue]";

// Queued and cancelled fall to the default and stay neutral. The green of a finished task is a
// fixed colour, not one of the theme's, so it is the same in light and dark.
QColor queueChipTint(UploadTaskStatus status)
{
    const ThemeColors& c = AppTheme::current().colors;
    switch (status) {
    case UploadTaskStatus::converting:
    case UploadTaskStatus::uploading:
    case UploadTaskStatus::finalizing: return c.primary;
    case UploadTaskStatus::done: return QColor(0x2e, 0x7d, 0x32);
    case UploadTaskStatus::failed: return c.error;
    default: return c.onSurfaceVariant;
    }
}

// The label comes back without a parent, so the caller must put it into a layout. A QLabel is a
// QFrame, hence "border: none", which keeps a frame rule of a surrounding style sheet off the
// text.
QLabel* queueLine(const QString& text, const QColor& colour, const char* objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colour.name()));
    return label;
}

// A bar that runs without a value: a segment sliding along the track, so a task at 0%
// never reads as a full bar.
class QueueBusyBar : public QWidget {
public:
    explicit QueueBusyBar(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The same height as the valued bar in taskCard(), so the card does not jump when the
        // first progress arrives.
        setFixedHeight(6);
        timer_.setInterval(33);
        // The tick only asks for a repaint, about thirty times a second. It carries no position;
        // paintEvent() works that out from the clock.
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { update(); });
        timer_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track = rect();
        const qreal radius = track.height() / 2;
        p.setBrush(c.surfaceVariant);
        p.drawRoundedRect(track, radius, radius);
        // One pass every 1.4 s on the wall clock, so a card rebuilt by the next queue notice
        // goes on where the last one was; the segment is a third of the track, clipped at its ends.
        const qreal phase = qreal(QDateTime::currentMSecsSinceEpoch() % 1400) / 1400.0;
        // On a track 300 wide the segment is 100 and its left edge runs from -100 to 300: at phase
        // 0.5 it stands at 100, in the middle. It starts and ends fully outside the track, so the
        // jump back to the start is not seen.
        const qreal segment = track.width() / 3;
        const qreal left = -segment + phase * (track.width() + segment);
        p.setClipRect(track);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(left, 0, segment, track.height()), radius, radius);
    }

private:
    QTimer timer_;
};

} // namespace

// Listens before it asks for the load, so a notice sent while the queue is loading is not missed.
UploadQueueScreen::UploadQueueScreen(QWidget* parent)
    : SettingsPage(QStringLiteral("My Uploads"), QStringLiteral("uploadQueue"), 720, parent)
    , alive_(std::make_shared<bool>(true))
{
    const std::shared_ptr<bool> alive = alive_;
    // The listener has its own share of the flag, so it can still read it when the screen is gone.
    queueListener_ = UploadQueueService::instance().addListener([this, alive] {
        if (*alive)
            rebuild();
    });
    // The lambda captures nothing and takes the screen and the flag as parameters. Parameters are
    // copied into the coroutine's frame, while captures would live in the temporary lambda object
    // and be gone when the coroutine resumes.
    runReported(
        [](UploadQueueScreen* screen, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
            auto loading = UploadQueueService::instance().ensureLoaded();
            co_await loading;
            if (*alive)
                screen->rebuild();
        }(this, alive),
        this, kUploadQueueLogTag);
    // Draws what the queue holds now instead of waiting for the load. Running rebuild() again
    // afterwards replaces this content, because it begins with a cleared column.
    rebuild();
}

UploadQueueScreen::~UploadQueueScreen()
{
    *alive_ = false;
    // The flag is already false at this point, so a coroutine still waiting in confirmCancel() or
    // showDetails() will leave the screen alone when it resumes.
    UploadQueueService::instance().removeListener(queueListener_);
}

// Finalizing reads as "Uploading", so the user sees one uploading phase. The switch has no
// default, which lets a compiler warn when a status is added without a text.
QString UploadQueueScreen::chipText(const UploadTask& task)
{
    switch (task.status) {
    case UploadTaskStatus::queued: return QStringLiteral("Queued");
    case UploadTaskStatus::converting: return QStringLiteral("Converting");
    case UploadTaskStatus::uploading:
    case UploadTaskStatus::finalizing: return QStringLiteral("Uploading");
    case UploadTaskStatus::done: return QStringLiteral("Done");
    case UploadTaskStatus::failed: return QStringLiteral("Failed");
    case UploadTaskStatus::cancelled: return QStringLiteral("Cancelled");
    }
    // Reached only by a value outside the listed statuses.
    return QStringLiteral("Queued");
}

// Builds everything anew and keeps no pointer to a widget of the card, so nothing outside may hold
// on to one across a queue notice.
void UploadQueueScreen::rebuild()
{
    setLoading(false);
    clearColumn();
    const ThemeColors& c = AppTheme::current().colors;
    const UploadQueueService& queue = UploadQueueService::instance();
    if (!queue.current()) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("uploadQueueEmpty"));
        auto* v = new QVBoxLayout(empty);
        v->setContentsMargins(0, 80, 0, 0);
        auto* picture = new QLabel;
        picture->setPixmap(PaintedIcons::cloudDone(96, c.outline));
        picture->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel(QStringLiteral("No uploads yet"));
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
        auto* line = smallText(QStringLiteral("When you send a project, it shows here with its progress."));
        line->setAlignment(Qt::AlignCenter);
        v->addWidget(picture);
        v->addWidget(title);
        v->addWidget(line);
        column()->addWidget(empty);
        column()->addStretch();
        return;
    }
    // The empty case has returned above, so there is a task to dereference. The stretch after the
    // card keeps it at the top at its natural height.
    column()->addWidget(taskCard(*queue.current(), queue.etaText()));
    column()->addStretch();
}

// What is drawn comes from the two arguments alone, so a card can be made for a task that is not
// in the queue. The buttons and the issue strip, however, act on the queue's current task, not on
// the one passed in.
QWidget* UploadQueueScreen::taskCard(const UploadTask& task, const std::optional<QString>& etaText)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("uploadTaskCard"));
    // The object name in the selector limits the border and background to the card itself. A plain
    // QFrame rule would also match the labels inside, as QLabel derives from QFrame.
    card->setStyleSheet(QStringLiteral("QFrame#uploadTaskCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(c.surfaceContainer.name(), c.outlineVariant.name()));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);

    // 1. Name and chip.
    auto* head = new QHBoxLayout;
    auto* name = new QLabel(task.projectName);
    name->setObjectName(QStringLiteral("uploadTaskName"));
    name->setWordWrap(true);
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 6);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; border: none;"));
    const QColor tint = queueChipTint(task.status);
    auto* chip = new QLabel(chipText(task));
    chip->setObjectName(QStringLiteral("uploadQueueStatus"));
    chip->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 10px; padding: 2px 10px; font-weight: 600;")
                            .arg(tint.name()));
    head->addWidget(name, 1);
    head->addWidget(chip, 0, Qt::AlignTop);
    v->addLayout(head);

    // 2-5. Progress, or how it ended.
    if (task.isActive()) {
        QWidget* bar = nullptr;
        // Zero progress gets the sliding bar. The smallest value above zero already gets the
        // valued one, so at 0.004 the bar stands at 4 of 1000 while the text still says 0%.
        if (task.overall > 0) {
            auto* valued = new QProgressBar;
            valued->setTextVisible(false);
            valued->setFixedHeight(6);
            valued->setRange(0, 1000);
            // A thousand steps move more smoothly than whole percents: 0.4237 becomes 424 here and
            // 42% in the text below. The clamp keeps a value outside 0 to 1 from leaving the bar's
            // range.
            valued->setValue(int(std::round(std::clamp(task.overall, 0.0, 1.0) * 1000)));
            bar = valued;
        } else {
            bar = new QueueBusyBar;
        }
        bar->setObjectName(QStringLiteral("uploadTaskProgress"));
        // Both kinds of bar carry the same object name; this property tells them apart.
        bar->setProperty("indeterminate", task.overall <= 0);
        v->addWidget(bar);
        auto* row = new QHBoxLayout;
        // Rounded first, then clamped, so 1.02 gives 102 and shows as 100%.
        const int percent = int(std::clamp(std::round(task.overall * 100), 0.0, 100.0));
        row->addWidget(queueLine(task.stageLabel + QStringLiteral(" · ") + QString::number(percent) + QLatin1Char('%'),
                                 c.onSurfaceVariant, "uploadTaskStage"),
                       1);
        if (etaText)
            row->addWidget(queueLine(*etaText, c.primary, "uploadTaskEta"));
        v->addLayout(row);
    } else if (task.status == UploadTaskStatus::done) {
        // A failed task without a message matches none of these branches and gets no line; its
        // chip alone tells the state.
        v->addWidget(queueLine(task.stageLabel, c.primary, "uploadTaskStage"));
    } else if (task.status == UploadTaskStatus::failed && task.errorMsg) {
        v->addWidget(queueLine(*task.errorMsg, c.error, "uploadTaskError"));
    } else if (task.status == UploadTaskStatus::cancelled) {
        v->addWidget(queueLine(QStringLiteral("Upload cancelled."), c.onSurfaceVariant, "uploadTaskCancelled"));
    }

    // 6-7. Files and skipped files.
    if (!task.files.empty())
        v->addWidget(queueLine(QStringLiteral("%1 of %2 files uploaded").arg(task.uploadedCount()).arg(task.files.size()),
                               c.onSurfaceVariant, "uploadTaskFiles"));
    // Independent of the status: a running or finished task can show the strip as well as a failed
    // one.
    if (task.issueCount > 0) {
        auto* strip = new QFrame;
        strip->setObjectName(QStringLiteral("uploadIssueStrip"));
        strip->setStyleSheet(QStringLiteral("QFrame#uploadIssueStrip { background: %1; border-radius: 8px; }").arg(c.errorContainer.name()));
        auto* h = new QHBoxLayout(strip);
        auto* icon = new QLabel;
        icon->setPixmap(PaintedIcons::warningTriangle(18, c.onErrorContainer));
        h->addWidget(icon);
        h->addWidget(queueLine(QString::number(task.issueCount)
                                   + QStringLiteral(" file(s) were skipped or sent as is. Tap to view details."),
                               c.onErrorContainer, "uploadIssueText"),
                     1);
        auto* chevron = new QLabel(QStringLiteral("›"));
        chevron->setStyleSheet(QStringLiteral("font-size: 18px; border: none;"));
        h->addWidget(chevron);
        v->addWidget(new TapArea(strip, [this] { runReported(showDetails(), this, kUploadQueueLogTag); }));
    }

    // 8. Actions.
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    if (task.isActive()) {
        // A cancel under way has no status of its own; the task is still active and only its stage
        // label tells. The label must therefore go on beginning with "Cancelling", or the button
        // would stay enabled and could be pressed again.
        const bool cancelling = task.stageLabel.startsWith(QLatin1String("Cancelling"));
        auto* cancel = new QPushButton(cancelling ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("uploadCancelButton"));
        cancel->setIcon(PaintedIcons::stop(16, cancelling ? c.outline : c.error));
        cancel->setEnabled(!cancelling);
        cancel->setProperty("variant", QStringLiteral("outlined"));
        cancel->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %2; border: 1px solid %1; border-radius: 16px;"
                                             " padding: 6px 14px; } QPushButton:disabled { color: %3; }")
                                  .arg(c.outline.name(), c.onSurface.name(), c.outline.name()));
        // The click only opens the question; confirmCancel() calls the queue after a yes.
        connect(cancel, &QPushButton::clicked, this, [this] { runReported(confirmCancel(), this, kUploadQueueLogTag); });
        actions->addWidget(cancel);
    } else {
        auto* remove = new QPushButton(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("uploadRemoveButton"));
        remove->setFlat(true);
        remove->setProperty("variant", QStringLiteral("text"));
        remove->setIcon(BrowseIcons::line(BrowseIcons::Line::trash, 16, c.primary));
        remove->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: none; padding: 6px 12px; }")
                                  .arg(c.primary.name()));
        // Removing asks no question. The task has ended by now, since an active one gets the
        // cancel button instead.
        connect(remove, &QPushButton::clicked, this, [this] { runReported(UploadQueueService::instance().remove(), this, kUploadQueueLogTag); });
        actions->addWidget(remove);
        // A finished upload offers only "Remove"; sending again is for tasks that did not get
        // through.
        if (task.status == UploadTaskStatus::failed || task.status == UploadTaskStatus::cancelled) {
            auto* resend = new QPushButton(PaintedIcons::refresh(16, c.onPrimary), QStringLiteral("Resend"));
            resend->setObjectName(QStringLiteral("uploadResendButton"));
            resend->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 16px; padding: 6px 14px; }")
                                      .arg(c.primary.name(), c.onPrimary.name()));
            connect(resend, &QPushButton::clicked, this, [this] { runReported(UploadQueueService::instance().resend(), this, kUploadQueueLogTag); });
            actions->addWidget(resend);
        }
    }
    v->addLayout(actions);
    return card;
}

// Waits for the user's answer, during which the screen may be destroyed.
QCoro::Task<void> UploadQueueScreen::confirmCancel()
{
    // Copied into the coroutine's frame before the wait. Reading alive_ afterwards would go
    // through a screen that may no longer exist.
    const std::shared_ptr<bool> alive = alive_;
    auto ask = ConfirmDialog::ask(this, QStringLiteral("Cancel upload?"),
                                  QStringLiteral("Stop converting and uploading this project? Anything already uploaded stays, but the "
                                                 "project will not be finished."),
                                  QStringLiteral("Keep going"), QStringLiteral("Cancel upload"), true);
    const bool confirmed = co_await ask;
    // A yes that arrives after the screen has gone is dropped, and the upload goes on.
    if (*alive && confirmed)
        UploadQueueService::instance().cancel();
}

QCoro::Task<void> UploadQueueScreen::showDetails()
{
    const std::shared_ptr<bool> alive = alive_;
    // A reference into the queue, not a copy. It is used only before the co_await below, as the
    // queue may change its task while the dialog is open; the log is a string of its own.
    const std::optional<UploadTask>& task = UploadQueueService::instance().current();
    if (!task)
        co_return;
    const QString log = UploadLogService::read(task->projectId);
    if (!*alive)
        co_return;
    // Its own window, deleted only after its end was awaited.
    auto dialog = std::make_unique<QDialog>();
    dialog->setObjectName(QStringLiteral("uploadDetailsDialog"));
    dialog->setWindowTitle(QStringLiteral("Upload details"));
    // The dialog has no parent to inherit a style sheet from, so it takes that of the screen's
    // window.
    dialog->setStyleSheet(window()->styleSheet());
    dialog->resize(560, 420);
    auto* v = new QVBoxLayout(dialog.get());
    auto* title = new QLabel(QStringLiteral("Upload details"));
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    v->addWidget(title);
    if (log.isEmpty()) {
        v->addWidget(new QLabel(QStringLiteral("No details available.")));
        v->addStretch();
    } else {
        auto* text = new QPlainTextEdit(log);
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        v->addWidget(text, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Lives in the coroutine's frame, which stays in place while the dialog is open, so the
    // button's handler can hold it by reference.
    bool copied = false;
    if (!log.isEmpty()) {
        auto* copy = new QPushButton(QStringLiteral("Copy"));
        connect(copy, &QPushButton::clicked, dialog.get(), [&copied, log, d = dialog.get()] {
            QApplication::clipboard()->setText(log);
            // Set before accept(), because accept() ends the dialog and the code after the wait
            // reads the flag.
            copied = true;
            d->accept();
        });
        buttons->addWidget(copy);
    }
    auto* close = new QPushButton(QStringLiteral("Close"));
    // Escape and the window's own close button also end in reject(), and they leave the copied
    // flag false.
    connect(close, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    buttons->addWidget(close);
    v->addLayout(buttons);
    dialog->setWindowModality(Qt::ApplicationModal);
    // open() returns at once, unlike exec(), which would run an event loop of its own. The
    // coroutine then waits for finished, which both accept() and reject() send.
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    // The clipboard is filled in either case; only the notice needs the screen, as it is shown on
    // it.
    if (copied && *alive)
        Notice::show(this, QStringLiteral("Details copied."));
}
