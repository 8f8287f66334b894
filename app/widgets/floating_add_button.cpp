/*
 * Builds a styled button, wires its click and puts it at the right end of a new row in the
 * caller's column.
 */
#include "app/widgets/floating_add_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

QPushButton* FloatingAddButton::addTo(QVBoxLayout* column, const QString& text, const QString& name, QWidget* parent,
                                      std::function<void()> clicked)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    ThemedStyle::set(button, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 20px; padding: 10px 20px; "
                                         "font-weight: 600; }"));
    // parent is the connection's context, so the handler is dropped when either the button or
    // parent is destroyed.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(clicked));
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(button);
    column->addLayout(row);
    return button;
}
