#include "app/screens/live_studio/desk/desk_slot.h"

#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"

DeskSlot::DeskSlot(const QString& name, const QString& title, QWidget* parent)
    : QWidget(parent)
    , name_(name)
    , title_(title)
{
    setObjectName(objectNameFor(name));
    // A plain QWidget subclass paints its style sheet's background and border only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground);
    const ZqColors& c = ZqColors::of(parent);
    setStyleSheet(QStringLiteral("DeskSlot { border: 1px dashed %1; border-radius: 6px; background: %2; }")
                      .arg(DeskKit::css(c.border), DeskKit::css(c.panel)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(DeskKit::css(c.text)));
    auto* note = new QLabel(tr("Not available yet"), this);
    note_ = note;
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(DeskKit::css(c.textMuted)));
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch(1);
    // An explicit minimum replaces the one the layout would derive from the labels, so the slot
    // can shrink until its note no longer fits.
    setMinimumSize(40, 24);
}

QString DeskSlot::objectNameFor(const QString& name)
{
    return QStringLiteral("deskSlot.") + name;
}

void DeskSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize hint = note_->sizeHint();
    // 16 and 12 are the layout's margins, left plus right and top plus bottom. The height must
    // hold two lines of the note's size, one standing for the title: a 90 x 14 note needs a slot
    // at least 106 wide and 40 high.
    note_->setVisible(hint.width() <= event->size().width() - 16 && event->size().height() >= 2 * hint.height() + 12);
}
