/*
 * Builds the small widgets of the canvas panels from plain Qt parts and hands them to the caller,
 * keeping nothing between calls. The clickable ones go through one button helper, where the
 * presence of a handler decides whether the button is enabled, which cursor it shows and whether a
 * click is connected. Colours are read while a widget is built and written into its style sheet as
 * text, so a control keeps the look of the state it was built with, and showing another state
 * means building it again.
 */
#include "app/screens/live_studio/canvas/pc_box_controls.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/widgets/desk/zq_icon.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace {
namespace pc_box_controls_parts {

QString rgba(std::uint32_t argb, double alpha = -1)
{
    QColor c = QColor::fromRgba(argb);
    if (alpha >= 0)
        c.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// An empty `tap` makes a disabled button, which brings the `:disabled` rules of the given style
// into play.
QPushButton* pushButton(const QString& text, PcBoxControls::Tap tap, QWidget* parent, const QString& style)
{
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(style);
    b->setEnabled(static_cast<bool>(tap));
    b->setCursor(tap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The button is the connection's context, so the copied handler goes away with it. The lambda
    // also drops the checked flag that `clicked` sends, as a Tap takes no argument.
    if (tap)
        QObject::connect(b, &QPushButton::clicked, b, [tap] { tap(); });
    return b;
}

QString framedStyle(const ZqColors& c, int height)
{
    // `height` is the outer height: style sheet heights leave out the border, so 24 becomes 22 of
    // content plus 1 px above and below.
    return QStringLiteral("QPushButton { min-height: %1px; max-height: %1px; padding: 0 8px; border: 1px solid %2;"
                          " border-radius: 5px; background: %3; color: %4; font-size: 11px; }"
                          " QPushButton:disabled { color: %5; }")
        .arg(height - 2)
        .arg(rgba(c.border), rgba(c.control), rgba(c.text), rgba(c.textMuted));
}

QString cssColour(QColor c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace pc_box_controls_parts
} // namespace

namespace pbc = pc_box_controls_parts;

QWidget* PcBoxControls::row(const QString& label, const std::vector<QWidget*>& controls, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(30);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* name = new QLabel(row);
    name->setFixedWidth(78);
    name->setText(QFontMetrics(name->font()).elidedText(label, Qt::ElideRight, 78));
    name->setToolTip(label);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(pbc::rgba(ZqColors::of(parent).textMuted)));
    line->addWidget(name);
    bool stretched = false;
    // Adding a control to the layout makes it a child of the row, whatever parent it was built
    // with, so the row deletes it.
    for (QWidget* control : controls) {
        const bool number = dynamic_cast<PcNum*>(control) != nullptr;
        line->addWidget(control, number ? 1 : 0);
        stretched = stretched || number;
    }
    // With no number field to take up the slack, an empty stretch at the end holds the controls
    // against the label.
    if (!stretched)
        line->addStretch(1);
    return row;
}

QWidget* PcBoxControls::head(const QString& label, QWidget* trailing, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* head = new QWidget(parent);
    auto* line = new QHBoxLayout(head);
    line->setContentsMargins(0, 6, 0, 2);
    line->setSpacing(8);
    auto* name = new QLabel(label.toUpper(), head);
    QFont font = name->font();
    font.setPixelSize(10);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(pbc::rgba(c.textMuted)));
    line->addWidget(name);
    auto* rule = new QFrame(head);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(pbc::rgba(c.border)));
    line->addWidget(rule, 1);
    if (trailing) {
        trailing->setParent(head);
        line->addWidget(trailing);
    }
    return head;
}

QWidget* PcBoxControls::link(const QString& label, Tap tap, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    return pbc::pushButton(label, std::move(tap), parent,
                           QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 2px;"
                                          " font-size: 11px; font-weight: bold; color: %1; }"
                                          " QPushButton:disabled { color: %2; }")
                               .arg(pbc::rgba(c.accent), pbc::rgba(c.textMuted)));
}

QWidget* PcBoxControls::icon(const ZqIcon& glyph, const QString& tooltip, Tap tap, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    // The appended rule comes later in the sheet and so wins over the framed padding: with 8 px
    // each side and the border, a 26 px button would leave 8 px for a 14 px icon. `tap` is passed
    // as a copy because the icon colour below still tests it.
    QPushButton* b = pbc::pushButton(QString(), tap, parent, pbc::framedStyle(c, 24) + QStringLiteral(" QPushButton { padding: 0; }"));
    b->setFixedSize(26, 24);
    b->setIcon(glyph.toIcon(14, QColor::fromRgba(tap ? c.text : c.textMuted)));
    b->setToolTip(tooltip);
    return b;
}

QWidget* PcBoxControls::button(const ZqIcon& glyph, const QString& label, Tap tap, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    QPushButton* b = pbc::pushButton(label, tap, parent, pbc::framedStyle(c, 26));
    b->setIcon(glyph.toIcon(14, QColor::fromRgba(tap ? c.text : c.textMuted)));
    return b;
}

QWidget* PcBoxControls::toggle(const QString& label, bool on, Tap tap, QWidget* parent, const ZqIcon* glyph)
{
    const ZqColors& c = ZqColors::of(parent);
    const QString style =
        on ? QStringLiteral("QPushButton { min-height: 22px; max-height: 22px; padding: 0 9px; border: 1px solid %1;"
                            " border-radius: 11px; background: %2; color: %1; font-size: 11px; font-weight: bold; }")
                 .arg(pbc::rgba(c.accent), pbc::rgba(c.accent, 0.14))
           : pbc::framedStyle(c, 24) + QStringLiteral(" QPushButton { border-radius: 11px; }");
    QPushButton* b = pbc::pushButton(label, tap, parent, style);
    // Qt flips the checked flag on a click, but neither style has a `:checked` rule, so the chip
    // looks the same until it is rebuilt with the new `on`.
    b->setCheckable(true);
    b->setChecked(on);
    if (glyph)
        b->setIcon(glyph->toIcon(13, QColor::fromRgba(on ? c.accent : c.text)));
    return b;
}

QWidget* PcBoxControls::seg(int value, std::function<void(int)> pick, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    // A stored mode beyond the three shows as the nearest one.
    const int lit = std::clamp(value, 0, 2);
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("pcBxSeg"));
    strip->setFixedHeight(24);
    strip->setStyleSheet(QStringLiteral("QFrame#pcBxSeg { border: 1px solid %1; border-radius: 5px; background: %2; }")
                             .arg(pbc::rgba(c.border), pbc::rgba(c.control)));
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(1, 1, 1, 1);
    line->setSpacing(0);
    struct Part {
        int mode;
        const char* text;
    };
    // Left to right the modes run 2, 1, 0; `pick` gets the mode number, not the position.
    for (const Part& part : {Part{2, "Stretch"}, Part{1, "Fit"}, Part{0, "Fill"}}) {
        const int mode = part.mode;
        const bool on = mode == lit;
        // Its own padding: the app's buttons are padded 10 px by 24 px, which left the
        // 20 px part no line for its word.
        const QString style = QStringLiteral("QPushButton { border: none; border-radius: 4px; min-height: 20px;"
                                             " max-height: 20px; padding: 0 4px; background: %1; color: %2;"
                                             " font-size: 11px; %3 }")
                                  .arg(on ? pbc::rgba(c.accent) : QStringLiteral("transparent"),
                                       on ? QStringLiteral("white") : pbc::rgba(c.text),
                                       on ? QStringLiteral("font-weight: bold;") : QString());
        // An empty `pick` must become an empty Tap: a lambda around it would count as a handler,
        // enable the button and throw std::bad_function_call on a click.
        QPushButton* b = pbc::pushButton(QObject::tr(part.text), pick ? Tap([pick, mode] { pick(mode); }) : Tap(), strip, style);
        b->setObjectName(QStringLiteral("pcBxSeg%1").arg(mode));
        b->setCheckable(true);
        b->setChecked(on);
        line->addWidget(b, 1);
    }
    return strip;
}

void PcBoxControls::dimLocked(QWidget* body)
{
    // The widget takes ownership of the effect and deletes one set before, so a second call does
    // not add to the fading.
    auto* dim = new QGraphicsOpacityEffect(body);
    dim->setOpacity(0.4);
    body->setGraphicsEffect(dim);
    body->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// `name` serves as object name and as the `#` selector of the sheet, so it has to be a valid style
// sheet identifier; the selector keeps the tint off the children.
QWidget* PcBoxControls::lockStrip(const QString& name, bool locked, Tap flip, QWidget* parent)
{
    const ZqColors& colors = ZqColors::of();
    const QColor accent = QColor::fromRgba(colors.accent);
    auto* strip = new QWidget(parent);
    strip->setObjectName(name);
    strip->setAttribute(Qt::WA_StyledBackground);
    QColor tint = accent;
    tint.setAlphaF(0.1);
    strip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 6px; }")
                             .arg(name, locked ? pbc::cssColour(tint) : QStringLiteral("transparent")));
    auto* line = new QHBoxLayout(strip);
    line->setContentsMargins(8, 4, 4, 4);
    line->setSpacing(6);
    auto* icon = new QLabel(strip);
    // 28 device pixels at ratio 2 make a 14 × 14 picture, so the painter's 14 px rectangle covers
    // it whole and stays sharp on dense screens.
    QPixmap pm(28, 28);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is used; a pixmap should not be copied
        // while it is painted on.
        QPainter p(&pm);
        PcGlyphs::lock(p, QRectF(0, 0, 14, 14), 13, locked ? accent : QColor::fromRgba(colors.textMuted), locked);
    }
    icon->setPixmap(pm);
    line->addWidget(icon);
    auto* text = new QLabel(locked ? QObject::tr("Locked") : QObject::tr("Unlocked"), strip);
    text->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(pbc::cssColour(QColor::fromRgba(colors.text))));
    line->addWidget(text, 1);
    QPixmap lockPm(28, 28);
    lockPm.setDevicePixelRatio(2);
    lockPm.fill(Qt::transparent);
    {
        QPainter p(&lockPm);
        // Takes the opposite flag: this glyph shows the state a click leads to, the one at the
        // left the present state.
        PcGlyphs::lock(p, QRectF(0, 0, 14, 14), 12, QColor::fromRgba(colors.text), !locked);
    }
    const ZqIcon toggleIcon{QIcon(lockPm)};
    // `locked` is passed as the toggle's `on`, so the chip reading "Unlock" is the lit one. The
    // icon may be a local because toggle() uses the pointer only during the call.
    line->addWidget(PcBoxControls::toggle(locked ? QObject::tr("Unlock") : QObject::tr("Lock"), locked, flip, strip,
                                          &toggleIcon));
    return strip;
}
