#pragma once
// A studio part lives as a direct QObject child of its screen and is found again by object
// name, so a screen holds at most one of each and the part goes when the screen does.
// Screen is a template parameter so this header needs only the forward-declared screen.

#include <QObject>
#include <QString>

namespace screen_part {

template <class Part, class Screen>
Part* find(const Screen* screen, const QString& name)
{
    return screen ? screen->template findChild<Part*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// The screen's part, made and installed on the first call.
template <class Part, class Screen>
Part* attach(Screen* screen)
{
    if (!screen)
        return nullptr;
    if (Part* existing = Part::of(screen))
        return existing;
    auto* part = new Part(screen);
    part->install();
    return part;
}

} // namespace screen_part
