/*
 * Works out which docks of the bottom row stand alone and which share one place, from the row's
 * width alone. forWidth() walks the fixed table of docks() and returns a plan of entries;
 * sharedKeys() and shownTab() then read that plan. Nothing is remembered between calls, so a new
 * width needs a new plan.
 */
#include "app/screens/live_studio/desk/dock_row_plan.h"

#include <QCoreApplication>

#include <algorithm>

const std::vector<DockRowPlan::Dock>& DockRowPlan::docks()
{
    // Built once, on the first call, so the titles keep the language of that moment and the
    // pointers dock() returns stay valid.
    static const std::vector<Dock> all = {
        {QStringLiteral("scenes"), QCoreApplication::translate("DockRowPlan", "Scenes"), 210, 26},
        {QStringLiteral("sources"), QCoreApplication::translate("DockRowPlan", "Sources"), 250, 32},
        {QStringLiteral("audio"), QCoreApplication::translate("DockRowPlan", "Audio"), 240, 34},
        {QStringLiteral("controls"), QCoreApplication::translate("DockRowPlan", "Controls"), 190, 22},
    };
    return all;
}

const DockRowPlan::Dock* DockRowPlan::dock(const QString& key)
{
    for (const Dock& d : docks()) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}

DockRowPlan DockRowPlan::forWidth(int rowWidth)
{
    DockRowPlan plan;
    const std::vector<Dock>& all = docks();
    if (rowWidth >= kWideMin) {
        for (const Dock& d : all)
            plan.entries.push_back({{d.key}, d.wideFlex});
        return plan;
    }
    plan.wide = false;
    const int count = static_cast<int>(all.size());
    int needed = kFoldBase;
    int firstShared = count;
    // The running need is 476 with Scenes, 732 with Sources and 978 with Audio. Rows this narrow
    // are under 920, so Audio fails at the latest and the shared dock holds at least two keys. A
    // width of 800 gives Scenes 210, Sources 250 and a shared Audio and Controls at 240; a width
    // of 400 puts all four together at 250.
    for (int i = 0; i < count - 1; ++i) {
        needed += all[static_cast<std::size_t>(i)].nominal + kGap;
        if (rowWidth < needed) {
            firstShared = i;
            break;
        }
    }
    for (int i = 0; i < firstShared; ++i)
        plan.entries.push_back({{all[static_cast<std::size_t>(i)].key}, all[static_cast<std::size_t>(i)].nominal});
    if (firstShared < count) {
        Entry shared;
        shared.flex = 0;
        for (int i = firstShared; i < count; ++i) {
            shared.keys << all[static_cast<std::size_t>(i)].key;
            shared.flex = std::max(shared.flex, all[static_cast<std::size_t>(i)].nominal);
        }
        plan.entries.push_back(shared);
    }
    return plan;
}

QStringList DockRowPlan::sharedKeys() const
{
    for (const Entry& e : entries) {
        if (e.shared())
            return e.keys;
    }
    return {};
}

QString DockRowPlan::shownTab(const QString& remembered) const
{
    const QStringList keys = sharedKeys();
    if (keys.isEmpty())
        return {};
    // Falling back to the first key leaves the caller's remembered tab as it was, so it shows
    // again once a width puts it back among the shared docks.
    return keys.contains(remembered) ? remembered : keys.first();
}
