// The page's layout and its settings sections ("Reading", "Text", "Mirror", "Phone
// remote"); every change is stored at once and sent to an open output.

#include "app/screens/teleprompter_pc_screen/teleprompter_pc_screen.h"

#include "app/config/app_theme.h"
#include "app/services/live/live_hotkeys_on.h"

#include "app/services/teleprompter_remote_server.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/qr_painter.h"
#include "app/widgets/themed_style.h"

#include <qcoro/qcorotask.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Page width in pixels, tested in _applyLayout() and again in resizeEvent(); both must use the
// same limit or a resize could miss the switch. At 900 the page has two columns, at 899 it has
// one.
constexpr int kTpTwoColumnsFrom = 900;
// Same ARGB order as the colours QColor::rgba() gives elsewhere on this page: white with alpha
// 0x66, which is 102 of 255, or 40% opaque.
constexpr quint32 kTpCueColour = 0x66FFFFFF;

// The label has no parent yet, so the caller must put it into a layout that takes it over.
// Wrapping is on by default here; _rundownBar() turns it off again for its position label.
QLabel* tpSmallGrey(const QString& text)
{
    auto* label = new QLabel(text);
    ThemedStyle::set(label, QStringLiteral("color: @onSurfaceVariant; font-size: 12px;"));
    label->setWordWrap(true);
    return label;
}

// A framed box with a bold title and its rows below.
QFrame* tpSection(const QString& title, QVBoxLayout** rows)
{
    // The box comes back without a parent, and the caller owns it until it goes into a layout.
    // Through rows the caller gets the box's own layout, already holding the heading, so whatever
    // it adds lands below the title.
    auto* box = new QFrame;
    // The style rule is tied to this name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the border around the labels inside the box as well.
    box->setObjectName(QStringLiteral("tpSection"));
    ThemedStyle::set(box, QStringLiteral("QFrame#tpSection { border: 1px solid @outlineVariant; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    layout->addWidget(heading);
    *rows = layout;
    return box;
}

// Rounds to the nearest whole number, halves away from zero, so 139.6 shows as "140". The result
// is for display; the field behind it keeps its fraction.
QString tpWhole(double v)
{
    return QString::number(std::llround(v));
}

// A single-choice button drawn as the theme's chip: outlined while off and filled with
// the primary colour while chosen, so the choice in force reads at a glance (the plain
// button look is the same filled either way).
void tpChoiceLook(QPushButton* button)
{
    // Without this the setChecked() calls in the refreshers would have no effect, and a button
    // group could not keep one choice down.
    button->setCheckable(true);
    button->setProperty("variant", "chip");
    button->setProperty("fill", "primary");
}

// A colour swatch: 30 × 30, corners of radius 7, filled and outlined.
class TpSwatch : public QToolButton {
public:
    // The swatch keeps a function rather than a colour. It asks for the colour again at each
    // paint, so after a change the page has to call update() and nothing else.
    explicit TpSwatch(std::function<quint32()> colour)
        : _colour(std::move(colour))
    {
        setFixedSize(30, 30);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The base class is not called, so none of the normal tool button look is drawn, pressed and
    // hover states included.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x8a, 0x8f, 0x98), 1));
        // fromRgba() keeps the alpha part of the value; building the QColor straight from the
        // number would drop it and paint the colour opaque.
        p.setBrush(QColor::fromRgba(_colour()));
        // A pen 1 pixel wide is centred on its path. Moving the path in by half a pixel, from
        // 0..30 to 0.5..29.5, keeps the whole outline inside the widget, where it would otherwise
        // be cut in half.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }

private:
    std::function<quint32()> _colour;
};

} // namespace

// ---- page layout -----------------------------------------------------------------------

void TeleprompterPcScreen::_build()
{
    // Stacks the title bar, the busy indicator, the scrolling body and the message bar. The
    // indicator and the body both have stretch 1 because _refresh() shows one of them at a time,
    // and whichever is visible fills the page.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* titleBar = new QWidget;
    titleBar->setFixedHeight(44);
    auto* titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(16, 0, 8, 0);
    auto* title = new QLabel(QStringLiteral("Teleprompter"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    // Made without a text: _refresh() sets the wording for a window or a full screen and hides the
    // button while no output is open.
    auto* closeOutput = new QPushButton;
    closeOutput->setIcon(GlyphIcons::roleStandardIcon(QStyle::SP_TitleBarCloseButton, &ThemeColors::onPrimary));
    connect(closeOutput, &QPushButton::clicked, this, [this] { _detach(_confirmClose()); });
    // _refresh() casts this pointer back to QPushButton with static_cast, so whatever is stored
    // here has to stay a QPushButton.
    _titleClose = closeOutput;
    titleRow->addWidget(closeOutput);
    root->addWidget(titleBar);

    auto* progress = new QProgressBar;
    // An empty range from 0 to 0 makes Qt draw a moving busy bar instead of a percentage.
    progress->setRange(0, 0);
    progress->setMaximumWidth(200);
    auto* progressBox = new QWidget;
    auto* progressRow = new QHBoxLayout(progressBox);
    progressRow->addWidget(progress, 0, Qt::AlignCenter);
    _progress = progressBox;
    root->addWidget(progressBox, 1);

    // The containers go in place before they are filled: a widget that moves into a
    // styled parent re-styles everything under it, once per level it climbs.
    auto* outer = new QScrollArea;
    outer->setFrameShape(QFrame::NoFrame);
    outer->setWidgetResizable(true);
    outer->setObjectName(QStringLiteral("tpBody"));
    root->addWidget(outer, 1);
    // _body also marks the page as built: _refresh() and minimumSizeHint() test it for null before
    // they touch the widgets made here.
    _body = new QWidget;
    _bodyLayout = new QBoxLayout(QBoxLayout::LeftToRight, _body);
    _bodyLayout->setContentsMargins(16, 16, 16, 16);
    _bodyLayout->setSpacing(16);
    outer->setWidget(_body);
    _card = _scriptCard();
    // The card has to be the first item in this layout, because _applyLayout() changes its stretch
    // by index 0.
    _bodyLayout->addWidget(_card, 1);
    _controlsScroll = new QScrollArea;
    _controlsScroll->setFrameShape(QFrame::NoFrame);
    _controlsScroll->setWidgetResizable(true);
    _controlsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _bodyLayout->addWidget(_controlsScroll, 0);
    _controlsScroll->setWidget(_controlsColumn());

    _messageBar = new QLabel;
    _messageBar->setWordWrap(true);
    ThemedStyle::set(_messageBar,
        QStringLiteral("background: @inverseSurface; color: @onInverseSurface; padding: 10px 16px; font-size: 13px;"));
    _messageBar->hide();
    root->addWidget(_messageBar);
    // One start of the timer hides the bar once. The label is the receiver of the connection, so
    // the connection ends with the label.
    _messageTimer.setSingleShot(true);
    connect(&_messageTimer, &QTimer::timeout, _messageBar, &QLabel::hide);

    // Both calls use widgets made above, so they come last. The layout goes first because
    // _refresh() reads _twoColumns to decide whether the controls need a new minimum height.
    _applyLayout();
    _refresh();
}

// Switches the same widgets between two arrangements without rebuilding them. Each branch must
// undo the size limits the other one set: setFixedHeight(320) pins both the minimum and maximum
// height of the card, and setFixedWidth(380) does the same for the width of the controls.
void TeleprompterPcScreen::_applyLayout()
{
    _twoColumns = width() >= kTpTwoColumnsFrom;
    if (_twoColumns) {
        _bodyLayout->setDirection(QBoxLayout::LeftToRight);
        _bodyLayout->setStretch(0, 1);
        // Lifts the 320 pixel height left by the one-column branch, so the card can fill the
        // height of the page again.
        _card->setMinimumHeight(0);
        _card->setMaximumHeight(QWIDGETSIZE_MAX);
        _controlsScroll->setFixedWidth(380);
        _controlsScroll->setMinimumHeight(0);
        _controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        // One column that scrolls as a whole: the controls take their full height.
        _bodyLayout->setDirection(QBoxLayout::TopToBottom);
        // Stacked, the card has a fixed height, so it gets no share of the spare space.
        _bodyLayout->setStretch(0, 0);
        _card->setFixedHeight(320);
        // Lifts the fixed 380 pixels of the two-column branch, so the controls can use the full
        // width under the card.
        _controlsScroll->setMinimumWidth(0);
        _controlsScroll->setMaximumWidth(QWIDGETSIZE_MAX);
        _controlsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With the inner scroll area as tall as its content it has nothing left to scroll, and the
        // outer area scrolls the card and the controls together. The height is a snapshot, which
        // is why _refresh() sets it again when rows appear or vanish.
        _controlsScroll->setMinimumHeight(_controlsScroll->widget()->sizeHint().height());
    }
}

// A scroll area asks for little room however wide its content is, so the width comes from the body
// itself plus one scroll bar. With a body that needs 600 pixels and a bar of 16, the page asks for
// at least 616. The height is left alone, since the body can scroll vertically.
QSize TeleprompterPcScreen::minimumSizeHint() const
{
    QSize hint = QWidget::minimumSizeHint();
    if (_body)
        hint.setWidth(std::max(hint.width(), _body->minimumSizeHint().width()
                                                 + style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    return hint;
}

// Lays the page out again only when the width crosses the limit. Going from 1000 to 950 changes
// nothing; going from 950 to 850 turns two columns into one.
void TeleprompterPcScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if ((width() >= kTpTwoColumnsFrom) != _twoColumns)
        _applyLayout();
}

// Looks through the whole widget tree below the page by object name, for example "tpTransportSlot"
// from _controlsColumn(). The result is null if no widget has that name, so callers have to check
// it.
QWidget* TeleprompterPcScreen::controlsSlot(const char* name) const
{
    return findChild<QWidget*>(QString::fromLatin1(name));
}

// Brings the widgets into line with the page's fields. Handlers change a field first and then call
// this, so the fields are the source and the widgets a copy. It can run often: the refreshers
// either block signals or set states whose signals the page does not listen to.
void TeleprompterPcScreen::_refresh()
{
    // Before _build() there are no widgets, so an early call does nothing.
    if (!_body)
        return;
    _progress->setVisible(_loading);
    // The outer scroll area is not kept in a member, so it is found by the name _build() gave it.
    findChild<QScrollArea*>(QStringLiteral("tpBody"))->setVisible(!_loading);
    _titleClose->setVisible(_open);
    static_cast<QPushButton*>(_titleClose)
        ->setText(_windowed ? QStringLiteral("Close teleprompter window") : QStringLiteral("Close teleprompter screen"));
    _counts->setText(QString::number(_words()) + QStringLiteral(" words  \u00B7  ") + _readingTime()
                     + QStringLiteral(" at ") + tpWhole(_wpm) + QStringLiteral(" wpm"));
    _rundownStrip->setVisible(!_rundown.isEmpty());
    {
        // Emptying and refilling the list changes its current index several times. The block keeps
        // those steps from going out as currentIndexChanged; the page's own connection is to
        // activated, which follows a user's choice.
        const QSignalBlocker block(_rundownList);
        _rundownList->clear();
        for (int i = 0; i < _rundown.size(); ++i)
            _rundownList->addItem(QString::number(i + 1) + QStringLiteral(".  ") + _rundown.at(i).title);
        _rundownList->setCurrentIndex(_rundownAt);
    }
    // _rundownAt counts from 0 and the label from 1. With _rundownAt at 2 in a list of five this
    // reads "3 / 5" and both arrows work; at 0 the previous button is off, at 4 the next one.
    _rundownPos->setText(QString::number(_rundownAt + 1) + QStringLiteral(" / ") + QString::number(_rundown.size()));
    _prevButton->setEnabled(_rundownAt > 0);
    // The size is a signed number, so for an empty list this compares with -1 and the button is
    // off.
    _nextButton->setEnabled(_rundownAt < _rundown.size() - 1);
    // Runs the functions the section builders registered, in the order the sections were built.
    // They hold plain pointers to their widgets, so those widgets must live as long as the list
    // does.
    for (const auto& refresh : _refreshers)
        refresh();
    // A refresher may have shown or hidden rows, such as the countdown style or the cue line
    // position. In one column the fixed minimum height must follow, or the lower sections would be
    // cut off or leave a gap.
    if (!_twoColumns)
        _controlsScroll->setMinimumHeight(_controlsScroll->widget()->sizeHint().height());
}

// ---- script card -----------------------------------------------------------------------

QWidget* TeleprompterPcScreen::_scriptCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("tpScriptCard"));
    ThemedStyle::set(card, QStringLiteral("QFrame#tpScriptCard { border: 1px solid @outlineVariant; border-radius: 8px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 12);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Script"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    header->addWidget(heading);
    _counts = new QLabel;
    _counts->setObjectName(QStringLiteral("tpCounts"));
    ThemedStyle::set(_counts, QStringLiteral("color: @onSurfaceVariant;"));
    header->addWidget(_counts, 1);
    auto* open = new QPushButton(QStringLiteral("Open file"));
    open->setObjectName(QStringLiteral("tpOpenFile"));
    open->setIcon(GlyphIcons::roleIcon(QStringLiteral("\U0001F4C2"), 16, &ThemeColors::primary));
    open->setFlat(true);
    // The handler is a plain function that cannot co_await, so the task goes to _detach(). The
    // other buttons that start a task do the same.
    connect(open, &QPushButton::clicked, this, [this] { _detach(_openTextFile()); });
    header->addWidget(open);
    layout->addLayout(header);
    layout->addWidget(_rundownBar());

    _script = new QPlainTextEdit;
    _script->installEventFilter(this);
    _script->setObjectName(QStringLiteral("tpEditor"));
    QFont font = _script->font();
    font.setPixelSize(15);
    _script->setFont(font);
    _script->setPlaceholderText(
        QStringLiteral("Type or paste the script here.\n\n## Section title     [note for the talent]     [PAUSE]"));
    connect(_script, &QPlainTextEdit::textChanged, this, [this] {
        // While _settingText is set, a change of text is not passed on. This lets the page put a
        // script into the editor without it being handled as typing.
        if (!_settingText)
            _onScriptChanged(_script->toPlainText());
    });
    layout->addWidget(_script, 1);
    return card;
}

// Builds the strip for moving between scripts. Its list, position label and arrow states are left
// blank here and filled by _refresh(), which also hides the whole strip while the rundown is
// empty.
QWidget* TeleprompterPcScreen::_rundownBar()
{
    _rundownStrip = new QFrame;
    _rundownStrip->setObjectName(QStringLiteral("tpRundown"));
    ThemedStyle::set(_rundownStrip, QStringLiteral("QFrame#tpRundown { background: rgba(120,140,170,0.14); "
                                                "border-radius: 6px; }"));
    auto* row = new QHBoxLayout(_rundownStrip);
    row->setContentsMargins(6, 4, 6, 4);
    _prevButton = new QPushButton;
    _prevButton->setToolTip(QStringLiteral("Previous script"));
    _prevButton->setIcon(GlyphIcons::roleStandardIcon(QStyle::SP_MediaSkipBackward, &ThemeColors::onPrimary));
    // _refresh() disables this button at index 0, and the next button at the last index, so a
    // click asks for a script inside the list.
    connect(_prevButton, &QPushButton::clicked, this, [this] { _detach(_goScript(_rundownAt - 1)); });
    row->addWidget(_prevButton);
    _rundownList = new QComboBox;
    _rundownList->setObjectName(QStringLiteral("tpRundownList"));
    // The width follows the minimum of 8 characters set below and not the longest title, so a long
    // script name cannot push the card wider.
    _rundownList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _rundownList->setMinimumContentsLength(8);
    // Connected to activated and not currentIndexChanged, so it runs when a user picks an entry
    // and not when code sets the index. It is also sent when the entry already shown is picked
    // again.
    connect(_rundownList, &QComboBox::activated, this, [this](int i) { _detach(_goScript(i)); });
    row->addWidget(_rundownList, 1);
    _rundownPos = tpSmallGrey(QString());
    _rundownPos->setWordWrap(false);
    row->addWidget(_rundownPos);
    _nextButton = new QPushButton;
    _nextButton->setToolTip(QStringLiteral("Next script"));
    _nextButton->setIcon(GlyphIcons::roleStandardIcon(QStyle::SP_MediaSkipForward, &ThemeColors::onPrimary));
    connect(_nextButton, &QPushButton::clicked, this, [this] { _detach(_goScript(_rundownAt + 1)); });
    row->addWidget(_nextButton);
    auto* add = new QPushButton(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("tpNewScript"));
    add->setToolTip(QStringLiteral("New script"));
    add->setFixedWidth(32);
    connect(add, &QPushButton::clicked, this, [this] { _detach(_addScript()); });
    row->addWidget(add);
    auto* more = new QToolButton;
    more->setText(QStringLiteral("More"));
    // The button has no action of its own; a press opens the menu straight away.
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the menu's parent and the menu is
    // deleted with it.
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Rename"), this, [this] { _detach(_renameScript()); });
    menu->addAction(QStringLiteral("Remove"), this, [this] { _detach(_deleteScript()); });
    more->setMenu(menu);
    row->addWidget(more);
    return _rundownStrip;
}

// The order of the calls is the order on screen. Building the sections also registers their
// refreshers, so the widgets show real values only after the next _refresh(), which _build() calls
// at its end.
QWidget* TeleprompterPcScreen::_controlsColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // Slots the output control fills: the transport bar, "Open teleprompter" and hotkeys.
    auto slot = [layout](const char* name) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        // A hidden widget takes no room and no spacing in the layout, so a slot that stays empty
        // leaves no gap. _buildOpenSection() and _buildHotkeySection() show their slot once it is
        // filled.
        w->hide();
        layout->addWidget(w);
        return w;
    };
    _buildTransportBar(slot("tpTransportSlot"));
    _buildOpenSection(slot("tpOpenSlot"));
    layout->addWidget(_readingSection());
    layout->addWidget(_lookSection());
    layout->addWidget(_mirrorSection());
    _buildHotkeySection(slot("tpHotkeySlot"));
    layout->addWidget(_remoteSection());
    // Takes up the spare height when the column is taller than its sections, which would otherwise
    // be spread apart.
    layout->addStretch();
    return column;
}

// Builds a labelled slider over a range of doubles. onDrag puts the new value into the page's
// field at each step, and onEnd stores and sends it once the drag is over, so a long drag does not
// write a setting per pixel. valueText and value read the field back. max must be greater than
// min, since the refresher divides by their difference.
QWidget* TeleprompterPcScreen::_slider(QVBoxLayout* into, const QString& label, std::function<QString()> valueText,
                                       double min, double max, int divisions, std::function<double()> value,
                                       std::function<void(double)> onDrag, std::function<void()> onEnd,
                                       const QString& help)
{
    auto* row = new QWidget;
    // The visible label is also the object name, so changing the wording changes the name a lookup
    // has to use.
    row->setObjectName(label);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(label));
    top->addStretch();
    auto* shown = new QLabel;
    top->addWidget(shown);
    layout->addLayout(top);
    // QSlider works in whole steps. 0 divisions stands for a nearly smooth slider of 1000: the
    // font size from 24 to 200 then moves by 0.176 at a time, while the speed from 1 to 260 has
    // 259 steps of exactly 1.
    const int steps = divisions > 0 ? divisions : 1000;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, steps);
    layout->addWidget(slider);
    if (!help.isEmpty())
        layout->addWidget(tpSmallGrey(help));
    into->addWidget(row);
    // The product is a double before it is divided, so no fraction is lost. For the text width,
    // from 0.4 to 1 in 12 steps, step 6 gives 0.4 + 0.6 * 6 / 12 = 0.7.
    auto toValue = [=](int v) { return min + (max - min) * v / steps; };
    connect(slider, &QSlider::valueChanged, this, [=](int v) {
        // The field has to change before the next line, because valueText() reads it from there.
        onDrag(toValue(v));
        shown->setText(valueText());
        // A keyboard or wheel step is a whole drag of its own.
        if (!slider->isSliderDown())
            onEnd();
    });
    // Ends a mouse drag. During the drag the slider counts as down, so the handler above leaves
    // onEnd to this one.
    connect(slider, &QSlider::sliderReleased, this, [=] { onEnd(); });
    _refreshers.push_back([=] {
        shown->setText(valueText());
        // A refresh can arrive while the user holds the handle. The handle is then left where it
        // is and not pulled back to the stored value.
        if (!slider->isSliderDown()) {
            // Without the block, setValue() would run the handler above: it would overwrite the
            // field with the value rounded to a step and call onEnd, which for most sliders leads
            // back into _refresh().
            const QSignalBlocker block(slider);
            // The reverse of toValue, for a value first forced into the range. A text width of
            // 0.75 gives 0.35 / 0.6 * 12 = 7. A stored 0.72 gives 6.4 and the handle goes to step
            // 6, but the field and the label keep 0.72.
            slider->setValue(int(std::lround((std::clamp(value(), min, max) - min) / (max - min) * steps)));
        }
    });
    return row;
}

// ---- "Reading" -------------------------------------------------------------------------

QWidget* TeleprompterPcScreen::_readingSection()
{
    QVBoxLayout* rows = nullptr;
    QFrame* box = tpSection(QStringLiteral("Reading"), &rows);
    // During a drag only _wpm and the slider's own label change. The word count line with its
    // reading time follows in _endSpeed().
    _slider(rows, QStringLiteral("Speed"), [this] { return tpWhole(_wpm) + QStringLiteral(" wpm"); }, 1, 260, 259,
            [this] { return _wpm; }, [this](double v) { _wpm = v; }, [this] { _endSpeed(); },
            QStringLiteral("A news read is usually 130 to 160."));
    _slider(
        rows, QStringLiteral("Countdown before it starts"),
        [this] { return _countdown == 0 ? QStringLiteral("Off") : QString::number(_countdown) + QStringLiteral(" s"); },
        0, 10, 10, [this] { return double(_countdown); }, [this](double v) { _countdown = int(std::lround(v)); },
        [this] { _endCountdown(); });

    auto* styles = new QWidget;
    styles->setObjectName(QStringLiteral("tpCountdownStyle"));
    auto* styleRows = new QVBoxLayout(styles);
    styleRows->setContentsMargins(0, 0, 0, 0);
    styleRows->addWidget(new QLabel(QStringLiteral("Countdown style")));
    auto* styleRow = new QHBoxLayout;
    styleRows->addLayout(styleRow);
    auto* group = new QButtonGroup(styles);
    // The first text is shown on the button, the second is what is kept in _countdownStyle and
    // stored. The shown texts are read as UTF-8 because of the dots.
    const std::pair<const char*, const char*> choices[] = {
        {"3 2 1", "numbers"}, {"Ready Set Go", "words"}, {"\u25CF\u25CF\u25CF", "dots"}};
    for (const auto& [text, value] : choices) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        button->setMinimumWidth(44);
        tpChoiceLook(button);
        button->setObjectName(QStringLiteral("tpStyle_") + QString::fromLatin1(value));
        group->addButton(button);
        styleRow->addWidget(button);
        const QString v = QString::fromLatin1(value);
        connect(button, &QPushButton::clicked, this, [this, v] { _chooseCountdownStyle(v); });
        // An exclusive group ignores setChecked(false) on the button that is down. Going from
        // "numbers" to "words", the first button stays down until the second is checked, and that
        // releases it.
        _refreshers.push_back([this, button, v] { button->setChecked(_countdownStyle == v); });
    }
    rows->addWidget(styles);
    // With the countdown at 0 there is nothing to style, so the row of choices is hidden.
    _refreshers.push_back([this, styles] { styles->setVisible(_countdown >= 1); });

    auto* loop = new QCheckBox(QStringLiteral("Start again at the end"));
    // Uses clicked and not toggled: the setChecked() in the refresher sends toggled but not
    // clicked, so a refresh does not store the setting again. The other checkboxes connected to
    // clicked rely on this too.
    connect(loop, &QCheckBox::clicked, this, [this](bool on) { _setLoop(on); });
    _refreshers.push_back([this, loop] { loop->setChecked(_loop); });
    rows->addWidget(loop);
    return box;
}

// Runs when a speed drag ends or after a single key or wheel step. _wpm already holds the new
// value.
void TeleprompterPcScreen::_endSpeed()
{
    _detach(TeleprompterPcService::setWpm(_wpm));
    // A running output needs its new pace now, in pixels per second and not in words per minute.
    // When nothing plays, storing the value is enough here.
    if (_playing)
        _detach(TeleprompterPcService::setSpeed(_pixelsPerSecond()));
    _syncLive();
    _pushInfo();
    _refresh();
}

void TeleprompterPcScreen::_endCountdown()
{
    _detach(TeleprompterPcService::setCountdown(_countdown));
    _syncLive();
    _refresh();
}

void TeleprompterPcScreen::_chooseCountdownStyle(const QString& style)
{
    _countdownStyle = style;
    _detach(TeleprompterPcService::setCountdownStyle(style));
    _syncLive();
    _refresh();
}

void TeleprompterPcScreen::_setLoop(bool on)
{
    _loop = on;
    _detach(TeleprompterPcService::setLoopSetting(on));
    // The setting is stored either way, but it is sent only while an output is open. _pushLook()
    // sends it again together with the rest of the look.
    if (_open)
        _detach(TeleprompterPcService::pushLoop(on));
    _refresh();
}

// ---- "Text" ----------------------------------------------------------------------------

QWidget* TeleprompterPcScreen::_lookSection()
{
    QVBoxLayout* rows = nullptr;
    QFrame* box = tpSection(QStringLiteral("Text"), &rows);

    auto* font = new QPushButton;
    font->setObjectName(QStringLiteral("tpFont"));
    font->setFlat(true);
    font->setStyleSheet(QStringLiteral("text-align: left;"));
    connect(font, &QPushButton::clicked, this, [this] { _detach(_pickFont()); });
    // An empty family is shown as "Default". _pickFont() has to name a real font to start from,
    // and uses Roboto in that case.
    _refreshers.push_back([this, font] {
        font->setText(QStringLiteral("Font:  ") + (_fontFamily.isEmpty() ? QStringLiteral("Default") : _fontFamily)
                      + QStringLiteral("   \u203A"));
    });
    rows->addWidget(font);

    auto* colours = new QHBoxLayout;
    colours->addWidget(new QLabel(QStringLiteral("Text colour")));
    auto* textSwatch = new TpSwatch([this] { return _textColor; });
    textSwatch->setObjectName(QStringLiteral("tpTextColour"));
    connect(textSwatch, &QToolButton::clicked, this, [this] { _detach(_pickColour(true)); });
    colours->addWidget(textSwatch);
    colours->addStretch();
    colours->addWidget(new QLabel(QStringLiteral("Background")));
    auto* bgSwatch = new TpSwatch([this] { return _bgColor; });
    bgSwatch->setObjectName(QStringLiteral("tpBgColour"));
    connect(bgSwatch, &QToolButton::clicked, this, [this] { _detach(_pickColour(false)); });
    colours->addWidget(bgSwatch);
    // The swatches read their colour while painting, so asking for a repaint is all they need.
    _refreshers.push_back([textSwatch, bgSwatch] {
        textSwatch->update();
        bgSwatch->update();
    });
    rows->addLayout(colours);

    // Adds one row of exclusive buttons. The lambda itself captures by reference and is used only
    // inside this function, but what it connects and registers copies choose, current and value,
    // because those outlive the call.
    auto choiceRow = [&](const QString& label, std::vector<std::pair<QString, QString>> choices,
                         std::function<QString()> current, std::function<void(QString)> choose) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label));
        row->addStretch();
        // Each row gets a group of its own. With a shared group, choosing a direction would
        // release the chosen alignment.
        auto* group = new QButtonGroup(box);
        for (const auto& [text, value] : choices) {
            auto* button = new QPushButton(text);
            button->setMinimumWidth(44);
            tpChoiceLook(button);
            button->setObjectName(QStringLiteral("tpChoice_") + value);
            group->addButton(button);
            row->addWidget(button);
            connect(button, &QPushButton::clicked, this, [choose, value] { choose(value); });
            _refreshers.push_back([button, current, value] { button->setChecked(current() == value); });
        }
        rows->addLayout(row);
    };
    choiceRow(QStringLiteral("Alignment"), {{QStringLiteral("Left"), QStringLiteral("left")},
                                            {QStringLiteral("Centre"), QStringLiteral("center")}},
              [this] { return _align; }, [this](const QString& v) { _chooseAlign(v); });
    choiceRow(QStringLiteral("Direction"),
              {{QStringLiteral("Auto"), QStringLiteral("auto")},
               {QStringLiteral("L \u2192 R"), QStringLiteral("ltr")},
               {QStringLiteral("R \u2192 L"), QStringLiteral("rtl")}},
              [this] { return _direction; }, [this](const QString& v) { _chooseDirection(v); });

    _slider(rows, QStringLiteral("Font size"), [this] { return tpWhole(_fontSize); }, 24, 200, 0,
            [this] { return _fontSize; }, [this](double v) { _fontSize = v; },
            [this] {
                _detach(TeleprompterPcService::setFontSize(_fontSize));
                _endLayoutSlider();
            });
    // 20 steps from 1 to 3 are 0.1 each, which matches the one decimal shown.
    _slider(rows, QStringLiteral("Line spacing"), [this] { return QString::number(_lineHeight, 'f', 1); }, 1, 3, 20,
            [this] { return _lineHeight; }, [this](double v) { _lineHeight = v; },
            [this] {
                _detach(TeleprompterPcService::setLineHeight(_lineHeight));
                _endLayoutSlider();
            });
    _slider(rows, QStringLiteral("Text width"),
            [this] { return tpWhole(_textWidth * 100) + QLatin1Char('%'); }, 0.4, 1, 12,
            [this] { return _textWidth; }, [this](double v) { _textWidth = v; },
            [this] {
                _detach(TeleprompterPcService::setTextWidth(_textWidth));
                _endLayoutSlider();
            },
            QStringLiteral("Narrower lines are easier to read down the lens."));

    auto* cue = new QCheckBox(QStringLiteral("Cue line"));
    cue->setObjectName(QStringLiteral("tpCueLine"));
    connect(cue, &QCheckBox::clicked, this, [this](bool on) { _setCueLine(on); });
    _refreshers.push_back([this, cue] { cue->setChecked(_cueLine); });
    rows->addWidget(cue);
    rows->addWidget(tpSmallGrey(QStringLiteral("A marker to keep your eyes on")));
    // 16 steps from 0.1 to 0.9 are 5% each. The row is kept so that the next refresher can hide
    // label and slider together while the cue line is off.
    QWidget* cuePos = _slider(
        rows, QStringLiteral("Cue line position"),
        [this] { return tpWhole(_cuePos * 100) + QStringLiteral("% down"); }, 0.1, 0.9, 16,
        [this] { return _cuePos; }, [this](double v) { _cuePos = v; }, [this] { _endCuePos(); });
    _refreshers.push_back([this, cuePos] { cuePos->setVisible(_cueLine); });
    return box;
}

// Shared end of the font size, line spacing and text width sliders, called after they have stored
// their value. These settings change how the text is laid out, so they go out with the script and
// not through _pushLook().
void TeleprompterPcScreen::_endLayoutSlider()
{
    _refresh();
    _detach(_pushScript(true));
}

void TeleprompterPcScreen::_chooseAlign(const QString& align)
{
    _align = align;
    _refresh();
    _detach(TeleprompterPcService::setAlign(align));
    _detach(_pushScript(true));
}

void TeleprompterPcScreen::_chooseDirection(const QString& direction)
{
    _direction = direction;
    _refresh();
    _detach(TeleprompterPcService::setDirection(direction));
    _detach(_pushScript(true));
}

// The cue line does not affect the layout of the text, so the script is not sent again.
void TeleprompterPcScreen::_setCueLine(bool on)
{
    _cueLine = on;
    _refresh();
    _detach(TeleprompterPcService::setCueLine(on));
    _pushLook();
}

// There is no _refresh() here: the slider updated its own label during the drag, and no other
// control on the page shows this value.
void TeleprompterPcScreen::_endCuePos()
{
    _detach(TeleprompterPcService::setCuePosition(_cuePos));
    _pushLook();
}

QCoro::Task<void> TeleprompterPcScreen::_pickFont()
{
    // The page can be destroyed while the dialog is open. The pointer turns null in that case, and
    // the code after the co_await can tell.
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QString> family
        = co_await _hooks.pickFont(this, _fontFamily.isEmpty() ? QStringLiteral("Roboto") : _fontFamily);
    // The order matters: _disposed is a member and may be read only once self has shown that the
    // page still exists. An empty result means no font was chosen, and nothing changes.
    if (!family || !self || _disposed)
        co_return;
    _fontFamily = *family;
    _refresh();
    _detach(TeleprompterPcService::setFontFamily(*family));
    co_await _pushScript(true);
}

// One routine for both swatches; text selects the text colour, otherwise it is the background. As
// in _pickFont(), members may be touched after the wait only when self is still set.
QCoro::Task<void> TeleprompterPcScreen::_pickColour(bool text)
{
    QPointer<TeleprompterPcScreen> self(this);
    const std::optional<QColor> colour
        = co_await _hooks.pickColour(this, QColor::fromRgba(text ? _textColor : _bgColor));
    if (!colour || !self || _disposed)
        co_return;
    // rgba() includes the alpha part, so a half-transparent choice is kept as such.
    const quint32 argb = colour->rgba();
    if (text) {
        _textColor = argb;
        _detach(TeleprompterPcService::setTextColor(argb));
    } else {
        _bgColor = argb;
        _detach(TeleprompterPcService::setBgColor(argb));
        // The background is part of what _pushLook() sends, while the text colour is not and goes
        // out only with the script below.
        _pushLook();
    }
    _refresh();
    co_await _pushScript(true);
}

// ---- "Mirror" --------------------------------------------------------------------------

QWidget* TeleprompterPcScreen::_mirrorSection()
{
    QVBoxLayout* rows = nullptr;
    QFrame* box = tpSection(QStringLiteral("Mirror"), &rows);
    const std::tuple<const char*, const char*, bool> flips[] = {
        {"Flip left to right", "For a glass teleprompter", true}, {"Flip top to bottom", "For an overhead mount", false}};
    for (const auto& [text, help, horizontal] : flips) {
        auto* flip = new QCheckBox(QString::fromLatin1(text));
        // A plain copy for the two lambdas, which outlive the loop and the array it runs over.
        const bool h = horizontal;
        connect(flip, &QCheckBox::clicked, this, [this, h](bool on) { _setMirror(h, on); });
        _refreshers.push_back([this, flip, h] { flip->setChecked(h ? _mirrorH : _mirrorV); });
        rows->addWidget(flip);
        rows->addWidget(tpSmallGrey(QString::fromLatin1(help)));
    }
    return box;
}

// The two directions are independent flags, so both may be on, which turns the picture by 180
// degrees.
void TeleprompterPcScreen::_setMirror(bool horizontal, bool on)
{
    (horizontal ? _mirrorH : _mirrorV) = on;
    _detach(horizontal ? TeleprompterPcService::setMirrorH(on) : TeleprompterPcService::setMirrorV(on));
    _pushLook();
    _refresh();
}

// Sends the whole look and not just the part that changed, so callers need not say what they
// touched. Without an open output it does nothing; the values remain in the fields and settings.
void TeleprompterPcScreen::_pushLook()
{
    if (!_open)
        return;
    _detach(TeleprompterPcService::pushMirror(_mirrorH, _mirrorV));
    _detach(TeleprompterPcService::pushBackground(_bgColor));
    // Position 0 stands for no cue line. The slider runs from 0.1 to 0.9, so a position picked
    // there cannot be mistaken for it.
    _detach(TeleprompterPcService::pushCueLine(kTpCueColour, _cueLine ? _cuePos : 0));
    _detach(TeleprompterPcService::pushLoop(_loop));
    // The height of one line of text: a font size of 60 with a line spacing of 1.5 gives 90.
    _detach(TeleprompterPcService::pushLineStep(_fontSize * _lineHeight));
}

// ---- "Phone remote" --------------------------------------------------------------------

QWidget* TeleprompterPcScreen::_remoteSection()
{
    QVBoxLayout* rows = nullptr;
    QFrame* box = tpSection(QStringLiteral("Phone remote"), &rows);
    auto* toggle = new QCheckBox(QStringLiteral("Control from a phone"));
    toggle->setObjectName(QStringLiteral("tpRemote"));
    connect(toggle, &QCheckBox::clicked, this, [this](bool on) { _setRemote(on); });
    rows->addWidget(toggle);
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("tpRemoteError"));
    error->setWordWrap(true);
    ThemedStyle::set(error, QStringLiteral("color: @error; font-size: 12px;"));
    rows->addWidget(error);

    auto* shown = new QWidget;
    auto* row = new QHBoxLayout(shown);
    row->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame;
    frame->setFixedSize(120, 120);
    frame->setObjectName(QStringLiteral("tpQrBox"));
    // A code is read dark on white, in either appearance.
    frame->setStyleSheet(QStringLiteral("QFrame#tpQrBox { background: white; border: 1px solid #8a8f98; }"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    _qr = new QrPainter;
    frameLayout->addWidget(_qr);
    row->addWidget(frame);
    auto* info = new QVBoxLayout;
    info->addWidget(tpSmallGrey(QStringLiteral("Scan on a phone on the same Wi-Fi")));
    auto* link = new QLabel;
    link->setObjectName(QStringLiteral("tpRemoteLink"));
    // Lets the address be selected with the mouse and copied, for a phone that cannot scan the
    // code.
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    link->setWordWrap(true);
    info->addWidget(link);
    info->addWidget(tpSmallGrey(QStringLiteral("PIN")));
    auto* pin = new QLabel;
    pin->setObjectName(QStringLiteral("tpRemotePin"));
    pin->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 900; letter-spacing: 6px;"));
    info->addWidget(pin);
    info->addStretch();
    row->addLayout(info, 1);
    rows->addWidget(shown);

    // The state belongs to the shared server and not to a field of the page, so it is asked again
    // on each refresh.
    _refreshers.push_back([=, this] {
        TeleprompterRemoteServer& server = TeleprompterRemoteServer::instance();
        // Shows whether the server really runs. If it did not start, the tick the user just set is
        // taken away again and the error text can say why.
        toggle->setChecked(server.running());
        error->setVisible(server.errorText().has_value());
        error->setText(server.errorText().value_or(QString()));
        shown->setVisible(server.running());
        // The address and PIN are read only from a running server. Once it stops, the old texts
        // stay in the labels, but the block that holds them is hidden.
        if (server.running()) {
            _qr->setText(server.url());
            link->setText(server.url());
            pin->setText(server.pin());
        }
    });
    return box;
}

// The checkbox has already changed when this runs. The closing _refresh() sets it to what the
// server reports, which may differ from the click.
void TeleprompterPcScreen::_setRemote(bool on)
{
    TeleprompterRemoteServer& server = TeleprompterRemoteServer::instance();
    if (on) {
        server.start();
        // Comes after start(), so that the newly started server gets the page's present state and
        // not only the next change.
        _syncLive();
        _makeRemotePreview();
    } else {
        server.stop();
    }
    if (_alive())
        _refresh();
}

// ---- open teleprompter -----------------------------------------------------------------

void TeleprompterPcScreen::_buildOpenSection(QWidget* slot)
{
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* rows = nullptr;
    layout->addWidget(tpSection(QStringLiteral("Open teleprompter"), &rows));
    // The rows sit in a widget of their own, so they can be thrown away and made again without
    // touching the heading.
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(list);
    // The monitors arrive with the page's load; the rows are made again then.
    _refreshers.push_back([this, listLayout, shown = std::make_shared<int>(-1)] {
        // The rows are rebuilt only when the number of monitors differs from the last run. The
        // counter starts at -1, which no list size equals, so the first refresh builds them even
        // when the list is empty. It is a shared_ptr because a lambda that is not mutable cannot
        // change a captured int.
        if (*shown == _monitors.size())
            return;
        *shown = int(_monitors.size());
        // takeAt() hands the item over to the caller, but deleting a layout item does not delete
        // the widget it holds. Both are deleted, or the old rows would stay on screen.
        while (QLayoutItem* item = listLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // With several monitors there is a row for each, offering a window or full screen. With
        // one or none, a single button below opens a window.
        if (_monitors.size() > 1) {
            for (const QVariantMap& m : std::as_const(_monitors)) {
                // Copied into the click handlers by value, so a row keeps its monitor even after
                // _monitors has been replaced.
                const QString id = m.value(QStringLiteral("id")).toString();
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                auto* icon = new QLabel;
                icon->setPixmap(style()
                                    ->standardIcon(m.value(QStringLiteral("primary")).toBool() ? QStyle::SP_ComputerIcon
                                                                                              : QStyle::SP_DesktopIcon)
                                    .pixmap(20, 20));
                h->addWidget(icon);
                const QString name = m.value(QStringLiteral("name")).toString();
                // The label is rich text because of the line break and the small print, so the
                // name must be escaped; a "<" in it would otherwise be read as the start of a tag.
                // The grey is written into the text here and stays as it is until the rows are
                // built again.
                auto* label = new QLabel(
                    (name.isEmpty() ? QStringLiteral("Screen") : name.toHtmlEscaped()) + QStringLiteral("<br><small style='color:%1'>").arg(AppTheme::current().colors.onSurfaceVariant.name())
                    + QString::number(m.value(QStringLiteral("width")).toInt()) + QStringLiteral(" \u00D7 ")
                    + QString::number(m.value(QStringLiteral("height")).toInt()) + QStringLiteral("</small>"));
                h->addWidget(label, 1);
                auto* window = new QPushButton(QStringLiteral("Window"));
                window->setFlat(true);
                connect(window, &QPushButton::clicked, this, [this, id] { _detach(_openOn(id, true)); });
                h->addWidget(window);
                auto* full = new QPushButton(QStringLiteral("Full screen"));
                full->setDefault(true);
                connect(full, &QPushButton::clicked, this, [this, id] { _detach(_openOn(id)); });
                h->addWidget(full);
                listLayout->addWidget(row);
            }
            return;
        }
        // Words alone: the style's window icon is drawn dark whatever the button's ground.
        auto* open = new QPushButton(QStringLiteral("Open teleprompter"));
        open->setObjectName(QStringLiteral("tpOpenOutput"));
        // The first monitor's id, read when the button is made and kept in its handler.
        const QString id = _monitors.isEmpty() ? QString() : _monitors.first().value(QStringLiteral("id")).toString();
        connect(open, &QPushButton::clicked, this, [this, id] { _detach(_openOn(id, true)); });
        listLayout->addWidget(open);
        auto* help = new QLabel(QStringLiteral("Opens a panel you can drag and resize."));
        ThemedStyle::set(help, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;"));
        listLayout->addWidget(help);
    });
    slot->show();
}

// ---- hotkeys ---------------------------------------------------------------------------

void TeleprompterPcScreen::_buildHotkeySection(QWidget* slot)
{
    auto* outer = new QVBoxLayout(slot);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* rows = nullptr;
    outer->addWidget(tpSection(QStringLiteral("Hotkeys"), &rows));
    auto* on = new QCheckBox(QStringLiteral("Hotkeys on"));
    on->setObjectName(QStringLiteral("tpHotkeysOn"));
    // This box uses toggled, which setChecked() also sends. The refresher therefore has to block
    // its signals, or showing the state would set it again.
    connect(on, &QCheckBox::toggled, this, [](bool checked) { LiveHotkeysOn::set(checked); });
    rows->addWidget(on);
    _refreshers.push_back([on] {
        const QSignalBlocker block(on);
        on->setChecked(LiveHotkeysOn::value());
    });
    // One row per action the service lists. The names are copied into strings that the handlers
    // keep, so they do not depend on the loop variable.
    for (const TeleprompterPcService::HotkeyAction& a : TeleprompterPcService::hotkeyActions()) {
        const QString action = QString::fromLatin1(a.action);
        const QString label = QString::fromLatin1(a.label);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("tpHotkey_") + action);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(label), 1);
        auto* failed = new QLabel;
        // The icon, like the combination button, has the same object name in every row. To find a
        // certain one, look for the row "tpHotkey_" plus the action first and search inside it.
        failed->setObjectName(QStringLiteral("tpHotkeyFailed"));
        failed->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
        failed->setToolTip(QStringLiteral("Used by another app"));
        h->addWidget(failed);
        auto* combo = new QPushButton;
        combo->setObjectName(QStringLiteral("tpHotkeyCombo"));
        connect(combo, &QPushButton::clicked, this, [this, action, label] { _detach(_recordHotkey(action, label)); });
        h->addWidget(combo);
        auto* clear = new QToolButton;
        clear->setIcon(GlyphIcons::roleStandardIcon(QStyle::SP_DialogResetButton, &ThemeColors::onSurfaceVariant));
        clear->setToolTip(QStringLiteral("Clear"));
        connect(clear, &QToolButton::clicked, this, [this, action] { _clearHotkey(action); });
        h->addWidget(clear);
        rows->addWidget(row);
        // Reads the combination and the failure mark by action. An action without an entry gives
        // an empty text, shown as "Set".
        _refreshers.push_back([this, action, failed, combo, clear] {
            const bool isFailed = _failedHotkeys.contains(action);
            const QString text = _hotkeys.value(action);
            failed->setVisible(isFailed);
            combo->setText(text.isEmpty() ? QStringLiteral("Set") : text);
            combo->setProperty("variant", "text");
            ThemedStyle::set(combo, isFailed ? QStringLiteral("color: @error; border: 1px solid @error; padding: 3px 8px;")
                                          : QString());
            // A new combination can be recorded only while hotkeys are on. Clearing depends just
            // on there being one, so it also works while they are off.
            combo->setEnabled(LiveHotkeysOn::value());
            clear->setEnabled(!text.isEmpty());
        });
    }
    auto* clicker = new QPushButton(QStringLiteral("Use a presenter clicker"));
    clicker->setObjectName(QStringLiteral("tpUseClicker"));
    connect(clicker, &QPushButton::clicked, this, [this] { _detach(_useClicker()); });
    rows->addWidget(clicker);
    slot->show();
}
