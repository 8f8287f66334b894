/*
 * Builds the four option panels of the sticker builder as plain widget trees from the current
 * state. A panel reads the state once while it is built, and its controls write back through
 * references to that same state, which must therefore outlive the widgets. Slider moves ask for a
 * canvas redraw, while switches, choices and picked colours ask for a rebuild, since they change
 * which rows exist or which button looks active. The small builder functions at the top hold this
 * wiring, and the panel functions arrange them and name the fields.
 */
#include "app/screens/sticker_text_builder/sticker_builder_panels.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/screens/sticker_text_builder/sticker_builder_state.h"

namespace StickerBuilderPanels {

// Alpha comes first and is full in each entry. The colour panel compares the whole value with the
// text colour, so the same red, green and blue with another alpha marks no swatch.
const std::uint32_t kTextSwatches[10] = {0xFFFFFFFFu, 0xFF000000u, 0xFFF44336u, 0xFFE91E63u, 0xFF9C27B0u,
                                         0xFF2196F3u, 0xFF00BCD4u, 0xFF4CAF50u, 0xFFFFEB3Bu, 0xFFFF9800u};
// The first colour of a pair is the top and the second the bottom. The loop that draws the chips
// counts to 8 by itself, so a change of length here must be made there too.
const std::pair<std::uint32_t, std::uint32_t> kGradientChips[8] = {
    {0xFFFF5252u, 0xFFFF7043u}, {0xFF42A5F5u, 0xFF7E57C2u}, {0xFFFFEB3Bu, 0xFFF44336u}, {0xFF66BB6Au, 0xFF26C6DAu},
    {0xFFE040FBu, 0xFF536DFEu}, {0xFFFF6E40u, 0xFFFFD740u}, {0xFF00BCD4u, 0xFF4CAF50u}, {0xFF3F51B5u, 0xFFE91E63u},
};
// Width, height and label. The label is read as Latin-1, so a character outside that set would
// come out wrong.
const CanvasSize kCanvasSizes[3] = {{500, 500, "1:1"}, {800, 300, "Wide"}, {300, 800, "Tall"}};

} // namespace StickerBuilderPanels

namespace {

const QColor kBuilderTeal(0x00, 0x79, 0x6b); // white on it, and it on white, at 4.5:1

using Hooks = StickerBuilderPanelHooks;

// Runs `f` after the click that asked for it has returned (the panel it sits in is
// about to be replaced).
void builderLater(QObject* context, std::function<void()> f) { QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection); }

// Returns the box and hands its layout back through the second parameter. Callers end the column
// with a stretch, which keeps the rows together at the top when the panel is taller than they are.
QWidget* builderColumn(QWidget* parent, QVBoxLayout** column)
{
    auto* box = new QWidget(parent);
    *column = new QVBoxLayout(box);
    (*column)->setContentsMargins(12, 8, 12, 8);
    (*column)->setSpacing(8);
    return box;
}

QLabel* builderTitle(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // The widget's font is read-only through this getter, so a copy is changed and set back.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A labelled slider: moves store through `set` (with the field's rounding), update the
// value label from `get` and redraw the canvas; the value is shown clamped to the range.
QWidget* builderSlider(const QString& label, double min, double max, bool showInt, std::function<double()> get,
                       std::function<void(double)> set, const Hooks& hooks, QWidget* parent)
{
    // QSlider holds whole numbers, so the range is divided into 1000 steps: Size from 8 to 200
    // moves by 0.192 a step, and Spacing from -5 to 20 by 0.025.
    constexpr int kSteps = 1000;
    auto* row = new QWidget(parent);
    // Spaces are dropped for the object name, so "Offset X" gives "builderSlider_OffsetX".
    row->setObjectName(QStringLiteral("builderSlider_") + QString(label).remove(QLatin1Char(' ')));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, row);
    name->setFixedWidth(52);
    h->addWidget(name);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(0, kSteps);
    // A size of 50 becomes (50 - 8) / 192 * 1000 = 218.75, hence step 219. This runs before the
    // signal is connected, so placing the handle does not write the rounded or clamped position
    // back into the state. The clamp holds for the handle; the label prints what the getter
    // returns.
    slider->setValue(int(std::lround((std::clamp(get(), min, max) - min) / (max - min) * kSteps)));
    h->addWidget(slider, 1);
    auto* value = new QLabel(row);
    value->setObjectName(QStringLiteral("value"));
    value->setFixedWidth(32);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label reads the value back through the getter instead of using the slider's own number,
    // so it shows whatever the setter made of it.
    auto show = [value, get, showInt] {
        value->setText(showInt ? QString::number(std::lround(get())) : QString::number(get(), 'f', 1));
    };
    show();
    h->addWidget(value);
    // The lambda copies the getter, the setter and the hooks, because the function's arguments are
    // gone by the time the slider moves. A redraw is enough here, and a rebuild would replace the
    // slider in the middle of a drag.
    QObject::connect(slider, &QSlider::valueChanged, row, [=](int step) {
        set(min + (max - min) * step / kSteps);
        show();
        hooks.redraw();
    });
    return row;
}

// Binds a check box to one flag of the state. The reference is kept for later clicks, so it must
// name a field that lives on, not a temporary or a local copy.
QCheckBox* builderSwitch(const QString& label, bool& flag, const Hooks& hooks, QWidget* parent)
{
    auto* box = new QCheckBox(label, parent);
    box->setObjectName(QStringLiteral("builderSwitch_") + QString(label).remove(QLatin1Char(' ')));
    // Set before the connection below, since otherwise building a panel with the flag on would ask
    // for another rebuild.
    box->setChecked(flag);
    if (flag)
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-weight: bold; }").arg(kBuilderTeal.name()));
    // The flag changes at once and the rebuild waits in the event queue, so the new panel sees the
    // new flag and shows or drops the rows that depend on it. Values in those rows are not
    // touched, so switching an effect off and on again finds them as they were.
    QObject::connect(box, &QCheckBox::toggled, box, [&flag, hooks, box](bool on) {
        flag = on;
        builderLater(box, hooks.rebuild);
    });
    return box;
}

// A colour dot: a tap opens the colour dialog for that field.
QPushButton* builderDot(const QString& name, std::uint32_t& field, const Hooks& hooks, QWidget* parent)
{
    auto* dot = new QPushButton(parent);
    dot->setObjectName(QStringLiteral("builderDot_") + name);
    dot->setFixedSize(28, 28);
    // The name keeps the alpha, so a half transparent colour also looks that way in the dot.
    dot->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 14px; border: 1px solid #ccc; }")
                           .arg(QColor::fromRgba(field).name(QColor::HexArgb)));
    // The dialog gets the colour as it is at the click, not as it was when the dot was built. The
    // inner callback holds the field and the hooks but not the button, so it does not depend on
    // the dot still existing.
    QObject::connect(dot, &QPushButton::clicked, dot, [&field, hooks] {
        hooks.pickColor(field, [&field, hooks](std::uint32_t c) {
            field = c;
            hooks.rebuild();
        });
    });
    return dot;
}

// Makes a button for one option or action. Its look is fixed by the active argument and does not
// follow clicks, so the new choice shows once the panel has been rebuilt.
QPushButton* builderChoice(const QString& name, const QString& text, bool active, std::function<void()> apply, const Hooks& hooks,
                           QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Records the choice for code that inspects the widget; the look comes from the style sheet
    // set next.
    b->setProperty("active", active);
    b->setStyleSheet(active ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px; font-weight: bold; }")
                                  .arg(kBuilderTeal.name())
                            : QStringLiteral("QPushButton { border: 1px solid #bbb; border-radius: 6px; padding: 6px; }"));
    // The change is applied first, so that the queued rebuild reads the new state. The button is
    // the context of the queued call, which Qt drops if the button is destroyed before it runs.
    QObject::connect(b, &QPushButton::clicked, b, [b, apply, hooks] {
        apply();
        builderLater(b, hooks.rebuild);
    });
    return b;
}

// A row that scrolls sideways when its buttons need more width than the panel has. The fixed
// height leaves space for a scroll bar below buttons of 40 pixels.
QWidget* builderStrip(QWidget* parent, QHBoxLayout** row)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(60);
    auto* inner = new QWidget(scroll);
    *row = new QHBoxLayout(inner);
    (*row)->setContentsMargins(0, 0, 0, 0);
    // QScrollArea wants the layout in place before it takes the widget. Callers may still add
    // buttons through the returned row afterwards.
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

namespace StickerBuilderPanels {

// Every control here reads and writes the state directly except the family button, which leaves
// both the choice and what follows from it to the pickFont hook.
QWidget* font(StickerBuilderState& st, const Hooks& hooks, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* box = builderColumn(parent, &column);
    box->setObjectName(QStringLiteral("builderPanelFont"));
    column->addWidget(builderTitle(QStringLiteral("Font Family"), box));
    auto* family = new QPushButton(st.fontFamily + QStringLiteral("  ▾"), box);
    family->setObjectName(QStringLiteral("builderFontFamily"));
    QFont ff = family->font();
    // The button is written in the chosen family and so serves as its sample.
    ff.setFamily(st.fontFamily);
    family->setFont(ff);
    QObject::connect(family, &QPushButton::clicked, family, [hooks] { hooks.pickFont(); });
    column->addWidget(family);
    auto* toggles = new QHBoxLayout;
    // The lambda flips the field as it stands at the click, while the value passed beside it fixes
    // the button's look for this build.
    toggles->addWidget(builderChoice(QStringLiteral("builderBold"), QStringLiteral("B"), st.isBold, [&st] { st.isBold = !st.isBold; }, hooks, box));
    toggles->addWidget(builderChoice(QStringLiteral("builderItalic"), QStringLiteral("I"), st.isItalic, [&st] { st.isItalic = !st.isItalic; }, hooks, box));
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::VLine);
    toggles->addWidget(divider);
    // The first string is what the state stores and is compared with; the second is just the
    // button's sign. Signs outside Latin-1 need the UTF-8 conversion, while the words do not.
    const std::pair<const char*, const char*> aligns[] = {{"left", "⇤"}, {"center", "≡"}, {"right", "⇥"}};
    for (const auto& [word, glyph] : aligns)
        toggles->addWidget(builderChoice(QStringLiteral("builderAlign_") + QString::fromLatin1(word), QString::fromUtf8(glyph),
                                         st.textAlign == QLatin1String(word), [&st, w = QString::fromLatin1(word)] { st.textAlign = w; },
                                         hooks, box));
    toggles->addStretch(1);
    column->addLayout(toggles);
    column->addWidget(builderSlider(QStringLiteral("Size"), 8, 200, true, [&st] { return st.fontSize; },
                                    [&st](double v) { st.setFontSize(v); }, hooks, box));
    // The range reaches below zero so that letters can move closer together. A spacing of 0 lies
    // at step 200, from 5 / 25 * 1000.
    column->addWidget(builderSlider(QStringLiteral("Spacing"), -5, 20, false, [&st] { return st.letterSpacing; },
                                    [&st](double v) { st.setLetterSpacing(v); }, hooks, box));
    column->addStretch(1);
    return box;
}

// The colour rows for the gradient and the text background are created only while their flags are
// on, so the switches must lead to a rebuild for the rows to appear.
QWidget* color(StickerBuilderState& st, const Hooks& hooks, QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    QWidget* box = builderColumn(parent, &column);
    box->setObjectName(QStringLiteral("builderPanelColor"));
    column->addWidget(builderTitle(QStringLiteral("Text Color"), box));
    QHBoxLayout* strip = nullptr;
    column->addWidget(builderStrip(box, &strip));
    auto* custom = new QPushButton(QStringLiteral("✎"), box);
    custom->setObjectName(QStringLiteral("builderCustomColor"));
    custom->setFixedSize(40, 40);
    custom->setStyleSheet(QStringLiteral("QPushButton { border-radius: 20px; color: white; background: qconicalgradient(cx:0.5, cy:0.5, "
                                         "angle:0, stop:0 red, stop:0.17 yellow, stop:0.33 green, stop:0.5 cyan, stop:0.67 blue, "
                                         "stop:0.83 purple, stop:1 red); }"));
    // A colour picked here that equals no swatch leaves all ten unmarked after the rebuild.
    QObject::connect(custom, &QPushButton::clicked, custom, [&st, hooks] {
        hooks.pickColor(st.textColor, [&st, hooks](std::uint32_t c) {
            st.textColor = c;
            hooks.rebuild();
        });
    });
    strip->addWidget(custom);
    for (std::uint32_t swatch : kTextSwatches) {
        const bool on = st.textColor == swatch;
        // The name carries the colour as eight hex digits with alpha first, for example
        // "builderSwatch_fff44336".
        auto* b = builderChoice(QStringLiteral("builderSwatch_%1").arg(swatch, 8, 16, QLatin1Char('0')), on ? QStringLiteral("✓") : QString(),
                                on, [&st, swatch] { st.textColor = swatch; }, hooks, box);
        b->setFixedSize(40, 40);
        // This replaces the whole style sheet from builderChoice(), so the active mark has to be
        // given again, here as a thick teal border.
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 20px; border: %2; color: white; }")
                             .arg(QColor::fromRgba(swatch).name(), on ? QStringLiteral("3px solid ") + kBuilderTeal.name() : QStringLiteral("1px solid #ccc")));
        strip->addWidget(b);
    }
    strip->addStretch(1);

    column->addWidget(builderSwitch(QStringLiteral("Gradient Text"), st.gradientEnabled, hooks, box));
    if (st.gradientEnabled) {
        QHBoxLayout* chips = nullptr;
        column->addWidget(builderStrip(box, &chips));
        for (int i = 0; i < 8; ++i) {
            const auto [top, bottom] = kGradientChips[i];
            // Both colours must match in the same order. After a swap of the first chip's colours
            // no chip is marked, because the table holds no reversed pair.
            const bool on = st.gradientTopColor == top && st.gradientBottomColor == bottom;
            auto* chip = builderChoice(QStringLiteral("builderGradientChip_%1").arg(i), QString(), on,
                                       [&st, top, bottom] {
                                           st.gradientTopColor = top;
                                           st.gradientBottomColor = bottom;
                                       },
                                       hooks, box);
            chip->setFixedSize(40, 28);
            // The gradient runs from y 0 to y 1 at a constant x, so the chip shows its first
            // colour at the top, as the field names say.
            chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 6px; border: %3; background: qlineargradient(x1:0, y1:0, x2:0, "
                                               "y2:1, stop:0 %1, stop:1 %2); }")
                                    .arg(QColor::fromRgba(top).name(), QColor::fromRgba(bottom).name(),
                                         on ? QStringLiteral("2px solid ") + kBuilderTeal.name() : QStringLiteral("1px solid #ccc")));
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        auto* pair = new QHBoxLayout;
        pair->addWidget(builderDot(QStringLiteral("gradientTop"), st.gradientTopColor, hooks, box));
        pair->addWidget(new QLabel(QStringLiteral("→"), box));
        pair->addWidget(builderDot(QStringLiteral("gradientBottom"), st.gradientBottomColor, hooks, box));
        // Passed as inactive because swapping is an action and not a state that could be on.
        pair->addWidget(builderChoice(QStringLiteral("builderSwap"), QStringLiteral("⇅ Swap"), false,
                                      [&st] { std::swap(st.gradientTopColor, st.gradientBottomColor); }, hooks, box));
        pair->addStretch(1);
        column->addLayout(pair);
    }
    column->addWidget(builderSwitch(QStringLiteral("Text Background"), st.bgEnabled, hooks, box));
    if (st.bgEnabled) {
        auto* row = new QHBoxLayout;
        row->addWidget(builderDot(QStringLiteral("bg"), st.bgColor, hooks, box));
        row->addWidget(new QLabel(QStringLiteral("Color"), box));
        row->addStretch(1);
        column->addLayout(row);
        // Padding and corner go straight into their fields with no setter between. A step is 0.03,
        // so step 417 passes on 12.51.
        column->addWidget(builderSlider(QStringLiteral("Padding"), 0, 30, true, [&st] { return st.bgPadding; },
                                        [&st](double v) { st.bgPadding = v; }, hooks, box));
        column->addWidget(builderSlider(QStringLiteral("Corner"), 0, 30, true, [&st] { return st.bgRadius; },
                                        [&st](double v) { st.bgRadius = v; }, hooks, box));
    }
    column->addStretch(1);
    return box;
}

// Outline, shadow and extrusion each have a switch of their own and can be on together. Their
// detail rows follow the same pattern: the switch comes first, then the rows if its flag is on.
QWidget* effects(StickerBuilderState& st, const Hooks& hooks, QWidget* parent)
{
    using P = StickerBuilderState::Preset;
    QVBoxLayout* column = nullptr;
    QWidget* box = builderColumn(parent, &column);
    box->setObjectName(QStringLiteral("builderPanelEffects"));
    column->addWidget(builderTitle(QStringLiteral("Quick Presets"), box));
    QHBoxLayout* strip = nullptr;
    column->addWidget(builderStrip(box, &strip));
    const std::pair<const char*, P> presets[] = {{"Clean", P::clean}, {"Outlined", P::outlined}, {"Shadow", P::shadow},
                                                 {"Neon", P::neon},   {"3D Pop", P::pop3d},      {"Fire", P::fire}};
    // No preset is ever shown as active, since the state is not compared with them. The rebuild
    // after applyPreset() brings the switches and sliders below into line with the values it set.
    for (const auto& [label, preset] : presets)
        strip->addWidget(builderChoice(QStringLiteral("builderPreset_") + QString::fromLatin1(label).remove(QLatin1Char(' ')),
                                       QString::fromLatin1(label), false, [&st, p = preset] { st.applyPreset(p); }, hooks, box));
    strip->addStretch(1);
    column->addWidget(builderSwitch(QStringLiteral("Outline"), st.outlineEnabled, hooks, box));
    if (st.outlineEnabled) {
        auto* row = new QHBoxLayout;
        // The stretch gives the slider the width left over beside the colour dot.
        row->addWidget(builderSlider(QStringLiteral("Width"), 0.5, 10, false, [&st] { return st.outlineWidth; },
                                     [&st](double v) { st.setOutlineWidth(v); }, hooks, box), 1);
        row->addWidget(builderDot(QStringLiteral("outline"), st.outlineColor, hooks, box));
        column->addLayout(row);
    }
    column->addWidget(builderSwitch(QStringLiteral("Shadow"), st.shadowEnabled, hooks, box));
    if (st.shadowEnabled) {
        auto* row = new QHBoxLayout;
        row->addWidget(builderSlider(QStringLiteral("Blur"), 0, 30, true, [&st] { return st.shadowBlur; },
                                     [&st](double v) { st.setShadowBlur(v); }, hooks, box), 1);
        row->addWidget(builderDot(QStringLiteral("shadow"), st.shadowColor, hooks, box));
        column->addLayout(row);
        // Negative offsets use the left half of the slider; an offset of 0 lies at step 500, from
        // 15 / 30 * 1000.
        column->addWidget(builderSlider(QStringLiteral("Offset X"), -15, 15, true, [&st] { return st.shadowOffsetX; },
                                        [&st](double v) { st.setShadowOffsetX(v); }, hooks, box));
        column->addWidget(builderSlider(QStringLiteral("Offset Y"), -15, 15, true, [&st] { return st.shadowOffsetY; },
                                        [&st](double v) { st.setShadowOffsetY(v); }, hooks, box));
    }
    column->addWidget(builderSwitch(QStringLiteral("3D Extrude"), st.is3D, hooks, box));
    if (st.is3D) {
        auto* row = new QHBoxLayout;
        // Depth starts at 1, so the slider cannot reach zero; the switch above is what turns the
        // extrusion off.
        row->addWidget(builderSlider(QStringLiteral("Depth"), 1, 15, true, [&st] { return st.threeDDepth; },
                                     [&st](double v) { st.setThreeDDepth(v); }, hooks, box), 1);
        row->addWidget(builderDot(QStringLiteral("threeD"), st.threeDColor, hooks, box));
        column->addLayout(row);
    }
    column->addStretch(1);
    return box;
}

// Offers fixed sizes and a background mode, and below them the colours that the mode uses.
QWidget* canvas(StickerBuilderState& st, const Hooks& hooks, QWidget* parent)
{
    using M = StickerBuilderState::CanvasMode;
    QVBoxLayout* column = nullptr;
    QWidget* box = builderColumn(parent, &column);
    box->setObjectName(QStringLiteral("builderPanelCanvas"));
    auto* sizes = new QHBoxLayout;
    for (const CanvasSize& size : kCanvasSizes) {
        // Width and height must both match, so a sticker of another size marks no card.
        const bool on = st.stickerCanvasW == size.w && st.stickerCanvasH == size.h;
        auto* card = builderChoice(QStringLiteral("builderCanvas_%1x%2").arg(size.w).arg(size.h),
                                   QStringLiteral("%1\n%2x%3").arg(QString::fromLatin1(size.label)).arg(size.w).arg(size.h), on,
                                   [&st, size] {
                                       st.stickerCanvasW = size.w;
                                       st.stickerCanvasH = size.h;
                                   },
                                   hooks, box);
        sizes->addWidget(card, 1);
    }
    column->addLayout(sizes);
    auto* modes = new QHBoxLayout;
    // The label doubles as the end of the object name, as in "builderMode_Solid".
    const std::tuple<const char*, const char*, M> options[] = {
        {"None", "⊘", M::none}, {"Solid", "●", M::solid}, {"Gradient", "◐", M::gradient}};
    for (const auto& [label, icon, mode] : options)
        modes->addWidget(builderChoice(QStringLiteral("builderMode_") + QString::fromLatin1(label),
                                       QString::fromUtf8(icon) + QLatin1Char(' ') + QString::fromLatin1(label), st.canvasMode() == mode,
                                       [&st, m = mode] { st.setCanvasMode(m); }, hooks, box),
                         1);
    column->addLayout(modes);
    // With no background there is nothing to colour, so the row is left out. Solid and gradient
    // share the first colour, which therefore stays the same when switching between them; the
    // gradient adds a second colour and a direction.
    if (st.canvasMode() != M::none) {
        auto* row = new QHBoxLayout;
        row->addWidget(builderDot(QStringLiteral("canvas"), st.canvasBgColor, hooks, box));
        if (st.canvasMode() == M::gradient) {
            row->addWidget(new QLabel(QStringLiteral("→"), box));
            row->addWidget(builderDot(QStringLiteral("canvas2"), st.canvasBgColor2, hooks, box));
            // The word is stored in the state and the arrow is shown. A stored word other than
            // these three leaves every direction button unmarked.
            const std::pair<const char*, const char*> dirs[] = {{"vertical", "↓"}, {"horizontal", "→"}, {"diagonal", "↗"}};
            for (const auto& [word, glyph] : dirs) {
                auto* b = builderChoice(QStringLiteral("builderDir_") + QString::fromLatin1(word), QString::fromUtf8(glyph),
                                        st.canvasBgGradientDir == QLatin1String(word),
                                        [&st, w = QString::fromLatin1(word)] { st.canvasBgGradientDir = w; }, hooks, box);
                b->setFixedSize(30, 30);
                row->addWidget(b);
            }
        }
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addStretch(1);
    return box;
}

} // namespace StickerBuilderPanels
