/*
 * Wraps an optional child in a margin-free column and lets sections look up its flag through their
 * parents.
 */
#include "app/widgets/desk/zq_section_scope.h"

#include <QVBoxLayout>

ZqSectionScope::ZqSectionScope(bool bare, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , bare_(bare)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (child)
        column->addWidget(child);
}

bool ZqSectionScope::bareOf(const QWidget* at)
{
    // The walk stops at the first scope, so an inner one made with false overrides a bare one
    // around it.
    for (const QWidget* w = at; w; w = w->parentWidget())
        if (const auto* scope = qobject_cast<const ZqSectionScope*>(w))
            return scope->bare();
    return false;
}
