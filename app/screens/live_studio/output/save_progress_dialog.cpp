/*
 * Shows how a recording's save is going, by copying the state of a LiveSaveProgress into a
 * message, a bar and a percentage. The constructor builds the widgets, connects the changed signal
 * to follow and calls follow once for the current state. open starts the dialog and returns
 * without waiting for it to end, and closeShown ends it from outside, since the user is not meant
 * to dismiss it.
 */
#include "app/screens/live_studio/output/save_progress_dialog.h"

#include "app/screens/live_studio/output/live_save_progress.h"
#include "app/screens/live_studio/output/save_progress_bar.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

void paintSaveText(QLabel* label, const ZqTextStyle& style)
{
    label->setFont(style.font);
    // Changes a copy of the label's palette, so only the text colour differs and the other roles
    // stay.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color);
    label->setPalette(pal);
}

} // namespace

SaveProgressDialog::SaveProgressDialog(LiveSaveProgress* progress, QWidget* parent)
    : LiveDialog(QStringLiteral("Saving recording"), parent), progress_(progress)
{
    setObjectName(QStringLiteral("saveProgressDialog"));
    setDismissable(false);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(10);
    message_ = new QLabel(content);
    message_->setObjectName(QStringLiteral("saveProgressMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    const ZqColors& c = ZqColors::of(this);
    paintSaveText(message_, ZqText::body(c).sized(13).colored(ZqText::color(c.text)));
    bar_ = new SaveProgressBar(content);
    percent_ = new QLabel(content);
    percent_->setObjectName(QStringLiteral("saveProgressPercent"));
    paintSaveText(percent_, ZqText::value(c).sized(12).colored(ZqText::color(c.textMuted)));
    // The dialog takes its height when it opens, before the first fraction: the row keeps
    // its room while hidden, so the percentage never lands under a scroll bar.
    QSizePolicy keep = percent_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    percent_->setSizePolicy(keep);
    // Gives the hidden row its room with the widest text it is expected to show; follow then hides
    // it or replaces the text.
    percent_->setText(QStringLiteral("100%"));
    column->addWidget(message_);
    column->addWidget(bar_);
    column->addWidget(percent_);
    setContent(content);
    // Without a progress object the dialog still opens, but its message stays empty and the bar
    // keeps sweeping.
    if (progress_)
        connect(progress_, &LiveSaveProgress::changed, this, &SaveProgressDialog::follow);
    // The signal reports only later changes, so the present state is fetched once by hand.
    follow();
}

SaveProgressDialog* SaveProgressDialog::open(QWidget* at, LiveSaveProgress* progress)
{
    // With no widget to open over, nothing is created; closeShown accepts the resulting null.
    if (!at)
        return nullptr;
    auto* dialog = new SaveProgressDialog(progress);
    // The widget and the dialog go in as parameters and not as captures. Parameters are copied
    // into the coroutine's frame, while captures would vanish with this temporary lambda as soon
    // as the coroutine first suspends.
    auto showing = [](QWidget* where, LiveDialog* d) -> QCoro::Task<void> {
        auto running = LiveDialog::run(where, d);
        co_await running;
    }(at, dialog);
    // Dropping the task does not end the dialog; the coroutine runs on until the dialog closes.
    Q_UNUSED(showing);
    return dialog;
}

// Takes a QPointer because the dialog may already be gone when the save ends.
void SaveProgressDialog::closeShown(QPointer<SaveProgressDialog> dialog)
{
    if (dialog)
        dialog->close(std::nullopt);
}

QString SaveProgressDialog::messageText() const
{
    return message_->text();
}

QString SaveProgressDialog::percentText() const
{
    // Hiding the label does not clear its text, so visibility decides whether the percentage
    // counts. It is tested relative to the dialog, so the answer holds even while the dialog
    // itself is not on screen.
    return percent_->isVisibleTo(const_cast<SaveProgressDialog*>(this)) ? percent_->text() : QString();
}

void SaveProgressDialog::follow()
{
    if (!progress_)
        return;
    const LiveSaveProgress::Value& v = progress_->value();
    message_->setText(v.message);
    // An absent fraction is passed on as it is and sets the bar sweeping.
    bar_->setFraction(v.fraction);
    percent_->setVisible(v.fraction.has_value());
    if (v.fraction)
        percent_->setText(LiveSaveProgress::percentText(*v.fraction));
}
