/*
 * Shows the style of a panel's text box as a strip of tools and writes the user's choices back. A
 * change goes to the box first, then to the line being edited if there is one, and ends in the
 * panel's styleChanged. In the other direction, refresh reads the box and sets labels, icons and
 * sliders, with a flag that keeps those slider updates from counting as user input. Menus, dialogs
 * and the two pick coroutines finish later than the click that opened them, so they check that the
 * tool bar still exists and the panel is not closed before they apply a result.
 */
#include "app/widgets/text_style_tool_bar.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/data/animation_data.h"
#include "app/models/project_defaults_service.h"
#include "app/models/template_input.h"
#include "app/utils/app_logger.h"
#include "app/services/font_service.h"
#include "app/utils/color_parser.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/number_prompt_dialog.h"
#include "app/widgets/text_animation_sheet.h"
#include "app/widgets/text_edit_panel.h"
#include "app/widgets/themed_style.h"

namespace {

// Whole sizes offered by the size menu. Sizes between or beyond them go through its Custom entry.
const int kToolBarSizePresets[] = {12, 16, 20, 24, 30, 36, 40, 48, 56, 64, 72, 80, 100, 120, 150, 200};
// One decimal each, as the menu prints them. Neighbours are at least 0.1 apart, which the tick
// test in openLineHeightMenu relies on.
const double kToolBarLineHeights[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0, 1.2, 1.4, 1.6, 1.8, 2.0, 2.5, 3.0};

// Holds one chooser shared by all tool bars, created on first use. While it is empty, runFontPick
// opens the font sheet instead.
TextStyleToolBar::FontChooser& toolBarFontChooser()
{
    static TextStyleToolBar::FontChooser chooser;
    return chooser;
}

// The same arrangement for colours: while this is empty, runColourPick opens the colour dialog.
TextStyleToolBar::ColourChooser& toolBarColourChooser()
{
    static TextStyleToolBar::ColourChooser chooser;
    return chooser;
}

// Paints a square icon of the given side with the colour over a checked ground; refresh uses it
// for the text, stroke and shadow colours.
QPixmap toolBarSwatch(const QColor& colour, int side)
{
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Checks under the colour so a transparent one still reads as such.
    p.fillRect(QRect(0, 0, side / 2, side / 2), Qt::lightGray);
    // The second check sits diagonally opposite the first. With side 18 they cover pixels 0 to 8
    // and 9 to 17 in both directions.
    p.fillRect(QRect(side / 2, side / 2, side / 2, side / 2), Qt::lightGray);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(colour);
    // The half pixel inset centres the one pixel outline on whole pixels. With side 18 the
    // rectangle runs from 0.5 to 17.5, so the outline fills the outermost pixels and is not cut
    // off.
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), 4, 4);
    return pm;
}

// The alignment mark: four lines, shorter ones placed by the alignment.
QIcon toolBarAlignIcon(const QString& align, const QColor& colour)
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(colour, 2));
    // Only the short lines move. A 9 wide line starts at x 2 for left, 4 for centre and 7 for
    // right, while a 14 wide line starts at 2 in each case. A value other than left or right is
    // drawn centred.
    const int widths[] = {14, 9, 14, 9};
    for (int k = 0; k < 4; ++k) {
        const int w = widths[k];
        int x = 2;
        if (align == QLatin1String("right"))
            x = 16 - w;
        else if (align != QLatin1String("left"))
            x = (18 - w) / 2;
        // The four lines lie at y 3, 7, 11 and 15.
        p.drawLine(x, 3 + k * 4, x + w, 3 + k * 4);
    }
    return QIcon(pm);
}

// The minimum width lets the controls after short captions start at the same x in each row of a
// panel.
QLabel* inlineCaption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setMinimumWidth(44);
    return l;
}

} // namespace

// The choosers are static, so this affects tool bars that already exist as well as later ones, and
// lasts until the next call. Passing empty functions brings the real font sheet and colour dialog
// back.
void TextStyleToolBar::setChoosersForTesting(FontChooser font, ColourChooser colour)
{
    toolBarFontChooser() = std::move(font);
    toolBarColourChooser() = std::move(colour);
}

// Builds the tools, then the two inline panels, and fills them in last. The panel is kept by
// reference and must outlive the tool bar. Its options, box and look are read during construction,
// so the panel has to have them ready before it creates this widget.
TextStyleToolBar::TextStyleToolBar(TextEditPanel& panel, QWidget* parent) : QWidget(parent), panel_(panel)
{
    setObjectName(QStringLiteral("textStyleToolBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    // Two hosts share the same tools: the flow host wraps them over several rows, the dense area
    // keeps them in one row that scrolls sideways. One of the two is shown at a time, and
    // placeTools moves the tools between them.
    flowHost_ = new QWidget(this);
    flow_ = new FlowLayout(flowHost_, 6, 4);
    denseArea_ = new QScrollArea(this);
    denseArea_->setFrameShape(QFrame::NoFrame);
    denseArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    denseArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    denseArea_->setWidgetResizable(true);
    // Dense tools are capped at 30 high in placeTools; the other 10 pixels leave room for the
    // horizontal scroll bar.
    denseArea_->setFixedHeight(30 + 10);
    auto* denseBody = new QWidget(denseArea_);
    denseRow_ = new QHBoxLayout(denseBody);
    denseRow_->setContentsMargins(0, 0, 0, 0);
    denseRow_->setSpacing(3);
    denseArea_->setWidget(denseBody);
    denseArea_->hide();
    top->addWidget(flowHost_, 1);
    top->addWidget(denseArea_, 1);

    const TextEditPanelOptions& options = panel_.options();
    // The order of the addTool calls is the order on screen, because placeTools walks tools_ from
    // front to back.
    connect(addTool(QStringLiteral("font"), tr("Font")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        runReported(runFontPick(), nullptr, "[TextPanel]");
    });
    connect(addTool(QStringLiteral("smaller"), tr("Smaller")), &QToolButton::clicked, this, [this] { stepFontSize(-2); });
    connect(addTool(QStringLiteral("size"), tr("Font size")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        openSizeMenu();
    });
    connect(addTool(QStringLiteral("larger"), tr("Larger")), &QToolButton::clicked, this, [this] { stepFontSize(2); });
    connect(addTool(QStringLiteral("color"), tr("Colour")), &QToolButton::clicked, this,
            [this] { runReported(runColourPick(0), nullptr, "[TextPanel]"); });
    connect(addTool(QStringLiteral("weight"), tr("Weight")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        openWeightMenu();
    });
    connect(addTool(QStringLiteral("italic"), tr("Italic")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        toggleItalic();
    });
    connect(addTool(QStringLiteral("align"), tr("Alignment")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        cycleAlign();
    });
    connect(addTool(QStringLiteral("animation"), tr("Animation")), &QToolButton::clicked, this,
            &TextStyleToolBar::openAnimationSheet);
    connect(addTool(QStringLiteral("lineHeight"), tr("Line height")), &QToolButton::clicked, this, [this] {
        panel_.dismissKeyboard();
        openLineHeightMenu();
    });
    connect(addTool(QStringLiteral("stroke"), tr("Stroke")), &QToolButton::clicked, this, &TextStyleToolBar::tapStroke);
    // The clear mark is a child of the tool button and belongs to no layout, so refresh places it
    // by hand. A click on it goes to the mark itself and does not also count as a tap on the tool.
    strokeClear_ = new QToolButton(controls_[QStringLiteral("stroke")]);
    connect(addTool(QStringLiteral("shadow"), tr("Shadow")), &QToolButton::clicked, this, &TextStyleToolBar::tapShadow);
    shadowClear_ = new QToolButton(controls_[QStringLiteral("shadow")]);
    for (QToolButton* clear : {strokeClear_, shadowClear_}) {
        clear->setObjectName(QStringLiteral("effectClear"));
        clear->setText(QStringLiteral("✕"));
        clear->setAutoRaise(true);
        clear->setFixedSize(16, 16);
        clear->setStyleSheet(QStringLiteral("QToolButton { font-size: 10px; border: none; padding: 0; }"));
    }
    connect(strokeClear_, &QToolButton::clicked, this, &TextStyleToolBar::clearStroke);
    connect(shadowClear_, &QToolButton::clicked, this, &TextStyleToolBar::clearShadow);
    // The host's widgets join the same list, after the built-in tools. placeTools gives them a new
    // parent inside the tool bar, so from then on they are destroyed with it.
    for (QWidget* extra : options.extraTools)
        tools_ << extra;
    // The close button sits in the top row beside the tool hosts, not in tools_, so it keeps its
    // place in the corner when the tools wrap or scroll.
    if (options.onClose) {
        close_ = new QToolButton(this);
        close_->setObjectName(QStringLiteral("textEditClose"));
        close_->setText(QStringLiteral("✕"));
        close_->setAutoRaise(true);
        connect(close_, &QToolButton::clicked, this, [this] {
            if (panel_.options().onClose)
                panel_.options().onClose();
        });
        top->addWidget(close_, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    strokePanel_ = buildStrokePanel();
    shadowPanel_ = buildShadowPanel();
    column->addWidget(strokePanel_);
    column->addWidget(shadowPanel_);
    // These two come last: placeTools needs the complete tool list, and refresh uses the clear
    // marks and the widgets of both inline panels.
    placeTools();
    refresh();
}

// Creates a tool and registers it twice: in controls_ under its name, for refresh and the menus to
// look it up, and in tools_ for its position. The name is also part of the object name, so "font"
// becomes "tool_font". The caller connects the click.
QToolButton* TextStyleToolBar::addTool(const QString& name, const QString& tip)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("tool_") + name);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Without this a click could take the keyboard focus away from the text field. Tools that
    // should end typing call dismissKeyboard themselves.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Its words in the panel's colours (TextEditPanel's sheet).
    b->setProperty("panelInk", QStringLiteral("text"));
    ThemedStyle::set(b, QStringLiteral(
        "QToolButton { border-radius: 8px; padding: 3px 7px; font-size: 13px; }"
        "QToolButton:pressed { background: rgba(128,128,128,70); }"));
    controls_[name] = b;
    tools_ << b;
    return b;
}

// Puts the tools into the layout that dense_ selects. It can be run again at any time, but a
// stretch left in the dense row by an earlier run has to be removed first, as setDense does.
void TextStyleToolBar::placeTools()
{
    // A tool may be in either layout or in neither yet. Removing it from a layout that does not
    // hold it has no effect, so both are asked.
    for (QWidget* tool : tools_) {
        flow_->removeWidget(tool);
        denseRow_->removeWidget(tool);
    }
    for (QWidget* tool : tools_) {
        if (dense_) {
            tool->setParent(denseArea_->widget());
            denseRow_->addWidget(tool);
        } else {
            tool->setParent(flowHost_);
            flow_->addWidget(tool);
        }
        // Leaving dense mode has to lift the cap of 30 again, since the maximum height stays with
        // the widget when it moves.
        tool->setMaximumHeight(dense_ ? 30 : QWIDGETSIZE_MAX);
        // setParent hides a widget, so each tool must be shown again after the move.
        tool->show();
    }
    if (dense_)
        denseRow_->addStretch(1);
}

// Switches between the wrapping and the scrolling arrangement. An unchanged value returns early,
// so repeated calls, for instance during a resize, do not move the tools again.
void TextStyleToolBar::setDense(bool dense)
{
    if (dense == dense_)
        return;
    // Set before placeTools runs, because that method reads dense_ to pick the target layout.
    dense_ = dense;
    // Remove the trailing stretch of the dense row before the tools move.
    while (denseRow_->count() > 0 && !denseRow_->itemAt(denseRow_->count() - 1)->widget())
        delete denseRow_->takeAt(denseRow_->count() - 1);
    placeTools();
    flowHost_->setVisible(!dense_);
    denseArea_->setVisible(dense_);
    flow_->setSpacings(dense_ ? 4 : 6, dense_ ? 2 : 4);
    // The cast holds because the constructor installs a QVBoxLayout on this widget; changing the
    // outer layout's type means changing this line too.
    static_cast<QVBoxLayout*>(layout())->setContentsMargins(dense_ ? 4 : 6, dense_ ? 2 : 4, dense_ ? 4 : 6, dense_ ? 2 : 4);
}

// ---- inline panels ---------------------------------------------------------------------

QWidget* TextStyleToolBar::buildStrokePanel()
{
    // Creates the stroke controls without values; refresh fills them in and decides whether the
    // frame is visible. The object name set below also limits the style sheet to this frame, so
    // that its children do not get the background.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("strokePanel"));
    box->setStyleSheet(QStringLiteral("#strokePanel { background: rgba(128,128,128,28); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 6, 10, 8);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("✎ ") + tr("Stroke"), box), 1);
    auto* close = new QToolButton(box);
    close->setObjectName(QStringLiteral("strokePanelClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    // Folds the panel away but leaves the stroke switched on, unlike clearStroke.
    connect(close, &QToolButton::clicked, this, [this] {
        showStroke_ = false;
        refresh();
    });
    header->addWidget(close);
    column->addLayout(header);
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(inlineCaption(tr("Width"), box));
    // Half steps from 0.5 to 8 as whole slider steps 1..16.
    strokeWidth_ = new QSlider(Qt::Horizontal, box);
    strokeWidth_->setObjectName(QStringLiteral("strokeWidth"));
    strokeWidth_->setRange(1, 16);
    // setValue in refresh also emits this signal. Without the guard, merely showing a box would
    // change it: a width of 1.3 is shown as step 3, which would be written back as 1.5.
    connect(strokeWidth_, &QSlider::valueChanged, this, [this](int v) {
        if (refreshing_)
            return;
        // Dividing by 2.0 keeps the half steps: step 5 gives 2.5, where an integer division would
        // give 2.
        panel_.input().strokeWidth = v / 2.0;
        if (TextDataItem* item = panel_.editedItem())
            item->strokeWidth = v / 2.0;
        panel_.styleChanged();
    });
    widthRow->addWidget(strokeWidth_, 1);
    strokeWidthValue_ = new QLabel(box);
    strokeWidthValue_->setMinimumWidth(30);
    widthRow->addWidget(strokeWidthValue_);
    column->addLayout(widthRow);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(inlineCaption(tr("Color"), box));
    strokeSwatch_ = new QToolButton(box);
    strokeSwatch_->setObjectName(QStringLiteral("strokeSwatch"));
    strokeSwatch_->setAutoRaise(true);
    connect(strokeSwatch_, &QToolButton::clicked, this, [this] { runReported(runColourPick(1), nullptr, "[TextPanel]"); });
    colourRow->addWidget(strokeSwatch_);
    strokeHex_ = new QLabel(box);
    strokeHex_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    colourRow->addWidget(strokeHex_, 1);
    column->addLayout(colourRow);
    return box;
}

// Creates the shadow controls in the same way. The three sliders differ only in caption, lower
// limit and target field, so they come from parallel tables indexed by k.
QWidget* TextStyleToolBar::buildShadowPanel()
{
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("shadowPanel"));
    box->setStyleSheet(QStringLiteral("#shadowPanel { background: rgba(128,128,128,28); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 6, 10, 8);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("❏ ") + tr("Shadow"), box), 1);
    auto* close = new QToolButton(box);
    close->setObjectName(QStringLiteral("shadowPanelClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
        showShadow_ = false;
        refresh();
    });
    header->addWidget(close);
    column->addLayout(header);
    const char* captions[] = {"Blur", "X", "Y"};
    // Blur starts at 0, while the two offsets run from -20 to 20 so that the shadow can fall to
    // either side.
    const int lows[] = {0, -20, -20};
    for (int k = 0; k < 3; ++k) {
        auto* row = new QHBoxLayout;
        row->addWidget(inlineCaption(tr(captions[k]), box));
        shadowSliders_[k] = new QSlider(Qt::Horizontal, box);
        shadowSliders_[k]->setRange(lows[k], 20);
        // k is captured by value, so each slider keeps its own index after the loop has moved on.
        connect(shadowSliders_[k], &QSlider::valueChanged, this, [this, k](int v) {
            if (refreshing_)
                return;
            // Inside this handler box means the text box being styled and hides the frame of the
            // same name.
            TemplateInput& box = panel_.input();
            // The order must match the captions and the values in refresh: 0 is blur, 1 the x
            // offset, 2 the y offset.
            double* fields[] = {&box.shadowBlur, &box.shadowDx, &box.shadowDy};
            *fields[k] = v;
            if (TextDataItem* item = panel_.editedItem()) {
                double* lineFields[] = {&item->shadowBlur, &item->shadowDx, &item->shadowDy};
                *lineFields[k] = v;
            }
            panel_.styleChanged();
        });
        row->addWidget(shadowSliders_[k], 1);
        shadowValues_[k] = new QLabel(box);
        shadowValues_[k]->setMinimumWidth(30);
        row->addWidget(shadowValues_[k]);
        column->addLayout(row);
    }
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(inlineCaption(tr("Color"), box));
    shadowSwatch_ = new QToolButton(box);
    shadowSwatch_->setObjectName(QStringLiteral("shadowSwatch"));
    shadowSwatch_->setAutoRaise(true);
    connect(shadowSwatch_, &QToolButton::clicked, this, [this] { runReported(runColourPick(2), nullptr, "[TextPanel]"); });
    colourRow->addWidget(shadowSwatch_);
    shadowHex_ = new QLabel(box);
    shadowHex_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    colourRow->addWidget(shadowHex_, 1);
    column->addLayout(colourRow);
    return box;
}

// Folds both panels away without touching the effects. If neither is open it skips the refresh.
void TextStyleToolBar::closeInlinePanels()
{
    if (!showStroke_ && !showShadow_)
        return;
    showStroke_ = false;
    showShadow_ = false;
    refresh();
}

// ---- showing the box --------------------------------------------------------------------

void TextStyleToolBar::refresh()
{
    // Held for the whole method, so that the setValue calls below do not reach the box through the
    // slider handlers. A return added in between would leave the sliders without effect.
    refreshing_ = true;
    const TemplateInput& box = panel_.input();
    // The glyphs drawn here in the panel's words colour, as the tools' own words.
    const QColor text = panel_.look().text;
    // A style sheet rule that depends on a property is not evaluated again when the property
    // changes; the unpolish and polish pair forces that. A button that never had the property
    // reads as off, and an unchanged state skips the work.
    auto setOn = [](QToolButton* b, bool on) {
        if (b->property("on").toBool() == on)
            return;
        b->setProperty("on", on);
        b->style()->unpolish(b);
        b->style()->polish(b);
    };
    QToolButton* font = controls_[QStringLiteral("font")];
    // The family name is cut to 72 pixels so that a long one cannot stretch the tool; the arrow is
    // added afterwards and is never cut.
    font->setText(QFontMetrics(font->font()).elidedText(box.fontFamily, Qt::ElideRight, 72) + QStringLiteral(" ▾"));
    controls_[QStringLiteral("smaller")]->setText(QStringLiteral("−"));
    controls_[QStringLiteral("larger")]->setText(QStringLiteral("+"));
    // The size is rounded down, so 24.7 reads 24, which agrees with the entry that openSizeMenu
    // ticks.
    controls_[QStringLiteral("size")]->setText(
        (panel_.options().autoSize ? tr("Auto") : QString::number(int(std::floor(box.fontSize)))) + QStringLiteral(" ▾"));
    controls_[QStringLiteral("color")]->setIcon(QIcon(toolBarSwatch(ColorParser::parse(box.textColor).toQColor(), 18)));
    QToolButton* weight = controls_[QStringLiteral("weight")];
    weight->setText(QStringLiteral("B ▾"));
    QFont heavy = weight->font();
    heavy.setWeight(QFont::Black);
    weight->setFont(heavy);
    // 700 is the same limit that chooseWeight uses for the bold flag, so 600 leaves the tool
    // unlit.
    setOn(weight, box.fontWeight >= 700);
    QToolButton* italic = controls_[QStringLiteral("italic")];
    italic->setText(QStringLiteral("I"));
    QFont slanted = italic->font();
    slanted.setItalic(true);
    slanted.setFamily(QStringLiteral("serif"));
    italic->setFont(slanted);
    setOn(italic, box.isItalic);
    controls_[QStringLiteral("align")]->setIcon(toolBarAlignIcon(box.textAlign, text));
    controls_[QStringLiteral("animation")]->setText(QStringLiteral("✦ ") +
                                                    (box.animation.isEmpty() ? tr("None") : box.animation));
    controls_[QStringLiteral("lineHeight")]->setText(QStringLiteral("↕ ") + QString::number(box.lineHeight, 'f', 1));
    QToolButton* stroke = controls_[QStringLiteral("stroke")];
    // The trailing spaces widen the button to make room for the clear mark that is laid over its
    // right end.
    stroke->setText(QStringLiteral("✎ ") + tr("Stroke") + (box.strokeEnabled ? QStringLiteral("     ") : QString()));
    setOn(stroke, box.strokeEnabled);
    strokeClear_->setVisible(box.strokeEnabled);
    // Uses the size hint because the layout may not have given the button its new width yet. For a
    // hint of 90 by 28 the 16 pixel mark lands at x 70, y 6, leaving 4 pixels to its right.
    strokeClear_->move(stroke->sizeHint().width() - 20, (stroke->sizeHint().height() - 16) / 2);
    QToolButton* shadow = controls_[QStringLiteral("shadow")];
    // A square with its drop shadow: a dotted ring's dots were too thin to stand out.
    shadow->setText(QStringLiteral("❏ ") + tr("Shadow") + (box.shadowEnabled ? QStringLiteral("     ") : QString()));
    setOn(shadow, box.shadowEnabled);
    shadowClear_->setVisible(box.shadowEnabled);
    shadowClear_->move(shadow->sizeHint().width() - 20, (shadow->sizeHint().height() - 16) / 2);

    // Both conditions are needed: the flag remembers that the user opened the panel, but an effect
    // that is off has no panel to show.
    strokePanel_->setVisible(showStroke_ && box.strokeEnabled);
    // The slider limits what it is given while the label does not. A width of 10 becomes step 20
    // and the slider stops at 16, yet the label reads 10.0 and the box keeps its value.
    strokeWidth_->setValue(int(std::lround(box.strokeWidth * 2)));
    strokeWidthValue_->setText(QString::number(box.strokeWidth, 'f', 1));
    strokeSwatch_->setIcon(QIcon(toolBarSwatch(QColor::fromRgba(box.strokeColor), 20)));
    strokeHex_->setText(hexOf(box.strokeColor));
    shadowPanel_->setVisible(showShadow_ && box.shadowEnabled);
    // Same order as the slider handlers use: blur, x offset, y offset.
    const double shadowValues[] = {box.shadowBlur, box.shadowDx, box.shadowDy};
    for (int k = 0; k < 3; ++k) {
        shadowSliders_[k]->setValue(int(std::lround(shadowValues[k])));
        shadowValues_[k]->setText(QString::number(std::lround(shadowValues[k])));
    }
    shadowSwatch_->setIcon(QIcon(toolBarSwatch(QColor::fromRgba(box.shadowColor), 20)));
    shadowHex_->setText(hexOf(box.shadowColor));
    // The new texts change the tools' widths, so the flow layout must drop its cached arrangement
    // and wrap again.
    flow_->invalidate();
    refreshing_ = false;
}

// ---- rules -------------------------------------------------------------------------------

std::optional<double> TextStyleToolBar::readFontSize(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < kMinFontSize || v > kMaxFontSize)
        return std::nullopt;
    return v;
}

// Zero, negative and unreadable input is refused, but other finite values are pulled into the
// range: 9 becomes 5.0 and 0.02 becomes 0.1.
std::optional<double> TextStyleToolBar::readLineHeight(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return std::nullopt;
    return std::clamp(v, 0.1, 5.0);
}

// Drops the alpha byte and pads to six digits: 0x80FF0000 gives #FF0000 and 0xFF00000A gives
// #00000A. The transparency is visible in the swatch, not in this text.
QString TextStyleToolBar::hexOf(std::uint32_t argb)
{
    return QStringLiteral("#%1").arg(argb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Full hundreds from 100 to 900 map to the table, so 600 takes index 5, "SemiBd". Another weight,
// such as 650, is returned as its number.
QString TextStyleToolBar::weightLabel(int weight)
{
    static const char* const names[] = {"Thin", "ExLight", "Light", "Regular", "Medium", "SemiBd", "Bold", "ExBold", "Black"};
    if (weight % 100 == 0 && weight >= 100 && weight <= 900)
        return QString::fromLatin1(names[weight / 100 - 1]);
    return QString::number(weight);
}

// ---- the controls -----------------------------------------------------------------------

void TextStyleToolBar::stepFontSize(int delta)
{
    // Starts from the box's size, not the edited line's, and keeps fractions: 24.5 with a delta of
    // 2 gives 26.5. At a limit the size stays put, but styleChanged still runs.
    applyFontSize(std::clamp(panel_.input().fontSize + delta, kMinFontSize, kMaxFontSize));
}

// Does no range check. Its callers pass a clamped step, a menu preset or a number that
// readFontSize accepted; a new caller must do likewise.
void TextStyleToolBar::applyFontSize(double size)
{
    panel_.input().fontSize = size;
    if (TextDataItem* item = panel_.editedItem())
        item->fontSize = size;
    panel_.styleChanged();
}

// Takes the value as it is; the menu entries and readLineHeight both stay between 0.1 and 5.0.
void TextStyleToolBar::applyLineHeight(double value)
{
    panel_.input().lineHeight = value;
    if (TextDataItem* item = panel_.editedItem())
        item->lineHeight = value;
    panel_.styleChanged();
}

// Goes from left to center to right and back to left; an unknown value also leads to left.
void TextStyleToolBar::cycleAlign()
{
    // This is a reference into the box, so the assignment below changes the box, and the edited
    // line then receives the new value.
    QString& align = panel_.input().textAlign;
    align = align == QLatin1String("left") ? QStringLiteral("center")
            : align == QLatin1String("center") ? QStringLiteral("right")
                                               : QStringLiteral("left");
    if (TextDataItem* item = panel_.editedItem())
        item->textAlign = align;
    panel_.styleChanged();
}

// Flips the box's state and copies the result to the edited line, so a line that differed from the
// box ends up equal to it instead of being flipped on its own.
void TextStyleToolBar::toggleItalic()
{
    TemplateInput& box = panel_.input();
    box.isItalic = !box.isItalic;
    // Marks the font as the user's own choice, which keeps the saved default font from being
    // applied to this box later.
    box.fontUserSet = true;
    if (TextDataItem* item = panel_.editedItem())
        item->isItalic = box.isItalic;
    panel_.styleChanged();
}

// Sets weight and bold flag together so that they cannot contradict each other: 600 gives not
// bold, 700 gives bold.
void TextStyleToolBar::chooseWeight(int weight)
{
    TemplateInput& box = panel_.input();
    box.fontWeight = weight;
    box.isBold = weight >= 700;
    box.fontUserSet = true;
    if (TextDataItem* item = panel_.editedItem()) {
        item->fontWeight = weight;
        item->isBold = box.isBold;
    }
    panel_.styleChanged();
}

// A pick always names a family, while bold, italic and weight are optional. A part that is missing
// leaves the present value alone, separately for the box and for the line.
void TextStyleToolBar::applyFontPick(const FontPickResult& pick)
{
    TemplateInput& box = panel_.input();
    box.fontFamily = pick.family;
    box.fontUserSet = true;
    if (pick.isBold)
        box.isBold = *pick.isBold;
    if (pick.isItalic)
        box.isItalic = *pick.isItalic;
    if (pick.fontWeight)
        box.fontWeight = *pick.fontWeight;
    if (TextDataItem* item = panel_.editedItem()) {
        item->fontFamily = pick.family;
        if (pick.isBold)
            item->isBold = *pick.isBold;
        if (pick.isItalic)
            item->isItalic = *pick.isItalic;
        if (pick.fontWeight)
            item->fontWeight = *pick.fontWeight;
    }
    panel_.styleChanged();
    // The picked font becomes the default of boxes whose font the user never chose. Not
    // waited for: the defaults file orders its own read-change-writes.
    runReported([](QString family, int weight, bool bold, bool italic) -> QCoro::Task<void> {
        // The values come in as parameters because the coroutine keeps its own copies of them. The
        // lambda object is gone once the statement ends, so captures would dangle after the first
        // wait.
        auto save = ProjectDefaultsService::saveFont(family, weight, bold, italic);
        // A failed save is only logged; the box keeps the picked font.
        const DefaultsStatus status = co_await save;
        if (!status.ok())
            AppLogger::warn(QStringLiteral("TextPanel"), QStringLiteral("Default font not saved: ") + status.error);
    }(pick.family, box.fontWeight, box.isBold, box.isItalic), nullptr, "[TextPanel]");
}

// The box stores its text colour as a string and a line stores it as a 32-bit ARGB number, so the
// same colour is written in two forms. Alpha is kept in both.
void TextStyleToolBar::applyColour(const QColor& colour)
{
    panel_.input().textColor = ColorParser::toRgbaString(ParsedColor::fromArgb(colour.rgba()));
    if (TextDataItem* item = panel_.editedItem())
        item->color = colour.rgba();
    panel_.styleChanged();
}

// Unlike the text colour, stroke and shadow colours are ARGB numbers in the box as well as in the
// line.
void TextStyleToolBar::applyStrokeColour(const QColor& colour)
{
    panel_.input().strokeColor = colour.rgba();
    if (TextDataItem* item = panel_.editedItem())
        item->strokeColor = colour.rgba();
    panel_.styleChanged();
}

void TextStyleToolBar::applyShadowColour(const QColor& colour)
{
    panel_.input().shadowColor = colour.rgba();
    if (TextDataItem* item = panel_.editedItem())
        item->shadowColor = colour.rgba();
    panel_.styleChanged();
}

// A tap on a stroke that is off switches it on and, with the panel folded, opens it. Further taps
// fold and unfold the panel; switching the stroke off is left to clearStroke.
void TextStyleToolBar::tapStroke()
{
    TemplateInput& box = panel_.input();
    if (!box.strokeEnabled) {
        box.strokeEnabled = true;
        // The line may hold a different colour and width of its own. Taking the box's makes it
        // match what the controls show.
        if (TextDataItem* item = panel_.editedItem()) {
            item->strokeEnabled = true;
            item->strokeColor = box.strokeColor;
            item->strokeWidth = box.strokeWidth;
        }
        panel_.styleChanged();
    }
    showStroke_ = !showStroke_;
    // At most one inline panel is open, so opening this one folds the other.
    showShadow_ = false;
    refresh();
}

// Colour and width are left as they are, so switching the stroke on again brings the same look
// back.
void TextStyleToolBar::clearStroke()
{
    panel_.input().strokeEnabled = false;
    if (TextDataItem* item = panel_.editedItem())
        item->strokeEnabled = false;
    // Cleared before styleChanged, so that the redraw it causes already finds the panel folded.
    showStroke_ = false;
    panel_.styleChanged();
}

// Works as tapStroke does: the first tap enables the shadow, later ones fold and unfold its panel.
void TextStyleToolBar::tapShadow()
{
    TemplateInput& box = panel_.input();
    if (!box.shadowEnabled) {
        box.shadowEnabled = true;
        // Copies the colour, blur and both offsets as well, so the edited line gets the complete
        // shadow of the box and not just the switch.
        if (TextDataItem* item = panel_.editedItem()) {
            item->shadowEnabled = true;
            item->shadowColor = box.shadowColor;
            item->shadowBlur = box.shadowBlur;
            item->shadowDx = box.shadowDx;
            item->shadowDy = box.shadowDy;
        }
        panel_.styleChanged();
    }
    showShadow_ = !showShadow_;
    showStroke_ = false;
    refresh();
}

// Counterpart of clearStroke: the shadow's colour, blur and offsets survive for the next time it
// is enabled.
void TextStyleToolBar::clearShadow()
{
    panel_.input().shadowEnabled = false;
    if (TextDataItem* item = panel_.editedItem())
        item->shadowEnabled = false;
    showShadow_ = false;
    panel_.styleChanged();
}

// ---- menus and dialogs ------------------------------------------------------------------

QMenu* TextStyleToolBar::openSizeMenu()
{
    // The menu is shown without blocking and deletes itself when it closes, so the returned
    // pointer must not be kept beyond that.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fontSizeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMaximumSize(120, 320);
    const TextEditPanelOptions& options = panel_.options();
    QPointer<TextStyleToolBar> self(this);
    // Auto is offered only if the host can handle it. The choice is passed on to the host, and
    // neither the box's size nor the options are changed here.
    if (options.onAutoSize) {
        QAction* automatic = menu->addAction(tr("Auto"));
        automatic->setCheckable(true);
        automatic->setChecked(options.autoSize);
        connect(automatic, &QAction::triggered, this, [self] {
            if (self && !self->panel_.isClosed() && self->panel_.options().onAutoSize)
                self->panel_.options().onAutoSize();
        });
        menu->addSeparator();
    }
    const int whole = int(std::floor(panel_.input().fontSize));
    for (const int preset : kToolBarSizePresets) {
        QAction* a = menu->addAction(QString::number(preset));
        a->setCheckable(true);
        // With automatic sizing no preset is ticked. Otherwise the comparison uses the rounded
        // down size, so 24.7 ticks 24.
        a->setChecked(!options.autoSize && preset == whole);
        connect(a, &QAction::triggered, this, [self, preset] {
            if (self && !self->panel_.isClosed())
                self->applyFontSize(preset);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Custom...")), &QAction::triggered, this, [self] {
        if (self && !self->panel_.isClosed())
            self->openSizeDialog();
    });
    QToolButton* anchor = controls_[QStringLiteral("size")];
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    return menu;
}

// Lists the weights that FontService reports for the box's family, so the entries change with the
// font.
QMenu* TextStyleToolBar::openWeightMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("fontWeightMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextStyleToolBar> self(this);
    for (const int w : FontService::getWeightsForFamily(panel_.input().fontFamily)) {
        QAction* a = menu->addAction(QStringLiteral("%1  %2").arg(w).arg(weightLabel(w)));
        a->setCheckable(true);
        a->setChecked(w == panel_.input().fontWeight);
        // Stores the bare number with the entry, since its text also holds the label, as in "700
        // Bold".
        a->setData(w);
        connect(a, &QAction::triggered, this, [self, w] {
            if (self && !self->panel_.isClosed())
                self->chooseWeight(w);
        });
    }
    // Opens at the panel's top left corner, not below the tool as the other two menus do.
    menu->popup(panel_.mapToGlobal(QPoint(0, 0)));
    return menu;
}

// Built like the size menu, with the fixed line heights and a Custom entry for the rest.
QMenu* TextStyleToolBar::openLineHeightMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lineHeightMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMaximumSize(160, 360);
    QPointer<TextStyleToolBar> self(this);
    for (const double v : kToolBarLineHeights) {
        QAction* a = menu->addAction(QString::number(v, 'f', 1));
        a->setCheckable(true);
        // A tolerance is used because doubles are rarely exactly equal. A height of 1.23 ticks
        // 1.2, while 0.7 ticks nothing, being 0.1 away from both 0.6 and 0.8.
        a->setChecked(std::abs(v - panel_.input().lineHeight) < 0.05);
        connect(a, &QAction::triggered, this, [self, v] {
            if (self && !self->panel_.isClosed())
                self->applyLineHeight(v);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(tr("Custom…")), &QAction::triggered, this, [self] {
        if (self && !self->panel_.isClosed())
            self->openLineHeightDialog();
    });
    QToolButton* anchor = controls_[QStringLiteral("lineHeight")];
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    return menu;
}

// Asks for a size without blocking. The field starts with the whole part of the present size, but
// readFontSize accepts fractions too.
NumberPromptDialog* TextStyleToolBar::openSizeDialog()
{
    NumberPromptDialog::Setup setup;
    setup.title = tr("Font Size");
    setup.text = QString::number(int(std::floor(panel_.input().fontSize)));
    setup.hint = QStringLiteral("8 - 500");
    setup.read = &TextStyleToolBar::readFontSize;
    auto* dialog = new NumberPromptDialog(setup, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextStyleToolBar> self(this);
    // The raw dialog pointer is valid here because the dialog itself emits the signal. The value
    // is optional, so it is tested before use.
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self && !self->panel_.isClosed() && dialog->value())
            self->applyFontSize(*dialog->value());
    });
    dialog->open();
    return dialog;
}

// Shows two decimals, where the tool's label has one, so a height such as 1.25 can be seen and
// edited exactly.
NumberPromptDialog* TextStyleToolBar::openLineHeightDialog()
{
    NumberPromptDialog::Setup setup;
    setup.title = tr("Line height");
    setup.text = QString::number(panel_.input().lineHeight, 'f', 2);
    setup.hint = QStringLiteral("e.g. 0.5");
    setup.help = tr("Any positive value (0.1 – 5.0)");
    setup.confirm = tr("Apply");
    setup.enterConfirms = true;
    // This reader clamps, so entering 9 and confirming applies 5.0.
    setup.read = &TextStyleToolBar::readLineHeight;
    auto* dialog = new NumberPromptDialog(setup, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TextStyleToolBar> self(this);
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self && !self->panel_.isClosed() && dialog->value())
            self->applyLineHeight(*dialog->value());
    });
    dialog->open();
    return dialog;
}

void TextStyleToolBar::openAnimationSheet()
{
    // The sheet's parent is the window, not the tool bar, so it can outlive the tool bar. Its
    // callbacks therefore go through this guarded pointer.
    QPointer<TextStyleToolBar> self(this);
    auto* sheet = new TextAnimationSheet(
        panel_.input(), panel_.input().animation,
        [self](const AnimationConfig& chosen) {
            if (!self || self->panel_.isClosed())
                return;
            // The edited line keeps its own animation.
            self->panel_.input().animation = chosen.id;
            self->panel_.styleChanged();
        },
        [self] {
            // This second callback writes nothing to the box; it just has the panel redraw and
            // notify.
            if (self && !self->panel_.isClosed())
                self->panel_.styleChanged();
        },
        window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The panel closes the sheet once a tile is chosen.
    connect(sheet, &TextAnimationSheet::tileChosen, sheet, &QDialog::accept);
    sheet->open();
}

// Waits for the font sheet, or for the chooser set by setChoosersForTesting, and applies the
// result. Nothing is changed before the wait, so cancelling leaves the box as it was.
QCoro::Task<void> TextStyleToolBar::runFontPick()
{
    QPointer<TextStyleToolBar> self(this);
    const QString family = panel_.input().fontFamily;
    std::optional<FontPickResult> pick;
    if (toolBarFontChooser()) {
        auto task = toolBarFontChooser()(this, family);
        pick = co_await task;
    } else {
        auto task = showFontPickerSheet(this, family);
        pick = co_await task;
    }
    // The tool bar may have been destroyed during the wait, so self is tested before anything is
    // reached through it, and members are used only by way of self from here on. An empty pick
    // means nothing was chosen.
    if (!self || self->panel_.isClosed() || !pick)
        co_return;
    self->applyFontPick(*pick);
}

// One routine serves three colours: target 0 is the text, 1 the stroke and any other value the
// shadow. The callers pass 0, 1 or 2.
QCoro::Task<void> TextStyleToolBar::runColourPick(int target)
{
    QPointer<TextStyleToolBar> self(this);
    // This reference is used only to find the starting colour, before the wait; afterwards the box
    // is reached again through self.
    const TemplateInput& box = panel_.input();
    const QColor initial = target == 0   ? ColorParser::parse(box.textColor).toQColor()
                           : target == 1 ? QColor::fromRgba(box.strokeColor)
                                         : QColor::fromRgba(box.shadowColor);
    std::optional<QColor> chosen;
    if (toolBarColourChooser()) {
        auto task = toolBarColourChooser()(this, initial);
        chosen = co_await task;
    } else {
        auto task = showColorPickerDialog(this, initial);
        chosen = co_await task;
    }
    // Same test as in runFontPick, with the pointer first. A dialog that returns no colour changes
    // nothing.
    if (!self || self->panel_.isClosed() || !chosen)
        co_return;
    if (target == 0)
        self->applyColour(*chosen);
    else if (target == 1)
        self->applyStrokeColour(*chosen);
    else
        self->applyShadowColour(*chosen);
}
