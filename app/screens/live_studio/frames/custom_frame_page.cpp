/*
 * Builds a placeholder page with a title, a notice naming the canvas size and a Close button, and
 * hands its outcome to the Navigator around it: a map travels as JSON text, a close without a
 * choice as an invalid QVariant.
 */
#include "app/screens/live_studio/frames/custom_frame_page.h"

#include "app/widgets/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CustomFramePage::CustomFramePage(QString canvasSize, QWidget* parent) : QWidget(parent), canvasSize_(std::move(canvasSize))
{
    setObjectName(QStringLiteral("customFramePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(tr("Frames and layouts"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    auto* note = new QLabel(tr("Frame designs and blank frames for a %1 canvas will be listed here.").arg(canvasSize_), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("customFrameClose"));
    connect(close, &QPushButton::clicked, this, &CustomFramePage::closeEmpty);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void CustomFramePage::closeWith(const Json& result)
{
    // The opener gets a string and has to parse it again; with no Navigator around the page the
    // call does nothing.
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QString::fromStdString(result.dump()));
}

void CustomFramePage::closeEmpty()
{
    // The invalid QVariant lets the opener tell a plain close from a result.
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, QVariant());
}
