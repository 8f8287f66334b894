/*
 * Recolours an open window when the live appearance flips between dark and light. Each change
 * compares the window's look with the last one applied; on a flip, palette colours that exactly
 * match a known role in the old look are swapped for that role's colour in the new one. Inks and
 * grounds use separate tables, and everything is repainted at the end.
 */
#include "app/widgets/desk/live_look_follower.h"

#include <QHash>
#include <QPalette>
#include <QWidget>

#include <array>

#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/services/live_appearance.h"

namespace {

// One role's colour in each variant, grounds and inks apart: the light panel white is
// also the white drawn on coloured fills, which stays white.
using LookMoves = QHash<QRgb, QRgb>;

struct LookPair {
    std::uint32_t dark;
    std::uint32_t light;
};

// Order matters: movesOf keeps the first pair for a shared source colour, so a ZqColors role beats
// a LivePalette one.
std::array<LookPair, 11> inkPairs()
{
    const ZqColors& d = ZqColors::dark();
    const ZqColors& l = ZqColors::light();
    const LivePalette& pd = LivePalette::dark();
    const LivePalette& pl = LivePalette::light();
    return {{{d.text, l.text}, {d.textMuted, l.textMuted}, {d.textFaint, l.textFaint}, {d.redText, l.redText},
             {d.red, l.red}, {d.accent, l.accent}, {d.green, l.green}, {d.amber, l.amber}, {pd.text, pl.text},
             {pd.textSoft, pl.textSoft}, {pd.textMuted, pl.textMuted}}};
}

std::array<LookPair, 10> groundPairs()
{
    const ZqColors& d = ZqColors::dark();
    const ZqColors& l = ZqColors::light();
    const LivePalette& pd = LivePalette::dark();
    const LivePalette& pl = LivePalette::light();
    return {{{d.panel, l.panel}, {d.panelHi, l.panelHi}, {d.bg, l.bg}, {d.control, l.control}, {d.well, l.well},
             {d.border, l.border}, {pd.bg, pl.bg}, {pd.field, pl.field}, {pd.raised, pl.raised}, {pd.line, pl.line}}};
}

template <std::size_t N>
LookMoves movesOf(const std::array<LookPair, N>& pairs, bool toDark)
{
    LookMoves moves;
    // The first role of a colour wins where two share one.
    for (const LookPair& p : pairs) {
        // The key is the colour being left: going dark, a pair of dark A and light B gives B to A;
        // going light, A to B.
        const QRgb from = toDark ? p.light : p.dark;
        if (!moves.contains(from))
            moves.insert(from, toDark ? p.dark : p.light);
    }
    return moves;
}

// Roles not listed, such as Window, Base and Button, are looked up among the grounds.
bool inkRole(QPalette::ColorRole role)
{
    switch (role) {
    case QPalette::WindowText:
    case QPalette::Text:
    case QPalette::ButtonText:
    case QPalette::PlaceholderText:
    case QPalette::HighlightedText:
    case QPalette::ToolTipText:
        return true;
    default:
        return false;
    }
}

void moveColours(QWidget* w, const LookMoves& inks, const LookMoves& grounds)
{
    QPalette p = w->palette();
    bool moved = false;
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            const LookMoves& moves = inkRole(role) ? inks : grounds;
            // The match is on the full value, alpha included, so a custom colour or a translucent
            // variant of a known one stays as it is.
            const auto found = moves.constFind(p.color(group, role).rgba());
            if (found == moves.constEnd())
                continue;
            p.setColor(group, role, QColor::fromRgba(*found));
            moved = true;
        }
    // Without a match the palette is not set again, which spares the widget a needless palette
    // change.
    if (moved)
        w->setPalette(p);
}

} // namespace

void LiveLookFollower::attach(QWidget* window)
{
    if (window)
        new LiveLookFollower(window);
}

// The window is the parent, so it owns the follower and deletes it; attach need not keep the
// pointer.
LiveLookFollower::LiveLookFollower(QWidget* window)
    : QObject(window)
    , window_(window)
    , shownDark_(ZqColors::of(window).isDark())
{
    connect(&LiveAppearance::instance(), &LiveAppearance::changed, this, [this] { follow(); });
}

void LiveLookFollower::follow()
{
    if (!window_)
        return;
    const bool dark = ZqColors::of(window_).isDark();
    // A mode change need not flip the look: from Dark to System on a dark system, the palettes
    // stay and only the repaint below runs.
    if (dark != shownDark_) {
        shownDark_ = dark;
        const LookMoves inks = movesOf(inkPairs(), dark);
        const LookMoves grounds = movesOf(groundPairs(), dark);
        // Only what was given a palette of its own; the rest inherits the moved ones.
        if (window_->testAttribute(Qt::WA_SetPalette))
            moveColours(window_, inks, grounds);
        for (QWidget* child : window_->findChildren<QWidget*>())
            if (child->testAttribute(Qt::WA_SetPalette))
                moveColours(child, inks, grounds);
    }
    window_->update();
    for (QWidget* child : window_->findChildren<QWidget*>())
        child->update();
}
