/*
 * Builds the menu once and forwards its entries to the desk, its hooks or the teleprompter. Hooks
 * may be unset, so each is tested both in refresh(), which greys the entry, and again at the
 * click. refresh() runs at construction and before each showing; between those the enablement can
 * be out of date.
 */
#include "app/screens/live_studio/desk/desk_file_menu.h"

#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/teleprompter/studio_teleprompter.h"

DeskFileMenu::DeskFileMenu(LiveStudioDesk& desk, QWidget* parent)
    : QMenu(parent)
    , desk_(desk)
{
    setObjectName(QStringLiteral("deskFileMenu"));
    setTitle(tr("File"));
    newScene_ = addAction(tr("New scene"), this, [this] { desk_.newScene(); });
    saveAsTemplate_ = addAction(tr("Save as template"), this, [this] {
        if (desk_.hooks().saveAsTemplate)
            desk_.hooks().saveAsTemplate();
    });
    addSeparator();
    // Takes a pointer to the hook's member rather than the hook itself, so each click looks it up
    // afresh and a hook set after construction still works.
    auto packageEntry = [this](const QString& label, DeskHooks::Step DeskHooks::*hook) {
        return addAction(label, this, [this, hook] {
            if (desk_.hooks().*hook)
                (desk_.hooks().*hook)();
        });
    };
    exportScene_ = packageEntry(tr("Export scene"), &DeskHooks::exportScene);
    importScene_ = packageEntry(tr("Import scene"), &DeskHooks::importScene);
    exportProject_ = packageEntry(tr("Export project"), &DeskHooks::exportProject);
    importProject_ = packageEntry(tr("Import project"), &DeskHooks::importProject);
    addSeparator();
    scriptOver_ = addAction(tr("Script over the desk"), this, [this] {
        if (StudioTeleprompter* tp = StudioTeleprompter::of(&desk_.screen()))
            tp->toggle();
    });
    // A click flips the check mark by itself; refresh() then sets it from the teleprompter's real
    // state before the next showing.
    scriptOver_->setCheckable(true);
    addSeparator();
    // The shortcut text only: the desk's key handler is the one path of the keys.
    undo_ = addAction(tr("Undo") + QStringLiteral("\tCtrl+Z"), this, [this] {
        if (desk_.hooks().undo)
            desk_.hooks().undo();
    });
    redo_ = addAction(tr("Redo") + QStringLiteral("\tCtrl+Y"), this, [this] {
        if (desk_.hooks().redo)
            desk_.hooks().redo();
    });
    connect(this, &QMenu::aboutToShow, this, &DeskFileMenu::refresh);
    refresh();
}

void DeskFileMenu::refresh()
{
    const DeskHooks& h = desk_.hooks();
    const bool draft = h.hasDraft && h.hasDraft();
    saveAsTemplate_->setEnabled(desk_.state().editScene() != nullptr && static_cast<bool>(h.saveAsTemplate));
    const LiveStudioState& s = desk_.state();
    // Exporting accepts the active scene when none is being edited, whereas saving as a template
    // needs an edited scene.
    exportScene_->setEnabled((s.editScene() || s.activeScene()) && static_cast<bool>(h.exportScene));
    importScene_->setEnabled(static_cast<bool>(h.importScene));
    exportProject_->setEnabled(static_cast<bool>(h.exportProject));
    importProject_->setEnabled(static_cast<bool>(h.importProject));
    const StudioTeleprompter* tp = StudioTeleprompter::of(&desk_.screen());
    scriptOver_->setEnabled(tp != nullptr);
    scriptOver_->setChecked(tp && tp->on());
    // The order counts: the depth hook is tested before it is called. With a draft but a depth of
    // 0 the entry stays grey, as it does with steps on the stack and no draft.
    undo_->setEnabled(draft && h.undoDepth && h.undoDepth() > 0 && static_cast<bool>(h.undo));
    redo_->setEnabled(draft && h.redoDepth && h.redoDepth() > 0 && static_cast<bool>(h.redo));
}
