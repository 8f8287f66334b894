/*
 * Keeps a row of docks in step with the plan for its width. relayout() is the centre: the
 * constructor, resizeEvent() and refresh() all lead to it, and it rebuilds the row only when the
 * plan's key differs from the last one. Docks live in docks_ for as long as the row does and are
 * moved about, while the shared dock with its tabs and stack is thrown away and made anew at each
 * rebuild. The shown tab comes from the desk's state, not from the tab strip.
 */
#include "app/screens/live_studio/desk/desk_docks.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/desk/desk_controls.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio_state.h"

DeskDocks::DeskDocks(LiveStudioDesk& desk, QWidget* parent)
    : QWidget(parent)
    , desk_(desk)
{
    setObjectName(QStringLiteral("deskDocks"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(DockRowPlan::kGap);
    // The docks are made where the first plan places them: a built dock moved to another
    // parent is styled again whole, its panels with it.
    relayout(width());
    // Nothing wants less than the flex share: the widths follow the flex exactly.
    setMinimumWidth(0);
}

// `home` matters only on the first call for a key. Later calls return the dock under whatever
// parent it has, so the caller must still add it to the row or the stack.
QWidget* DeskDocks::placedDock(const QString& key, QWidget* home)
{
    if (QWidget* built = docks_.value(key))
        return built;
    // The plan's lookup is dereferenced unchecked, so `key` must be one that DockRowPlan knows.
    QWidget* dock = buildDock(*DockRowPlan::dock(key), home);
    docks_.insert(key, dock);
    return dock;
}

QWidget* DeskDocks::buildDock(const DockRowPlan::Dock& d, QWidget* home)
{
    auto* dock = new QWidget(home);
    dock->setObjectName(QStringLiteral("deskDock.") + d.key);
    dock->setAttribute(Qt::WA_StyledBackground);
    const ZqColors& c = desk_.colors();
    // The object name contains a dot, which a style sheet would read as the start of a class
    // selector, hence the backslash. Selecting by name also keeps the border off the child
    // widgets.
    dock->setStyleSheet(QStringLiteral("#deskDock\\.%1 { background: %2; border: 1px solid %3; border-radius: 6px; }")
                            .arg(d.key, DeskKit::css(c.panel), DeskKit::css(c.border)));
    dock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dock->setMinimumWidth(0);
    auto* layout = new QVBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DeskKit::panelHead(d.title, {}, dock));
    // The bodies are made in the dock they show in (the docks are not shown yet).
    QWidget* body = nullptr;
    if (d.key == QLatin1String("controls")) {
        controls_ = new DeskControls(desk_, dock);
        body = controls_;
    } else if (d.key == QLatin1String("scenes")) {
        body = desk_.slot(QStringLiteral("pcScenesDock"), tr("Scenes"), dock);
    } else if (d.key == QLatin1String("sources")) {
        body = desk_.slot(QStringLiteral("mSourcesView"), tr("Sources"), dock);
    } else {
        // Any key other than the three above ends up here, so a new dock needs its own branch or
        // it shows the mixer.
        body = desk_.slot(QStringLiteral("pcMixer"), tr("Audio mixer"), dock);
    }
    body->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(4, 0, 4, 4);
    inner->addWidget(body, 1);
    layout->addLayout(inner, 1);
    return dock;
}

void DeskDocks::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout(event->size().width());
}

// Relayouts even at an unchanged width, because the shared tab in the desk's state may have
// changed.
void DeskDocks::refresh()
{
    if (controls_)
        controls_->refresh();
    relayout(width());
}

void DeskDocks::relayout(int rowWidth)
{
    const DockRowPlan plan = DockRowPlan::forWidth(rowWidth);
    const QString shown = plan.shownTab(desk_.state().desk.sharedDockTab);
    QString key;
    // The key spells out the grouping and the flex of each entry: one dock of flex 2 beside a
    // shared pair of flex 3 would give "scenes:2 sources+controls:3 ". Widths that yield the same
    // text need no rebuild; at most the shown tab is switched.
    for (const DockRowPlan::Entry& e : plan.entries)
        key += e.keys.join(QLatin1Char('+')) + QLatin1Char(':') + QString::number(e.flex) + QLatin1Char(' ');
    if (key == planKey_) {
        if (sharedStack_ && shown != shownTab_) {
            shownTab_ = shown;
            sharedStack_->setCurrentWidget(docks_.value(shown));
            sharedTabs_->setCurrent(shown);
        }
        return;
    }
    // Stored before any widget moves, so a nested relayout() for the same plan and tab returns
    // early instead of rebuilding halfway through.
    planKey_ = key;
    plan_ = plan;
    shownTab_ = shown;
    // Take every dock out of the row and out of the old shared dock.
    for (QWidget* dock : std::as_const(docks_)) {
        row_->removeWidget(dock);
        if (sharedStack_)
            sharedStack_->removeWidget(dock);
        // Taking a widget out of a layout or a stack does not change its parent. Without this the
        // docks would still be children of the old shared dock and be destroyed with it below.
        dock->setParent(this);
        dock->hide();
    }
    if (shared_) {
        row_->removeWidget(shared_);
        shared_->hide();
        shared_->setParent(nullptr);
        // Deletion waits for the event loop, so a relayout reached from the tab strip's own tap
        // handler does not destroy the strip while it is running.
        shared_->deleteLater();
        shared_ = nullptr;
        sharedStack_ = nullptr;
        sharedTabs_ = nullptr;
    }
    for (const DockRowPlan::Entry& e : plan_.entries) {
        if (!e.shared()) {
            QWidget* dock = placedDock(e.keys.first(), this);
            row_->addWidget(dock, e.flex);
            dock->show();
            // The head may still be hidden from a time in the shared dock, so it is shown again
            // here.
            dock->findChild<QWidget*>(QStringLiteral("deskPanelHead"))->show();
            continue;
        }
        shared_ = new QWidget(this);
        shared_->setObjectName(QStringLiteral("deskSharedDock"));
        shared_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* layout = new QVBoxLayout(shared_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QStringList titles;
        for (const QString& k : e.keys)
            titles << DockRowPlan::dock(k)->title;
        const ZqColors& c = desk_.colors();
        sharedTabs_ = new DeskTabStrip(e.keys, titles, shown, DockRowPlan::kTabStripHeight, c.accent, c.textMuted, shared_);
        sharedTabs_->setObjectName(QStringLiteral("deskDockTabs"));
        // A tap only informs the desk; the stack switches when a later relayout() reads a
        // different shown tab from the state.
        sharedTabs_->setOnTap([this](const QString& id) { desk_.setSharedDockTab(id); });
        layout->addWidget(sharedTabs_);
        sharedStack_ = new QStackedWidget(shared_);
        sharedStack_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        for (const QString& k : e.keys) {
            QWidget* dock = placedDock(k, sharedStack_);
            sharedStack_->addWidget(dock);
            dock->show();
            // The tab strip names it.
            dock->findChild<QWidget*>(QStringLiteral("deskPanelHead"))->hide();
        }
        sharedStack_->setCurrentWidget(docks_.value(shown));
        layout->addWidget(sharedStack_, 1);
        row_->addWidget(shared_, e.flex);
    }
}
