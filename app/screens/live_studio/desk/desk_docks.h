#pragma once
// The bottom dock row: Scenes, Sources, Audio (the mixer) and Controls, laid out by
// DockRowPlan for the row's width. The docks are built once, where the first plan puts
// them, and only moved between the row and the shared dock when the plan changes; the shared dock shows one of its docks
// under a 30 px tab strip.

#include "app/screens/live_studio/desk/dock_row_plan.h"

#include <QHash>
#include <QString>
#include <QWidget>

class DeskControls;
class DeskTabStrip;
class LiveStudioDesk;
class QHBoxLayout;
class QStackedWidget;

class DeskDocks : public QWidget {
    Q_OBJECT
public:
    explicit DeskDocks(LiveStudioDesk& desk, QWidget* parent = nullptr);

    // Lays the row out for `rowWidth` when the plan or the shown tab changed.
    void relayout(int rowWidth);
    void refresh();

    const DockRowPlan& plan() const { return plan_; }
    QWidget* dock(const QString& key) const { return docks_.value(key); }
    DeskTabStrip* sharedTabs() const { return sharedTabs_; }
    QString shownTab() const { return shownTab_; }
    DeskControls* controls() const { return controls_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The dock of `key`, made in `home` the first time it is placed.
    QWidget* placedDock(const QString& key, QWidget* home);
    QWidget* buildDock(const DockRowPlan::Dock& d, QWidget* home);

    LiveStudioDesk& desk_;
    QHBoxLayout* row_ = nullptr;
    QHash<QString, QWidget*> docks_;
    DeskControls* controls_ = nullptr;
    QWidget* shared_ = nullptr;
    QStackedWidget* sharedStack_ = nullptr;
    DeskTabStrip* sharedTabs_ = nullptr;
    DockRowPlan plan_;
    QString planKey_;
    QString shownTab_;
};
