/*
 * Edits the lines of one text box: a draft field adds, splits or rewrites entries of textItems,
 * and further tabs supply recent and stock texts. The box is held by reference and changed in
 * place; the redraw methods then rebuild the views from it, and syncValueAndNotify renews
 * joinedText and tells the owner. editIndex_ names the line being edited, and when empty the draft
 * is a new line; deleting and moving lines adjust it. Once closed_ is set the editing operations
 * return early, and the coroutines test it after their wait.
 */
#include "app/widgets/text_edit_panel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

#include "app/models/project_defaults_service.h"
#include "app/models/template_input.h"
#include "app/utils/app_logger.h"
#include "app/services/font_service.h"
#include "app/services/recent_text_service.h"
#include "app/services/text_renderer.h"
#include "app/utils/color_parser.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/font_catalogue_delegate.h"
#include "app/widgets/notice.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/text_style_tool_bar.h"
#include "app/widgets/text_suggestion_list.h"
#include "app/widgets/themed_style.h"

namespace {

// A line's text on one row, cut with an ellipsis at the width the row gives it, whenever
// that width changes (the panel is built before it is laid out).
class TextPanelLineLabel : public QLabel {
public:
    TextPanelLineLabel(QString full, QWidget* parent) : QLabel(parent), full_(std::move(full)) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from the full text, not from the shown one, so a label that grows again gets its
        // words back. The floor of 20 covers widths before the row has been laid out.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(20, width())));
    }

private:
    QString full_;
};

constexpr int kTextPanelMessageMs = 4000;
const QString kTextPanelLimitMessage = QStringLiteral("Maximum 10 lines per box.");

QFont textPanelFace(const QFont& base, const QString& family, int weight, bool italic)
{
    // A font sized in points reports a pixel size of -1, so 13 is used instead. When the catalogue
    // has no face for the family, the base font carries on.
    QFont f = FontCatalogueDelegate::faceFont(family, base.pixelSize() > 0 ? base.pixelSize() : 13, weight, italic)
                  .value_or(base);
    // A family that FontService neither has a face for nor lists as preloaded is still asked for
    // by name.
    if (!FontService::face(family) && !FontService::isPreloadedFamily(family))
        f.setFamilies({family});
    // Set again after the lookup, because the fallback to the base font would otherwise lose the
    // wanted weight and slant.
    f.setWeight(QFont::Weight(weight));
    f.setItalic(italic);
    return f;
}

void setRowDirection(QLabel* label, const QString& text)
{
    const bool rtl = TextRenderer::containsRtl(text);
    label->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Absolute: a right-to-left widget would mirror a plain AlignRight to the left.
    label->setAlignment((rtl ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft) | Qt::AlignVCenter);
}

QToolButton* lineAction(const QString& name, const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Clicking the button does not take the focus from the draft field; handlers that want it gone
    // call dismissKeyboard themselves.
    b->setFocusPolicy(Qt::NoFocus);
    // applyLook's style sheet picks its colours by this property, so a button without it would
    // miss the panel's text colour.
    b->setProperty("panelInk", QStringLiteral("text"));
    return b;
}

} // namespace

const QStringList& TextEditPanel::stockTexts()
{
    // Built on first use and then shared. The stock list shows these texts in this order and
    // pickStock reads them by the same index.
    static const QStringList texts{
        QStringLiteral("Subscribe for more!"),  QStringLiteral("Like & Share"),
        QStringLiteral("Follow us on Instagram"), QStringLiteral("Link in Bio"),
        QStringLiteral("Watch till end!"),      QStringLiteral("Turn on notifications"),
        QStringLiteral("Comment below!"),       QStringLiteral("New video every week"),
        QStringLiteral("Share with friends"),   QStringLiteral("Tag someone who needs this"),
        QStringLiteral("Double tap if you agree"), QStringLiteral("Save this for later"),
        QStringLiteral("Don't miss this!"),     QStringLiteral("Stay tuned for more"),
        QStringLiteral("Limited time offer!"),  QStringLiteral("Swipe for more"),
        QStringLiteral("Check the link in description"), QStringLiteral("Join our community"),
        QStringLiteral("Happy Birthday!"),      QStringLiteral("Congratulations!"),
        QStringLiteral("Thank you!"),           QStringLiteral("Coming Soon"),
        QStringLiteral("Breaking News"),        QStringLiteral("Did you know?"),
        QStringLiteral("Fun Fact"),             QStringLiteral("Pro Tip"),
        QStringLiteral("Before vs After"),      QStringLiteral("Top 10"),
        QStringLiteral("Wait for it..."),
    };
    return texts;
}

// The callback becomes the first member of the options, so that member has to stay the close
// callback.
TextEditPanel::TextEditPanel(TemplateInput& input, std::function<void()> onChanged, std::function<void()> onClose,
                             QWidget* parent)
    : TextEditPanel(input, std::move(onChanged), TextEditPanelOptions{std::move(onClose)}, parent)
{
}

TextEditPanel::TextEditPanel(TemplateInput& input, std::function<void()> onChanged, TextEditPanelOptions options,
                             QWidget* parent)
    : QWidget(parent), input_(input), onChanged_(std::move(onChanged)), options_(std::move(options))
{
    setObjectName(QStringLiteral("textEditPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tool bar receives the panel before the field, the tabs and the line list are created, so
    // its constructor must not call anything here that touches them, such as styleChanged.
    toolBar_ = new TextStyleToolBar(*this, this);
    column->addWidget(toolBar_);
    inputRow_ = buildInputRow();
    column->addWidget(inputRow_);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("textPanelTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    tabs_->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 3; ++i)
        tabs_->addTab(QString());
    // Listens for clicks rather than for a changed index, so setCurrentIndex in selectTab does not
    // call back into it. A click beside the tabs reports -1.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab >= 0)
            selectTab(tab);
    });
    column->addWidget(tabs_);

    pages_ = new QStackedWidget(this);
    auto* linesArea = new QScrollArea(pages_);
    linesArea->setObjectName(QStringLiteral("textLinesArea"));
    linesArea->setWidgetResizable(true);
    linesArea->setFrameShape(QFrame::NoFrame);
    linesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    linesBody_ = new QWidget(linesArea);
    auto* linesColumn = new QVBoxLayout(linesBody_);
    linesColumn->setContentsMargins(8, 4, 8, 20);
    lines_ = new QVBoxLayout;
    lines_->setSpacing(2);
    linesColumn->addLayout(lines_);
    linesColumn->addStretch(1);
    linesArea->setWidget(linesBody_);
    // The pages go in by the order of the tab numbers, as the same number selects the tab and its
    // page.
    pages_->addWidget(linesArea);
    recentList_ = new TextSuggestionList(
        {QStringLiteral("🕘"), QStringLiteral("✕"), true, 2,
         QStringLiteral("No recent texts yet.\nTexts you add will appear here.")},
        [this](int i) { pickRecent(i); }, [this](int i) { removeRecent(i); }, pages_);
    recentList_->setObjectName(QStringLiteral("recentTexts"));
    pages_->addWidget(recentList_);
    stockList_ = new TextSuggestionList({QStringLiteral("❝"), QStringLiteral("⊕"), false, 1, QString()},
                                        [this](int i) { pickStock(i); }, {}, pages_);
    stockList_->setObjectName(QStringLiteral("stockTexts"));
    stockList_->setTexts(stockTexts());
    pages_->addWidget(stockList_);
    column->addWidget(pages_, 1);

    setFieldText(input_.currentEditingText);
    field_->installEventFilter(this);
    // Also after every change of the app's theme: without colours of its own the field
    // and the tabs took whatever palette reached them (black on the light desk).
    ThemedStyle::follow(this, [this] { applyLook(); });
    redrawLines();
    loadRecents();
    QPointer<TextEditPanel> self(this);
    // Runs on the next turn of the event loop, so the owner's callbacks are not called from inside
    // this constructor. By then the panel may be deleted or closed, hence both checks.
    QTimer::singleShot(0, this, [self] {
        if (!self || self->closed_)
            return;
        if (self->options_.onDraftChanged)
            self->options_.onDraftChanged(self->field_->toPlainText(), std::nullopt);
        self->checkIdleResume();
    });
    applyGlobalFontIfUntouched();
}

TextEditPanel::~TextEditPanel()
{
    // A draft left in the field is still stored when the panel is destroyed. The box and whatever
    // onChanged_ uses must therefore outlive the panel, unless closePanel has already run.
    closePanel(true);
}

void TextEditPanel::closePanel(bool notify)
{
    if (closed_)
        return;
    // Set before the commit and the callback, so a second call, or an editing operation started
    // from onChanged_, finds the panel closed. The owner is told only if a line was stored and
    // notify asks for it.
    closed_ = true;
    input_.editIdle = false;
    const bool committed = commitCurrentText();
    if (committed && notify && onChanged_)
        onChanged_();
}

// ---- input row -------------------------------------------------------------------------

QWidget* TextEditPanel::buildInputRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("textInputRow"));
    auto* layout = new QHBoxLayout(row);
    field_ = new QPlainTextEdit(row);
    field_->setObjectName(QStringLiteral("textEditField"));
    field_->setTabChangesFocus(true);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(field_, &QPlainTextEdit::textChanged, this, &TextEditPanel::onFieldChanged);
    // A child of the field and in no layout, so it floats over the text; redrawInputRow and
    // resizeEvent place it by hand.
    split_ = new QToolButton(field_);
    split_->setObjectName(QStringLiteral("textSplit"));
    split_->setText(QStringLiteral("☰"));
    split_->setToolTip(tr("Add each line separately"));
    split_->setAutoRaise(true);
    split_->setCursor(Qt::PointingHandCursor);
    connect(split_, &QToolButton::clicked, this, &TextEditPanel::split);
    layout->addWidget(field_, 1);
    add_ = new QToolButton(row);
    add_->setObjectName(QStringLiteral("textAdd"));
    add_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    add_->setFocusPolicy(Qt::NoFocus);
    connect(add_, &QToolButton::clicked, this, &TextEditPanel::submit);
    layout->addWidget(add_);
    return row;
}

void TextEditPanel::setFieldText(const QString& text)
{
    // setPlainText emits textChanged, which onFieldChanged would take for typing; the flag holds
    // it off. Callers therefore set currentEditingText and redraw or notify themselves.
    settingField_ = true;
    field_->setPlainText(text);
    // Replacing the text puts the cursor at the start, so it is moved to the end, where typing
    // goes on.
    QTextCursor end = field_->textCursor();
    end.movePosition(QTextCursor::End);
    field_->setTextCursor(end);
    settingField_ = false;
}

void TextEditPanel::onFieldChanged()
{
    if (settingField_ || closed_)
        return;
    // The box gets the new draft and the right editIdle before the notification, so that a
    // listener reading the box sees both.
    input_.currentEditingText = field_->toPlainText();
    checkIdleResume();
    syncValueAndNotify();
    redrawInputRow();
}

bool TextEditPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange
                              || event->type() == QEvent::PaletteChange))
        applyFieldInk();
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Return submits except in a multiline box; with Shift it goes on to the field and breaks
        // the line. Returning true keeps the field from adding a line break after the submit.
        if (enter && !(key->modifiers() & Qt::ShiftModifier) && input_.textType != QLatin1String("multiline")) {
            submit();
            return true;
        }
    }
    if (watched == field_ && event->type() == QEvent::FocusIn)
        toolBar_->closeInlinePanels();
    return QWidget::eventFilter(watched, event);
}

void TextEditPanel::applyFieldInk()
{
    // The words and the placeholder by the field's palette, not its sheet: a text colour
    // in the sheet makes the toolkit draw the placeholder in it at half opacity (3:1 on
    // the light desk). Each polish of the sheet (an ancestor's sheet changing included)
    // puts back the palette from before it, so they are set again after every one.
    const TextPanelLook colours = look();
    QPalette ink = field_->palette();
    // setPalette raises another PaletteChange, which comes back here through eventFilter. Leaving
    // when both colours already match ends that circle.
    if (ink.color(QPalette::Text) == colours.text && ink.color(QPalette::PlaceholderText) == colours.muted)
        return;
    ink.setColor(QPalette::Text, colours.text);
    ink.setColor(QPalette::PlaceholderText, colours.muted);
    field_->setPalette(ink);
}

// Brings the whole input row in line with the draft, editIndex_, the density and the look. It
// reads state and changes none of the box, so it can be called after any change.
void TextEditPanel::redrawInputRow()
{
    const QString text = field_->toPlainText();
    const bool rtl = TextRenderer::containsRtl(text);
    field_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QTextOption option = field_->document()->defaultTextOption();
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(rtl ? Qt::AlignRight : Qt::AlignLeft);
    // Setting the option makes the document lay itself out again, so it is done only when the
    // direction or the alignment really differs.
    if (option.textDirection() != field_->document()->defaultTextOption().textDirection() ||
        option.alignment() != field_->document()->defaultTextOption().alignment())
        field_->document()->setDefaultTextOption(option);
    field_->setPlaceholderText(editIndex_ ? tr("Editing line %1...").arg(*editIndex_ + 1) : tr("Type or Paste Text"));
    const int px = dense_ ? 12 : 13;
    QFont fieldFont = field_->font();
    fieldFont.setPixelSize(px);
    // The draft shows the box's family but stays at normal weight and upright, whatever bold or
    // italic say.
    field_->setFont(textPanelFace(fieldFont, input_.fontFamily, 400, false));
    const QString pad = dense_ ? QStringLiteral("6px 7px") : QStringLiteral("8px 10px");
    const TextPanelLook colours = look();
    const QString border = editIndex_ ? QStringLiteral("2px solid #ff9800")
                                      : QStringLiteral("1px solid %1").arg(colours.line.name(QColor::HexArgb));
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit#textEditField { border: %1; border-radius: 10px; padding: %2;"
                                         " background: %3; selection-background-color: %4; selection-color: %5; }")
                              .arg(border, pad, colours.field.name(QColor::HexArgb), colours.accent.name(QColor::HexArgb),
                                   colours.onAccent.name(QColor::HexArgb)));
    applyFieldInk();
    // Measured after the font is set, since the height follows from it. With a line spacing of 16
    // the field is 2 * 16 + 20 + 6 = 58 high, or 16 + 14 + 6 = 36 when dense.
    const int lineHeight = QFontMetrics(field_->font()).lineSpacing();
    field_->setFixedHeight((dense_ ? 1 : 2) * lineHeight + (dense_ ? 14 : 20) + 6);
    field_->setVerticalScrollBarPolicy(dense_ ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Offered for a new draft of two or more lines that are not blank; split refuses to run during
    // an edit as well.
    const bool showSplit = !editIndex_ && typedLines().size() >= 2;
    split_->setVisible(showSplit);
    // Sits in the corner where lines end: at x = 4 for right-to-left text, else 6 short of the
    // right edge. A field 300 wide and a button 24 wide give x = 270.
    split_->move(rtl ? 4 : field_->width() - split_->sizeHint().width() - 6, 4);
    add_->setText(editIndex_ ? tr("Edit") : tr("Add"));
    add_->setIcon(QIcon());
    add_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    add_->setText((editIndex_ ? QStringLiteral("✓\n") : QStringLiteral("+\n")) + (editIndex_ ? tr("Edit") : tr("Add")));
    // A full box only greys the button. It stays enabled, so that a press reaches submit and shows
    // the limit message.
    const bool dim = liveFrameAddBlocked();
    // Its own padding: the app's tool buttons are padded 6 px all round, which cut the
    // two lines of the square at its foot.
    add_->setStyleSheet(QStringLiteral("QToolButton#textAdd { background: %1; color: %2; border-radius: 10px; "
                                       "font-weight: 600; padding: 2px; }")
                            .arg(dim ? QStringLiteral("rgba(120,120,120,110)") : colours.accent.name(QColor::HexArgb),
                                 colours.onAccent.name(QColor::HexArgb)));
    // The size hint below depends on the style sheet just set, which has to be applied first.
    add_->ensurePolished();
    // A square, and never lower than its two lines need.
    const int side = std::max(dense_ ? 42 : 52, add_->sizeHint().height());
    // For instance, a hint of 40 by 48 gives 52 by 52 in the roomy layout, and one of 60 by 48
    // gives 60 by 52, so a long translation widens the button.
    add_->setFixedSize(std::max(side, add_->sizeHint().width()), side);
    // The cast relies on buildInputRow giving the row a QHBoxLayout.
    auto* layout = static_cast<QHBoxLayout*>(inputRow_->layout());
    layout->setSpacing(dense_ ? 4 : 6);
    layout->setContentsMargins(dense_ ? 5 : 8, dense_ ? 2 : 4, dense_ ? 5 : 8, dense_ ? 2 : 4);
}

QStringList TextEditPanel::typedLines() const
{
    QStringList out;
    // Blank parts are dropped and the others trimmed, so a draft of "A", an empty line and " B "
    // counts as two lines, A and B.
    for (const QString& part : field_->toPlainText().split(QLatin1Char('\n'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool TextEditPanel::liveFrameAddBlocked() const
{
    // An edit is exempt because it replaces a line and leaves the count alone, so lines in a full
    // box can still be changed.
    return options_.liveFrameEditing && !editIndex_ && int(input_.textItems.size()) >= kLiveFrameMaxLines;
}

// ---- box and line styles -------------------------------------------------------------------

TextDataItem TextEditPanel::newItem(const QString& text) const
{
    TextDataItem item;
    // Text and style come from writeBack. The animation and the duration are set here alone, so
    // rewriting an existing line leaves its own untouched.
    writeBack(item, text);
    item.animation = input_.animation;
    item.duration = 3000;
    return item;
}

// Copies the box's style into a line, the reverse of loadStyle. A style field has to be in both:
// if it were missing here an edit would be lost, and if missing there a line would take the value
// of the one edited before it.
void TextEditPanel::writeBack(TextDataItem& item, const QString& text) const
{
    item.text = text;
    item.fontFamily = input_.fontFamily;
    item.fontSize = input_.fontSize;
    // The box keeps its colour as text and the line as a number, so it is parsed on the way in and
    // written out again in loadStyle.
    item.color = ColorParser::parse(input_.textColor).argb();
    item.isBold = input_.isBold;
    item.isItalic = input_.isItalic;
    item.fontWeight = input_.fontWeight;
    item.textAlign = input_.textAlign;
    item.lineHeight = input_.lineHeight;
    item.strokeEnabled = input_.strokeEnabled;
    item.strokeColor = input_.strokeColor;
    item.strokeWidth = input_.strokeWidth;
    item.shadowEnabled = input_.shadowEnabled;
    item.shadowColor = input_.shadowColor;
    item.shadowBlur = input_.shadowBlur;
    item.shadowDx = input_.shadowDx;
    item.shadowDy = input_.shadowDy;
}

void TextEditPanel::loadStyle(const TextDataItem& item)
{
    input_.fontFamily = item.fontFamily;
    input_.fontSize = item.fontSize;
    // The box keeps its colour as written when the line has that very colour: loading a
    // line must not rewrite a style that does not change.
    if (ColorParser::parse(input_.textColor).argb() != item.color)
        input_.textColor = ColorParser::toRgbaString(ParsedColor::fromArgb(item.color));
    input_.isBold = item.isBold;
    input_.isItalic = item.isItalic;
    input_.fontWeight = item.fontWeight;
    input_.textAlign = item.textAlign;
    input_.lineHeight = item.lineHeight;
    input_.strokeEnabled = item.strokeEnabled;
    input_.strokeColor = item.strokeColor;
    input_.strokeWidth = item.strokeWidth;
    input_.shadowEnabled = item.shadowEnabled;
    input_.shadowColor = item.shadowColor;
    input_.shadowBlur = item.shadowBlur;
    input_.shadowDx = item.shadowDx;
    input_.shadowDy = item.shadowDy;
}

// Gives null when no line is edited or the index is out of range. The pointer goes into textItems,
// so use it before lines are added or removed.
TextDataItem* TextEditPanel::editedItem()
{
    if (!editIndex_ || *editIndex_ < 0 || *editIndex_ >= int(input_.textItems.size()))
        return nullptr;
    return &input_.textItems[size_t(*editIndex_)];
}

// To be called after the box's style was changed. The edited line does not take the style here but
// when its draft is written back by submit, editItem or commitCurrentText.
void TextEditPanel::styleChanged()
{
    if (closed_)
        return;
    toolBar_->refresh();
    redrawInputRow();
    redrawLines();
    syncValueAndNotify();
}

// ---- notification and the idle flag --------------------------------------------------------

void TextEditPanel::syncValueAndNotify()
{
    // joinedText holds the finished lines only; the draft goes out separately with editIndex_, so
    // a listener can tell a new line from a rewritten one. Lines A and B join to A, a line break
    // and B.
    QStringList texts;
    for (const TextDataItem& item : input_.textItems)
        texts << item.text;
    input_.joinedText = texts.join(QLatin1Char('\n'));
    if (options_.onDraftChanged)
        options_.onDraftChanged(field_->toPlainText(), editIndex_);
    if (onChanged_)
        onChanged_();
}

void TextEditPanel::checkIdleResume()
{
    // The box is idle when the field is blank and there are lines to show. Only the step into idle
    // notifies, and the flag is set first so that a call back into here stops. Leaving idle is
    // silent.
    if (field_->toPlainText().trimmed().isEmpty() && !input_.textItems.empty()) {
        if (!input_.editIdle) {
            input_.editIdle = true;
            syncValueAndNotify();
        }
    } else {
        input_.editIdle = false;
    }
}

// ---- operations ----------------------------------------------------------------------------

void TextEditPanel::showLimitMessage(const QString& text)
{
    Notice::show(this, text, kTextPanelMessageMs);
}

// The shared end of submit and split. Callers must have stored the lines and cleared editIndex_,
// or the row would still be drawn as an edit.
void TextEditPanel::afterLinesAdded()
{
    // Cleared by hand, because setFieldText keeps onFieldChanged from copying the empty field into
    // the box.
    input_.currentEditingText.clear();
    setFieldText(QString());
    redrawInputRow();
    redrawLines();
    redrawTabs();
    syncValueAndNotify();
    checkIdleResume();
}

void TextEditPanel::submit()
{
    if (closed_)
        return;
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    if (liveFrameAddBlocked()) {
        showLimitMessage(kTextPanelLimitMessage);
        return;
    }
    // A line being edited is rewritten in place and keeps its position; otherwise the draft goes
    // to the end. The index is dropped before afterLinesAdded redraws.
    if (TextDataItem* edited = editedItem()) {
        writeBack(*edited, text);
        editIndex_.reset();
    } else {
        input_.textItems.push_back(newItem(text));
    }
    afterLinesAdded();
    // A text already in the loaded list is not sent to the service again.
    if (recents_.contains(text))
        return;
    QPointer<TextEditPanel> self(this);
    // The text and the pointer are passed as parameters, not captured: the lambda is a temporary
    // that is gone by the time the coroutine resumes, while parameters live in the coroutine's own
    // frame.
    runReported([](QString t, QPointer<TextEditPanel> panel) -> QCoro::Task<void> {
        auto add = RecentTextService::addRecent(t);
        co_await add;
        // The panel may have been deleted or closed during the wait. The text is stored either
        // way; only the reload is skipped.
        if (panel && !panel->closed_)
            panel->loadRecents();
    }(text, self), nullptr, "[TextPanel]");
}

void TextEditPanel::split()
{
    if (closed_ || editIndex_)
        return;
    QStringList lines = typedLines();
    if (lines.isEmpty())
        return;
    // A single line takes the ordinary way through submit, which also adds it to the recent texts.
    // Several lines go into the box without that.
    if (lines.size() == 1) {
        submit();
        return;
    }
    const int typed = int(lines.size());
    if (options_.liveFrameEditing) {
        // With a limit of 10 and 8 lines in the box, the room is 2: of 4 typed lines the first two
        // are added, the others go with the cleared draft, and the message reports 2.
        const int room = kLiveFrameMaxLines - int(input_.textItems.size());
        if (room <= 0) {
            showLimitMessage(kTextPanelLimitMessage);
            return;
        }
        lines = lines.mid(0, room);
    }
    for (const QString& line : lines)
        input_.textItems.push_back(newItem(line));
    afterLinesAdded();
    // afterLinesAdded calls the owner, who may close the panel, so closed_ is tested again before
    // a message is shown on it.
    if (int(lines.size()) < typed && !closed_)
        showLimitMessage(tr("Added %1 lines. Maximum %2 lines per box.").arg(lines.size()).arg(kLiveFrameMaxLines));
}

void TextEditPanel::editItem(int index)
{
    if (closed_ || index < 0 || index >= int(input_.textItems.size()))
        return;
    const QString typed = field_->toPlainText().trimmed();
    // The line edited until now is saved first, while editIndex_ still points to it and the box
    // still holds its style; loadStyle below overwrites that style. A blank draft leaves the old
    // line as it was.
    if (TextDataItem* edited = editedItem(); edited && !typed.isEmpty())
        writeBack(*edited, typed);
    editIndex_ = index;
    const TextDataItem& item = input_.textItems[size_t(index)];
    input_.currentEditingText = item.text;
    setFieldText(item.text);
    input_.editIdle = false;
    // The box takes on the line's style, so the tool bar shows it and writeBack later returns it
    // unchanged unless the user alters it.
    loadStyle(item);
    toolBar_->refresh();
    redrawInputRow();
    redrawLines();
    syncValueAndNotify();
    field_->setFocus();
}

void TextEditPanel::deleteItem(int index)
{
    if (closed_ || index < 0 || index >= int(input_.textItems.size()))
        return;
    const int count = int(input_.textItems.size());
    input_.textItems.erase(input_.textItems.begin() + index);
    if (editIndex_ == index) {
        editIndex_.reset();
        input_.currentEditingText.clear();
        setFieldText(QString());
    } else if (editIndex_ && *editIndex_ > index) {
        editIndex_ = *editIndex_ - 1;
    }
    redrawInputRow();
    redrawLines();
    redrawTabs();
    // count was taken before the erase, so the callback gets the number of lines left.
    if (options_.onItemDeleted)
        options_.onItemDeleted(count - 1);
    syncValueAndNotify();
    checkIdleResume();
}

// `to` is the position in the finished list: moving 0 to 2 in A, B, C gives B, C, A.
void TextEditPanel::moveItem(int from, int to)
{
    const int count = int(input_.textItems.size());
    if (closed_ || from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    TextDataItem moved = input_.textItems[size_t(from)];
    input_.textItems.erase(input_.textItems.begin() + from);
    input_.textItems.insert(input_.textItems.begin() + to, std::move(moved));
    // The arrow buttons move a line by one place, so two neighbours swap and the edit follows its
    // line: moving 2 to 3 while 3 is edited leaves the edit on 2.
    if (editIndex_ == from)
        editIndex_ = to;
    else if (editIndex_ == to)
        editIndex_ = from;
    redrawInputRow();
    redrawLines();
    syncValueAndNotify();
}

// Stores the draft for closePanel and returns true if the box changed. It redraws nothing and
// calls no callback, which is why joinedText is rebuilt here and not through syncValueAndNotify. A
// blank draft ends an edit and leaves the line as it was.
bool TextEditPanel::commitCurrentText()
{
    const QString text = field_->toPlainText().trimmed();
    if (text.isEmpty()) {
        editIndex_.reset();
        return false;
    }
    if (TextDataItem* edited = editedItem()) {
        writeBack(*edited, text);
        editIndex_.reset();
    } else {
        if (liveFrameAddBlocked())
            return false; // a full box of a live frame drops the draft
        input_.textItems.push_back(newItem(text));
    }
    input_.currentEditingText.clear();
    QStringList texts;
    for (const TextDataItem& item : input_.textItems)
        texts << item.text;
    input_.joinedText = texts.join(QLatin1Char('\n'));
    return true;
}

// Moves the focus from the field to the panel itself; if the field does not have it, nothing
// changes.
void TextEditPanel::dismissKeyboard()
{
    if (field_->hasFocus())
        setFocus(Qt::OtherFocusReason);
}

void TextEditPanel::mousePressEvent(QMouseEvent* event)
{
    dismissKeyboard();
    QWidget::mousePressEvent(event);
}

// ---- line list -----------------------------------------------------------------------------

QWidget* TextEditPanel::lineRow(int index) const
{
    // A row's place in the layout is its line's place in textItems, because redrawLines adds one
    // row per line in order.
    if (index < 0 || index >= lines_->count())
        return nullptr;
    return lines_->itemAt(index)->widget();
}

void TextEditPanel::redrawLines()
{
    while (QLayoutItem* item = lines_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // A redraw often starts in the click handler of a button inside one of these rows, so
            // the row cannot be deleted on the spot. It is hidden at once and freed when control
            // is back in the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const int count = int(input_.textItems.size());
    // The handlers below capture i by value, so the rows must be built again whenever lines are
    // added, removed or moved; an old row would act on the wrong line.
    for (int i = 0; i < count; ++i) {
        const bool editing = editIndex_ == i;
        auto* row = new QWidget(linesBody_);
        row->setObjectName(QStringLiteral("lineRow%1").arg(i));
        row->setAttribute(Qt::WA_StyledBackground, true);
        if (editing)
            row->setStyleSheet(QStringLiteral("QWidget#lineRow%1 { background: rgba(255,152,0,40); border-radius: 8px; }").arg(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(6, dense_ ? 1 : 6, 4, dense_ ? 1 : 6);
        layout->setSpacing(4);
        auto* number = new QLabel(QStringLiteral("%1.").arg(i + 1), row);
        number->setObjectName(QStringLiteral("lineNumber"));
        number->setProperty("panelInk", QStringLiteral("muted"));
        layout->addWidget(number);
        auto* edit = lineAction(QStringLiteral("lineEdit"), editing ? QStringLiteral("✎") : QStringLiteral("✐"),
                                tr("Edit"), row);
        connect(edit, &QToolButton::clicked, this, [this, i] { editItem(i); });
        layout->addWidget(edit);
        const QString text = input_.textItems[size_t(i)].text;
        // Line breaks become spaces to fit one row; the tooltip keeps the text as it is.
        auto* label = new TextPanelLineLabel(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), row);
        label->setObjectName(QStringLiteral("lineText"));
        label->setProperty("panelInk", QStringLiteral("text"));
        label->setTextFormat(Qt::PlainText);
        const TextDataItem& line = input_.textItems[size_t(i)];
        QFont f = label->font();
        f.setPixelSize(14);
        // Each row in its own line's face, semi-bold while it is edited.
        f = textPanelFace(f, line.fontFamily, editing ? 600 : 400, line.isItalic);
        label->setFont(f);
        // A first guess until the layout gives the label its width: a panel 400 wide allows 230
        // for the text, and never less than 80. The label cuts again when it is resized.
        label->setText(QFontMetrics(f).elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                  Qt::ElideRight, std::max(80, width() - 170)));
        label->setToolTip(text);
        label->setCursor(Qt::PointingHandCursor);
        // The text must not ask for width of its own. Otherwise a long line would stretch the row,
        // and the label's setText during a resize could change its width again.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setRowDirection(label, text);
        // A tap on the text edits the line, like the icon.
        layout->addWidget(new TapArea(label, [this, i] { editItem(i); }, row), 1);
        auto* down = lineAction(QStringLiteral("lineDown"), QStringLiteral("↓"), tr("Move down"), row);
        down->setEnabled(i < count - 1);
        connect(down, &QToolButton::clicked, this, [this, i] {
            dismissKeyboard();
            moveItem(i, i + 1);
        });
        auto* up = lineAction(QStringLiteral("lineUp"), QStringLiteral("↑"), tr("Move up"), row);
        up->setEnabled(i > 0);
        connect(up, &QToolButton::clicked, this, [this, i] {
            dismissKeyboard();
            moveItem(i, i - 1);
        });
        auto* remove = lineAction(QStringLiteral("lineDelete"), QStringLiteral("🗑"), tr("Delete"), row);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            dismissKeyboard();
            deleteItem(i);
        });
        layout->addWidget(down);
        layout->addWidget(up);
        layout->addWidget(remove);
        lines_->addWidget(row);
    }
}

// ---- tabs and the recent and stock texts ---------------------------------------------------

void TextEditPanel::redrawTabs()
{
    // The tabs were added without names, so this gives them their first text as well. Call it
    // after a change in the number of lines or recent texts.
    tabs_->setTabText(TextTab, tr("Text (%1)").arg(input_.textItems.size()));
    tabs_->setTabText(RecentTab, tr("Recent (%1)").arg(recents_.size()));
    tabs_->setTabText(StockTab, tr("Stock"));
    const int px = dense_ ? 11 : 12;
    const int side = dense_ ? 9 : 13;
    const TextPanelLook colours = look();
    // The order of the arg calls matters: the three numbers fill %1 to %3 one after another, then
    // the four colours fill %4 to %7 together.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { height: %1px; font-size: %2px; padding: 0 %3px; background: transparent;"
                                        " color: %4; border: none; border-bottom: 2px solid transparent; }"
                                        " QTabBar::tab:selected { color: %5; border-bottom: 2px solid %6; }"
                                        " QTabBar { border-bottom: 1px solid %7; }")
                             .arg(dense_ ? 25 : 30)
                             .arg(px)
                             .arg(side)
                             .arg(colours.muted.name(QColor::HexArgb), colours.text.name(QColor::HexArgb),
                                  colours.accent.name(QColor::HexArgb), colours.line.name(QColor::HexArgb)));
}

TextPanelLook TextEditPanel::look() const
{
    // Without a look in the options the app's look is asked for on every call, so a change of
    // theme shows at the next redraw.
    return options_.look ? *options_.look : TextPanelLook::ofApp();
}

void TextEditPanel::applyLook()
{
    // Words and tool glyphs that name no colour of their own: the app's tool buttons are
    // in its secondary text colour, faint on a light desk under the dark theme.
    const TextPanelLook colours = look();
    // By a mark of their own, so the dialogs the panel opens keep their looks.
    // A tool that is on: the words stay strong, the accent tints the ground.
    QColor onGround = colours.accent;
    onGround.setAlphaF(0.2f);
    setStyleSheet(QStringLiteral("*[panelInk=\"text\"] { color: %1; } *[panelInk=\"muted\"] { color: %2; }"
                                 " QToolButton[panelInk=\"text\"][on=\"true\"] { color: %1; background: %3; }")
                      .arg(colours.text.name(QColor::HexArgb), colours.muted.name(QColor::HexArgb),
                           onGround.name(QColor::HexArgb)));
    // The input row and the tabs have sheets with the colours written into them, so the panel's
    // own sheet does not reach them and they are made anew.
    redrawInputRow();
    redrawTabs();
}

void TextEditPanel::selectTab(int tab)
{
    if (closed_ || tab < TextTab || tab > StockTab)
        return;
    dismissKeyboard();
    tabs_->setCurrentIndex(tab);
    pages_->setCurrentIndex(tab);
    // Read again on each visit, since texts may have been added elsewhere since the last read.
    if (tab == RecentTab)
        loadRecents();
}

void TextEditPanel::loadRecents()
{
    QPointer<TextEditPanel> self(this);
    runReported([](QPointer<TextEditPanel> panel) -> QCoro::Task<void> {
        auto read = RecentTextService::getRecents();
        const QStringList list = co_await read;
        if (!panel || panel->closed_)
            co_return;
        // The list shown and recents_ change together, because pickRecent and removeRecent take a
        // row number of the one as an index into the other. Until the read ends, the old pair
        // stays.
        panel->recents_ = list;
        panel->recentList_->setTexts(list);
        panel->redrawTabs();
    }(self), nullptr, "[TextPanel]");
}

// The text replaces the draft but editIndex_ stays, so a pick during an edit becomes the new text
// of that line once submitted. The tab stays open for another pick.
void TextEditPanel::pickRecent(int index)
{
    if (closed_ || index < 0 || index >= recents_.size())
        return;
    input_.currentEditingText = recents_[index];
    setFieldText(recents_[index]);
    checkIdleResume();
    redrawInputRow();
    syncValueAndNotify();
}

void TextEditPanel::removeRecent(int index)
{
    if (closed_ || index < 0 || index >= recents_.size())
        return;
    // By value: another panel may have added texts since this list was read.
    const QString text = recents_[index];
    QPointer<TextEditPanel> self(this);
    runReported([](QString t, QPointer<TextEditPanel> panel) -> QCoro::Task<void> {
        auto remove = RecentTextService::remove(t);
        co_await remove;
        if (panel && !panel->closed_)
            panel->loadRecents();
    }(text, self), nullptr, "[TextPanel]");
}

void TextEditPanel::pickStock(int index)
{
    if (closed_ || index < 0 || index >= stockTexts().size())
        return;
    const QString text = stockTexts()[index];
    input_.currentEditingText = text;
    setFieldText(text);
    checkIdleResume();
    // Unlike a recent text, a stock text leads back to the line list and puts the cursor in the
    // field, ready to be changed. The tab is set directly, as selectTab would first take the focus
    // away.
    tabs_->setCurrentIndex(TextTab);
    pages_->setCurrentIndex(TextTab);
    redrawInputRow();
    syncValueAndNotify();
    field_->setFocus();
}

// ---- the saved default font ----------------------------------------------------------------

void TextEditPanel::applyGlobalFontIfUntouched()
{
    // A font the user chose for this box is not replaced by the saved default.
    if (input_.fontUserSet)
        return;
    QPointer<TextEditPanel> self(this);
    runReported([](QPointer<TextEditPanel> panel) -> QCoro::Task<void> {
        auto read = ProjectDefaultsService::getFont();
        const DefaultsReply<Json> reply = co_await read;
        // A panel that is gone or closed, a failed read or a reply that is no object all end here
        // with the box unchanged, as does a missing or empty family below.
        if (!panel || panel->closed_ || !reply.value || !reply.value->is_object())
            co_return;
        const auto& f = *reply.value;
        const auto family = f.find("fontFamily");
        if (family == f.end() || !family->is_string() || family->get<std::string>().empty())
            co_return;
        TemplateInput& box = panel->input_;
        const QString name = QString::fromStdString(family->get<std::string>());
        // A key that is missing or not a boolean keeps the box's own value, so a partial default
        // changes just what it names.
        const auto flag = [&](const char* key, bool fallback) {
            const auto it = f.find(key);
            return it != f.end() && it->is_boolean() ? it->get<bool>() : fallback;
        };
        const auto weightIt = f.find("fontWeight");
        // Only a JSON integer counts: 700 is taken, while 700.0 or "700" leaves the box's weight.
        const int weight = weightIt != f.end() && weightIt->is_number_integer() ? weightIt->get<int>() : box.fontWeight;
        const bool bold = flag("isBold", box.isBold);
        const bool italic = flag("isItalic", box.isItalic);
        // Nothing to change means no redraw and no notification, so opening a panel does not mark
        // the box as edited.
        if (box.fontFamily == name && box.isBold == bold && box.isItalic == italic && box.fontWeight == weight)
            co_return;
        box.fontFamily = name;
        box.isBold = bold;
        box.isItalic = italic;
        box.fontWeight = weight;
        // The lines carry their own copies of the font, so they are changed along with the box;
        // styleChanged then redraws and notifies once for all of them.
        for (TextDataItem& item : box.textItems) {
            item.fontFamily = name;
            item.isBold = bold;
            item.isItalic = italic;
            item.fontWeight = weight;
        }
        panel->styleChanged();
    }(self), nullptr, "[TextPanel]");
}

// ---- layout --------------------------------------------------------------------------------

void TextEditPanel::applyDensity()
{
    // Measured on the window, not on the panel, whose own height depends on the density chosen
    // here.
    const bool dense = window()->height() < kDenseBelowHeight;
    // The redraws below set fixed sizes and can cause another resize, which comes back here;
    // stopping at an unchanged density ends it.
    if (dense == dense_)
        return;
    dense_ = dense;
    toolBar_->setDense(dense_);
    redrawInputRow();
    redrawLines();
    redrawTabs();
}

void TextEditPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyDensity();
    // A plain resize does not redraw the input row, so the floating button is placed again here by
    // the same rule as there.
    split_->move(field_->layoutDirection() == Qt::RightToLeft ? 4 : field_->width() - split_->sizeHint().width() - 6, 4);
}

void TextEditPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before the panel is shown it may not yet be in its final window, so the density is checked
    // again now.
    applyDensity();
}
