/*
 * Blocks the panel's window while work runs and gives up only on demand. Escape, window closing
 * and reject() all meet the same releasing_ flag or an accepted key press, and so have no effect
 * until release() sets it.
 */
#include "app/widgets/video_edit_panel/processing_overlay.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/widgets/spinner.h"

ProcessingOverlay::ProcessingOverlay(QWidget* context)
    : QDialog(context ? context->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("processingOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* spinner = new Spinner(48, 4, this);
    spinner->setColour(Qt::white);
    column->addWidget(spinner, 0, Qt::AlignCenter);
    if (QWidget* window = parentWidget())
        setGeometry(window->geometry());
    else
        resize(480, 360);
}

void ProcessingOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An alpha of 0.54 * 255 = 137.7, cut to 137, lets the window show through.
    p.fillRect(rect(), QColor(0, 0, 0, int(0.54 * 255)));
}

void ProcessingOverlay::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // Escape and the rest stay with the overlay
}

void ProcessingOverlay::closeEvent(QCloseEvent* event)
{
    if (releasing_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void ProcessingOverlay::reject()
{
    if (releasing_)
        QDialog::reject();
}

void ProcessingOverlay::release()
{
    // Must come before done(), because closeEvent() and reject() turn requests away while it is
    // false.
    releasing_ = true;
    done(QDialog::Accepted);
    deleteLater();
}
