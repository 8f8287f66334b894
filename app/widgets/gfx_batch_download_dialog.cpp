/*
 * Shows how far a batch of downloads has come, as a count and a bar. It stores no fractions: the
 * owner passes the complete list on each showProgress call, and both displays are recomputed from
 * it. The constructor makes the first call with zeros, so the count reads "0 of n" before any
 * report.
 */
#include "app/widgets/gfx_batch_download_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <numeric>

GfxBatchDownloadDialog::GfxBatchDownloadDialog(int jobs, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("gfxBatchDownloadDialog"));
    setWindowTitle(QStringLiteral("Downloading GFX"));
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Downloading GFX"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(title);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("gfxBatchCount"));
    count_->setTextFormat(Qt::PlainText);
    column->addWidget(count_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("gfxBatchBar"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    column->addWidget(bar_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* hide = buttons->addButton(QStringLiteral("Hide"), QDialogButtonBox::RejectRole);
    hide->setObjectName(QStringLiteral("gfxBatchHide"));
    connect(hide, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);
    showProgress(QList<double>(jobs, 0.0));
}

void GfxBatchDownloadDialog::showProgress(const QList<double>& fractions)
{
    // A job counts as ended from 1.0 on; one at 0.99 adds to the bar but not to the count.
    const auto done = std::count_if(fractions.begin(), fractions.end(), [](double f) { return f >= 1.0; });
    count_->setText(QStringLiteral("%1 of %2").arg(done).arg(fractions.size()));
    const double sum = std::accumulate(fractions.begin(), fractions.end(), 0.0);
    // An empty list gives 0 instead of a division by zero. Fractions 1.0, 0.5 and 0.0 give a mean
    // of 0.5, so "1 of 3" and a bar value of 500.
    const double mean = fractions.isEmpty() ? 0.0 : sum / double(fractions.size());
    bar_->setValue(qRound(std::clamp(mean, 0.0, 1.0) * 1000));
}

QString GfxBatchDownloadDialog::countText() const
{
    return count_->text();
}

int GfxBatchDownloadDialog::barValue() const
{
    return bar_->value();
}
