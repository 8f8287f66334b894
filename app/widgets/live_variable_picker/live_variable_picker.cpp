/*
 * Presents the variables a box can be bound to and returns the user's choice to a waiting caller.
 * The tab, the followed state and the search text decide what the body shows; a change to one of
 * them throws the body away and builds it again, while the chrome around it is only restyled.
 * Every choice leaves through choose() and onClose, which finishes the overlay that
 * showLiveVariablePicker() awaits. Three answers must stay distinct on that path: no value for a
 * dismissal, an empty string for removing the binding, and a name for a new one.
 */
#include "app/widgets/live_variable_picker/live_variable_picker.h"

#include "app/config/live_palette.h"
#include "app/models/live/election_field.h"
#include "app/models/live/election_party.h"
#include "app/models/live/election_state.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/live_variable_picker/variable_picker_groups.h"

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QGridLayout>
#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {
namespace live_variable_picker_parts {

constexpr int kChipMinWidth = 96;
constexpr int kRowHeadWidth = 88;
// The distance from one party column to the next; the cell width is subtracted from it to get the
// gap, 74 - 70 = 4 px.
constexpr int kColumnWidth = 74;
constexpr int kCellWidth = 70;
constexpr int kCellHeight = 44;

// The top byte is alpha, and the text form keeps it in front: 0xFF102030 becomes "#ff102030", a
// form Qt style sheets read.
QString hex(std::uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

// The given alpha replaces the one inside the colour and does not multiply it.
QString tintOf(std::uint32_t argb, double alpha)
{
    QColor c = QColor::fromRgba(argb);
    c.setAlphaF(float(alpha));
    return c.name(QColor::HexArgb);
}

// Plain buttons carry a 1 px line; the current binding an accent tint and a bolder line.
QString pickStyle(const LivePalette& pal, bool current)
{
    return current ? QStringLiteral("QPushButton { background: %1; border: 2px solid %2; border-radius: 8px; color: %3; text-align: left; }")
                         .arg(tintOf(pal.accent, 0.14), hex(pal.accent), hex(pal.text))
                   : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; color: %2; text-align: left; }"
                                    "QPushButton:hover { background: %3; }")
                         .arg(hex(pal.line), hex(pal.text), hex(pal.tint));
}

// Stands in for a missing value in the party table. The cases are listed without a default, so a
// compiler can warn when a new type is added; a single line leaves the switch and gets the dash.
QString typeGlyph(LiveVarType type)
{
    switch (type) {
    case LiveVarType::image:
        return QStringLiteral("🖼");
    case LiveVarType::video:
        return QStringLiteral("🎞");
    case LiveVarType::audioVideo:
        return QStringLiteral("〰");
    case LiveVarType::multiLine:
        return QStringLiteral("☰");
    case LiveVarType::singleLine:
        break;
    }
    return QStringLiteral("—");
}

// A magnifier: a ring and its handle.
QIcon searchIcon(std::uint32_t argb)
{
    // Drawn on a 32 px square. The ring has its centre at 13.5 and a radius of 7.5, so its lower
    // right edge lies near 18.8, and the handle starting at 19 touches it.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(argb), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(QRectF(6, 6, 15, 15));
    p.drawLine(QPointF(19, 19), QPointF(26, 26));
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pm);
}

// The drawn counterpart of typeGlyph(), used for the list rows, with the same fall-through for a
// single line.
ZqIcon::Glyph kindGlyph(LiveVarType type)
{
    switch (type) {
    case LiveVarType::image:
        return ZqIcon::Glyph::image;
    case LiveVarType::video:
        return ZqIcon::Glyph::play;
    case LiveVarType::audioVideo:
        return ZqIcon::Glyph::mic;
    case LiveVarType::multiLine:
        return ZqIcon::Glyph::listNumbered;
    case LiveVarType::singleLine:
        break;
    }
    return ZqIcon::Glyph::text;
}

// These labels sit on top of buttons, so they let the mouse through; otherwise a click on the
// words would not press the button. Plain text keeps a value that contains markup from being
// rendered as such.
QLabel* quietLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace live_variable_picker_parts
} // namespace

namespace lvpp = live_variable_picker_parts;

LiveVariablePicker::LiveVariablePicker(ElectionBoard election, bool mediaBox, LiveVariables variables,
                                       std::optional<QString> current, QWidget* parent)
    : QWidget(parent)
    , election_(std::move(election))
    , mediaBox_(mediaBox)
    , variables_(std::move(variables))
    , current_(std::move(current))
{
    setObjectName(QStringLiteral("liveVariablePicker"));
    // Opens where the current binding lives. An unbound box starts on the characters.
    tab_ = current_ && LiveVariables::isElection(*current_) ? electionTab : charactersTab;
    // The followed state is taken from the binding as well, so the button of the current choice
    // can be found and marked in the first body.
    followed_ = VariablePickerGroups::stateOfBinding(election_, current_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(10);
    column->addWidget(header());
    column->addWidget(tabs());
    stateRow_ = stateRow();
    column->addWidget(stateRow_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pickerSearch"));
    search_->setPlaceholderText(tr("Search"));
    search_->setClearButtonEnabled(true);
    // The field and its hint in the studio's look, not the app's: a dark studio in a light
    // app left the hint near the field's own colour.
    {
        const LivePalette& pal = LivePalette::of(this);
        // The words' colours go through the palette: a style sheet's colour would also make
        // the hint, as that colour at half strength.
        QPalette inks = search_->palette();
        inks.setColor(QPalette::Text, QColor::fromRgba(pal.text));
        inks.setColor(QPalette::PlaceholderText, QColor::fromRgba(pal.textSoft));
        search_->setPalette(inks);
        search_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; "
                                              "border-radius: 6px; padding: 6px 8px; }")
                                   .arg(lvpp::hex(pal.field), lvpp::hex(pal.lineStrong)));
    }
    auto* lens = new QAction(lvpp::searchIcon(LivePalette::of(this).textMuted), tr("Search"), search_);
    search_->addAction(lens, QLineEdit::LeadingPosition);
    // Runs on every edit of the text, the clear button included.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildBody(); });
    column->addWidget(search_);
    // A layout of its own holds the body's place between the search field and the footer, so a
    // replaced body returns to the same spot.
    bodyColumn_ = new QVBoxLayout;
    bodyColumn_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodyColumn_, 1);
    column->addWidget(footer());
    // These two calls come last because they use the tab buttons, the state row and its button,
    // the search field and the body layout created above.
    refreshChrome();
    rebuildBody();
}

// The card paints its own rounded ground and leaves the corners outside the curve untouched, so
// what lies behind shows there.
void LiveVariablePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(LivePalette::of(this).panel));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

QWidget* LiveVariablePicker::header()
{
    const LivePalette& pal = LivePalette::of(this);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // The icon takes the studio's look, not the app's: a dark studio in a light app left it
    // near-black on the dark card.
    auto* icon = lvpp::quietLabel(mediaBox_ ? QStringLiteral("🎞") : QStringLiteral("▦"), bar);
    icon->setObjectName(QStringLiteral("pickerIcon"));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textSoft)));
    row->addWidget(icon);
    auto* title = lvpp::quietLabel(mediaBox_ ? tr("What this box plays") : tr("What this box shows"), bar);
    title->setObjectName(QStringLiteral("pickerTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(lvpp::hex(pal.text)));
    row->addWidget(title, 1);
    auto* close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("pickerClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textSoft)));
    // No value means "leave the binding as it is"; the None button in the footer passes an empty
    // string for "remove it".
    connect(close, &QToolButton::clicked, this, [this] { choose(std::nullopt); });
    row->addWidget(close);
    return bar;
}

QWidget* LiveVariablePicker::tabs()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const QString names[] = {tr("Characters"), tr("Election")};
    // The loop index is what setTab() receives and what refreshChrome() compares with tab_, so the
    // order of the names has to match the tab constants.
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(names[i], bar);
        b->setObjectName(QStringLiteral("pickerTab%1").arg(i));
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(i); });
        row->addWidget(b, 1);
        tabButtons_.push_back(b);
    }
    return bar;
}

// Also sets stateButton_, which refreshChrome() writes to, so this must run before the first
// refresh.
QWidget* LiveVariablePicker::stateRow()
{
    const LivePalette& pal = LivePalette::of(this);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = lvpp::quietLabel(tr("State"), bar);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textSoft)));
    row->addWidget(label);
    stateButton_ = new QToolButton(bar);
    stateButton_->setObjectName(QStringLiteral("pickerState"));
    stateButton_->setToolTip(tr("Which state this box follows"));
    stateButton_->setPopupMode(QToolButton::InstantPopup);
    stateButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    stateButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stateButton_->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 8px; text-align: left; }")
                                    .arg(lvpp::hex(pal.text), lvpp::hex(pal.line)));
    auto* menu = new QMenu(stateButton_);
    menu->setObjectName(QStringLiteral("pickerStateMenu"));
    // Filled anew on each opening, so the check mark follows followed_ without further
    // bookkeeping. Clearing the menu deletes the actions it owns from the previous opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        QAction* open = menu->addAction(tr("Open state"));
        open->setCheckable(true);
        open->setChecked(!followed_);
        connect(open, &QAction::triggered, this, [this] { followState(std::nullopt); });
        for (const ElectionState& state : election_.states) {
            const QString name = state.name.trimmed().isEmpty() ? tr("Unnamed") : state.name.trimmed();
            // The text after a tab sits at the menu's right edge.
            QAction* a = menu->addAction(name + QLatin1Char('\t') + QString::number(state.parties.size()));
            a->setCheckable(true);
            // An empty optional equals no id, so with the open state followed none of the named
            // states is checked.
            a->setChecked(followed_ == state.id);
            // The id is captured by value, so the action does not depend on the loop's reference.
            connect(a, &QAction::triggered, this, [this, id = state.id] { followState(id); });
        }
    });
    stateButton_->setMenu(menu);
    row->addWidget(stateButton_, 1);
    return bar;
}

QWidget* LiveVariablePicker::footer()
{
    const LivePalette& pal = LivePalette::of(this);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* none = new QPushButton(QStringLiteral("⛓  ") + tr("None"), bar);
    none->setObjectName(QStringLiteral("pickerNone"));
    // Only a missing value counts as unbound. The look is fixed while the footer is built; nothing
    // in the picker's methods here changes current_ afterwards.
    const bool unbound = !current_.has_value();
    none->setProperty("current", unbound);
    none->setProperty("variant", "text");
    none->setStyleSheet(unbound ? QStringLiteral("QPushButton { color: %1; font-weight: bold; border: 2px solid %2; border-radius: 6px; padding: 5px 12px; }")
                                      .arg(lvpp::hex(pal.text), lvpp::hex(pal.accent))
                                : QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 6px; padding: 5px 12px; }")
                                      .arg(lvpp::hex(pal.text), lvpp::hex(pal.line)));
    // An empty string, unlike no value, is an answer: it travels to the caller as a result.
    connect(none, &QPushButton::clicked, this, [this] { choose(QString()); });
    row->addWidget(none);
    row->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), bar);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    cancel->setProperty("variant", "text");
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 5px 12px; }").arg(lvpp::hex(pal.textSoft)));
    connect(cancel, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
    row->addWidget(cancel);
    return bar;
}

// The single way out for a pick, None, Cancel and the close button. It only reports; taking the
// card off the screen is up to onClose, and without that callback a click has no effect.
void LiveVariablePicker::choose(std::optional<QString> name)
{
    if (onClose)
        onClose(std::move(name));
}

void LiveVariablePicker::setTab(int tab)
{
    // A number other than the election tab's falls back to the characters. The search text stays,
    // so it filters the new tab at once.
    tab_ = tab == electionTab ? electionTab : charactersTab;
    refreshChrome();
    rebuildBody();
}

void LiveVariablePicker::followState(std::optional<QString> stateId)
{
    // Changes which variable names the buttons stand for, not the binding itself; that waits for a
    // pick. An empty value follows the open state.
    followed_ = std::move(stateId);
    refreshChrome();
    rebuildBody();
}

// Goes through the field, so the body is rebuilt by its textChanged signal. Setting the text it
// already has emits nothing and rebuilds nothing.
void LiveVariablePicker::setSearch(const QString& text) { search_->setText(text); }

QString LiveVariablePicker::stateButtonText() const
{
    // pickedState() may return null, and a name may be blank; both read as "Unnamed". With nothing
    // followed and a picked state called "North", the button says "Open state — North".
    const ElectionState* state = VariablePickerGroups::pickedState(election_, followed_);
    const QString name = state && !state->name.trimmed().isEmpty() ? state->name.trimmed() : tr("Unnamed");
    return followed_ ? name : tr("Open state — ") + name;
}

void LiveVariablePicker::refreshChrome()
{
    const LivePalette& pal = LivePalette::of(this);
    for (int i = 0; i < int(tabButtons_.size()); ++i) {
        const bool on = i == tab_;
        tabButtons_[std::size_t(i)]->setProperty("selected", on);
        tabButtons_[std::size_t(i)]->setStyleSheet(
            on ? QStringLiteral("QPushButton { color: %1; font-weight: bold; border: 2px solid %2; border-radius: 8px; padding: 6px; background: %3; }")
                     .arg(lvpp::hex(pal.text), lvpp::hex(pal.accent), lvpp::tintOf(pal.accent, 0.14))
               : QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px; padding: 6px; background: transparent; }")
                     .arg(lvpp::hex(pal.textSoft), lvpp::hex(pal.line)));
    }
    // The characters do not depend on a state, so the row is shown on the election tab alone.
    stateRow_->setVisible(tab_ == electionTab);
    stateButton_->setText(stateButtonText());
}

QWidget* LiveVariablePicker::band(const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
{
    const LivePalette& pal = LivePalette::of(this);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("band:") + title);
    // The ground is set through the palette, so it applies without a style sheet that child labels
    // would have to work around.
    box->setAutoFillBackground(true);
    QPalette fill = box->palette();
    fill.setColor(QPalette::Window, QColor::fromRgba(pal.bgDeep));
    box->setPalette(fill);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 7, 16, 7);
    row->setSpacing(8);
    auto* t = lvpp::quietLabel(title, box);
    QFont titleFont = ZqText::font(11.5, 700);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    t->setFont(titleFont);
    t->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textSoft)));
    row->addWidget(t);
    // The subtitle takes the spare width and is cut short when that is not enough. Without one, a
    // stretch keeps the title at the left.
    if (subtitle) {
        auto* s = new ElidedLabel(*subtitle, box);
        s->setObjectName(QStringLiteral("bandSubtitle"));
        s->setFont(ZqText::font(11.5, 400));
        s->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textMuted)));
        row->addWidget(s, 1);
    } else {
        row->addStretch(1);
    }
    return box;
}

QPushButton* LiveVariablePicker::pickButton(const QString& name, QWidget* parent)
{
    // An unbound box has an empty optional, which equals no name, so no button is marked.
    const bool isCurrent = current_ == name;
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("pick:") + name);
    b->setProperty("current", isCurrent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(lvpp::pickStyle(LivePalette::of(this), isCurrent));
    // The name is captured by value because the entries it comes from are local to the rebuild and
    // are gone when the click arrives.
    connect(b, &QPushButton::clicked, this, [this, name] { choose(name); });
    return b;
}

QWidget* LiveVariablePicker::groupList(const std::vector<VariablePickerGroup>& groups)
{
    const LivePalette& pal = LivePalette::of(this);
    // Created without a parent; rebuildBody() puts it into a scroll area, which then owns it.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 6, 0);
    column->setSpacing(0);
    for (const VariablePickerGroup& g : groups) {
        column->addWidget(band(g.title, g.subtitle, inner));
        for (const VariablePickerEntry& e : g.entries)
            column->addWidget(entryRow(e, inner));
    }
    column->addStretch(1);
    Q_UNUSED(pal);
    return inner;
}

// One choosable variable: its kind's icon, label and value preview; the current binding
// tinted with the accent and checked.
QPushButton* LiveVariablePicker::entryRow(const VariablePickerEntry& e, QWidget* parent)
{
    const LivePalette& pal = LivePalette::of(this);
    const bool selected = current_ == e.name;
    QPushButton* row = pickButton(e.name, parent);
    // Setting a style sheet replaces the whole one from pickButton(), turning the framed button
    // into a flat row. The click handler, the object name and the "current" property from there
    // remain.
    row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-bottom: 1px solid %2; "
                                      "border-radius: 0; text-align: left; }"
                                      "QPushButton:hover { background: %3; }")
                           .arg(selected ? lvpp::tintOf(pal.accent, 0.08) : QStringLiteral("transparent"),
                                lvpp::hex(pal.divider), lvpp::hex(pal.tint)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    auto* icon = lvpp::quietLabel(QString(), row);
    icon->setObjectName(QStringLiteral("entryIcon"));
    const QColor iconColour = QColor::fromRgba(selected ? pal.accent : pal.textMuted);
    icon->setPixmap(ZqIcon(lvpp::kindGlyph(e.type)).toIcon(17, iconColour).pixmap(17, 17));
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new ElidedLabel(e.label, row);
    label->setObjectName(QStringLiteral("entryLabel"));
    // The eliding labels are not made by quietLabel(), so each needs this set by hand for clicks
    // on the text to reach the row.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(ZqText::font(13.5, selected ? 700 : 500));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(selected ? pal.accent : pal.text)));
    texts->addWidget(label);
    const QString preview = VariablePickerGroups::preview(e);
    // A blank preview adds no second line, and the label then stands alone in the row.
    if (!preview.trimmed().isEmpty()) {
        auto* v = new ElidedLabel(preview, row);
        v->setObjectName(QStringLiteral("entryValue"));
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->setFont(ZqText::font(11.5, 400));
        v->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textMuted)));
        texts->addWidget(v);
    }
    line->addLayout(texts, 1);
    if (selected) {
        auto* check = lvpp::quietLabel(QString(), row);
        check->setObjectName(QStringLiteral("entryCheck"));
        check->setPixmap(ZqIcon(ZqIcon::Glyph::check).toIcon(18, QColor::fromRgba(pal.accent)).pixmap(18, 18));
        line->addWidget(check);
    }
    // At least 48, and never less than its two lines need (a set minimum keeps the
    // layout's own from applying).
    row->setMinimumHeight(std::max(48, line->totalMinimumSize().height()));
    return row;
}

// Lays out the election variables as chips for the whole board and a table of party rows. Values
// are read from the picked state, while the names bound by a click are built from followed_. With
// the open state, the figures are thus a preview and the name is built without a state id.
QWidget* LiveVariablePicker::electionGrid()
{
    const LivePalette& pal = LivePalette::of(this);
    const ElectionState* state = VariablePickerGroups::pickedState(election_, followed_);
    // The list is a local, and the party pointers below lead into it, so they must not outlive
    // this method or be captured by a handler.
    const std::vector<ElectionParty> parties = VariablePickerGroups::partiesOf(state);
    const int rows = VariablePickerGroups::rowCount(state);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("pickerGrid"));
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 6, 0);
    const auto boardFields = VariablePickerGroups::fittingFields(electionBoardFields(), mediaBox_);
    // A section whose fields do not fit the box is left out together with its heading. If both
    // are, the grid is an empty widget, not null.
    if (!boardFields.empty()) {
        column->addWidget(band(tr("The whole board"), std::nullopt, inner));
        auto* chips = new QWidget(inner);
        auto* flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const ElectionField* f : boardFields) {
            const QString value = electionBoardValue(state, QString::fromLatin1(f->key)).trimmed();
            QPushButton* chip = pickButton(electionBoardVar(followed_, QString::fromLatin1(f->key)), chips);
            chip->setMinimumWidth(lvpp::kChipMinWidth);
            auto* texts = new QVBoxLayout(chip);
            texts->setContentsMargins(8, 4, 8, 4);
            texts->setSpacing(0);
            auto* label = lvpp::quietLabel(QString::fromLatin1(f->label), chip);
            label->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(lvpp::hex(pal.textMuted)));
            texts->addWidget(label);
            auto* v = lvpp::quietLabel(value.isEmpty() ? QStringLiteral("—") : value, chip);
            v->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(lvpp::hex(pal.text)));
            texts->addWidget(v);
            // The button does not take its height from the layout inside it, so the sum is set by
            // hand: labels of 14 and 18 px need 14 + 18 + 10 = 42, the 10 covering the 8 px of
            // vertical margins.
            chip->setMinimumHeight(label->sizeHint().height() + v->sizeHint().height() + 10);
            // Overrides the plain minimum above with one that fits the text: widths 60 and 110
            // give 110 + 18 = 128, while two of 40 give 58 and stay at 96.
            chip->setMinimumWidth(std::max(lvpp::kChipMinWidth, std::max(label->sizeHint().width(), v->sizeHint().width()) + 18));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }
    const auto partyFields = VariablePickerGroups::fittingFields(electionPartyFields(), mediaBox_);
    if (!partyFields.empty()) {
        column->addWidget(band(tr("Party rows"), std::nullopt, inner));
        // The table scrolls sideways in an area of its own, because the body around it has its
        // horizontal bar switched off.
        auto* sideways = new QScrollArea(inner);
        sideways->setObjectName(QStringLiteral("pickerPartyTable"));
        sideways->setFrameShape(QFrame::NoFrame);
        sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The table keeps its own size and is not squeezed to the view, which is what makes
        // sideways scrolling possible.
        sideways->setWidgetResizable(false);
        sideways->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* table = new QWidget;
        auto* grid = new QGridLayout(table);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(lvpp::kColumnWidth - lvpp::kCellWidth);
        grid->setVerticalSpacing(4);
        grid->setColumnMinimumWidth(0, lvpp::kRowHeadWidth);
        // Column 0 belongs to the row heads and row 0 to these headings, so field c sits in column
        // c + 1 and party row i in grid row i.
        for (int c = 0; c < int(partyFields.size()); ++c) {
            auto* head = lvpp::quietLabel(QString::fromLatin1(partyFields[std::size_t(c)]->shortLabel), table);
            head->setAlignment(Qt::AlignCenter);
            head->setFixedWidth(lvpp::kCellWidth);
            head->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(lvpp::hex(pal.textMuted)));
            grid->addWidget(head, 0, c + 1);
        }
        // Rows count from 1, as in the variable names: row 3 reads parties[2]. With five rows and
        // three parties, rows 4 and 5 have a null party and say "empty", yet their cells can still
        // be picked.
        for (int i = 1; i <= rows; ++i) {
            const ElectionParty* party = i <= int(parties.size()) ? &parties[std::size_t(i - 1)] : nullptr;
            const QString bandText = party && !party->band().isEmpty() ? party->band() : tr("empty");
            auto* head = new QWidget(table);
            head->setObjectName(QStringLiteral("pickerRowHead%1").arg(i));
            head->setFixedWidth(lvpp::kRowHeadWidth);
            auto* headColumn = new QVBoxLayout(head);
            headColumn->setContentsMargins(0, 0, 4, 0);
            headColumn->setSpacing(0);
            auto* rowTitle = lvpp::quietLabel(tr("Row %1").arg(i), head);
            rowTitle->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(lvpp::hex(pal.text)));
            headColumn->addWidget(rowTitle);
            auto* rowBand = lvpp::quietLabel(bandText, head);
            rowBand->setObjectName(QStringLiteral("rowBand"));
            rowBand->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(lvpp::hex(pal.textMuted)));
            headColumn->addWidget(rowBand);
            grid->addWidget(head, i, 0);
            for (int c = 0; c < int(partyFields.size()); ++c) {
                const ElectionField* f = partyFields[std::size_t(c)];
                QString value = electionPartyValue(party, QString::fromLatin1(f->key)).trimmed();
                // Only image and video values are shortened; the other kinds keep their text.
                if (f->type == LiveVarType::image || f->type == LiveVarType::video)
                    value = VariablePickerGroups::shortValue(value);
                // The name carries the row number and not the party, so the binding stays with the
                // place in the table.
                QPushButton* cell = pickButton(electionPartyVar(followed_, i, QString::fromLatin1(f->key)), table);
                cell->setFixedSize(lvpp::kCellWidth, lvpp::kCellHeight);
                auto* inside = new QVBoxLayout(cell);
                inside->setContentsMargins(4, 2, 4, 2);
                // Without a value the cell shows the glyph of its kind in the faint ink, which
                // keeps it apart from a real value.
                auto* text = lvpp::quietLabel(value.isEmpty() ? lvpp::typeGlyph(f->type) : value, cell);
                text->setObjectName(QStringLiteral("cellText"));
                text->setAlignment(Qt::AlignCenter);
                text->setWordWrap(true);
                // Long values wrap, but two lines are the limit in a cell of fixed height; 44 px
                // less the margins leaves 40 for them.
                text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2);
                text->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(value.isEmpty() ? pal.textFaint : pal.text)));
                inside->addWidget(text);
                grid->addWidget(cell, i, c + 1);
            }
        }
        // A scroll area that does not resize its widget shows it at its present size, so the table
        // has to be brought to its full size before it goes in.
        table->adjustSize();
        sideways->setWidget(table);
        // With the vertical bar off, a row below the edge could not be reached by a bar, so the
        // area is as tall as the table. The extra 14 px lie below it, where the horizontal bar
        // appears.
        sideways->setFixedHeight(table->sizeHint().height() + 14);
        column->addWidget(sideways);
    }
    column->addStretch(1);
    return inner;
}

void LiveVariablePicker::rebuildBody()
{
    // Null on the first call, from the constructor, when there is nothing to take away.
    if (body_) {
        // Out of the tree at once, so the new body is the only one found; deleted later
        // since the change may come from inside it.
        bodyColumn_->removeWidget(body_);
        // Hidden before it loses its parent, since a widget without a parent counts as a window of
        // its own.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    const LivePalette& pal = LivePalette::of(this);
    const QString search = search_->text();
    QWidget* content = nullptr;
    // A search of spaces counts as none and keeps the grid. Real search text turns the election
    // tab into a flat list of groups, the form that filtered() works on.
    if (tab_ == electionTab && search.trimmed().isEmpty()) {
        content = electionGrid();
    } else {
        auto groups = tab_ == electionTab ? VariablePickerGroups::electionGroups(election_, followed_, mediaBox_)
                                          : VariablePickerGroups::characterGroups(variables_, mediaBox_);
        groups = VariablePickerGroups::filtered(std::move(groups), search);
        // Left null when no group remains, which selects the message below in place of an empty
        // scroll area.
        if (!groups.empty())
            content = groupList(groups);
    }
    if (!content) {
        auto* nothing = new QLabel(VariablePickerGroups::nothingText(search), this);
        nothing->setObjectName(QStringLiteral("pickerNothing"));
        nothing->setTextFormat(Qt::PlainText);
        nothing->setAlignment(Qt::AlignCenter);
        nothing->setWordWrap(true);
        nothing->setStyleSheet(QStringLiteral("color: %1;").arg(lvpp::hex(pal.textMuted)));
        body_ = nothing;
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("pickerBody"));
        // The content follows the width of the view, so the eliding labels shorten and no sideways
        // bar is needed.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollArea > QWidget > QWidget { background: transparent; }"));
        // The scroll area takes ownership, so deleting the old body on the next rebuild removes
        // its content too.
        scroll->setWidget(content);
        body_ = scroll;
    }
    bodyColumn_->addWidget(body_, 1);
}

QCoro::Task<std::optional<QString>> showLiveVariablePicker(QWidget* context, const ElectionBoard& election, bool mediaBox,
                                                           const LiveVariables& variables, std::optional<QString> current)
{
    QPointer<QWidget> page(context);
    // Copied before the first wait: the parameters are references, and the caller's objects may be
    // gone when the coroutine resumes.
    ElectionBoard board = election;
    LiveVariables vars = variables;
    // One turn of the loop first: the asking control may be closing its own menu.
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    // The page may have been closed or hidden during that turn. The answer is then the same as a
    // dismissal, and no picker is created.
    if (!page || !page->isVisible())
        co_return std::nullopt;
    auto* picker = new LiveVariablePicker(std::move(board), mediaBox, std::move(vars), std::move(current));
    // Centres the card with at least 16 px at the sides and 40 above and below. Where the maximum
    // sizes are not reached, an area of 300 by 400 gives a card of 268 by 320 at (16, 40). The
    // lower bound of 0 keeps a tiny area from producing a negative size.
    auto placement = [](const QSize& area, QWidget*) {
        const int w = std::max(0, std::min(area.width() - 32, LiveVariablePicker::kMaxWidth));
        const int h = std::max(0, std::min(area.height() - 80, LiveVariablePicker::kMaxHeight));
        return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
    };
    // The backdrop is black at alpha 138 of 255, a little over half opaque.
    auto* overlay = new ZqOverlay(page, picker, placement, QColor(0, 0, 0, 0x8A));
    // The picker's callback holds this guarded pointer, so a click that comes after the overlay is
    // gone does nothing.
    QPointer<ZqOverlay> layer(overlay);
    picker->onClose = [layer](std::optional<QString> name) {
        if (!layer)
            return;
        // The name is wrapped even when it is empty, so that None arrives as a result and only a
        // dismissal arrives as no value.
        layer->finish(name ? std::optional<QVariant>(QVariant(*name)) : std::nullopt);
    };
    auto showing = ZqOverlay::run(overlay);
    const std::optional<QVariant> result = co_await showing;
    // The page is tested again after the wait; if it has gone, a choice made in the meantime is
    // dropped.
    if (!page || !result)
        co_return std::nullopt;
    co_return result->toString();
}
