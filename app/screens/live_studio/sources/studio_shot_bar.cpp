/*
 * Stacks one StudioShotRow per shot row that Studio3dSources reports for the screen and passes a
 * picked chip on to its pickShot(). install() brings the bar into the desk by wrapping the slot
 * hook. key() and build() both read shotRows(): the first folds what is shown into a string, the
 * second makes the widgets and sets the bar's height.
 */
#include "app/screens/live_studio/sources/studio_shot_bar.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/sources/studio3d_sources.h"
#include "app/screens/live_studio/sources/studio_shot_row.h"
#include "app/screens/live_studio/base/studio_hooks.h"

#include <QPointer>
#include <QVBoxLayout>

StudioShotBar::StudioShotBar(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("pcStudioShotBar"));
    refresh();
}

void StudioShotBar::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    auto previous = screen.hooks().desk.fillSlot;
    // Wraps the hook that was there: other slot names go on to it, and without one they yield
    // null.
    screen.hooks().desk.fillSlot = [previous, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("pcStudioShotBar"))
            return new StudioShotBar(*guard, parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

QString StudioShotBar::key() const
{
    const Studio3dSources* studios = Studio3dSources::of(&screen_);
    if (!studios)
        return QString();
    QString key;
    for (const Studio3dSources::ShotRow& row : studios->shotRows()) {
        // Covers the values a row is drawn from, so a new one used in build() belongs here too. A
        // Preview row of window 3 with the view v1 named Wide and no thumbnail gives
        // 3p|v1:Wide::0;
        key += QString::number(row.window) + (row.preview ? QStringLiteral("p") : QStringLiteral("a"));
        for (const StudioShotItem& item : row.items)
            key += QLatin1Char('|') + item.id + QLatin1Char(':') + item.name + QLatin1Char(':')
                   + item.thumbPath.value_or(QString()) + QLatin1Char(':') + QString::number(item.isMotion);
        key += QLatin1Char(';');
    }
    return key;
}

void StudioShotBar::build(QWidget* content, QVBoxLayout* column)
{
    column->setSpacing(0);
    Studio3dSources* studios = Studio3dSources::of(&screen_);
    const std::vector<Studio3dSources::ShotRow> rows = studios ? studios->shotRows() : std::vector<Studio3dSources::ShotRow>();
    const ZqColors& c = DeskKit::colors(content);
    QPointer<LiveStudio> screen(&screen_);
    for (const Studio3dSources::ShotRow& row : rows) {
        // The row is copied and stays as it was at the build, while the sources are looked up
        // again at the click.
        auto onPick = [screen, row](const QString& id, bool isMotion) {
            if (Studio3dSources* s = Studio3dSources::of(screen))
                s->pickShot(row, id, isMotion);
        };
        column->addWidget(new StudioShotRow(c, row.preview ? tr("PREVIEW") : tr("ON AIR"), row.preview ? c.green : c.red,
                                            row.items, onPick, content));
    }
    // Two rows give 2 * 34 = 68 px; without a Studio3dSources the list is empty and the height 0.
    setFixedHeight(int(rows.size()) * StudioShotRow::kHeight);
}
