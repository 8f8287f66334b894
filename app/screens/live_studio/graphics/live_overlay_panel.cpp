/*
 * Fills a panel from the overlay part of the graphics' logo state and passes what the user does to
 * LiveLogoActions. The panel keeps no copy of that state: LiveChannelGraphics::changed runs
 * rebuild, which puts in a fresh body and lets the section builders read the state again. The
 * builders make their widgets under body_, so they may run only after the body has been swapped.
 * Button and slider handlers hold the actions through a QPointer and do nothing once these are
 * gone.
 */
#include "app/screens/live_studio/graphics/live_overlay_panel.h"

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_logo_actions.h"
#include "app/screens/live_studio/graphics/live_overlay_thumb.h"
#include "app/screens/live_studio/graphics/live_panel_parts.h"
#include "app/utils/logged_task.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/flow_layout.h"

#include <qcoro/qcorotask.h>

#include <QVBoxLayout>

LiveOverlayPanel::LiveOverlayPanel(LiveChannelGraphics* graphics, QWidget* parent)
    : QWidget(parent)
    , graphics_(graphics)
    , actions_(LiveLogoActions::of(graphics))
{
    setObjectName(QStringLiteral("liveOverlayPanel"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    // Without graphics there is no signal to follow, and the rebuild below leaves an empty body.
    if (graphics_)
        connect(graphics_, &LiveChannelGraphics::changed, this, &LiveOverlayPanel::rebuild);
    rebuild();
}

// The clamp uses the same bounds as the slider, so the text cannot name a zoom the slider does not
// reach. One decimal is kept: 1.26 reads "1.3x".
QString LiveOverlayPanel::zoomText(double zoom)
{
    return QString::number(tolerantClamp(zoom, 1.0, 4.0), 'f', 1) + QLatin1Char('x');
}

void LiveOverlayPanel::rebuild()
{
    QVBoxLayout* col = LivePanelParts::swapBody(body_, this, column_);
    // The body has already been swapped, so leaving here shows an empty panel rather than outdated
    // sections. The builders below use graphics_ without a check of their own and rely on this
    // one.
    if (!graphics_ || !graphics_->screen() || !actions_)
        return;
    // An overlay is active when overlayPath holds a value. The switch and the zoom act on the
    // active overlay, so they are left out without one, while the library is there in both cases
    // so that one can be chosen.
    const bool active = graphics_->logo.overlayPath.has_value();
    if (active)
        addShow(col);
    addLibrary(col);
    if (active)
        addZoom(col);
    // Takes up the spare height, so the sections stay together at the top.
    col->addStretch(1);
}

void LiveOverlayPanel::addShow(QVBoxLayout* col)
{
    auto* section = new ZqSection(QString(), body_);
    auto* show = new ZqSwitchRow(tr("Show overlay"), graphics_->logo.overlayVisible, section);
    show->setObjectName(QStringLiteral("liveOverlayShow"));
    show->setIcon(ZqIcon::Glyph::eye);
    // actions_ is a plain pointer, so the handler captures a guarded copy that turns null when the
    // object is destroyed.
    QPointer<LiveLogoActions> actions(actions_);
    connect(show, &ZqSwitchRow::toggled, this, [actions](bool on) {
        if (actions)
            actions->setOverlayVisible(on);
    });
    section->addChild(show);
    col->addWidget(section);
}

void LiveOverlayPanel::addLibrary(QVBoxLayout* col)
{
    // A reference into the live state, used only while the section is built. The handlers below
    // take the path from the tile's signal and do not touch this reference later.
    const LiveLogoState& l = graphics_->logo;
    auto* section = new ZqSection(tr("Library"), body_);
    auto* count = new ZqTag(QString::number(l.overlays.size()), ZqTone::neutral, section);
    count->setObjectName(QStringLiteral("liveOverlayCount"));
    section->setTrailing(count);
    QPointer<LiveLogoActions> actions(actions_);
    if (l.overlays.empty()) {
        auto* empty = new ZqEmpty(ZqIcon::Glyph::image, tr("No overlays"), section);
        empty->setObjectName(QStringLiteral("liveOverlayEmpty"));
        section->addChild(empty);
    } else {
        auto* grid = new QWidget(section);
        grid->setObjectName(QStringLiteral("liveOverlayLibrary"));
        auto* flow = new FlowLayout(grid, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const LiveOverlayItem& item : l.overlays) {
            // overlayPath is optional, and an empty one equals no path, so no tile is marked while
            // no overlay is active.
            auto* tile = new LiveOverlayThumb(item.path, l.overlayPath == item.path, grid);
            // Choosing is asynchronous: the returned task goes to runLogged with a label that
            // tells where it came from. Removing, below, is a plain call.
            connect(tile, &LiveOverlayThumb::chosen, this, [actions](const QString& path) {
                if (actions)
                    runLogged(actions->selectOverlay(path), "[LiveOverlayPanel] selectOverlay");
            });
            connect(tile, &LiveOverlayThumb::removed, this, [actions](const QString& path) {
                if (actions)
                    actions->removeOverlayAt(path);
            });
            flow->addWidget(tile);
        }
        section->addChild(grid);
    }
    auto* add = new ZqButton(tr("Add overlay"), section);
    add->setObjectName(QStringLiteral("liveOverlayAdd"));
    add->setIcon(ZqIcon::Glyph::add);
    // The button is the primary one only while the library is empty, when adding is the one thing
    // to do here.
    add->setPrimary(l.overlays.empty());
    // Capturing `this` relies on the panel being the context of the connection: the connection
    // ends with the panel, so the handler does not run after it.
    connect(add, &QAbstractButton::clicked, this, [this, actions] {
        if (actions)
            runLogged(actions->pickOverlay(this), "[LiveOverlayPanel] pickOverlay");
    });
    section->addChild(add);
    col->addWidget(section);
}

void LiveOverlayPanel::addZoom(QVBoxLayout* col)
{
    // The stored zoom is brought into 1.0 .. 4.0 first, so the slider's start value and the text
    // beside it agree.
    const double zoom = tolerantClamp(graphics_->logo.overlayZoom, 1.0, 4.0);
    auto* section = new ZqSection(tr("Zoom"), body_);
    auto* slider = new ZqSliderRow(tr("Zoom inside box"), zoom, 1.0, 4.0, section);
    slider->setObjectName(QStringLiteral("liveOverlayZoom"));
    slider->setValueText(zoomText(zoom));
    // The label is longer than the standard label box; widen it so it reads whole.
    ZqSliderRow::alignLabels({slider});
    QPointer<LiveLogoActions> actions(actions_);
    // The text is set here because a drag moves the same slider on, without needing a rebuild.
    // `slider` is the sender itself, so it exists whenever this runs.
    connect(slider, &ZqSliderRow::changed, this, [actions, slider](double value) {
        slider->setValueText(zoomText(value));
        if (actions)
            actions->slideOverlayZoom(value);
    });
    // Ends the run of slideOverlayZoom calls. Without it the actions would not learn that the drag
    // is over.
    connect(slider, &ZqSliderRow::changeEnd, this, [actions] {
        if (actions)
            actions->endOverlayZoom();
    });
    section->addChild(slider);
    col->addWidget(section);
}
