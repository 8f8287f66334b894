/*
 * Fills a sheet with a grid of tiles for the studio's places above the appearance section. open()
 * hands ZqSheet::show() a builder, and the sheet that comes back through it becomes both the
 * widget's parent and the sheet its tiles close. A clicked tile closes that sheet first and then
 * runs its own action. The actions therefore hold the desk or a guarded output, not this widget,
 * which belongs to the sheet being closed.
 */
#include "app/screens/live_studio/desk/desk_more_sheet.h"

#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/output_settings_page.h"
#include "app/screens/live_studio/output/projector_sheet.h"
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"
#include "app/services/app_error_hooks.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_action_grid.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"

DeskMoreSheet::DeskMoreSheet(LiveStudioDesk& desk, ZqSheet* sheet, QWidget* parent)
    : QWidget(parent)
    , desk_(desk)
    , sheet_(sheet)
{
    setObjectName(QStringLiteral("deskMoreSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(8);
    column->addWidget(buildPlaces());
    auto* look = new LiveAppearanceSection(this);
    look->setObjectName(QStringLiteral("deskAppearance"));
    column->addWidget(look);
}

QWidget* DeskMoreSheet::buildPlaces()
{
    auto* section = new ZqSection(tr("Studio"), this);
    auto* grid = new ZqActionGrid(3, section);
    // Each place opens once the sheet is down, so it never opens under the sheet.
    auto place = [this, grid](ZqIcon::Glyph glyph, const QString& name, const QString& label, std::function<void()> go) {
        auto* tile = new ZqActionTile(glyph, label, grid);
        tile->setObjectName(name);
        // The click handler keeps its own guarded copy, which turns null if the sheet is
        // destroyed. The place then still opens, only without a close before it.
        QPointer<ZqSheet> sheet(sheet_);
        connect(tile, &QAbstractButton::clicked, this, [sheet, go] {
            if (sheet)
                sheet->close(std::nullopt);
            go();
        });
        grid->addChild(tile);
    };
    // A local pointer lets the actions below capture the desk itself; naming desk_ in them would
    // capture this widget instead.
    LiveStudioDesk* desk = &desk_;
    // Without a live output the Output and Recordings tiles are left out, while Teleprompter and
    // Projector are still added.
    if (LiveOutput* output = LiveOutput::of(&desk_.screen())) {
        // The output is checked again at click time, since it may be destroyed while the sheet is
        // up; the click then only closes the sheet.
        QPointer<LiveOutput> guard(output);
        // The full-screen page; the desk's own "Output settings" keeps the docked panel.
        place(ZqIcon::Glyph::settings, QStringLiteral("deskMoreOutput"), tr("Output"), [guard] {
            if (guard)
                AppErrorHooks::runGuarded(OutputSettingsPage::open(guard));
        });
        place(ZqIcon::Glyph::folder, QStringLiteral("deskMoreRecordings"), tr("Recordings"), [guard, desk] {
            if (guard)
                AppErrorHooks::runGuarded(guard->openRecordings(desk));
        });
    }
    place(ZqIcon::Glyph::text, QStringLiteral("deskMoreTeleprompter"), tr("Teleprompter"),
          [desk] { PcTeleprompterPanel::open(&desk->screen()); });
    place(ZqIcon::Glyph::eye, QStringLiteral("deskMoreProjector"), tr("Projector"),
          [desk] { runLogged(ProjectorSheet::open(desk), "[Projector] sheet"); });
    section->addChild(grid);
    return section;
}

QCoro::Task<void> DeskMoreSheet::open(LiveStudioDesk& desk)
{
    LiveStudioDesk* at = &desk;
    // The sheet is passed twice: as the one to close and as the Qt parent that deletes this
    // content with it. The builder is a local of the coroutine, so it lives until the awaited
    // show() completes.
    const std::function<QWidget*(ZqSheet*)> build = [at](ZqSheet* sheet) { return new DeskMoreSheet(*at, sheet, sheet); };
    co_await ZqSheet::show(at, tr("More"), build);
}
