/*
 * Mirrors the state of a running conversion in a modal dialog by sampling a shared controller on a
 * timer. Each sample is compared with the values drawn last, and the widgets are touched only when
 * something differs. Cancelling goes the other way: the button sets the controller's token, and
 * the next sample shows it. Escape and close requests are swallowed until finishJob has raised its
 * flag.
 */
#include "app/widgets/normalize_progress_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/services/normalize_progress_controller.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"

NormalizeProgressDialog::NormalizeProgressDialog(std::shared_ptr<NormalizeProgressController> controller, QWidget* parent)
    : QDialog(parent)
    , controller_(std::move(controller))
{
    setModal(true);
    setWindowTitle(QStringLiteral("Preparing videos"));
    setFixedWidth(360);
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Sparkles, 22, DialogStyle::primary(this)));
    auto* title = new QLabel(QStringLiteral("Preparing videos"), this);
    DialogStyle::makeTitle(title, 18);
    auto* heading = new QHBoxLayout;
    heading->addWidget(icon);
    heading->addWidget(title, 1);
    counter_ = new QLabel(this);
    counter_->setStyleSheet(QStringLiteral("color: #777777; font-size: 12px;"));
    fileName_ = new QLabel(this);
    fileName_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    status_ = new QLabel(this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    DialogStyle::makeText(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &NormalizeProgressDialog::cancelJob);
    layout->addLayout(heading);
    layout->addSpacing(8);
    layout->addWidget(counter_);
    layout->addWidget(fileName_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &NormalizeProgressDialog::poll);
    timer_->start();
    // Fills the widgets before the first timer tick; the drawn counts start at -1, so a controller
    // with counts of zero or more registers as changed.
    poll();
}

void NormalizeProgressDialog::poll()
{
    // The controller and its cancel token must both be set, since neither pointer is checked.
    const auto& c = *controller_;
    const bool cancelling = c.cancelToken->isCancelled();
    // Progress alone causes a redraw only after moving more than 0.005 from the drawn value: from
    // 0.500, a step to 0.504 is skipped and one to 0.506 is shown. Small steps still add up,
    // because the drawn value stays put meanwhile.
    const bool changed = c.current != current_ || c.total != total_ || c.fileName != shownName_
        || c.indeterminate != indeterminate_ || cancelling != cancelling_ || std::abs(c.progress - progress_) > 0.005;
    if (!changed)
        return;
    current_ = c.current;
    total_ = c.total;
    shownName_ = c.fileName;
    indeterminate_ = c.indeterminate;
    cancelling_ = cancelling;
    progress_ = c.progress;
    counter_->setText(QStringLiteral("Converting %1 of %2").arg(current_).arg(total_));
    fileName_->setText(fontMetrics().elidedText(shownName_, Qt::ElideRight, 320));
    if (indeterminate_) {
        // An equal minimum and maximum puts the bar into its busy animation.
        bar_->setRange(0, 0);
    } else {
        // The range is set again to leave the busy state; 0.425 then becomes 425 of 1000.
        bar_->setRange(0, 1000);
        bar_->setValue(int(std::lround(progress_ * 1000)));
    }
    status_->setText(statusText());
    cancel_->setEnabled(!cancelling_);
}

QString NormalizeProgressDialog::statusText() const
{
    // Cancelling is tested first so that it hides both other texts. Otherwise a progress of 0.426
    // reads "43%".
    if (cancelling_)
        return QStringLiteral("Cancelling...");
    if (indeterminate_)
        return QStringLiteral("Converting…");
    return QString::number(std::lround(progress_ * 100)) + QLatin1Char('%');
}

void NormalizeProgressDialog::cancelJob()
{
    // The token only requests the stop, and the dialog stays up until the job ends. Polling at
    // once disables the button without waiting for a tick.
    controller_->cancelToken->cancel();
    poll();
}

void NormalizeProgressDialog::finishJob()
{
    timer_->stop();
    // Raised before done, so that the two overrides below no longer hold the dialog back.
    finishing_ = true;
    done(QDialog::Accepted);
}

void NormalizeProgressDialog::reject()
{
    if (finishing_)
        QDialog::reject();
}

void NormalizeProgressDialog::closeEvent(QCloseEvent* event)
{
    if (!finishing_)
        event->ignore();
}
