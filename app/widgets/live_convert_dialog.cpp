/*
 * Shows the progress of the shared video conversion and, separately, asks which size to convert
 * to. show() marks the dialog as open on LiveVideoConvert, waits for it to finish and clears the
 * mark, so only one progress dialog is up at a time. While open, refresh() follows the converter's
 * changed signal and closes the dialog when the job ends. pickSize() is independent of that
 * dialog: it probes the video, offers only smaller sizes and returns the choice, or nothing.
 */
#include "app/widgets/live_convert_dialog.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/config/live_palette.h"
#include "app/services/media_normalize_service.h"
#include "app/widgets/live_video_convert.h"

LiveConvertDialog::LiveConvertDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("liveConvertDialog"));
    setMinimumWidth(320);
    setMaximumWidth(420);
    // Shown over the studio: its ground and words follow the studio's look, not the app's.
    const LivePalette& look = LivePalette::of(parent);
    setPalette(look.inkPalette(palette()));
    setStyleSheet(QStringLiteral("QDialog#liveConvertDialog{background:%1;}QDialog#liveConvertDialog QLabel{color:%2;}")
                      .arg(QColor::fromRgba(look.bg).name(), QColor::fromRgba(look.text).name()));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    title_ = new QLabel;
    title_->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(title_);
    name_ = new QLabel;
    name_->setObjectName(QStringLiteral("convertName"));
    name_->setTextFormat(Qt::PlainText);
    name_->setStyleSheet(QStringLiteral("font-weight:600;"));
    name_->setMinimumWidth(200);
    // The label takes the dialog's width and the name is cut to fit it, never the reverse.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->installEventFilter(this);
    column->addWidget(name_);
    bar_ = new QProgressBar;
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:4px;background:rgba(127,127,127,60);}"
                                       "QProgressBar::chunk{border-radius:4px;background:palette(highlight);}"));
    column->addWidget(bar_);
    percent_ = new QLabel;
    column->addWidget(percent_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("convertCancel"));
    auto* minimize = new QPushButton(QStringLiteral("Minimize"));
    minimize->setObjectName(QStringLiteral("convertMinimize"));
    buttons->addWidget(cancel);
    buttons->addWidget(minimize);
    column->addLayout(buttons);
    // Only the converter is told; the dialog closes through refresh() once the job is no longer
    // running.
    connect(cancel, &QPushButton::clicked, this, [] { LiveVideoConvert::instance().cancel(); });
    connect(minimize, &QPushButton::clicked, this, &LiveConvertDialog::minimize);
    connect(&LiveVideoConvert::instance(), &LiveVideoConvert::changed, this, &LiveConvertDialog::refresh);
    refresh();
}

QString LiveConvertDialog::titleText() const { return title_->text(); }
QString LiveConvertDialog::percentText() const { return percent_->text(); }

// Closes the window and leaves the conversion running. closing_ is shared with refresh(), so a
// click that comes after the job has ended does not finish the dialog a second time.
void LiveConvertDialog::minimize()
{
    if (closing_)
        return;
    closing_ = true;
    done(QDialog::Accepted);
}

void LiveConvertDialog::refresh()
{
    if (closing_)
        return;
    const LiveVideoConvert& c = LiveVideoConvert::instance();
    if (!c.running()) {
        // The job ended, whatever its outcome: close once, after this frame.
        closing_ = true;
        // The dialog is the timer's context object, so the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
        return;
    }
    title_->setText(QStringLiteral("Converting to ") + QString::number(c.targetHeight()) + QLatin1Char('p'));
    fullName_ = c.currentName();
    elideName();
    // An equal minimum and maximum turn the bar into Qt's busy indicator while there is no
    // progress yet. After that the scale is thousandths for a smoother bar: 0.42 sets the value
    // 420 beside the text "42%".
    if (c.progress() <= 0) {
        bar_->setRange(0, 0);
    } else {
        bar_->setRange(0, 1000);
        bar_->setValue(int(std::lround(c.progress() * 1000)));
    }
    percent_->setText(QString::number(std::lround(c.progress() * 100)) + QLatin1Char('%'));
}

// Cuts the name anew whenever the label changes size. The event is only observed and goes on to
// the label as usual.
bool LiveConvertDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::Resize)
        elideName();
    return QDialog::eventFilter(watched, event);
}

// Always starts from fullName_, not from the text on screen, so a name that was cut short grows
// back when the dialog widens. Setting the text only when it differs avoids needless layout work
// during a resize.
void LiveConvertDialog::elideName()
{
    // Measured with the label's own font once its bold style has applied, at its real width.
    name_->ensurePolished();
    const QString shown = QFontMetrics(name_->font()).elidedText(fullName_, Qt::ElideRight, name_->contentsRect().width());
    if (shown != name_->text())
        name_->setText(shown);
}

// Returns at once when no job is running or a dialog is already up. Otherwise the coroutine lasts
// as long as the dialog, whether it is minimized or closed by the end of the job.
QCoro::Task<void> LiveConvertDialog::show(QWidget* at)
{
    LiveVideoConvert& c = LiveVideoConvert::instance();
    if (!c.running() || c.dialogOpen())
        co_return;
    c.setDialogOpen(true);
    // The parent window can delete the dialog during the wait; the QPointer then turns null and
    // the cleanup below skips it.
    QPointer<LiveConvertDialog> dialog = new LiveConvertDialog(at ? at->window() : nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    // Deleted only after the wait: a dialog deleted on close drops the queued signal the
    // wait resumes on, and the wait would never end.
    if (dialog->result() == 0 && dialog->isVisible())
        co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    // Reached after each wait that ends. Left at true, it would keep the chip hidden and make
    // later calls of show() return at once.
    c.setDialogOpen(false);
}

// The comparisons are strict, so a video is never offered its own size or a larger one: 2160 gives
// 1080 and 720, 1080 gives only 720, and 720 gives an empty list.
QList<int> LiveConvertDialog::sizesFor(int shortSide)
{
    QList<int> sizes;
    if (shortSide > 1080)
        sizes << 1080;
    if (shortSide > 720)
        sizes << 720;
    return sizes;
}

// Gives nullopt when the screen is gone, when no smaller size exists and when the user cancels;
// callers cannot tell these apart. The path is taken by value so that the coroutine keeps its own
// copy while suspended.
QCoro::Task<std::optional<int>> LiveConvertDialog::pickSize(QWidget* at, QString path)
{
    QPointer<QWidget> screen(at);
    LiveVideoConvert& c = LiveVideoConvert::instance();
    // A probe the converter already holds saves running a new one.
    std::optional<NormalizeProbe> probe = c.probeOf(path);
    if (!probe) {
        auto probing = MediaNormalizeService::probe(path, true);
        probe = co_await probing;
    }
    // The widget may have been destroyed while the probe ran, and at is used below as the dialog's
    // parent.
    if (!screen)
        co_return std::nullopt;
    // The shorter side counts, so a portrait video of 1080 by 1920 is treated as 1080 and offered
    // 720 only. Without a probe result, 9999 offers both sizes; a probe marked as failed gives 0
    // and so no dialog.
    const int shortSide = !probe ? 9999 : probe->probeFailed ? 0 : std::min(probe->width, probe->height);
    const QList<int> sizes = sizesFor(shortSide);
    if (sizes.isEmpty())
        co_return std::nullopt;

    QPointer<QDialog> dialog = new QDialog(at->window());
    dialog->setObjectName(QStringLiteral("liveConvertSize"));
    dialog->setWindowTitle(QStringLiteral("Convert video"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 16);
    auto* title = new QLabel(QStringLiteral("Convert video"));
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:700;"));
    column->addWidget(title);
    auto* note = new QLabel(QStringLiteral("A smaller size plays smoothly on any PC. The new video is saved next to the original."));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size:12px;color:palette(placeholder-text);"));
    column->addWidget(note);
    std::optional<int> chosen;
    for (int size : sizes) {
        auto* b = new QPushButton(size == 1080 ? QStringLiteral("Convert to 1080p (Full HD)")
                                               : QStringLiteral("Convert to 720p (HD)"));
        b->setObjectName(QStringLiteral("size%1").arg(size));
        // chosen lives in the coroutine's frame, which stays in place during the wait, so the
        // reference holds. It is set before accept(), because finishing the dialog is what lets
        // the coroutine go on and return it.
        QObject::connect(b, &QPushButton::clicked, dialog, [d = dialog.data(), size, &chosen] {
            chosen = size;
            d->accept();
        });
        column->addWidget(b);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("sizeCancel"));
    // Rejecting leaves chosen empty, which becomes the nullopt result.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(cancel);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}
