/*
 * Builds a menu action whose visible row is a clickable frame with its own icon, text and check
 * labels. A click on the frame closes the menu and then triggers the action, so whatever is
 * connected to the action need not know about the row.
 */
#include "app/widgets/chosen_menu_entry.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QWidgetAction>

#include "app/widgets/click_frame.h"
#include "app/widgets/themed_style.h"

QWidgetAction* chosenMenuEntry(const QIcon& icon, const QString& text, QMenu* menu)
{
    auto* action = new QWidgetAction(menu);
    action->setText(text);
    action->setIcon(icon);
    action->setCheckable(true);
    action->setChecked(true);
    // The guarded pointer turns null if the action is deleted while the menu closes, and the click
    // then triggers nothing.
    QPointer<QWidgetAction> chosen = action;
    auto* row = new ClickFrame(
        [menu, chosen] {
            menu->close();
            if (chosen)
                chosen->trigger();
        },
        menu);
    row->setObjectName(QStringLiteral("chosenEntry"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 12, 4);
    line->setSpacing(2);
    auto* sign = new QLabel(row);
    sign->setPixmap(icon.pixmap(16, 16));
    sign->setFixedWidth(20);
    line->addWidget(sign);
    auto* label = new QLabel(text, row);
    label->setObjectName(QStringLiteral("chosenEntryText"));
    // Text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    line->addWidget(label, 1);
    auto* check = new QLabel(QStringLiteral("✓"), row);
    check->setObjectName(QStringLiteral("chosenEntryCheck"));
    line->addWidget(check);
    ThemedStyle::set(row, QStringLiteral("#chosenEntry:hover { background: @primary/12; }"
                                         " #chosenEntryText { color: @primary; font-weight: bold; }"
                                         " #chosenEntryCheck { color: @primary; font-weight: bold; }"));
    // The action takes ownership of the row from here on.
    action->setDefaultWidget(row);
    return action;
}
