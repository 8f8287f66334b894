/*
 * Draws a rounded card with a title row, a scrolling body and an action bar, and runs it as an
 * awaited question over another widget. The confirm, info and prompt helpers build a card, fill it
 * and await run(), which puts it in an overlay and places it. A button calls close(), the overlay
 * finishes with that result, and the waiting helper turns it into its own return type. The card
 * works out its height from its visible parts, so a setter that changes them ends in
 * applySpacing(), which renews the margins and the size hint.
 */
#include "app/widgets/live_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QValidator>

#include <qcoro/qcorotask.h>

#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/live_look_follower.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog_button.h"

namespace {

constexpr int kLiveDialogRadius = 18;

// The 32 px disc at 14 % of the icon colour, holding the 18 px icon.
class LiveDialogBadge : public QWidget {
public:
    LiveDialogBadge(const ZqIcon& icon, std::optional<quint32> color, QWidget* parent)
        : QWidget(parent)
        , icon_(icon)
        , color_(color)
    {
        setObjectName(QStringLiteral("liveDialogBadge"));
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looked up at each paint, so a badge without its own colour follows a change of look.
        const quint32 argb = color_.value_or(ZqColors::of(this).red);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ZqText::color(argb, 0.14));
        p.drawEllipse(rect());
        icon_.paint(p, rect(), 18, ZqText::color(argb));
    }

private:
    ZqIcon icon_;
    std::optional<quint32> color_;
};

// Wrapping makes the label report a height for a given width, which the dialog's height
// calculation relies on. The colour goes through the palette, so rich text without colours of its
// own takes it too.
QLabel* liveDialogLabel(const ZqTextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setFont(style.font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, style.color);
    l->setPalette(pal);
    return l;
}

// The height `w` needs at `width`: its own answer first, then its layout's, then the plain size
// hint for widgets whose height does not depend on width. A missing widget counts as 0.
int liveDialogHeightOf(QWidget* w, int width)
{
    if (!w)
        return 0;
    if (w->hasHeightForWidth())
        return w->heightForWidth(width);
    if (w->layout() && w->layout()->hasHeightForWidth())
        return w->layout()->totalHeightForWidth(width);
    return w->sizeHint().height();
}

} // namespace

LiveDialog::LiveDialog(const QString& title, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , titleRow_(new QWidget(this))
    , bodyArea_(new QScrollArea(this))
    , actionBar_(new QWidget(this))
{
    const ZqColors& c = ZqColors::of(this);
    // What callers put inside inherits the dialog's look: text in the kit's text colour,
    // selections in its red at 30 %, fields on the raised panel.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, ZqText::color(c.text));
    pal.setColor(QPalette::Text, ZqText::color(c.text));
    pal.setColor(QPalette::ButtonText, ZqText::color(c.text));
    pal.setColor(QPalette::Base, ZqText::color(c.panelHi));
    pal.setColor(QPalette::Button, ZqText::color(c.panelHi));
    pal.setColor(QPalette::Window, ZqText::color(c.panel));
    pal.setColor(QPalette::Highlight, ZqText::color(c.red, 0.3));
    pal.setColor(QPalette::HighlightedText, ZqText::color(c.text));
    pal.setColor(QPalette::PlaceholderText, ZqText::color(c.textMuted));
    setPalette(pal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout(titleRow_);
    row->setSpacing(0);
    QLabel* titleLabel = liveDialogLabel(ZqText::title(c).sized(16), titleRow_);
    // A title holding angle brackets or ampersands shows as typed.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setObjectName(QStringLiteral("liveDialogTitle"));
    row->addWidget(titleLabel, 1, Qt::AlignVCenter);
    column->addWidget(titleRow_);
    bodyArea_->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, so text wraps to the card; with the horizontal bar
    // off there is no sideways scrolling.
    bodyArea_->setWidgetResizable(true);
    bodyArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bodyArea_->viewport()->setAutoFillBackground(false);
    // The scroll area's own height hint is left out. The card's height comes from
    // heightForWidth(), and the area takes what the title and actions leave over, scrolling the
    // rest.
    bodyArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The padding around the body scrolls with it.
    auto* holder = new QWidget;
    bodyColumn_ = new QVBoxLayout(holder);
    bodyColumn_->setSpacing(0);
    bodyArea_->setWidget(holder);
    // setWidget turns the window colour fill on; the dialog's own fill shows through.
    holder->setAutoFillBackground(false);
    bodyArea_->hide();
    column->addWidget(bodyArea_, 1);
    actionBar_->hide();
    column->addWidget(actionBar_);
    // Needs the title row's layout and bodyColumn_, so it comes after both are made. The action
    // bar has no layout until setActions().
    applySpacing();
    // An open dialog over the desk takes a new look with the desk.
    LiveLookFollower::attach(this);
}

void LiveDialog::setIcon(const ZqIcon& icon, std::optional<quint32> color)
{
    // The first icon stays; later calls and null icons change nothing.
    if (badge_ || icon.isNull())
        return;
    badge_ = new LiveDialogBadge(icon, color, titleRow_);
    auto* row = static_cast<QHBoxLayout*>(titleRow_->layout());
    row->insertWidget(0, badge_, 0, Qt::AlignVCenter);
    // The badge now sits at 0 and the title at 1, so the gap goes in at 1, between them.
    row->insertSpacing(1, 10);
}

void LiveDialog::setTitle(const QString& title)
{
    title_ = title;
    // The label is found by the object name given in the constructor; renaming it in one place
    // only would leave the old title on screen.
    if (auto* label = titleRow_->findChild<QLabel*>(QStringLiteral("liveDialogTitle")))
        label->setText(title);
}

void LiveDialog::setTrailing(QWidget* trailing)
{
    // Only one trailing widget is taken, and it stays. Once set, it narrows the title row's right
    // margin from 18 to 8, hence the new spacing.
    if (trailing_ || !trailing)
        return;
    trailing_ = trailing;
    static_cast<QHBoxLayout*>(titleRow_->layout())->addWidget(trailing, 0, Qt::AlignVCenter);
    applySpacing();
}

void LiveDialog::setMessage(const QString& message)
{
    // The label is made once, in the colours of that moment; later calls only replace its text.
    if (!message_) {
        const ZqColors& c = ZqColors::of(this);
        QLabel* l = liveDialogLabel(ZqText::body(c).colored(ZqText::color(c.textMuted)), this);
        l->setTextFormat(Qt::RichText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setObjectName(QStringLiteral("liveDialogMessage"));
        message_ = l;
    }
    static_cast<QLabel*>(message_)->setText(plainHtml(message, 140));
    // Content holds the body's place over a message, and the index check keeps a repeated call
    // from adding the label twice.
    if (!content_ && bodyColumn_->indexOf(message_) < 0) {
        bodyColumn_->addWidget(message_);
        bodyArea_->show();
    }
    applySpacing();
}

void LiveDialog::setContent(QWidget* content)
{
    if (!content || content_)
        return;
    content_ = content;
    if (message_) {
        // Taking the label out of the layout does not hide it; without hide() it would stay
        // painted where it last was, under the content.
        bodyColumn_->removeWidget(message_);
        message_->hide();
    }
    bodyColumn_->addWidget(content);
    bodyArea_->show();
    applySpacing();
}

QWidget* LiveDialog::contentHome() const
{
    return bodyArea_->widget();
}

// Replaces the default body padding in both the normal and the compact form.
void LiveDialog::setContentPadding(QMargins padding)
{
    contentPadding_ = padding;
    applySpacing();
}

void LiveDialog::setActions(const QList<QWidget*>& actions)
{
    actions_ = actions;
    // A widget can hold one layout, and Qt refuses a second, so the old one goes first. On the
    // first call there is none, and deleting null does nothing.
    delete actionBar_->layout();
    // Up to three actions share a row; four or more stack in a column.
    QBoxLayout* box = actions.size() >= 4 ? static_cast<QBoxLayout*>(new QVBoxLayout(actionBar_))
                                          : static_cast<QBoxLayout*>(new QHBoxLayout(actionBar_));
    box->setSpacing(8);
    for (QWidget* a : actions) {
        a->setParent(actionBar_);
        // Equal widths in a row: every action takes the same share, whatever its label.
        if (actions.size() < 4)
            a->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        else
            a->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        box->addWidget(a, 1);
    }
    actionBar_->setVisible(!actions.isEmpty());
    applySpacing();
}

bool LiveDialog::actionsStacked() const
{
    // The same limit as in setActions(); the two must change together.
    return actions_.size() >= 4;
}

// Content comes before the message. Null means there is no body, which the spacing and height
// calculations both test for.
QWidget* LiveDialog::bodyView() const
{
    if (content_)
        return content_;
    return message_;
}

void LiveDialog::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    applySpacing();
}

bool LiveDialog::compactFor(int windowHeight, int keyboardHeight)
{
    // Judged by the height left above the keyboard: a window of 800 with a keyboard of 300 counts
    // as 500. A height equal to the limit is not compact.
    return windowHeight - keyboardHeight < kCompactBelow;
}

QMargins LiveDialog::bodyPadding() const
{
    if (contentPadding_)
        return *contentPadding_;
    // Left, top, right, bottom.
    return {18, compact_ ? 8 : 12, 18, 4};
}

void LiveDialog::applySpacing()
{
    titleRow_->layout()->setContentsMargins(18, compact_ ? 12 : 16, trailing_ ? 8 : 18, 0);
    bodyColumn_->setContentsMargins(bodyPadding());
    // Without a body or actions the title keeps some room below it.
    const bool bodyShown = bodyView() != nullptr;
    if (actionBar_->layout())
        actionBar_->layout()->setContentsMargins(14, compact_ ? 8 : 14, 14, compact_ ? 10 : 14);
    // Replaces the zero bottom margin set above: a lone title gets 16 above and below, or 12 when
    // compact.
    if (!bodyShown && actions_.isEmpty())
        titleRow_->layout()->setContentsMargins(18, compact_ ? 12 : 16, trailing_ ? 8 : 18, compact_ ? 12 : 16);
    // Tells the parent's layout that the size hint has changed.
    updateGeometry();
}

// Adds up the parts shown at this width. The title and action bar include their margins through
// their layouts, but the body is measured without its holder, so its padding is added here. At
// width 400 with default padding the body is measured at 400 - 18 - 18 = 364, and a result of 100
// counts as 116.
int LiveDialog::heightForWidth(int width) const
{
    int h = liveDialogHeightOf(titleRow_, width);
    if (QWidget* body = bodyView()) {
        const QMargins pad = bodyPadding();
        h += pad.top() + pad.bottom() + liveDialogHeightOf(body, width - pad.left() - pad.right());
    }
    if (!actions_.isEmpty())
        h += liveDialogHeightOf(actionBar_, width);
    return h + 2;
}

QSize LiveDialog::sizeHint() const
{
    return {maxWidth_, heightForWidth(maxWidth_)};
}

// Hands the result to the overlay, which ends the wait in run(). No value means cancelled; an
// empty QVariant is still an answer. Before run() has set the overlay there is nothing to close.
void LiveDialog::close(std::optional<QVariant> result)
{
    if (overlay_)
        overlay_->finish(std::move(result));
}

void LiveDialog::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZqText::color(c.border), 1));
    p.setBrush(ZqText::color(c.panel));
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels
    // and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kLiveDialogRadius, kLiveDialogRadius);
}

QString LiveDialog::plainHtml(const QString& text, int lineHeightPercent)
{
    QString escaped = text.toHtmlEscaped();
    // After the escaping, which would otherwise turn the inserted breaks into visible text.
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // The text goes in last, so a percent sign followed by a digit in a message is not taken for a
    // placeholder.
    return QStringLiteral("<div style=\"line-height:%1%; white-space:pre-wrap;\">%2</div>").arg(lineHeightPercent).arg(escaped);
}

// Shows the dialog over `at` and waits for its result. Without a value it was cancelled, or `at`
// was destroyed during the wait.
QCoro::Task<std::optional<QVariant>> LiveDialog::run(QWidget* at, LiveDialog* dialog)
{
    QPointer<QWidget> opener(at);
    auto placement = [](const QSize& area, QWidget* card) {
        auto* d = static_cast<LiveDialog*>(card);
        // Comes before heightForWidth(), because the compact form has smaller margins and so
        // another height.
        d->setCompact(compactFor(area.height()));
        const int side = d->isCompact() ? 24 : 32;
        const int edge = d->isCompact() ? 8 : 20;
        const int w = std::min(d->maxWidth_, std::max(0, area.width() - 2 * side));
        // A card that needs 700 in a non-compact area 600 high gets 600 - 2 * 20 = 560, and its
        // body scrolls. The floor of 0 keeps a tiny area from giving a negative size.
        const int h = std::min(d->heightForWidth(w), std::max(0, area.height() - 2 * edge));
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    auto* overlay = new ZqOverlay(at, dialog, placement, QColor::fromRgba(0x8A000000));
    // close() works through this pointer, so it is set before the wait begins.
    dialog->overlay_ = overlay;
    overlay->setDismissable(dialog->dismissable_);
    auto task = ZqOverlay::run(overlay);
    std::optional<QVariant> result = co_await task;
    // The caller's widget may have been destroyed while the dialog was open; its answer is dropped
    // rather than acted on.
    if (!opener)
        co_return std::nullopt;
    co_return result;
}

QCoro::Task<bool> LiveDialog::confirm(QWidget* at, const QString& title, const QString& message,
                                      const QString& confirmLabel)
{
    return confirm(at, title, message, confirmLabel, ConfirmOptions{});
}

QCoro::Task<bool> LiveDialog::confirm(QWidget* at, const QString& title, const QString& message,
                                      const QString& confirmLabel, ConfirmOptions options)
{
    auto* dialog = new LiveDialog(title);
    if (!options.icon.isNull())
        dialog->setIcon(options.icon, options.iconColor);
    if (options.darkSurface)
        dialog->setDarkSurface(*options.darkSurface);
    dialog->setMessage(message);
    // The buttons become children of the dialog, so the pointer their callbacks hold does not
    // outlive it.
    dialog->setActions({quietAction(options.cancelLabel, [dialog] { dialog->close(false); }),
                        primaryAction(confirmLabel, [dialog] { dialog->close(true); }, options.confirmColor)});
    auto task = run(at, dialog);
    const std::optional<QVariant> result = co_await task;
    // True only for the confirming button; the cancel button gives false, and so does a close
    // without a result.
    co_return result && result->toBool();
}

QCoro::Task<void> LiveDialog::info(QWidget* at, const QString& title, const QString& message,
                                   std::optional<quint32> darkSurface)
{
    auto* dialog = new LiveDialog(title);
    if (darkSurface)
        dialog->setDarkSurface(*darkSurface);
    dialog->setMessage(message);
    // The result carries no meaning here: the task ends however the dialog is closed.
    dialog->setActions({primaryAction(QStringLiteral("OK"), [dialog] { dialog->close(QVariant()); })});
    auto task = run(at, dialog);
    co_await task;
}

QCoro::Task<std::optional<QString>> LiveDialog::prompt(QWidget* at, const QString& title, const QString& initial)
{
    return prompt(at, title, initial, PromptOptions{});
}

// Returns the text on "Save" or Enter, an empty string for the secondary action, and no value on
// "Cancel" or a close without a result. Saving an empty field also gives an empty string.
QCoro::Task<std::optional<QString>> LiveDialog::prompt(QWidget* at, const QString& title, const QString& initial,
                                                       PromptOptions options)
{
    auto* dialog = new LiveDialog(title);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* field = new LiveDialogField(fieldDecoration(options.hint), options.style.value_or(fieldTextStyle(14)), content);
    field->setObjectName(QStringLiteral("livePromptField"));
    QLineEdit* edit = field->lineEdit();
    edit->setText(initial);
    edit->setAlignment(options.textAlign);
    edit->setInputMethodHints(options.keyboardType);
    if (options.inputFilter) {
        // setValidator() does not take ownership; as a child of the field, the filter is deleted
        // with it.
        options.inputFilter->setParent(edit);
        edit->setValidator(options.inputFilter);
    }
    if (options.maxLength)
        edit->setMaxLength(std::max(0, *options.maxLength));
    column->addWidget(field);
    if (!options.note.isEmpty()) {
        column->addSpacing(8);
        QLabel* note = liveDialogLabel({ZqText::font(12, 400), ZqText::color(LivePalette::of(at).textMuted)}, content);
        note->setTextFormat(Qt::PlainText);
        note->setText(options.note);
        column->addWidget(note);
    }
    dialog->setContent(content);
    QList<QWidget*> actions;
    // With the secondary action there are three buttons, still few enough for one row.
    if (!options.secondaryLabel.isEmpty())
        actions.push_back(quietAction(options.secondaryLabel, [dialog] { dialog->close(QString()); }));
    actions.push_back(quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(std::nullopt); }));
    actions.push_back(primaryAction(QStringLiteral("Save"), [dialog, edit] { dialog->close(edit->text()); }));
    dialog->setActions(actions);
    // With a validator set, Qt sends returnPressed only for input the validator accepts.
    QObject::connect(edit, &QLineEdit::returnPressed, dialog, [dialog, edit] { dialog->close(edit->text()); });
    auto task = run(at, dialog);
    // QCoro tasks start at once, so by now run() has put the dialog into its overlay and the field
    // can take the focus; after co_await the dialog would already be over.
    edit->setFocus();
    const std::optional<QVariant> result = co_await task;
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

LiveDialogButton* LiveDialog::primaryAction(const QString& label, std::function<void()> onTap,
                                            std::optional<quint32> color)
{
    return new LiveDialogButton(label, std::move(onTap), true, color);
}

LiveDialogButton* LiveDialog::filledAction(const QString& label, std::function<void()> onTap)
{
    // Passes no colour, so the button's own default applies; primaryAction() is the one that takes
    // a colour.
    return new LiveDialogButton(label, std::move(onTap), true);
}

LiveDialogButton* LiveDialog::quietAction(const QString& label, std::function<void()> onTap)
{
    return new LiveDialogButton(label, std::move(onTap), false);
}

LiveFieldDecoration LiveDialog::fieldDecoration(const QString& hint, const QString& label, const QString& suffix)
{
    // The fourth part has no parameter here and stays empty.
    return {hint, label, suffix, QString()};
}

ZqTextStyle LiveDialog::fieldTextStyle(qreal fontSize)
{
    // Takes the palette without a widget, unlike the prompt's note, which looks it up for the
    // widget it opens over.
    return {ZqText::font(fontSize, 400), ZqText::color(LivePalette::of().text)};
}
