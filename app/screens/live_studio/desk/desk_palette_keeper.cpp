#include "app/screens/live_studio/desk/desk_palette_keeper.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/widgets/themed_style.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

DeskPaletteKeeper::DeskPaletteKeeper(QWidget* desk) : QObject(desk), desk_(desk)
{
    desk->setPalette(DeskKit::palette(desk->palette(), desk));
    qApp->installEventFilter(this);
}

DeskPaletteKeeper::~DeskPaletteKeeper()
{
    qApp->removeEventFilter(this);
}

bool DeskPaletteKeeper::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::Polish && type != QEvent::ParentChange) || !desk_ || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->isWindow() || !desk_->isAncestorOf(widget))
        return false;
    // One not yet styled is kept when it is (its Polish comes later, here on the desk).
    if (type == QEvent::ParentChange && !widget->testAttribute(Qt::WA_WState_Polished))
        return false;
    keep(widget);
    // A panel built and styled elsewhere, then placed on the desk.
    if (type == QEvent::ParentChange)
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (!child->isWindow() && child->testAttribute(Qt::WA_WState_Polished))
                keep(child);
    return false;
}

void DeskPaletteKeeper::keepAll() const
{
    if (!desk_)
        return;
    for (QWidget* child : desk_->findChildren<QWidget*>())
        if (!child->isWindow())
            keep(child);
}

void DeskPaletteKeeper::keep(QWidget* widget) const
{
    // A panel that keeps the app's own look on the desk (the teleprompter page) keeps it
    // for all it holds: the desk's dark ground under the app's dark words would hide them.
    for (const QWidget* w = widget; w && w != desk_; w = w->parentWidget())
        if (const QVariant own = w->property(ThemedStyle::kOwnLook); own.isValid() && !own.toBool())
            return;
    // Styling left the widget the app's colours in every role; a role whose colour is not
    // the app's was set by the widget or its style sheet and stays.
    const QPalette app = QApplication::palette(widget);
    const QPalette& desk = desk_->palette();
    QPalette mine = widget->palette();
    bool changed = false;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            const QColor& appColour = app.color(group, role);
            if (mine.color(group, role) != appColour || desk.color(group, role) == appColour)
                continue;
            // A plain colour is the desk's brush itself, shared rather than made again per widget.
            const QBrush& brush = desk.brush(group, role);
            if (brush.style() == Qt::SolidPattern)
                mine.setBrush(group, role, brush);
            else
                mine.setColor(group, role, brush.color());
            changed = true;
        }
    if (changed)
        widget->setPalette(mine);
}
