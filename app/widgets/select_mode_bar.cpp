/*
 * Shows the state of a multiple selection and reports button presses, but holds no selection
 * itself. A press only emits a signal; the text and button states change when the owner answers
 * with setState, so the owner must call it after each change.
 */
#include "app/widgets/select_mode_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include "app/widgets/themed_style.h"

SelectModeBar::SelectModeBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("selectModeBar"));
    // A QWidget subclass paints a style sheet background only with this attribute. The selector in
    // the next line relies on the object name set above.
    setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(this, QStringLiteral("#selectModeBar{background:palette(alternate-base);border-radius:8px;}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    count_ = new QLabel(this);
    ThemedStyle::set(count_, QStringLiteral("font-weight:600;"));
    selectAll_ = new QPushButton(this);
    selectAll_->setFlat(true);
    delete_ = new QPushButton(QStringLiteral("🗑 Delete"), this);
    ThemedStyle::set(delete_, QStringLiteral("QPushButton{background:#d32f2f;color:white;border-radius:6px;padding:4px 12px;}"
                                          "QPushButton:disabled{background:#e57373;}"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    row->addWidget(count_);
    row->addStretch();
    row->addWidget(selectAll_);
    row->addWidget(delete_);
    row->addWidget(cancel_);
    connect(selectAll_, &QPushButton::clicked, this, &SelectModeBar::selectAllClicked);
    connect(delete_, &QPushButton::clicked, this, &SelectModeBar::deleteClicked);
    connect(cancel_, &QPushButton::clicked, this, &SelectModeBar::cancelClicked);
    // Gives the labels their first texts, so the bar is complete before the owner's first call.
    setState(0, false, false);
}

void SelectModeBar::setState(int selected, bool allSelected, bool busy)
{
    count_->setText(QStringLiteral("%1 selected").arg(selected));
    selectAll_->setText(allSelected ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    // Delete depends on busy alone, not on the count. Select all and Cancel stay usable during a
    // delete.
    delete_->setEnabled(!busy);
    delete_->setText(busy ? QStringLiteral("… Delete") : QStringLiteral("🗑 Delete"));
}

QString SelectModeBar::countText() const
{
    return count_->text();
}
