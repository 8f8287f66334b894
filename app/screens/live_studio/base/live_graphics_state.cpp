/*
 * Answers by graphic key whether a channel graphic has what it needs and whether its switch is on,
 * and measures the clock's box for the canvas. The key tests are plain string comparisons that
 * fall through to a default, so the spelling of a key matters.
 */
#include "app/screens/live_studio/base/live_graphics_state.h"

#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/tolerant_clamp.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>

bool livePresetReady(const LiveStudioState& state, const QString& graphicKey)
{
    if (graphicKey == QLatin1String("logo"))
        return state.logoPath && !state.logoPath->isEmpty();
    if (graphicKey == QLatin1String("overlay"))
        return state.graphics.overlaySet;
    if (graphicKey == QLatin1String("ads"))
        return state.graphics.adsItems > 0;
    // An unknown key also counts as ready here, whereas livePresetMasterOn answers false for it.
    return true;
}

bool livePresetMasterOn(const LiveStudioState& state, const QString& graphicKey)
{
    const LiveGraphicsState& g = state.graphics;
    if (graphicKey == QLatin1String("logo"))
        return livePresetReady(state, graphicKey) && g.logoVisible;
    if (graphicKey == QLatin1String("clock"))
        return g.stampOn && g.stampVisible;
    if (graphicKey == QLatin1String("scroll0"))
        return g.tickers[0].visible;
    if (graphicKey == QLatin1String("scroll1"))
        return g.tickers[1].visible;
    if (graphicKey == QLatin1String("overlay"))
        return g.overlaySet && g.overlayVisible;
    if (graphicKey == QLatin1String("ads"))
        return g.adsEnabled;
    return false;
}

std::pair<double, double> liveClockSize(const LiveGraphicsState& graphics, double cw, double ch, int outH)
{
    // With no output height the font size is taken as canvas pixels. Otherwise it is scaled: size
    // 36 on a 360 px high canvas for a 720 px output gives 18, and so a box 31.5 high.
    const double oH = outH > 0 ? outH : ch;
    const double fontPx = std::max(1.0, graphics.stampSize * ch / oH);
    QFont font;
    if (!graphics.stampFont.isEmpty())
        font.setFamily(graphics.stampFont);
    // Qt takes whole pixel sizes above zero only; the padding and the height below still use the
    // unrounded size.
    font.setPixelSize(std::max(1, qRound(fontPx)));
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (const QString& line : graphics.stampLines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return {tolerantClamp(widest + 0.8 * fontPx, 24.0, cw), tolerantClamp(1.75 * fontPx, 18.0, ch)};
}
