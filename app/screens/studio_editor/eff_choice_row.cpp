/*
 * Builds one button per option in a wrapping layout and passes a clicked option's id to onSelect.
 * The selected look is set once in the constructor and a click does not restyle the pills, so
 * showing another choice takes a new row.
 */
#include "app/screens/studio_editor/eff_choice_row.h"

#include <QPushButton>

#include "app/widgets/flow_layout.h"

EffChoiceRow::EffChoiceRow(const Options& options, const QString& selected, QWidget* parent)
    : QWidget(parent)
{
    auto* flow = new FlowLayout(this, 6, 4);
    for (const auto& [id, label] : options) {
        auto* pill = new QPushButton(label, this);
        pill->setObjectName(QStringLiteral("choice_") + id);
        pill->setCursor(Qt::PointingHandCursor);
        // An id that matches no option leaves every pill in the unselected style.
        const bool on = id == selected;
        pill->setStyleSheet(on ? QStringLiteral("QPushButton{background:white;color:black;border-radius:14px;"
                                                "padding:6px 14px;font-size:12px;font-weight:600;}")
                               : QStringLiteral("QPushButton{background:rgba(255,255,255,0.1);color:rgba(255,255,255,0.85);"
                                                "border-radius:14px;padding:6px 14px;font-size:12px;font-weight:600;}"));
        // The id is copied into the handler, since the options may be gone when the click arrives.
        connect(pill, &QPushButton::clicked, this, [this, id = id] {
            if (onSelect)
                onSelect(id);
        });
        flow->addWidget(pill);
    }
}
