/*
 * Builds the menu for a point on the canvas, from which a box under the pointer can be selected,
 * cropped or opened in its settings. The boxes at the point are first turned into a plain list of
 * entries without any widgets, and that list is then turned into menu actions. The actions run
 * after the opening call has returned, so each first checks that the draft is still the one the
 * menu was made for.
 */
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/canvas/pc_box_menu_row.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidgetAction>

// A source with a path is shown by its file name, so /clips/intro.mp4 becomes intro.mp4. Otherwise
// the type name is used with a capital first letter; an empty name is left alone, as it has no
// first character to change.
QString PcBoxMenu::sourceLabel(const LiveSource& source)
{
    if (source.path && !source.path->isEmpty())
        return QFileInfo(*source.path).fileName();
    QString kind = QString::fromLatin1(liveSourceTypeName(source.type));
    if (!kind.isEmpty())
        kind[0] = kind[0].toUpper();
    return kind;
}

// The settings and crop entries act on the first box in `under`, so the order of that list
// matters. It must hold no negative index: the pin tests check only the upper bound.
std::vector<PcBoxMenuEntry> PcBoxMenu::entries(const LiveScene& scene, const std::vector<int>& under,
                                               std::optional<int> selected,
                                               const std::function<QString(const LiveSource&)>& label,
                                               std::optional<int> cropBox)
{
    std::vector<PcBoxMenuEntry> out;
    if (under.empty())
        return out;
    const auto sourceOf = [&](int i) -> const LiveSource* {
        if (i < 0 || i >= static_cast<int>(scene.windows.size()) || !scene.windows[static_cast<std::size_t>(i)])
            return nullptr;
        return &*scene.windows[static_cast<std::size_t>(i)];
    };
    const int main = under.front();
    const bool mainPinned = scene.customRects && main < static_cast<int>(scene.customRects->size())
                            && (*scene.customRects)[static_cast<std::size_t>(main)].pinned;
    if (const LiveSource* source = sourceOf(main)) {
        out.push_back({PcBoxMenuEntry::Kind::settings, main, QObject::tr("Box settings"), {}, false, false});
        // A pinned box gets no crop entry, though its settings remain available.
        if (!mainPinned && PcCrop::canCrop(*source)) {
            PcBoxMenuEntry crop{PcBoxMenuEntry::Kind::crop, main, QObject::tr("Crop"), {}, false, false};
            crop.cropping = cropBox == main;
            out.push_back(std::move(crop));
        }
    }
    // The header stands for no box, hence -1.
    out.push_back({PcBoxMenuEntry::Kind::header, -1, QObject::tr("Select"), {}, false, false});
    for (int i : under) {
        PcBoxMenuEntry e;
        e.box = i;
        // Boxes are counted from 0 but shown from 1: box 0 reads Source 1.
        e.title = QObject::tr("Source %1").arg(i + 1);
        const LiveSource* source = sourceOf(i);
        // The caller's label function wins if one is set; without it sourceLabel names the source.
        e.detail = source ? (label ? label(*source) : sourceLabel(*source)) : QObject::tr("Empty");
        e.selected = selected == i;
        e.pinned = scene.customRects && i < static_cast<int>(scene.customRects->size())
                   && (*scene.customRects)[static_cast<std::size_t>(i)].pinned;
        out.push_back(std::move(e));
    }
    return out;
}

QMenu* PcBoxMenu::open(PcLayout& layout, QWidget* parent, QPointF at, QPoint global, double W, double H)
{
    const LiveScene* scene = layout.draft();
    if (!scene)
        return nullptr;
    const std::vector<int> under = PcWindowBoxes::boxesAt(*scene, layout.state().portrait(), at, W, H);
    const std::vector<PcBoxMenuEntry> list =
        entries(*scene, under, layout.state().selWindow, layout.sourceLabel, layout.edit().cropBox);
    // Null means that no menu was opened, either for want of a draft or because no box lies under
    // the point.
    if (list.empty())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pcBoxMenu"));
    // The menu deletes itself on closing, so the returned pointer must not be used after that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Room left of the text for the tick or square, which sits 8 px in from the edge.
    menu->setStyleSheet(QStringLiteral("QMenu{padding:4px 0;} QMenu::item{padding:7px 18px 7px 32px;}"
                                       "QMenu::item:disabled{font-size:11px;font-weight:bold;padding:5px 8px 5px 32px;}"
                                       "QMenu::icon{padding-left:10px;} QMenu::separator{height:1px;margin:2px 8px;"
                                       "background:palette(mid);}"));
    const PcEditTicket ticket = layout.editTicket();
    PcLayout* pc = &layout;
    // A choice made after the stage moved to another scene (or the scene was replaced) is dropped.
    const auto apply = [pc, ticket](std::function<void()> step) {
        // The step and the ticket are copied into the handler, since both are needed after open
        // has returned.
        return [pc, ticket, step] {
            if (pc->stillSameDraft(ticket))
                step();
        };
    };
    for (const PcBoxMenuEntry& e : list) {
        switch (e.kind) {
        case PcBoxMenuEntry::Kind::settings: {
            QAction* a = menu->addAction(e.title);
            a->setObjectName(QStringLiteral("pcBoxSettings"));
            // With a pixel ratio of 2 these 30 pixels are 15 logical ones, which is why the
            // drawing below uses 15 × 15.
            QPixmap pm(30, 30);
            pm.setDevicePixelRatio(2);
            pm.fill(Qt::transparent);
            {
                // The inner block ends the painter before the pixmap is handed to the icon.
                QPainter p(&pm);
                // In the menu's own ink: the menu keeps the application's colours, not the desk's.
                PcGlyphs::sliders(p, QRectF(0, 0, 15, 15), 14, menu->palette().color(QPalette::WindowText));
            }
            a->setIcon(QIcon(pm));
            const int box = e.box;
            QObject::connect(a, &QAction::triggered, menu, apply([pc, box] {
                // The box is selected before the tabs are set, and the rebuild comes last so that
                // it sees all three changes.
                pc->layoutSelectBox(box);
                pc->edit().boxPropsTab = QStringLiteral("place");
                pc->state().desk.sideTab = QStringLiteral("props");
                pc->rebuild();
            }));
            menu->addSeparator();
            break;
        }
        case PcBoxMenuEntry::Kind::crop: {
            // Selects the box, then switches its crop mode on, or off when it is on.
            QAction* a = menu->addAction(e.title);
            a->setObjectName(QStringLiteral("pcBoxCrop"));
            a->setCheckable(true);
            a->setChecked(e.cropping);
            const int box = e.box;
            QObject::connect(a, &QAction::triggered, menu, apply([pc, box] {
                pc->layoutSelectBox(box);
                // Reads the crop state at the moment of the choice, after the selection, and not
                // the tick stored when the menu was built.
                PcCrop::setCropWin(*pc, pc->edit().cropBox == box ? std::nullopt : std::optional<int>(box));
            }));
            break;
        }
        case PcBoxMenuEntry::Kind::header:
            menu->addAction(e.title)->setEnabled(false);
            break;
        case PcBoxMenuEntry::Kind::box: {
            // The menu owns the action, and the action takes over the row widget, so both go when
            // the menu is deleted.
            auto* a = new QWidgetAction(menu);
            a->setDefaultWidget(new PcBoxMenuRow(a, e, menu));
            a->setObjectName(QStringLiteral("pcBoxPick%1").arg(e.box));
            menu->addAction(a);
            const int box = e.box;
            QObject::connect(a, &QAction::triggered, menu, apply([pc, box] { pc->layoutSelectBox(box); }));
            break;
        }
        }
    }
    // popup returns at once, unlike exec, so the handlers capture the box number by value and not
    // the loop entry.
    menu->popup(global);
    return menu;
}
