/*
 * Builds menu rows whose text takes a colour role of the theme: a QWidgetAction whose default
 * widget is a clickable frame with one label. Both entry points share one helper, which does not
 * add the action to the menu; tintedMenuEntry adds it, while the caller of dangerMenuEntry has to.
 */
#include "app/widgets/danger_menu_entry.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

#include "app/widgets/click_frame.h"
#include "app/widgets/themed_style.h"

namespace {

QWidgetAction* colouredMenuEntry(const QString& text, const QString& role, QMenu* menu, std::function<void()> clicked)
{
    auto* action = new QWidgetAction(menu);
    action->setObjectName(text);
    action->setText(text);
    auto* row = new ClickFrame(
        [menu, clicked = std::move(clicked)] {
            // Closed first, so the callback runs with the menu already told to go.
            menu->close();
            if (clicked)
                clicked();
        },
        menu);
    row->setObjectName(QStringLiteral("dangerEntry"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(28, 5, 20, 5);
    auto* label = new QLabel(text, row);
    label->setObjectName(QStringLiteral("dangerEntryText"));
    line->addWidget(label);
    // arg fills both %1 marks: the role "error" gives @error/12 behind a hovered row and @error
    // for its text.
    ThemedStyle::set(row, QStringLiteral("#dangerEntry:hover { background: @%1/12; } #dangerEntryText { color: @%1; }").arg(role));
    action->setDefaultWidget(row);
    return action;
}

} // namespace

QWidgetAction* dangerMenuEntry(const QString& text, QMenu* menu, std::function<void()> clicked)
{
    return colouredMenuEntry(text, QStringLiteral("error"), menu, std::move(clicked));
}

QWidgetAction* tintedMenuEntry(const QString& text, const QString& role, QMenu* menu, std::function<void()> run)
{
    QWidgetAction* action = colouredMenuEntry(text, role, menu, run);
    QObject::connect(action, &QAction::triggered, menu, [run] {
        if (run)
            run();
    });
    menu->addAction(action);
    return action;
}
