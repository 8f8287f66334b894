/*
 * Draws one teleprompter window frame with cairo and Pango into a byte buffer, and computes the
 * rectangles of the control bar's buttons. paintTeleprompterFrame lays the parts over each other
 * in a fixed order: background, script picture, operator mark, cue line, overlay text, bar, so a
 * later part covers an earlier one. The bar takes its geometry from layoutButtons, and callers
 * that pass it the same arguments get the same rectangles. What differs between frames comes in
 * through WindowFrameState; what stays between them is constant tables of colours, labels and
 * icons.
 */
#include "plugins/teleprompter/teleprompter_painter.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live/text/font_map_lease.h"
#include "plugins/teleprompter/teleprompter_window.h"

namespace tarnwicktp {
namespace {

struct Rgb {
    int r, g, b;
};

constexpr Rgb kBarFill{22, 23, 27}, kExtendedFill{30, 31, 37}, kBarLine{58, 60, 68};
constexpr Rgb kButton{44, 45, 52}, kButtonHover{66, 68, 78}, kText{232, 234, 240};
constexpr Rgb kInfoText{150, 154, 166}, kRed{226, 59, 59}, kWhite{255, 255, 255};

// The order here is the order on screen, left to right. Each name serves as the button's action
// and as its key in mainLook's labels or the icon table. The ninth button is added by
// layoutButtons, because it depends on the kind of window.
const char* const kMainRow[] = {"go_top",   "line_back", "line_fwd", "speed_down", "start_stop",
                                "stop",     "speed_up",  "settings"};
// Every name here needs an entry in extendedLook's labels, which are read with at() and throw for
// a missing key.
const char* const kExtendedRow[] = {"font_down", "font_up", "space_down", "space_up", "width_down",
                                    "width_up",  "cue",     "mirror_h",   "mirror_v"};

// Scales a design length to whole pixels and cuts the fraction: px(15, 1.25) is 18.75 and gives
// 18.
int32_t px(double design, float s) { return int32_t(design * double(s)); }

void setRgb(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }
void setArgbOpaque(cairo_t* cr, uint32_t argb)
{
    // The top byte, alpha, is dropped, so 0x66FFFFFF paints as solid white.
    setRgb(cr, {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)});
}
void fillRect(cairo_t* cr, double x, double y, double w, double h, Rgb c)
{
    setRgb(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius over half the shorter side would make the corner arcs overlap, so a 20 x 10 box
    // gets at most 5.
    r = std::min({r, w / 2, h / 2});
    // Clears the current point; otherwise cairo_arc would first draw a line from wherever the last
    // path ended. The function leaves the path for the caller to fill.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Frames are painted on the window's tick thread while the app may add font files to
// fontconfig's current configuration on its own thread, which fontconfig does not guard.
// So a frame lays its labels out over the engine's private configuration: the frame holds
// one lease of this thread's font map, and its Pango context rides on the cairo context.
const cairo_user_data_key_t kFrameContextKey{};

PangoContext* frameContext(cairo_t* cr)
{
    // Null when no context was attached to this cairo context; TextLine then falls back to Pango's
    // default font map.
    return static_cast<PangoContext*>(cairo_get_user_data(cr, &kFrameContextKey));
}

void attachFrameContext(cairo_t* cr, PangoFontMap* map)
{
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_update_context(cr, context);
    // The cairo context takes over the one reference to the Pango context and drops it when it is
    // destroyed.
    cairo_set_user_data(cr, &kFrameContextKey, context, g_object_unref);
}

// One line of text in a font; measured or drawn.
class TextLine {
public:
    TextLine(cairo_t* cr, const std::string& text, const char* family, PangoWeight weight, int32_t pixels)
        : layout_(frameContext(cr) ? pango_layout_new(frameContext(cr)) : pango_cairo_create_layout(cr))
    {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, family);
        pango_font_description_set_weight(font, weight);
        // An absolute size is in device pixels and so does not depend on a font resolution. The
        // floor of 1 keeps a tiny display scale from asking for size 0.
        pango_font_description_set_absolute_size(font, std::max(1, pixels) * PANGO_SCALE);
        pango_layout_set_font_description(layout_, font);
        pango_font_description_free(font);
        // A line break inside the text does not start a second line, so height() stays that of one
        // line.
        pango_layout_set_single_paragraph_mode(layout_, TRUE);
        pango_layout_set_text(layout_, text.c_str(), -1);
    }
    ~TextLine() { g_object_unref(layout_); }
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    // Text wider than this ends in an ellipsis. Call it before width() and draw(), which then work
    // with the shortened text.
    void limitWidth(int32_t width)
    {
        pango_layout_set_width(layout_, std::max(1, width) * PANGO_SCALE);
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    }
    int32_t width() const { return size().first; }
    int32_t height() const { return size().second; }
    void draw(cairo_t* cr, double x, double y, Rgb colour) const
    {
        setRgb(cr, colour);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout_);
    }

private:
    std::pair<int32_t, int32_t> size() const
    {
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout_, &w, &h);
        return {w, h};
    }
    // Owned: the destructor drops the reference, which is why copying is deleted.
    PangoLayout* layout_;
};

constexpr const char* kFont = "DejaVu Sans";

// The button icons, drawn as paths in a square of side d with its top left at (x, y).
using IconPainter = std::function<void(cairo_t*, double x, double y, double d)>;

// Strokes with the colour and line width already set on cr. Up and down differ by swapping two
// heights: for d = 10 an upward one runs from y + 6.8 to its tip at y + 3.2 and back.
void chevron(cairo_t* cr, double x, double y, double d, bool up)
{
    const double y0 = up ? y + d * 0.68 : y + d * 0.32, y1 = up ? y + d * 0.32 : y + d * 0.68;
    cairo_move_to(cr, x + d * 0.2, y0);
    cairo_line_to(cr, x + d * 0.5, y1);
    cairo_line_to(cr, x + d * 0.8, y0);
    cairo_stroke(cr);
}

void plusOrMinus(cairo_t* cr, double x, double y, double d, bool plus)
{
    cairo_move_to(cr, x + d * 0.15, y + d * 0.5);
    cairo_line_to(cr, x + d * 0.85, y + d * 0.5);
    if (plus) {
        cairo_move_to(cr, x + d * 0.5, y + d * 0.15);
        cairo_line_to(cr, x + d * 0.5, y + d * 0.85);
    }
    cairo_stroke(cr);
}

const std::map<std::string, IconPainter>& iconTable()
{
    // Looked up by ButtonLook::icon, which is the action name except for start_stop, where
    // mainLook picks "play" or "pause". The painters expect colour and line width to be set
    // beforehand and leave both unchanged.
    static const std::map<std::string, IconPainter> table = {
        {"go_top", [](cairo_t* cr, double x, double y, double d) {
             cairo_move_to(cr, x + d * 0.15, y + d * 0.15);
             cairo_line_to(cr, x + d * 0.85, y + d * 0.15);
             cairo_stroke(cr);
             chevron(cr, x, y + d * 0.15, d * 0.85, true);
         }},
        {"line_back", [](cairo_t* cr, double x, double y, double d) { chevron(cr, x, y, d, true); }},
        {"line_fwd", [](cairo_t* cr, double x, double y, double d) { chevron(cr, x, y, d, false); }},
        {"speed_down", [](cairo_t* cr, double x, double y, double d) { plusOrMinus(cr, x, y, d, false); }},
        {"speed_up", [](cairo_t* cr, double x, double y, double d) { plusOrMinus(cr, x, y, d, true); }},
        {"play", [](cairo_t* cr, double x, double y, double d) {
             cairo_move_to(cr, x + d * 0.22, y + d * 0.1);
             cairo_line_to(cr, x + d * 0.88, y + d * 0.5);
             cairo_line_to(cr, x + d * 0.22, y + d * 0.9);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"pause", [](cairo_t* cr, double x, double y, double d) {
             cairo_rectangle(cr, x + d * 0.2, y + d * 0.12, d * 0.2, d * 0.76);
             cairo_rectangle(cr, x + d * 0.6, y + d * 0.12, d * 0.2, d * 0.76);
             cairo_fill(cr);
         }},
        {"stop", [](cairo_t* cr, double x, double y, double d) {
             cairo_rectangle(cr, x + d * 0.15, y + d * 0.15, d * 0.7, d * 0.7);
             cairo_fill(cr);
         }},
        {"settings", [](cairo_t* cr, double x, double y, double d) {
             cairo_arc(cr, x + d * 0.5, y + d * 0.5, d * 0.36, 0, 2 * M_PI);
             cairo_stroke(cr);
             cairo_arc(cr, x + d * 0.5, y + d * 0.5, d * 0.12, 0, 2 * M_PI);
             cairo_fill(cr);
         }},
        {"close", [](cairo_t* cr, double x, double y, double d) {
             cairo_move_to(cr, x + d * 0.18, y + d * 0.18);
             cairo_line_to(cr, x + d * 0.82, y + d * 0.82);
             cairo_move_to(cr, x + d * 0.82, y + d * 0.18);
             cairo_line_to(cr, x + d * 0.18, y + d * 0.82);
             cairo_stroke(cr);
         }},
        {"hide_operator", [](cairo_t* cr, double x, double y, double d) {
             cairo_rectangle(cr, x + d * 0.1, y + d * 0.2, d * 0.8, d * 0.6);
             cairo_stroke(cr);
             cairo_move_to(cr, x + d * 0.3, y + d * 0.65);
             cairo_line_to(cr, x + d * 0.7, y + d * 0.65);
             cairo_stroke(cr);
         }},
    };
    return table;
}

struct ButtonLook {
    Rgb fill, hover, text, textHover;
    std::string icon, label;
};

ButtonLook mainLook(const std::string& action, bool playing, bool extendedOpen)
{
    // The action name doubles as the icon key, so a plain button needs nothing more than its label
    // from the table.
    ButtonLook look{kButton, kButtonHover, kText, kText, action, {}};
    static const std::map<std::string, std::string> labels = {
        {"go_top", "Top"},     {"line_back", "Line"},  {"line_fwd", "Line"},
        {"speed_down", "Slower"}, {"stop", "Stop"},    {"speed_up", "Faster"},
        {"settings", "Settings"}, {"close", "Close"},  {"hide_operator", "Hide"}};
    if (auto it = labels.find(action); it != labels.end())
        look.label = it->second;
    if (action == "start_stop") {
        // Replaces the whole look, icon and label included; start_stop has no entry in the label
        // table for that reason.
        look = {kRed, {240, 84, 84}, kWhite, kWhite, playing ? "pause" : "play", playing ? "Pause" : "Start"};
    } else if (action == "settings" && extendedOpen) {
        look.fill = {84, 58, 62};
        look.hover = {96, 70, 74};
    } else if (action == "close") {
        look.hover = {196, 43, 43};
        look.text = {255, 120, 120};
        look.textHover = kWhite;
    }
    return look;
}

ButtonLook extendedLook(const std::string& action, const WindowFrameState& st)
{
    static const std::map<std::string, std::string> labels = {
        {"font_down", "A\u2212"},        {"font_up", "A+"},           {"space_down", "Lines \u2212"},
        {"space_up", "Lines +"},         {"width_down", "Width \u2212"}, {"width_up", "Width +"},
        {"cue", "Cue line"},             {"mirror_h", "Flip \u2194"}, {"mirror_v", "Flip \u2195"}};
    // The cue button lights up by ownCuePosition, while the line in the frame is drawn from
    // shown.cuePosition. Zero means no cue line in both.
    const bool on = (action == "cue" && st.ownCuePosition > 0.0) || (action == "mirror_h" && st.mirrorH)
                    || (action == "mirror_v" && st.mirrorV);
    ButtonLook look{kButton, kButtonHover, kText, kText, {}, labels.at(action)};
    // The lit look is built in full before it is assigned, so reading look.label on the right
    // still gives the old label.
    if (on)
        look = {{196, 52, 52}, {240, 84, 84}, kWhite, kWhite, {}, look.label};
    return look;
}

void paintMainButton(cairo_t* cr, const BarButton& b, const ButtonLook& look, bool hovered, float s)
{
    const int32_t w = b.right - b.left, h = b.bottom - b.top;
    const Rgb text = hovered ? look.textHover : look.text;
    const int32_t iconSize = px(15, s);
    // At scale 1 a full button of 96 pixels passes the limit of 80 and shows icon and text; a
    // compact one of 44 shows the icon alone.
    const bool withLabel = w >= px(80, s);
    TextLine label(cr, withLabel ? look.label : std::string(), kFont, PANGO_WEIGHT_SEMIBOLD, px(14, s));
    const int32_t gap = withLabel ? px(7, s) : 0;
    const int32_t labelWidth = withLabel ? label.width() : 0;
    // Icon, gap and label are centred as one group. With w = 96, an icon of 15, a gap of 7 and a
    // label 40 wide, the icon starts 17 pixels in and the label 39. The division is between
    // integers, so the icon begins on a whole pixel.
    const double iconX = b.left + (w - iconSize - labelWidth - gap) / 2;
    const double iconY = b.top + (h - iconSize) / 2.0;
    setRgb(cr, text);
    // Below a scale of about 0.63 the stroke would get thinner than one pixel and fade, hence the
    // lower bound.
    cairo_set_line_width(cr, std::max(1.0, 1.6 * s));
    auto it = iconTable().find(look.icon);
    if (it != iconTable().end())
        it->second(cr, iconX, iconY, iconSize);
    if (withLabel)
        label.draw(cr, iconX + iconSize + gap, b.top + (h - label.height()) / 2.0, text);
}

void paintExtendedButton(cairo_t* cr, const BarButton& b, const ButtonLook& look, bool hovered, float s)
{
    TextLine label(cr, look.label, kFont, PANGO_WEIGHT_SEMIBOLD, px(13, s));
    // Keeps two pixels free on each side; the text is centred by its width after shortening.
    label.limitWidth(b.right - b.left - 4);
    const double x = b.left + (b.right - b.left - label.width()) / 2.0;
    label.draw(cr, x, b.top + (b.bottom - b.top - label.height()) / 2.0, hovered ? look.textHover : look.text);
}

// The info text left of the buttons. When one line is too narrow for it, its parts
// ("120 wpm", "0:12 / 4:30") go on lines of their own, so the reading time stays whole;
// only a part that is too wide alone ends in an ellipsis.
void paintInfo(cairo_t* cr, const std::string& text, int32_t x, int32_t width, int32_t top, int32_t bottom, float s)
{
    static const std::string kInfoSeparator = "  \u00B7  ";
    std::vector<std::string> lines{text};
    // Measured without a limit first, since limitWidth would shorten the text and hide that it
    // does not fit.
    if (TextLine whole(cr, text, kFont, PANGO_WEIGHT_SEMIBOLD, px(13, s)); whole.width() > width) {
        // Cuts at the first separator, so a text with two of them gives two lines and the second
        // keeps its separator. Position and length are both in bytes, which matches the UTF-8
        // text.
        const size_t cut = text.find(kInfoSeparator);
        if (cut != std::string::npos)
            lines = {text.substr(0, cut), text.substr(cut + kInfoSeparator.size())};
    }
    // Held by pointer because TextLine can be neither copied nor moved. The total height must be
    // known before the first line is placed, so the lines are built in one pass and drawn in
    // another.
    std::vector<std::unique_ptr<TextLine>> shown;
    int32_t height = 0;
    for (const std::string& line : lines) {
        shown.push_back(std::make_unique<TextLine>(cr, line, kFont, PANGO_WEIGHT_SEMIBOLD, px(13, s)));
        shown.back()->limitWidth(width);
        height += shown.back()->height();
    }
    double y = top + (bottom - top - height) / 2.0;
    for (const auto& line : shown) {
        line->draw(cr, x, y, kInfoText);
        y += line->height();
    }
}

int32_t infoLineHeight(float s) { return px(26, s); }

void paintControlBar(cairo_t* cr, const WindowFrameState& st)
{
    const float s = st.scale;
    int32_t barTop = 0;
    const std::vector<BarButton> buttons =
        layoutButtons(st.width, st.height, s, st.extendedOpen, st.isOperator, barTop);
    fillRect(cr, 0, barTop, st.width, st.height - barTop, kBarFill);
    // Must equal the extra height layoutButtons reserves for the open row, or the fill and the
    // buttons drift apart.
    const int32_t extended = st.extendedOpen ? px(50, s) : 0;
    if (st.extendedOpen)
        fillRect(cr, 0, barTop, st.width, extended, kExtendedFill);
    // Drawn after both fills, which would otherwise cover it.
    fillRect(cr, 0, barTop, st.width, 1, kBarLine);

    const BarButton& first = buttons.front();
    // At scale 1 a window 1920 wide has its first button at 496, so the text goes beside it with
    // 474 pixels of room. At 1000 wide the first button is at 36, and the text moves above the
    // bar. front() is valid because layoutButtons returns the nine main buttons at any size.
    if (!st.info.empty() && first.left > px(110, s)) {
        paintInfo(cr, st.info, px(14, s), first.left - 8 - px(14, s), barTop + extended, st.height, s);
    } else if (!st.info.empty()) {
        // No room beside the buttons: the reading time gets a line of its own over the bar.
        const int32_t line = infoLineHeight(s);
        fillRect(cr, 0, barTop - line, st.width, line, kBarFill);
        paintInfo(cr, st.info, px(14, s), st.width - 2 * px(14, s), barTop - line, barTop, s);
    }
    for (size_t i = 0; i < buttons.size(); ++i) {
        const BarButton& b = buttons[i];
        // hovered is an index into this same list; a value outside it, such as -1, lights no
        // button.
        const bool hovered = int32_t(i) == st.hovered;
        // Relies on layoutButtons putting the nine main buttons first. The extended ones have no
        // icon, so the two groups differ in look and in painter.
        const ButtonLook look = i < 9 ? mainLook(b.action, st.shown.playing, st.extendedOpen)
                                      : extendedLook(b.action, st);
        setRgb(cr, hovered ? look.hover : look.fill);
        roundedRect(cr, b.left, b.top, b.right + 1 - b.left, b.bottom + 1 - b.top, px(10, s) / 2.0);
        cairo_fill(cr);
        if (i < 9)
            paintMainButton(cr, b, look, hovered, s);
        else
            paintExtendedButton(cr, b, look, hovered, s);
    }
}

// The script picture at its scroll position: 1:1 (and mirrored) in the output, scaled
// by k in the operator.
void paintPicture(cairo_t* cr, const WindowFrameState& st, double k)
{
    const OutputSnapshot& o = st.shown;
    if (!o.picture || o.pictureWidth < 1 || o.pictureHeight < 1)
        return;
    // Wraps the script's pixels without copying them, so the picture must outlive this surface.
    // The const_cast is needed for cairo's signature; the surface is used as a source and is just
    // read.
    cairo_surface_t* picture = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(o.picture->data()), CAIRO_FORMAT_ARGB32, o.pictureWidth, o.pictureHeight,
        o.pictureWidth * 4);
    cairo_save(cr);
    const double w = std::floor(o.pictureWidth * k), h = std::floor(o.pictureHeight * k);
    // A picture wider than the window gets a negative x and loses the same amount on both sides:
    // 1920 in 1280 gives -320. Rounding the scroll position to whole rows keeps text sharp at 1:1;
    // scrollY 100.7 at k = 0.5 gives y = -50.
    const double x = std::trunc((st.width - w) / 2), y = -std::floor(o.scrollY * k);
    cairo_translate(cr, x, y);
    // Moving to the right edge and then negating x swaps left and right within the picture's own
    // box: with w = 800, column 0 lands at x + 800. The operator's copy is not flipped and stays
    // readable.
    if (st.mirrorH && !st.isOperator) {
        cairo_translate(cr, w, 0);
        cairo_scale(cr, -1, 1);
    }
    if (st.mirrorV && !st.isOperator) {
        cairo_translate(cr, 0, h);
        cairo_scale(cr, 1, -1);
    }
    // Applied after the shifts above, because w and h already include k and would otherwise be
    // scaled twice.
    cairo_scale(cr, k, k);
    cairo_set_source_surface(cr, picture, 0, 0);
    // At 1:1 each source pixel lands on one target pixel, so smoothing has nothing to add; a
    // scaled picture needs it.
    cairo_pattern_set_filter(cairo_get_source(cr), k == 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, o.pictureWidth, o.pictureHeight);
    cairo_fill(cr);
    // Also puts back the earlier source, which releases the context's hold on the picture surface
    // before it is destroyed.
    cairo_restore(cr);
    cairo_surface_destroy(picture);
}

void paintOverlay(cairo_t* cr, const WindowFrameState& st)
{
    if (st.shown.overlay.empty())
        return;
    // Sized by the window's height and not by the display scale: 1080 rows give 360 pixels, and
    // anything under 144 rows gets 48.
    TextLine text(cr, st.shown.overlay, kFont, PANGO_WEIGHT_BOLD, std::max(48, st.height / 3));
    text.draw(cr, (st.width - text.width()) / 2.0, (st.height - text.height()) / 2.0, kRed);
}

} // namespace

void minimumWindowSize(int32_t& width, int32_t& height)
{
    // These repeat the sizes layoutButtons and infoLineHeight use at scale 1 and must change
    // together with them. The result is 9 * 44 + 8 * 8 + 32 = 492 wide and 60 + 50 + 26 + 120 =
    // 256 high. Inside this function kExtendedRow is a height and hides the list of actions.
    constexpr int32_t kCompactButton = 44, kGap = 8, kBarMargins = 32;
    constexpr int32_t kBar = 60, kExtendedRow = 50, kInfoLine = 26, kScriptRoom = 120;
    width = 9 * kCompactButton + 8 * kGap + kBarMargins;
    height = kBar + kExtendedRow + kInfoLine + kScriptRoom;
}

std::vector<BarButton> layoutButtons(int32_t width, int32_t height, float s, bool extendedOpen,
                                     bool isOperator, int32_t& barTop)
{
    const int32_t f = px(60, s);
    const int32_t e = extendedOpen ? px(50, s) : 0;
    // The bar hangs from the bottom edge: at height 720 and scale 1 it starts at 660, or at 610
    // with the extended row open.
    barTop = height - f - e;
    std::vector<BarButton> buttons;
    int32_t g = px(96, s);
    int32_t gap = px(8, s);
    // Full buttons need 9 * 96 + 8 * 8 + 32 = 960 pixels at scale 1. Below that all nine turn
    // compact together.
    if (9 * g + 8 * gap + px(32, s) > width)
        g = px(44, s);
    // A window narrower than the icon row (a small operator window, an output dragged
    // narrow) gets narrower buttons and gaps rather than buttons cut at both sides.
    const int32_t mainRoom = width - px(16, s);
    // For a width of 400 at scale 1 there is room for 384 but 460 are needed, so the gap drops to
    // 4 and each button to (384 - 32) / 9 = 39. The lower bound of 1 keeps rectangles from turning
    // inside out.
    if (9 * g + 8 * gap > mainRoom) {
        gap = px(4, s);
        g = std::max(int32_t(1), (mainRoom - 8 * gap) / 9);
    }
    // The extended row lies above the main one, so the main buttons start below its height.
    const int32_t mainTop = barTop + e + (f - px(38, s)) / 2;
    int32_t left = (width - 9 * g - 8 * gap) / 2;
    for (int32_t i = 0; i < 9; ++i, left += g + gap) {
        const std::string action = i < 8 ? kMainRow[i] : isOperator ? "hide_operator" : "close";
        buttons.push_back({action, left, mainTop, left + g, mainTop + px(38, s)});
    }
    if (!extendedOpen)
        return buttons;
    int32_t u = px(80, s);
    int32_t t = px(6, s);
    const int32_t room = width - px(24, s);
    // Shrinks in two steps. At width 492 and scale 1 the buttons go from 80 to 46 and the gap
    // stays 6. At width 300 the minimum of 30 still needs 318 of 276 pixels, so the gap becomes 2
    // and the buttons 28.
    if (8 * t + 9 * u > room)
        u = std::max(px(30, s), (room - 8 * t) / 9);
    if (8 * t + 9 * u > room) {
        t = px(2, s);
        u = std::max(int32_t(1), (room - 8 * t) / 9);
    }
    const int32_t extTop = barTop + (e - px(32, s)) / 2;
    left = (width - 9 * u - 8 * t) / 2;
    for (int32_t i = 0; i < 9; ++i, left += u + t)
        buttons.push_back({kExtendedRow[i], left, extTop, left + u, extTop + px(32, s)});
    return buttons;
}

void paintTeleprompterFrame(const WindowFrameState& st, std::vector<uint8_t>& bgra)
{
    // Sets the size and clears old content; a buffer passed in again at the same size keeps its
    // memory. Width and height must not be negative, since the cast to size_t would turn them into
    // huge sizes.
    bgra.assign(size_t(st.width) * size_t(st.height) * 4, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bgra.data(), CAIRO_FORMAT_ARGB32,
                                                                   st.width, st.height, st.width * 4);
    cairo_t* cr = cairo_create(surface);
    // Declared after cr but released at the end of the function, after cairo_destroy has dropped
    // the Pango context made from this map.
    const tarnwicklive::FontMapLease fonts;
    if (fonts.map())
        attachFrameContext(cr, fonts.map());
    // Painted opaque over the whole frame, so the pixels below every later layer have full alpha.
    setArgbOpaque(cr, st.background);
    cairo_paint(cr);

    double k = 1.0;
    int32_t mark = st.height;
    if (st.isOperator) {
        // The operator window shows the output shrunk to its own width. With an output of 1920 x
        // 1080 and an operator 960 wide, k is 0.5 and mark is 540, the row where the output's
        // visible part ends. An output width below 1 falls back to 1:1.
        k = st.outputClientWidth >= 1 ? double(st.width) / double(st.outputClientWidth) : 1.0;
        mark = int32_t(std::floor(st.outputClientHeight * k));
    }
    paintPicture(cr, st, k);
    // Left out when the output's lower edge falls at or beyond the bottom of this window.
    if (st.isOperator && mark > 0 && mark < st.height - 2)
        fillRect(cr, 0, mark, st.width, 1, kRed);
    if (st.shown.cuePosition > 0.0) {
        // Measured against mark and not the window height, so the operator sees the line at the
        // same place in the script as the output: mark 540 and position 0.5 give row 270.
        const int32_t y = int32_t(std::floor(mark * st.shown.cuePosition));
        setArgbOpaque(cr, st.cueColor);
        cairo_rectangle(cr, 0, y, st.width, 2);
        cairo_fill(cr);
    }
    paintOverlay(cr, st);
    if (st.barVisible)
        paintControlBar(cr, st);
    cairo_destroy(cr);
    // Makes cairo finish its pending drawing, so bgra holds the full frame when the caller reads
    // it.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

} // namespace tarnwicktp
