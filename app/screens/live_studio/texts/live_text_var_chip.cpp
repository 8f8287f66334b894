/*
 * Draws a two-part chip for one live text: the left button starts the variable picker for it, the
 * right one opens the characters desk. The constructor builds both buttons, subscribes to the
 * boxes' changed signal and then paints once, so later changes to the binding come back through
 * refresh(). The boxes are held by a guarded pointer that is tested before use, so a chip that
 * outlives them shows the fallback word and its clicks do nothing.
 */
#include "app/screens/live_studio/texts/live_text_var_chip.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QToolButton>

#include <qcoro/qcorotask.h>

LiveTextVarChip::LiveTextVarChip(LiveTextBoxes* boxes, QString textId, QWidget* parent)
    : QFrame(parent)
    , boxes_(boxes)
    , textId_(std::move(textId))
{
    setObjectName(QStringLiteral("liveTextVarChip"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pick_ = new QToolButton(this);
    pick_->setObjectName(QStringLiteral("liveTextVarChipPick"));
    pick_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(pick_, &QToolButton::clicked, this, [this] {
        if (boxes_) {
            // The task handle may go at once: the coroutine has already started and runs on
            // without it.
            auto picking = boxes_->pickTextVariable(this, textId_);
            Q_UNUSED(picking);
        }
    });
    layout->addWidget(pick_);
    open_ = new QToolButton(this);
    open_->setObjectName(QStringLiteral("liveTextVarChipOpen"));
    open_->setText(QStringLiteral("↗"));
    open_->setToolTip(tr("Open Characters"));
    connect(open_, &QToolButton::clicked, this, [this] {
        if (boxes_ && boxes_->openVariables)
            boxes_->openVariables();
    });
    layout->addWidget(open_);
    connect(boxes, &LiveTextBoxes::changed, this, &LiveTextVarChip::refresh);
    refresh();
}

QString LiveTextVarChip::shownName() const
{
    const std::optional<QString> bound = boxes_ ? boxes_->boundVariableName(textId_) : std::nullopt;
    return bound.value_or(tr("Variable"));
}

void LiveTextVarChip::refresh()
{
    // Bound is asked separately from the shown name, because a variable may itself be called
    // "Variable".
    const bool bound = boxes_ && boxes_->boundVariableName(textId_).has_value();
    const ZqColors& c = ZqColors::of(this);
    const QString fg = QColor::fromRgba(bound ? c.accent : c.text).name(QColor::HexArgb);
    const QString border = QColor::fromRgba(bound ? c.accent : c.border).name(QColor::HexArgb);
    QFont f = pick_->font();
    f.setWeight(bound ? QFont::DemiBold : QFont::Normal);
    pick_->setFont(f);
    // Measured with the weight just chosen, since the demi-bold of a bound name runs wider; the
    // tooltip keeps the full name.
    const QString name = QFontMetrics(f).elidedText(shownName(), Qt::ElideRight, kNameWidth);
    pick_->setText(QStringLiteral("⛁ %1 ▾").arg(name));
    pick_->setToolTip(shownName());
    // This half leaves out its right border, so the left border of the other half is the single
    // line between them.
    pick_->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-right:none;"
                                        "border-top-left-radius:6px;border-bottom-left-radius:6px;padding:2px 6px;}")
                             .arg(fg, border));
    open_->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-top-right-radius:6px;"
                                        "border-bottom-right-radius:6px;padding:2px 6px;}")
                             .arg(fg, border));
}
