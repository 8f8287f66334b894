#pragma once
// How the bottom dock row of the desk shares its width among the Scenes, Sources, Audio
// and Controls docks. From 920 px the four stand side by side at flex 26/32/34/22.
// Narrower, each dock from the first stays on its own while the row is at least
// 260 + Σ (nominal width + 6) of it and the docks before it (the last dock is never
// tested); the docks from the first that fails share one dock under a tab strip, and a
// dock on its own takes its nominal width as its flex. The shared dock takes the largest
// nominal width among its docks, so the dock it shows never gets less than it would alone.

#include <QString>
#include <QStringList>

#include <vector>

struct DockRowPlan {
    static constexpr int kWideMin = 920;
    static constexpr int kGap = 6;
    static constexpr int kFoldBase = 260;
    static constexpr int kTabStripHeight = 30;

    struct Dock {
        QString key;
        QString title;
        int nominal;
        int wideFlex;
    };
    struct Entry {
        QStringList keys;   // one key: a dock on its own; more: the shared dock
        int flex = 1;
        bool shared() const { return keys.size() > 1; }
    };

    bool wide = true;
    std::vector<Entry> entries;

    // Scenes 210, Sources 250, Audio 240, Controls 190; flex 26, 32, 34, 22 when wide.
    static const std::vector<Dock>& docks();
    static const Dock* dock(const QString& key);
    static DockRowPlan forWidth(int rowWidth);

    // The shared dock's keys (empty when every dock stands alone).
    QStringList sharedKeys() const;
    // The dock the shared dock shows: `remembered` when it is one of its docks, else its first.
    QString shownTab(const QString& remembered) const;
};
