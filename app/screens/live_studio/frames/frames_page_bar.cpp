/*
 * Builds a single row, a close button followed by a title that takes the remaining width, and
 * passes the button's click on as the bar's own signal, so whoever listens decides what cancelling
 * does.
 */
#include "app/screens/live_studio/frames/frames_page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"

FramesPageBar::FramesPageBar(const QString& title, const QString& closeName, QWidget* parent) : QWidget(parent)
{
    const ZqColors& c = ZqColors::of(this);
    // A child widget does not paint its palette's Window colour by itself; without this the panel
    // colour set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZqText::color(c.panel));
    setPalette(pal);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 16, 6);
    row->setSpacing(8);
    auto* close = new QToolButton(this);
    close->setObjectName(closeName);
    close->setToolTip(QStringLiteral("Cancel"));
    close->setAutoRaise(true);
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(18, ZqText::color(c.text)));
    close->setIconSize(QSize(18, 18));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, &FramesPageBar::closeClicked);
    row->addWidget(close);
    auto* label = new QLabel(this);
    label->setText(title);
    ZqText::title(c).applyTo(label);
    row->addWidget(label, 1);
}
