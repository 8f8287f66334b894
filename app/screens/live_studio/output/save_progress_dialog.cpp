#include "app/screens/live_studio/output/save_progress_dialog.h"

#include "app/screens/live_studio/output/live_save_progress.h"
#include "app/screens/live_studio/output/save_progress_bar.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QVBoxLayout>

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
    message_->setStyleSheet(QStringLiteral("color:#E8E8E8;font-size:13px;"));
    bar_ = new SaveProgressBar(content);
    percent_ = new QLabel(content);
    percent_->setObjectName(QStringLiteral("saveProgressPercent"));
    percent_->setStyleSheet(QStringLiteral("color:#B8B8B8;font-size:12px;"));
    column->addWidget(message_);
    column->addWidget(bar_);
    column->addWidget(percent_);
    setContent(content);
    if (progress_)
        connect(progress_, &LiveSaveProgress::changed, this, &SaveProgressDialog::follow);
    follow();
}

SaveProgressDialog* SaveProgressDialog::open(QWidget* at, LiveSaveProgress* progress)
{
    if (!at)
        return nullptr;
    auto* dialog = new SaveProgressDialog(progress);
    auto showing = [](QWidget* where, LiveDialog* d) -> QCoro::Task<void> {
        auto running = LiveDialog::run(where, d);
        co_await running;
    }(at, dialog);
    Q_UNUSED(showing);
    return dialog;
}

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
    return percent_->isVisibleTo(const_cast<SaveProgressDialog*>(this)) ? percent_->text() : QString();
}

void SaveProgressDialog::follow()
{
    if (!progress_)
        return;
    const LiveSaveProgress::Value& v = progress_->value();
    message_->setText(v.message);
    bar_->setFraction(v.fraction);
    percent_->setVisible(v.fraction.has_value());
    if (v.fraction)
        percent_->setText(LiveSaveProgress::percentText(*v.fraction));
}
