/*
 * Shows the state of a running repair and holds the window open until finish() is called. The
 * usual ways to close a dialog are caught here: reject() and the close event pass on to QDialog
 * only once finishing_ is set, and Escape is swallowed throughout. The constructor makes the first
 * setStatus() call itself, which needs bar_ and status_ to exist already.
 */
#include "app/widgets/project_repair_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

#include <algorithm>

ProjectRepairDialog::ProjectRepairDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("projectRepairDialog"));
    setWindowTitle(QStringLiteral("Updating your project"));
    setModal(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(420);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 22, 24, 22);
    col->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Updating your project"), this);
    title->setObjectName(QStringLiteral("repairTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    col->addWidget(title);
    auto* text = new QLabel(
        QStringLiteral("This project was made in an older version. Getting its frames ready — this happens only once."), this);
    text->setWordWrap(true);
    col->addWidget(text);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("repairProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    bar_->setRange(0, 0);
    bar_->setStyleSheet(QStringLiteral("QProgressBar{border:none;border-radius:3px;background:rgba(127,127,127,0.25);}"
                                       "QProgressBar::chunk{border-radius:3px;background:#1E88E5;}"));
    col->addWidget(bar_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("repairStatus"));
    // Secondary text in the theme's softer ink, which still reads on the dialog in either
    // appearance (a fixed grey did not on the light one).
    status_->setForegroundRole(QPalette::PlaceholderText);
    status_->setStyleSheet(QStringLiteral("font-size: 12px;"));
    col->addWidget(status_);
    setStatus(QStringLiteral("Updating your project…"), std::nullopt);
}

void ProjectRepairDialog::setStatus(const QString& text, std::optional<double> progress)
{
    fullStatus_ = text;
    // 372 is the 420 pixel width less the two 24 pixel side margins, so a long text ends in an
    // ellipsis within the dialog; fullStatus_ keeps it whole for statusText().
    status_->setText(status_->fontMetrics().elidedText(text, Qt::ElideRight, 372));
    if (progress) {
        // Thousandths give the bar finer steps than percent: 0.256 becomes 256, and 1.2 is clamped
        // to 1000.
        bar_->setRange(0, 1000);
        bar_->setValue(int(std::lround(std::clamp(*progress, 0.0, 1.0) * 1000)));
    } else {
        // An empty range makes QProgressBar run its busy animation.
        bar_->setRange(0, 0);
    }
}

QString ProjectRepairDialog::statusText() const { return fullStatus_; }

void ProjectRepairDialog::finish()
{
    // Set before done(), so that a reject() or close event from here on reaches QDialog.
    finishing_ = true;
    done(QDialog::Accepted);
}

void ProjectRepairDialog::reject()
{
    if (finishing_)
        QDialog::reject();
}

void ProjectRepairDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProjectRepairDialog::closeEvent(QCloseEvent* event)
{
    if (!finishing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
