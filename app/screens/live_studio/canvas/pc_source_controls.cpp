/*
 * Lays small icon buttons over the video and browser boxes of the active scene and returns them as
 * overlay items. Each item carries its own painting and click closures, with the on or off state
 * fixed at build time, so a toggled state shows only once the items are built again. Clicks go to
 * the layout, which does the actual toggling; the layout must therefore outlive the items.
 */
#include "app/screens/live_studio/canvas/pc_source_controls.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <QPainter>
#include <QPainterPath>

namespace {
namespace pc_source_controls_parts {

using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// One icon button as the sources' panels draw it: a 54 % black square rounded by 4 px, the
// icon lit in the accent colour when on and white at 70 % when off.
PcOverlayItem iconButton(const QString& key, const QRectF& rect, bool lit, Glyph glyph, std::function<void()> tap,
                         const QString& tooltip)
{
    PcOverlayItem b;
    b.key = key;
    b.rect = rect;
    b.cursor = Qt::PointingHandCursor;
    b.tooltip = tooltip;
    const QColor ink = lit ? QColor::fromRgba(ZqColors::of().accent) : QColor(255, 255, 255, 179);
    // Colour and glyph are captured by value because painting happens after this function has
    // returned.
    b.paint = [ink, glyph](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, QColor(0, 0, 0, 138));
        glyph(p, r, ink);
    };
    // Click position and modifiers are dropped: the whole button does one thing.
    b.onClick = [tap](QPointF, Qt::KeyboardModifiers) { tap(); };
    return b;
}

} // namespace pc_source_controls_parts
} // namespace

namespace psc = pc_source_controls_parts;

std::vector<PcOverlayItem> PcSourceControls::build(PcLayout& layout, double W, double H)
{
    std::vector<PcOverlayItem> items;
    const LiveStudioState& s = layout.state();
    const int active = s.scenes().active;
    const auto& list = s.scenes().scenes;
    // An active index outside the list yields no buttons.
    if (active < 0 || active >= static_cast<int>(list.size()))
        return items;
    const LiveScene& scene = list[static_cast<std::size_t>(active)];
    const std::vector<SceneRect> rects = scene.effectiveRects(s.portrait());
    // The shorter of the two lists sets the limit, so the index is valid in both.
    const int count = static_cast<int>(std::min(rects.size(), scene.windows.size()));
    PcLayout* pc = &layout;
    for (int i = 0; i < count; ++i) {
        const std::optional<LiveSource>& source = scene.windows[static_cast<std::size_t>(i)];
        if (!source || (source->type != LiveSourceType::video && source->type != LiveSourceType::browser))
            continue;
        const SceneRect& r = rects[static_cast<std::size_t>(i)];
        const QRectF box(r.x * W, r.y * H, r.w * W, r.h * H);
        // A box below either minimum gets no buttons at all.
        if (box.width() < kMinW || box.height() < kMinH)
            continue;
        // The element over the box itself lets the pointer through; only its buttons take it.
        const QString prefix = QStringLiteral("srcctl%1").arg(i);
        // The right edge of the next free place, 6 px inside the box. For a box ending at x = 500
        // the first button ends at 494 and the second at 490 - kButton.
        double right = box.right() - 6;
        const double top = box.top() + 6;
        // Each call uses up a place and moves the edge left, so it is called exactly once per
        // button, and the order of the calls is the order on screen.
        const auto place = [&] {
            const QRectF at(right - kButton, top, kButton, kButton);
            right -= kButton + 4;
            return at;
        };
        if (source->type == LiveSourceType::browser) {
            // The layout holds a single index here, so at most one browser box is lit.
            const bool on = layout.interactiveBrowser == i;
            items.push_back(psc::iconButton(prefix + QStringLiteral("_interact"), place(), on,
                                            [](QPainter& p, const QRectF& b, const QColor& ink) { PcGlyphs::hand(p, b, 14, ink); },
                                            [pc, i] { pc->toggleBrowserInteract(i); },
                                            on ? QObject::tr("Stop using the page") : QObject::tr("Use the page")));
            // A browser box has just this button; loop and sound belong to videos.
            continue;
        }
        // Right to left: loop at the corner, the speaker 4 px left of it.
        const bool loop = source->loop;
        // The click passes the scene index along with the box index, both as they were when the
        // button was built.
        items.push_back(psc::iconButton(prefix + QStringLiteral("_loop"), place(), loop,
                                        [](QPainter& p, const QRectF& b, const QColor& ink) { PcGlyphs::loop(p, b, 14, ink); },
                                        [pc, i, active] { pc->toggleSourceLoop(i, active); },
                                        loop ? QObject::tr("Loop off") : QObject::tr("Loop on")));
        const bool sound = source->audioOn;
        // The speaker glyph also receives the sound state, so that state reaches the drawing
        // itself as well as the ink colour.
        items.push_back(psc::iconButton(prefix + QStringLiteral("_sound"), place(), sound,
                                        [sound](QPainter& p, const QRectF& b, const QColor& ink) {
                                            PcGlyphs::speaker(p, b, 14, ink, sound);
                                        },
                                        [pc, i, active] { pc->toggleSourceMute(i, active); },
                                        sound ? QObject::tr("Mute") : QObject::tr("Sound on")));
    }
    return items;
}
