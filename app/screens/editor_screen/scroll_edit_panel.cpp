/*
 * Builds a two-tab panel for editing a scrolling text and a separate exclusive band, writing
 * straight into the project and the current step, so the panel holds no copy of the values. A
 * click handler stores its value, calls changed() to tell the owner, then refresh() to rebuild the
 * controls from what is now stored. Sliders store and report without a rebuild, and the two text
 * fields sit outside the rebuilt area, so dragging and typing go on undisturbed. Colour, font and
 * image choices run as coroutines that may finish after the panel is gone, so they check for it
 * before storing. The Scroll tab also keeps one open section in section_, which decides the slider
 * or choice row that buildSection() makes.
 */
#include "app/screens/editor_screen/scroll_edit_panel.h"

#include <qcoro/qcorotask.h>

#include <QButtonGroup>
#include <QEasingCurve>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/models/step_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/services/picked_media_store.h"
#include "app/services/text_renderer.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/checker_painter.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/themed_style.h"

namespace {

// Side of the colour square in pixels. The pixmap and the button's icon size both use it, so
// changing it here keeps them equal.
constexpr int kScrollSwatch = 22;

// The small square of a colour button; a fully transparent colour shows the checkerboard.
QPixmap scrollSwatchPixmap(std::uint32_t argb, bool checkerForClear)
{
    // A new QPixmap has undefined contents, so it is cleared first. Without the checkerboard, a
    // transparent colour then leaves an empty square with just its outline.
    QPixmap pixmap(kScrollSwatch, kScrollSwatch);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Tests the alpha byte alone: 0x00FFFFFF is below the limit and counts as clear although its
    // RGB part is white, while 0x01000000, with an alpha of 1, is painted as a colour.
    if (argb < 0x01000000u && checkerForClear) {
        p.setClipRect(pixmap.rect());
        CheckerPainter::themeSwatch().paint(p, pixmap.size());
    } else {
        p.fillRect(pixmap.rect(), QColor::fromRgba(argb));
    }
    p.setPen(AppTheme::current().colors.outline);
    // drawRect() with a one pixel pen covers one pixel more than the rectangle's width and height.
    // Taking 1 off the 22 pixel side gives 21, so the right and bottom lines fall on the last
    // pixel, not outside the pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

// A toggle or section button that is on is filled as the theme fills a chosen chip; the
// theme's own tool buttons look the same on and off.
void scrollCheckedLook(QToolButton* button)
{
    ThemedStyle::set(button, QStringLiteral("QToolButton:checked { background: @secondaryContainer; color: @onSecondaryContainer;"
                                            " border-radius: 8px; }"));
}

// A choice among a few values: the chosen one filled, the others outlined.
QPushButton* scrollChoice(QWidget* parent, const QString& name, const QString& label, bool chosen)
{
    // These buttons are checkable but in no exclusive group, so Qt would let two be filled at
    // once, or let a click empty the chosen one. The callers' click handlers therefore store the
    // value and call refresh(), and the rebuilt row has its fill set from the stored value again.
    auto* choice = new QPushButton(label, parent);
    choice->setObjectName(name);
    choice->setProperty("variant", "chip");
    choice->setCheckable(true);
    choice->setChecked(chosen);
    return choice;
}

// Makes a checkable button whose highlight mirrors a stored state given as on. The mark stands on
// a line above the label; with an empty mark the label stands alone. The action must store the new
// state and bring about a rebuild for the highlight to change.
QToolButton* scrollToolButton(QWidget* parent, const QString& name, const QString& mark, const QString& label,
                              bool on, std::function<void()> action)
{
    auto* button = new QToolButton(parent);
    scrollCheckedLook(button);
    button->setObjectName(name);
    button->setText(mark.isEmpty() ? label : mark + QStringLiteral("\n") + label);
    button->setCheckable(true);
    button->setChecked(on);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setMinimumWidth(52);
    button->setAutoRaise(true);
    // Qt has already toggled a checkable button when clicked is emitted, so the handler first puts
    // the old state back. setChecked() does not emit clicked, so this cannot call the handler
    // again.
    QObject::connect(button, &QToolButton::clicked, button, [button, on, action] {
        button->setChecked(on); // the stored value decides the highlight, at the rebuild
        action();
    });
    return button;
}

// Makes a button showing a colour as its icon. The colour is painted once, here, so a new colour
// shows after a rebuild and not by itself. An empty label gives an icon without text, as the
// Exclusive tab uses it with a tooltip instead.
QToolButton* scrollColourButton(QWidget* parent, const QString& name, std::uint32_t argb, const QString& label,
                                bool checkerForClear, std::function<void()> action)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(scrollSwatchPixmap(argb, checkerForClear)));
    button->setIconSize(QSize(kScrollSwatch, kScrollSwatch));
    button->setText(label);
    button->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    QObject::connect(button, &QToolButton::clicked, button, action);
    return button;
}

// std::lround takes halves away from zero, so 12.5 with "px" reads "13px". This affects the text
// alone; the stored value keeps its fraction.
QString roundedWith(double value, const QString& unit) { return QString::number(std::lround(value)) + unit; }

} // namespace

// Sets up the parts that last as long as the panel: header, tabs, and one page for each tab with
// its text field. The controls below the fields come from refresh(), which needs the layouts made
// here and so is called last.
ScrollEditPanel::ScrollEditPanel(OverlayPanelContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context))
{
    setObjectName(QStringLiteral("scrollEditPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("☰"), this));
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("scrollTabs"));
    tabs_->addTab(QStringLiteral("Scroll"));
    tabs_->addTab(QStringLiteral("Exclusive"));
    // The toolkit's own tabs tell the active one by a shade the dark theme all but hides.
    ThemedStyle::set(tabs_, QStringLiteral("QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid "
                                           "transparent; padding: 6px 16px; color: @onSurfaceVariant; }"
                                           " QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary;"
                                           " font-weight: 700; }"));
    header->addWidget(tabs_, 1);
    header->addWidget(overlayCloseButton(this, QStringLiteral("scrollPanelClose"), context_.onClose));
    column->addLayout(header);

    // Pages are matched to tabs by index alone, so the makePage() calls must come in the order of
    // the addTab() calls: 0 for Scroll, 1 for Exclusive.
    pages_ = new QStackedWidget(this);
    // Fills the two members passed by reference: the page's text field, and the empty layout that
    // refresh() later fills.
    auto makePage = [this](QLineEdit*& field, QVBoxLayout*& dynamic, const QString& hint, const QString& text,
                           const QString& name) {
        auto* scroll = new QScrollArea(pages_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(scroll);
        auto* pageColumn = new QVBoxLayout(page);
        pageColumn->setContentsMargins(0, 4, 0, 4);
        field = new QLineEdit(text, page);
        field->setObjectName(name);
        field->setPlaceholderText(hint);
        field->setLayoutDirection(TextRenderer::containsRtl(text) ? Qt::RightToLeft : Qt::LeftToRight);
        pageColumn->addWidget(field);
        // The holder separates what is rebuilt from the text field above it. Were the field
        // inside, a rebuild on each keystroke would replace it and lose the cursor and the focus.
        auto* holder = new QWidget(page);
        dynamic = new QVBoxLayout(holder);
        dynamic->setContentsMargins(0, 0, 0, 0);
        pageColumn->addWidget(holder);
        pageColumn->addStretch(1);
        scroll->setWidget(page);
        pages_->addWidget(scroll);
    };
    // A project without a text gives an empty field, which shows the hint.
    makePage(textField_, tickerDynamic_, QStringLiteral("Enter scrolling text..."), project().scrollText.value_or(QString()),
             QStringLiteral("scrollTextField"));
    makePage(bandField_, bandDynamic_, QStringLiteral("Enter exclusive text..."),
             project().exclusiveText.value_or(QString()), QStringLiteral("exclusiveTextField"));
    column->addWidget(pages_, 1);
    // textEdited is sent for the user's typing but not for clear() or setText(). With textChanged,
    // the clear() calls in removeScroll() and removeExclusive() would run these handlers as well.
    connect(textField_, &QLineEdit::textEdited, this, &ScrollEditPanel::onTickerEdited);
    connect(bandField_, &QLineEdit::textEdited, this, &ScrollEditPanel::onBandEdited);
    // Connected after the tabs and pages were added. Both start at index 0, so they agree before
    // the first signal.
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    refresh();
}

int ScrollEditPanel::activeTab() const { return tabs_->currentIndex(); }
// Goes through the tab bar, whose currentChanged signal turns the page. Setting the page directly
// would leave the wrong tab marked.
void ScrollEditPanel::setActiveTab(int index) { tabs_->setCurrentIndex(index); }

// Reports an edit to the owner. It must follow the store, so that a listener reading the project
// finds the new value. An owner may leave onChanged unset.
void ScrollEditPanel::changed()
{
    if (context_.onChanged)
        context_.onChanged();
}

// For a text that moves left to right this gives "Auto → Left → Right for this text". The caller
// works out the direction; this just words it.
QString ScrollEditPanel::autoDirectionLine(bool leftToRight)
{
    return QStringLiteral("Auto → ") + (leftToRight ? QStringLiteral("Left → Right") : QStringLiteral("Right → Left"))
           + QStringLiteral(" for this text");
}

// Upper limit of the band's position for the height of the step's template. The result is at least
// 1, so a project limit of 0 or less still leaves a range that isn't empty.
double ScrollEditPanel::bandMaxPosY() const
{
    const double h = context_.step().template_.json.height;
    return std::max(1.0, project().exclusiveMaxPosY(h));
}

// Rebuilds the controls of both tabs from the stored values, leaving the text fields and the
// chosen tab as they are. Widgets obtained from an earlier build must not be used after this;
// sectionBox_ is pointed at the new box for animateSection(). The layouts' parentWidget() is the
// holder made in the constructor.
void ScrollEditPanel::refresh()
{
    clearLayoutLater(tickerDynamic_);
    tickerDynamic_->addWidget(buildToolbar(tickerDynamic_->parentWidget()));
    sectionBox_ = buildSection(tickerDynamic_->parentWidget());
    tickerDynamic_->addWidget(sectionBox_);
    tickerDynamic_->addWidget(buildImageSection(tickerDynamic_->parentWidget()));
    clearLayoutLater(bandDynamic_);
    bandDynamic_->addWidget(buildExclusiveBody(bandDynamic_->parentWidget()));
}

// ---------------------------------------------------------------- "Scroll" tab

QWidget* ScrollEditPanel::buildToolbar(QWidget* parent)
{
    // The buttons are collected in a list first and placed in the grid at the end, since the last
    // one, Remove, is there only for a non-empty text.
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("scrollToolbar"));
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 4, 0, 4);
    grid->setSpacing(2);
    // p serves for reading values during the build. The click handlers call project() anew, so
    // they work on the project as it is at the time of the click.
    ProjectModel& p = project();
    QPointer<ScrollEditPanel> self(this);
    std::vector<QWidget*> buttons;
    // The highlight tells which section is open, not a project value. The handlers hold a
    // QPointer, so a click does nothing once the panel is gone.
    auto sectionButton = [&](const QString& name, const QString& mark, const QString& label, Section section) {
        buttons.push_back(scrollToolButton(bar, name, mark, label, section_ == section, [self, section] {
            if (self)
                self->toggleSection(section);
        }));
    };
    auto* font = new QToolButton(bar);
    font->setObjectName(QStringLiteral("scrollFontButton"));
    font->setText(QStringLiteral("Aa\n") + OverlayMath::shortFamily(p.scrollFontFamily));
    font->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    font->setAutoRaise(true);
    // The handler passes the present family as the picker's starting choice, and a function that
    // stores the answer. pickFont() does the rebuild and the report, so neither is done here. The
    // colour buttons below work the same way.
    connect(font, &QToolButton::clicked, this, [this] {
        pickFont(project().scrollFontFamily, [this](QString family) { project().scrollFontFamily = family; });
    });
    buttons.push_back(font);
    sectionButton(QStringLiteral("scrollSizeButton"), QStringLiteral("⤢"), QStringLiteral("Size"), Section::fontSize);
    buttons.push_back(scrollColourButton(bar, QStringLiteral("scrollColorButton"), p.scrollTextColor, QStringLiteral("Color"),
                                         true, [this] {
                                             pickColor(project().scrollTextColor,
                                                       [this](std::uint32_t c) { project().scrollTextColor = c; });
                                         }));
    buttons.push_back(scrollColourButton(bar, QStringLiteral("scrollBgButton"), p.scrollBgColor, QStringLiteral("BG"), true,
                                         [this] {
                                             pickColor(project().scrollBgColor,
                                                       [this](std::uint32_t c) { project().scrollBgColor = c; });
                                         }));
    sectionButton(QStringLiteral("scrollSpeedButton"), QStringLiteral("»"), QStringLiteral("Speed"), Section::speed);
    sectionButton(QStringLiteral("scrollHeightButton"), QStringLiteral("↕"), QStringLiteral("Height"), Section::height);
    sectionButton(QStringLiteral("scrollPosYButton"), QStringLiteral("⇡"), QStringLiteral("Y Pos"), Section::posY);
    sectionButton(QStringLiteral("scrollDirectionButton"), QStringLiteral("⇄"), QStringLiteral("Direction"), Section::direction);
    // Makes a click handler for a yes/no field of the project, named by a member pointer, so Bold
    // and Italic share one handler. It inverts the value stored at the time of the click, not the
    // one seen at the build.
    auto flip = [this](bool ProjectModel::*field) {
        return [this, field] {
            project().*field = !(project().*field);
            changed();
            refresh();
        };
    };
    buttons.push_back(scrollToolButton(bar, QStringLiteral("scrollBoldButton"), QStringLiteral("B"), QStringLiteral("Bold"),
                                       p.scrollBold, flip(&ProjectModel::scrollBold)));
    buttons.push_back(scrollToolButton(bar, QStringLiteral("scrollItalicButton"), QStringLiteral("I"), QStringLiteral("Italic"),
                                       p.scrollItalic, flip(&ProjectModel::scrollItalic)));
    // Visibility belongs to the step, while text, colours and sizes belong to the project: hiding
    // here changes this step's flag and leaves the text alone. Mark and word give the present
    // state, so a visible text reads "Show".
    const bool shown = context_.step().scrollVisible;
    auto* show = scrollToolButton(bar, QStringLiteral("scrollShowButton"), shown ? QStringLiteral("👁") : QStringLiteral("⊘"),
                                  shown ? QStringLiteral("Show") : QStringLiteral("Hide"), shown, [this] {
                                      StepData& step = context_.step();
                                      step.scrollVisible = !step.scrollVisible;
                                      changed();
                                      refresh();
                                  });
    if (shown)
        ThemedStyle::set(show, QStringLiteral("QToolButton { color: #2E7D32; }"));
    buttons.push_back(show);
    // A missing text and an empty one are treated alike: there is nothing to remove.
    if (p.scrollText && !p.scrollText->isEmpty()) {
        auto* remove = scrollToolButton(bar, QStringLiteral("scrollRemoveButton"), QStringLiteral("🗑"), QStringLiteral("Remove"),
                                        false, [this] { removeScroll(); });
        ThemedStyle::set(remove, QStringLiteral("QToolButton { color: #D32F2F; }"));
        buttons.push_back(remove);
    }
    // Eleven buttons are made without Remove and twelve with it, so six columns give two rows.
    // Button 7, for example, goes to row 7 / 6 = 1, column 7 % 6 = 1, and Remove, at index 11,
    // fills the last place in row 1.
    constexpr int kScrollToolColumns = 6;
    for (size_t i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], int(i) / kScrollToolColumns, int(i) % kScrollToolColumns);
    return bar;
}

// Keeps at most one section open. With Speed open, a click on Height replaces it, and a second
// click on Height closes it. The rebuild must come before the animation, which acts on the new
// box.
void ScrollEditPanel::toggleSection(Section section)
{
    section_ = section_ == section ? Section::none : section;
    refresh();
    animateSection();
}

// Lets a newly opened section grow from nothing to its natural height. Only toggleSection() calls
// this, so a rebuild after another edit shows the open section at full height at once, with no
// flicker.
void ScrollEditPanel::animateSection()
{
    if (!sectionBox_ || section_ == Section::none)
        return;
    // The box is both the target and the parent of the animation, so a rebuild that deletes the
    // box in mid-growth takes the animation along.
    auto* grow = new QPropertyAnimation(sectionBox_, "maximumHeight", sectionBox_);
    grow->setDuration(200);
    grow->setEasingCurve(QEasingCurve::InOutQuad);
    grow->setStartValue(0);
    grow->setEndValue(sectionBox_->sizeHint().height());
    // Lifts the height cap at the end. Otherwise the box would stay limited to the size measured
    // at the start, and contents that later need more room would be cut off.
    connect(grow, &QPropertyAnimation::finished, sectionBox_, [box = sectionBox_] { box->setMaximumHeight(QWIDGETSIZE_MAX); });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

// Makes a label, a value text and a slider for a number. QSlider knows whole steps only, so scale
// converts between steps and values. The widgets are named after name, with "Value" and "Slider"
// added; buildExclusiveBody() looks one up by that name.
QWidget* ScrollEditPanel::compactSlider(QWidget* parent, const QString& name, const QString& label, const SliderScale& scale,
                                        double shown, std::function<QString(double)> valueText,
                                        std::function<void(double)> store)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, box));
    row->addStretch(1);
    auto* value = new QLabel(valueText(shown), box);
    value->setObjectName(name + QStringLiteral("Value"));
    row->addWidget(value);
    column->addLayout(row);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(name + QStringLiteral("Slider"));
    slider->setRange(0, scale.divisions);
    // Set before the signal is connected, so building the slider stores and reports nothing. A
    // stored value lying between two steps therefore stays exact until the user moves the slider.
    slider->setValue(scale.toStep(shown));
    column->addWidget(slider);
    // A move stores and reports; the slider itself is not rebuilt while it is dragged.
    connect(slider, &QSlider::valueChanged, box, [this, scale, value, valueText, store](int step) {
        // The text is made from the very value that was stored, so the two agree after a move. The
        // store comes before changed(), whose listener may read the project.
        const double v = scale.fromStep(step);
        store(v);
        value->setText(valueText(v));
        changed();
    });
    return box;
}

QWidget* ScrollEditPanel::buildSection(QWidget* parent)
{
    // A box is returned for a closed section too, so refresh() can add it without a special case.
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("scrollSection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    ProjectModel& p = project();
    const auto px = [](double v) { return roundedWith(v, QStringLiteral("px")); };
    switch (section_) {
    case Section::none:
        // An empty box still takes part in the layout; the zero height makes it take no room.
        box->setMaximumHeight(0);
        break;
    case Section::fontSize:
        // The braces give the lower end, the upper end and the number of divisions: a range of 50
        // over 50 divisions is 1px for each.
        column->addWidget(compactSlider(box, QStringLiteral("scrollFontSize"), QStringLiteral("Font Size"), {10, 60, 50},
                                        p.scrollFontSize, px, [this](double v) { project().scrollFontSize = v; }));
        break;
    // A range of 280 over 28 divisions comes to 10px/s for each.
    case Section::speed:
        column->addWidget(compactSlider(box, QStringLiteral("scrollSpeed"), QStringLiteral("Speed"), {20, 300, 28},
                                        p.scrollSpeed, [](double v) { return roundedWith(v, QStringLiteral("px/s")); },
                                        [this](double v) { project().scrollSpeed = v; }));
        break;
    // A range of 80 over 16 divisions comes to 5px for each.
    case Section::height:
        column->addWidget(compactSlider(box, QStringLiteral("scrollHeight"), QStringLiteral("Height"), {20, 100, 16},
                                        p.scrollHeight, px, [this](double v) { project().scrollHeight = v; }));
        break;
    case Section::posY: {
        // The range depends on the effective height, which the Height section can change. Just one
        // section is open at a time, so coming back here passes through a rebuild and gets a fresh
        // scale.
        const SliderScale scale = OverlayMath::yPosScale(p.effectiveHeight());
        // The clamp is for display. With an upper end of 200 and a stored 240, slider and text
        // show 200, and the project keeps 240 until the slider is moved. std::clamp needs
        // scale.max to be at least 0.
        column->addWidget(compactSlider(box, QStringLiteral("scrollPosY"), QStringLiteral("Y Pos"), scale,
                                        std::clamp(p.scrollPosY, 0.0, scale.max), px,
                                        [this](double v) { project().scrollPosY = v; }));
        break;
    }
    case Section::direction: {
        auto* chips = new QHBoxLayout;
        // The first string of each pair is the value stored in the project and part of the
        // button's object name; the second is what the user reads.
        const std::pair<QString, QString> options[] = {{QStringLiteral("auto"), QStringLiteral("Auto")},
                                                       {QStringLiteral("rtl"), QStringLiteral("Right → Left")},
                                                       {QStringLiteral("ltr"), QStringLiteral("Left → Right")}};
        for (const auto& [value, label] : options) {
            auto* chip = scrollChoice(box, QStringLiteral("scrollDirection_") + value, label, p.scrollDirection == value);
            // (An init-capture: clang 14 cannot capture a structured binding.)
            connect(chip, &QPushButton::clicked, this, [this, value = value] {
                project().scrollDirection = value;
                changed();
                refresh();
            });
            chips->addWidget(chip);
        }
        column->addLayout(chips);
        // With "auto" the chips alone do not tell which way the text will move, so a line says it.
        // onTickerEdited() calls refresh(), which keeps the line in step with the text while it is
        // typed.
        if (p.scrollDirection == QLatin1String("auto")) {
            auto* line = new QLabel(autoDirectionLine(p.scrollMovesLeftToRight()), box);
            line->setObjectName(QStringLiteral("scrollAutoLine"));
            column->addWidget(line);
        }
        break;
    }
    }
    return box;
}

QWidget* ScrollEditPanel::buildImageSection(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("scrollImageSection"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 6, 0, 0);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("<b>Scroll Image</b>"), box));
    header->addStretch(1);
    column->addLayout(header);
    const ProjectModel& p = project();
    // Shared by Add Image and Change: both replace the stored path once an image has been picked
    // and kept, and leave it alone when the picker is cancelled.
    auto pick = [this] {
        pickImage(QStringLiteral("scroll"), [this](QString path) { project().scrollImagePath = path; });
    };
    // A stored path counts only while its file exists. If the file has gone, the section offers
    // Add Image again, and the stored path stays as it was.
    const bool present = p.scrollImagePath && !p.scrollImagePath->isEmpty() && QFileInfo::exists(*p.scrollImagePath);
    if (!present) {
        auto* add = new QPushButton(QStringLiteral("Add Image"), box);
        add->setObjectName(QStringLiteral("scrollAddImage"));
        connect(add, &QPushButton::clicked, this, pick);
        column->addWidget(add);
        return box;
    }
    auto* remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("scrollImageRemove"));
    remove->setText(QStringLiteral("✕"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this] {
        // Drops the project's reference to the picture; the file itself is not touched here.
        project().scrollImagePath.reset();
        changed();
        refresh();
    });
    header->addWidget(remove);
    auto* row = new QHBoxLayout;
    auto* thumb = new QLabel(box);
    thumb->setFixedSize(40, 40);
    // Scales until the shorter side is 40, then cuts from the top left corner, not the middle. A
    // 400x200 picture becomes 80x40, and its left half is shown.
    thumb->setPixmap(QPixmap(*p.scrollImagePath).scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 40, 40));
    row->addWidget(thumb);
    for (const QString& position : {QStringLiteral("start"), QStringLiteral("end")}) {
        auto* choice = scrollChoice(box, QStringLiteral("scrollImagePos_") + position,
                                    position == QLatin1String("start") ? QStringLiteral("Start") : QStringLiteral("End"),
                                    p.scrollImagePosition == position);
        // The position is captured by value: the loop variable refers to a temporary list that is
        // gone by the time of the click.
        connect(choice, &QPushButton::clicked, this, [this, position] {
            project().scrollImagePosition = position;
            changed();
            refresh();
        });
        row->addWidget(choice);
    }
    auto* change = new QPushButton(QStringLiteral("Change"), box);
    change->setObjectName(QStringLiteral("scrollImageChange"));
    change->setFlat(true);
    connect(change, &QPushButton::clicked, this, pick);
    row->addWidget(change);
    row->addStretch(1);
    column->addLayout(row);
    return box;
}

// ---------------------------------------------------------------- "Exclusive" tab

QWidget* ScrollEditPanel::buildExclusiveBody(QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("exclusiveBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 4, 0, 4);
    ProjectModel& p = project();
    auto* first = new QHBoxLayout;
    // As with the scrolling text, visibility is stored in the step, separately from the band's
    // text in the project.
    const bool shown = context_.step().exclusiveVisible;
    auto* eye = new QToolButton(body);
    eye->setObjectName(QStringLiteral("exclusiveEye"));
    eye->setText(shown ? QStringLiteral("👁") : QStringLiteral("⊘"));
    eye->setAutoRaise(true);
    connect(eye, &QToolButton::clicked, this, [this] {
        StepData& step = context_.step();
        step.exclusiveVisible = !step.exclusiveVisible;
        changed();
        refresh();
    });
    first->addWidget(eye);
    auto* font = new QPushButton(body);
    font->setObjectName(QStringLiteral("exclusiveFontButton"));
    // Long family names are shortened to 110 pixels in the button's own font, so they cannot push
    // the other buttons out of the row. The tooltip holds the full name.
    font->setText(font->fontMetrics().elidedText(p.exclusiveFontFamily, Qt::ElideRight, 110));
    font->setToolTip(p.exclusiveFontFamily);
    connect(font, &QPushButton::clicked, this, [this] {
        pickFont(project().exclusiveFontFamily, [this](QString family) { project().exclusiveFontFamily = family; });
    });
    first->addWidget(font, 1);
    // The checkerboard is off for both colours of this tab, so a fully transparent one appears as
    // an empty outlined square.
    auto* text = scrollColourButton(body, QStringLiteral("exclusiveTextColour"), p.exclusiveTextColor, QString(), false, [this] {
        pickColor(project().exclusiveTextColor, [this](std::uint32_t c) { project().exclusiveTextColor = c; });
    });
    text->setToolTip(QStringLiteral("Text"));
    first->addWidget(text);
    auto* band = scrollColourButton(body, QStringLiteral("exclusiveBandColour"), p.exclusiveBgColor, QString(), false, [this] {
        pickColor(project().exclusiveBgColor, [this](std::uint32_t c) { project().exclusiveBgColor = c; });
    });
    band->setToolTip(QStringLiteral("Band"));
    first->addWidget(band);
    if (p.exclusiveText && !p.exclusiveText->isEmpty()) {
        auto* remove = new QToolButton(body);
        remove->setObjectName(QStringLiteral("exclusiveRemove"));
        remove->setText(QStringLiteral("🗑"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this] { removeExclusive(); });
        first->addWidget(remove);
    }
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    // Adds a button for a yes/no field of the project to the second row. Qt's own toggle on the
    // click has no lasting effect, since the rebuild sets the state from the field again.
    auto toggle = [&](const QString& name, const QString& mark, bool ProjectModel::*field) {
        auto* button = new QToolButton(body);
        scrollCheckedLook(button);
        button->setObjectName(name);
        button->setText(mark);
        button->setCheckable(true);
        button->setChecked(p.*field);
        connect(button, &QToolButton::clicked, this, [this, field] {
            project().*field = !(project().*field);
            changed();
            refresh();
        });
        second->addWidget(button);
    };
    toggle(QStringLiteral("exclusiveBold"), QStringLiteral("B"), &ProjectModel::exclusiveBold);
    toggle(QStringLiteral("exclusiveItalic"), QStringLiteral("I"), &ProjectModel::exclusiveItalic);
    second->addStretch(1);
    const std::pair<QString, QString> directions[] = {{QStringLiteral("auto"), QStringLiteral("Auto")},
                                                      {QStringLiteral("rtl"), QStringLiteral("R to L")},
                                                      {QStringLiteral("ltr"), QStringLiteral("L to R")}};
    for (const auto& [value, label] : directions) {
        auto* choice = scrollChoice(body, QStringLiteral("exclusiveDirection_") + value, label, p.exclusiveDirection == value);
        connect(choice, &QPushButton::clicked, this, [this, value = value] {
            project().exclusiveDirection = value;
            changed();
            refresh();
        });
        second->addWidget(choice);
    }
    column->addLayout(second);

    const auto whole = [](double v) { return QString::number(v, 'f', 0); };
    // The slider needs a value from 8 to 80, so it gets a clamped one, and the value text is then
    // overwritten. For a stored 96 the slider stands at 80 while the text reads 96. The label is
    // found by the name compactSlider() gave it, so renaming this slider means renaming the lookup
    // too.
    column->addWidget(compactSlider(body, QStringLiteral("exclusiveFontSize"), QStringLiteral("Text size"), {8, 80, 72},
                                    std::clamp(p.exclusiveFontSize, 8.0, 80.0), whole,
                                    [this](double v) { project().exclusiveFontSize = v; }));
    // The value text shows what is stored even outside the slider's range.
    if (auto* value = body->findChild<QLabel*>(QStringLiteral("exclusiveFontSizeValue")))
        value->setText(whole(p.exclusiveFontSize));
    // Opacity is stored as a fraction and shown in percent. 0.9 over 18 divisions is 0.05 for
    // each, so 0.35 reads "35%"; rounding hides the small errors of such fractions.
    column->addWidget(compactSlider(body, QStringLiteral("exclusiveOpacity"), QStringLiteral("Opacity"), {0.1, 1.0, 18},
                                    std::clamp(p.exclusiveOpacity, 0.1, 1.0),
                                    [](double v) { return QString::number(std::lround(v * 100)) + QStringLiteral("%"); },
                                    [this](double v) { project().exclusiveOpacity = v; }));
    // 390 over 39 divisions comes to 10 for each. Here the text shows the clamped value as well: a
    // stored 500 reads 400 until the slider is moved.
    column->addWidget(compactSlider(body, QStringLiteral("exclusiveSpeed"), QStringLiteral("Speed"), {10, 400, 39},
                                    std::clamp(p.exclusiveSpeed, 10.0, 400.0), whole,
                                    [this](double v) { project().exclusiveSpeed = v; }));
    // The template's height goes into both the slider's upper end and the shown position, so the
    // two must be worked out from the same h. A move writes exclusivePosY itself.
    const double h = context_.step().template_.json.height;
    column->addWidget(compactSlider(body, QStringLiteral("exclusiveDistance"), QStringLiteral("Distance from bottom"),
                                    OverlayMath::bandDistanceScale(p.exclusiveMaxPosY(h)), p.exclusivePosYFor(h), whole,
                                    [this](double v) { project().exclusivePosY = v; }));

    auto* pictureRow = new QHBoxLayout;
    pictureRow->addWidget(new QLabel(QStringLiteral("Image"), body));
    const bool present = p.exclusiveImagePath && !p.exclusiveImagePath->isEmpty() && QFileInfo::exists(*p.exclusiveImagePath);
    // There is no Change button on this tab: another picture is chosen by removing the present
    // one, which brings back Add image.
    if (present) {
        auto* thumb = new QLabel(body);
        thumb->setFixedSize(32, 32);
        // The cut starts at the top left here too: a 320x640 picture becomes 32x64, and its upper
        // half is shown.
        thumb->setPixmap(QPixmap(*p.exclusiveImagePath).scaled(32, 32, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 32, 32));
        pictureRow->addWidget(thumb);
        for (const QString& position : {QStringLiteral("start"), QStringLiteral("end")}) {
            auto* choice = scrollChoice(body, QStringLiteral("exclusiveImagePos_") + position,
                                        position == QLatin1String("start") ? QStringLiteral("Start") : QStringLiteral("End"),
                                        p.exclusiveImagePosition == position);
            connect(choice, &QPushButton::clicked, this, [this, position] {
                project().exclusiveImagePosition = position;
                changed();
                refresh();
            });
            pictureRow->addWidget(choice);
        }
        auto* remove = new QToolButton(body);
        remove->setObjectName(QStringLiteral("exclusiveImageRemove"));
        remove->setText(QStringLiteral("✕"));
        remove->setAutoRaise(true);
        connect(remove, &QToolButton::clicked, this, [this] {
            project().exclusiveImagePath.reset();
            changed();
            refresh();
        });
        pictureRow->addWidget(remove);
    } else {
        auto* add = new QPushButton(QStringLiteral("Add image"), body);
        add->setObjectName(QStringLiteral("exclusiveAddImage"));
        // The prefix differs from the "scroll" used on the other tab and is handed on to the store
        // that keeps the picked image.
        connect(add, &QPushButton::clicked, this, [this] {
            pickImage(QStringLiteral("exclusive"), [this](QString path) { project().exclusiveImagePath = path; });
        });
        pictureRow->addWidget(add);
    }
    pictureRow->addStretch(1);
    column->addLayout(pictureRow);
    return body;
}

// ---------------------------------------------------------------- edits

void ScrollEditPanel::onTickerEdited(const QString& text)
{
    // An emptied field is stored as no text, not as an empty string, the same state that
    // removeScroll() leaves.
    project().scrollText = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    textField_->setLayoutDirection(TextRenderer::containsRtl(text) ? Qt::RightToLeft : Qt::LeftToRight);
    changed();
    // Needed at each keystroke: the Remove button comes and goes with the text, and the line about
    // the automatic direction depends on it.
    refresh();
}

// Same steps as onTickerEdited(), for the band: an empty text becomes no text, and the field's
// writing direction follows its contents. The rebuild shows or hides the band's remove button.
void ScrollEditPanel::onBandEdited(const QString& text)
{
    project().exclusiveText = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    bandField_->setLayoutDirection(TextRenderer::containsRtl(text) ? Qt::RightToLeft : Qt::LeftToRight);
    changed();
    refresh();
}

// Removes the text and closes the open section. Font, colours, speed and picture stay in the
// project, so a text typed later takes them up again.
void ScrollEditPanel::removeScroll()
{
    project().scrollText.reset();
    // The field is outside the part that refresh() rebuilds, so it has to be emptied by hand.
    textField_->clear();
    section_ = Section::none;
    changed();
    refresh();
}

// Removes the band's text alone; its style and picture stay. The open section belongs to the other
// tab and is left as it is.
void ScrollEditPanel::removeExclusive()
{
    project().exclusiveText.reset();
    bandField_->clear();
    changed();
    refresh();
}

// Starts the colour choice; the answer is handled in the coroutine, which may finish long after
// this call. On an answer, store receives the colour as ARGB, then the panel is rebuilt and the
// owner told.
void ScrollEditPanel::pickColor(std::uint32_t current, std::function<void(std::uint32_t)> store)
{
    QPointer<ScrollEditPanel> self(this);
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied or
    // moved into the coroutine's own frame, whereas captures would live in the lambda object,
    // which is destroyed when pickColor() returns while the coroutine may still be waiting.
    auto run = [](QPointer<ScrollEditPanel> self, std::uint32_t current,
                  std::function<void(std::uint32_t)> store) -> QCoro::Task<void> {
        auto ask = OverlayPanelSeams::current().pickColor(self, QColor::fromRgba(current));
        const std::optional<QColor> chosen = co_await ask;
        // No colour means the choice was cancelled. The panel may also have been destroyed during
        // the wait; this must be tested before store runs, because the callers' functions hold a
        // plain pointer to the panel.
        if (!chosen || !self)
            co_return;
        // rgba() carries the alpha value along, as fromRgba() did for the starting colour; rgb()
        // would turn a half transparent choice opaque.
        store(chosen->rgba());
        self->refresh();
        self->changed();
    };
    runReported(run(self, current, std::move(store)), self.data(), "[Editor]");
}

// Works as pickColor() does, with a family name for the colour.
void ScrollEditPanel::pickFont(QString current, std::function<void(QString)> store)
{
    QPointer<ScrollEditPanel> self(this);
    auto run = [](QPointer<ScrollEditPanel> self, QString current, std::function<void(QString)> store) -> QCoro::Task<void> {
        auto ask = OverlayPanelSeams::current().pickFont(self, current);
        const std::optional<QString> family = co_await ask;
        // Choosing the family that was already set counts as no change, so the owner gets no
        // report of an edit that alters nothing.
        if (!family || !self || *family == current)
            co_return;
        store(*family);
        self->refresh();
        self->changed();
    };
    runReported(run(self, std::move(current), std::move(store)), self.data(), "[Editor]");
}

// Picks an image, has it kept under the given prefix, and stores the path that keepImage()
// returns, not the path that was picked. There are two waits, and the panel can vanish during
// either, so it is checked after both.
void ScrollEditPanel::pickImage(QString prefix, std::function<void(QString)> store)
{
    QPointer<ScrollEditPanel> self(this);
    auto run = [](QPointer<ScrollEditPanel> self, QString prefix, std::function<void(QString)> store) -> QCoro::Task<void> {
        auto ask = OverlayPanelSeams::current().pickMedia(self, PickerMode::imageOnly, false);
        const std::vector<VideoFileItem> picked = co_await ask;
        // An empty list means nothing was picked. The test also makes the front() call below
        // valid; further entries in the list are ignored.
        if (picked.empty() || !self)
            co_return;
        auto keep = PickedMediaStore::keepImage(picked.front().path, prefix);
        const QString kept = co_await keep;
        // If the panel went away while the image was being kept, the project is left unchanged. An
        // empty path, should one come back, would be shown as no picture by the two image rows.
        if (!self)
            co_return;
        store(kept);
        self->refresh();
        self->changed();
    };
    runReported(run(self, std::move(prefix), std::move(store)), self.data(), "[Editor]");
}
