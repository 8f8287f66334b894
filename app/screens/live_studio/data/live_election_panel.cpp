/*
 * Builds the editing panel for an election board: a state bar, a grid of party rows, an optional
 * bar announcing a newer board, and a footer with totals and save controls. Edits go into _work, a
 * private copy of the shared board, and reach that board through _commit. After a change the usual
 * path is _markDirty, which compares the two boards, then rebuild, which recreates the widgets
 * around the surviving line edits. _loadState must run before rebuild when another state opens or
 * _work is replaced, because it drops the old cells and refreshes _order. Dialogs run as
 * coroutines, so states and parties are looked up again after waiting.
 */
#include "app/screens/live_studio/data/live_election_panel.h"

#include "app/config/live_palette.h"
#include "app/models/live/election_demo.h"
#include "app/screens/live_studio/data/data_name_prompt.h"
#include "app/screens/live_studio/data/election_check.h"
#include "app/screens/live_studio/data/election_row_handle.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_pick_button.h"
#include "app/widgets/notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

// The length of this table is repeated as a plain 10 in nextColour and in the swatch loop of
// pickColour, so adding or removing an entry means changing both.
const char* const kElectionColours[] = {"#F57C00", "#1565C0", "#2E7D32", "#C62828", "#6A1B9A",
                                        "#00838F", "#EF6C00", "#AD1457", "#4E342E", "#37474F"};
constexpr quint32 kElectionRed = 0xFFE53935;
constexpr quint32 kElectionAmber = 0xFFFFB300;

// Joins the two parts with a bar, so party "p7" and field "won" give "p7|won". The result is both
// the key in _ctrls and the editor's object name. It is never empty, which rebuild relies on when
// it tests whether a focused widget is one of the cells.
QString electionCellKey(const QString& partyId, const QString& field)
{
    return partyId + QLatin1Char('|') + field;
}

// Writes the colour with its alpha first, which Qt style sheets and rich text accept: 0xFFE53935
// becomes "#ffe53935".
QString electionRgb(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// Turns typed text into a number without ever failing. Empty text, a lone "-", a mix such as "5-3"
// and a value too big for 64 bits do not parse and give 0; a number that parses is held within
// plus or minus kNumberLimit.
std::int64_t electionDigits(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::clamp<std::int64_t>(n, -ElectionParty::kNumberLimit, ElectionParty::kNumberLimit) : 0;
}

// 3 becomes "+3", -2 stays "-2" and 0 becomes empty text, so the cell shows its grey "0"
// placeholder instead of a typed zero.
QString electionChangeText(std::int64_t change)
{
    return change > 0 ? QStringLiteral("+%1").arg(change) : change < 0 ? QString::number(change) : QString();
}

QLabel* electionStat(const QString& label, const QString& value, std::optional<quint32> colour, QWidget* parent)
{
    const LivePalette& pal = LivePalette::of(parent);
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::RichText);
    const QString ink = electionRgb(colour.value_or(pal.text));
    // Label and value are escaped because the text is parsed as HTML; a "<" in either would
    // otherwise be read as the start of a tag.
    l->setText(QStringLiteral("<span style='color:%1'>%2</span>&nbsp;<b style='color:%3'>%4</b>")
                   .arg(electionRgb(pal.textSoft), label.toHtmlEscaped(), ink, value.toHtmlEscaped()));
    return l;
}

// With iconOnly the label leaves the button face but stays as tooltip and accessible name, so a
// compact button can still be identified.
QPushButton* electionButton(const QString& label, bool filled, bool iconOnly, ZqIcon::Glyph glyph, QWidget* parent)
{
    const LivePalette& pal = LivePalette::of(parent);
    auto* b = new QPushButton(iconOnly ? QString() : label, parent);
    b->setIcon(ZqIcon(glyph).toIcon(16, QColor::fromRgba(filled ? pal.onAccent : pal.text)));
    b->setIconSize(QSize(16, 16));
    b->setToolTip(label);
    b->setAccessibleName(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 12px;font-weight:600}")
                                  .arg(electionRgb(pal.accentFill), electionRgb(pal.onAccent))
                            : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:8px;padding:6px 12px}")
                                  .arg(electionRgb(pal.text), electionRgb(pal.lineStrong)));
    return b;
}

// One line of the check dialog: the kit's mark in its colour, then the text.
QWidget* electionCheckLine(ZqIcon::Glyph mark, quint32 colour, const QString& text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel(line);
    icon->setPixmap(ZqIcon(mark).toIcon(16, QColor::fromRgba(colour)).pixmap(16, 16));
    icon->setAlignment(Qt::AlignTop);
    h->addWidget(icon);
    auto* words = new QLabel(text, line);
    words->setWordWrap(true);
    // Plain text keeps party names quoted in a message from being interpreted as markup.
    words->setTextFormat(Qt::PlainText);
    words->setStyleSheet(QStringLiteral("color:%1").arg(electionRgb(LivePalette::of(parent).text)));
    h->addWidget(words, 1);
    return line;
}

} // namespace

// The working copy is made by encoding the board to JSON and decoding it again, so edits to _work
// do not reach board_ before a save. The column and the Seats field must exist before _loadState
// and rebuild, which use both. The Seats field is created once here and then moved from one state
// bar to the next.
ElectionPanel::ElectionPanel(ElectionBoard& board, std::function<void()> onSaved, Pick onPick,
                             std::function<void(bool)> unsaved, QWidget* parent)
    : QWidget(parent)
    , board_(board)
    , onSaved_(std::move(onSaved))
    , onPick_(std::move(onPick))
    , unsaved_(std::move(unsaved))
    , _work(ElectionBoard::decode(board.toJson()))
{
    setObjectName(QStringLiteral("electionPanel"));
    setAutoFillBackground(true);
    applyLook();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    _seatsCtrl = new QLineEdit(this);
    _seatsCtrl->setObjectName(QStringLiteral("seatsField"));
    _seatsCtrl->setFixedWidth(72);
    _seatsCtrl->setAlignment(Qt::AlignCenter);
    _seatsCtrl->setPlaceholderText(QStringLiteral("0"));
    _seatsCtrl->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), _seatsCtrl));
    // textEdited fires for the user's typing but not for setText, so filling the field in
    // _loadState does not come back here as an edit.
    connect(_seatsCtrl, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (ElectionState* s = _open()) {
            s->totalSeats = electionDigits(text);
            _touch();
        }
    });
    _loadState();
    revConnection_ = connect(board_.rev(), &ElectionRevision::changed, this, [this](int) { _boardChangedElsewhere(); });
    ElectionDemo::ensureLogoFileSync();
    rebuild();
}

// Coroutines waiting on a dialog hold their own copy of alive_. Clearing the shared flag tells
// them, when they resume, that the panel is gone and that no member may be touched.
ElectionPanel::~ElectionPanel()
{
    *alive_ = false;
    disconnect(revConnection_);
}

// The pointer leads into _work and is null when no state is open. Do not keep it across a co_await
// or a change to the list of states, since either can leave it pointing at something that has
// moved or gone.
ElectionState* ElectionPanel::_open()
{
    return _work.openId ? _work.byId(*_work.openId) : nullptr;
}

// Cycles through the table by the number of parties already there: the first party (0 before it)
// gets entry 0, and the eleventh (10 before it) gets entry 0 again. The count must not be
// negative.
QString ElectionPanel::nextColour(int partiesBefore)
{
    return QLatin1String(kElectionColours[partiesBefore % 10]);
}

// Gives null when the party has no such editor, for instance before its row has been built or
// after it was removed.
QLineEdit* ElectionPanel::cell(const QString& partyId, const QString& field) const
{
    return _ctrls.value(electionCellKey(partyId, field));
}

// ---- Working copy ----

void ElectionPanel::_markDirty()
{
    const bool dirty = _work.toJson().dump() != board_.toJson().dump();
    const bool changed = dirty != _dirty;
    _dirty = dirty;
    if (unsaved_)
        unsaved_(dirty);
    if (changed && !rebuilding_)
        buildFooter();
}

// For edits that alter figures shown elsewhere, such as totals or the majority. The cell being
// typed in survives the rebuild with its focus and cursor.
void ElectionPanel::_touch()
{
    _markDirty();
    rebuild();
}

// cellEditor returns an existing editor without refreshing its text, so cells must be dropped
// whenever the values behind them change other than by typing. deleteLater leaves an editor alive
// until any event it is still handling has finished.
void ElectionPanel::_disposeCells()
{
    for (QLineEdit* e : std::as_const(_ctrls))
        e->deleteLater();
    _ctrls.clear();
}

// Brings the parts that outlive a rebuild in line with the open state: the cells are dropped, the
// Seats field is refilled and the row order is taken afresh. Zero seats gives an empty field. With
// no open state the field and the order are both emptied.
void ElectionPanel::_loadState()
{
    _disposeCells();
    const ElectionState* s = _open();
    _seatsCtrl->setText(s && s->totalSeats >= 1 ? QString::number(s->totalSeats) : QString());
    _order = s ? s->sortedIds() : QStringList();
}

// The new state id goes in first, since _loadState and rebuild read whatever state is open at that
// moment.
void ElectionPanel::_switchState(const QString& stateId)
{
    _work.openId = stateId;
    _markDirty();
    _loadState();
    rebuild();
}

QCoro::Task<void> ElectionPanel::_newState()
{
    auto asking = DataNamePrompt::ask(this, alive_, tr("New state"), QString());
    const std::optional<QString> name = co_await asking;
    // A cancelled prompt gives no name and leaves the board as it was.
    if (!name)
        co_return;
    _work.states.emplace_back(*name);
    // The id is read from the element just appended, which makes the new state the open one.
    _work.openId = _work.states.back().id;
    _markDirty();
    _loadState();
    rebuild();
}

QCoro::Task<void> ElectionPanel::_renameState()
{
    ElectionState* s = _open();
    if (!s || s->isDemo())
        co_return;
    // The id is kept instead of the pointer, because the panel goes on living while the prompt is
    // up and the state may be moved or deleted meanwhile. If it is gone by then, the new name is
    // dropped.
    const QString id = s->id;
    auto asking = DataNamePrompt::ask(this, alive_, tr("Rename state"), s->name);
    const std::optional<QString> name = co_await asking;
    if (!name)
        co_return;
    if (ElectionState* again = _work.byId(id)) {
        again->name = *name;
        _markDirty();
        rebuild();
    }
}

// Asks first, naming the number of parties that would go too, and then deletes by id. Sample
// states are refused here as well as having no Delete button in the state bar.
QCoro::Task<void> ElectionPanel::_deleteState()
{
    ElectionState* s = _open();
    if (!s || s->isDemo())
        co_return;
    auto alive = alive_;
    const QString id = s->id;
    const int n = int(s->parties.size());
    const QString message = n == 0   ? tr("This state will be removed.")
                            : n == 1 ? tr("This state and its 1 party will be removed.")
                                     : tr("This state and its %1 parties will be removed.").arg(n);
    auto asking = LiveDialog::confirm(this, tr("Delete %1?").arg(s->name), message, tr("Delete"));
    const bool yes = co_await asking;
    if (!*alive || !yes)
        co_return;
    std::erase_if(_work.states, [&id](const ElectionState& st) { return st.id == id; });
    // The first remaining state opens next. When none is left openId becomes empty, and the panel
    // shows its "No state yet" page.
    _work.openId = _work.states.empty() ? std::nullopt : std::optional<QString>(_work.states.front().id);
    _markDirty();
    _loadState();
    rebuild();
}

// ---- Party rows ----

void ElectionPanel::_addParty()
{
    ElectionState* s = _open();
    if (!s)
        return;
    // The colour is chosen from the count before the insert, so the first party takes the first
    // colour.
    s->parties.emplace_back(nextColour(int(s->parties.size())));
    const QString id = s->parties.back().id;
    _markDirty();
    // The new id is not in _order yet, so in a sorted grid the row appears at the bottom and stays
    // there until the next sort.
    rebuild();
    QPointer<ElectionPanel> self(this);
    // Focus waits for the next turn of the event loop, after the rebuild and the click or key
    // press that led here are finished. The cell is looked up by id then, since the row may
    // already have gone.
    QTimer::singleShot(0, this, [self, id] {
        if (self)
            if (QLineEdit* name = self->cell(id, QStringLiteral("name")))
                name->setFocus();
    });
}

// The id is taken by value because the coroutine's frame must own it: the button whose handler
// passed it can be deleted while the question is open.
QCoro::Task<void> ElectionPanel::askRemoveParty(QString partyId)
{
    ElectionState* s = _open();
    const ElectionParty* p = s ? s->partyById(partyId) : nullptr;
    if (!p)
        co_return;
    // A row with nothing typed goes without asking.
    if (!p->isEmpty()) {
        auto alive = alive_;
        const QString who = p->name.trimmed().isEmpty() ? tr("this row") : p->name;
        auto asking = LiveDialog::confirm(this, tr("Remove %1?").arg(who), tr("It will be taken off the board."), tr("Remove"));
        const bool yes = co_await asking;
        if (!*alive || !yes)
            co_return;
    }
    _removeParty(partyId);
}

// Removes the party and its five editors together. The field names must match those that partyRow
// asks cellEditor for; an editor left in _ctrls would be carried, hidden, through each later
// rebuild.
void ElectionPanel::_removeParty(const QString& partyId)
{
    ElectionState* s = _open();
    if (!s)
        return;
    std::erase_if(s->parties, [&partyId](const ElectionParty& p) { return p.id == partyId; });
    for (const char* field : {"name", "short", "won", "lead", "change"})
        if (QLineEdit* e = _ctrls.take(electionCellKey(partyId, QLatin1String(field))))
            e->deleteLater();
    _markDirty();
    _order = s->sortedIds();
    rebuild();
}

// Switching sorting off must not make rows jump, so the stored parties are put in the order the
// grid is showing. Switching it on sorts at once.
void ElectionPanel::_setAutoSort(bool on)
{
    ElectionState* s = _open();
    if (!s || s->autoSort == on)
        return;
    if (!on) {
        // The rows stay where they are on screen and become the manual order.
        std::vector<ElectionParty> shown;
        for (const QString& id : _order)
            if (const ElectionParty* p = s->partyById(id))
                shown.push_back(*p);
        // Parties added since the last sort are missing from _order and follow at the end, just as
        // buildGrid shows them. With _order B, A and stored parties A, B, C the result is B, A, C.
        // Skipping this step would lose C.
        for (const ElectionParty& p : s->parties)
            if (!_order.contains(p.id))
                shown.push_back(p);
        s->parties = std::move(shown);
        s->autoSort = false;
    } else {
        s->autoSort = true;
        _order = s->sortedIds();
    }
    _markDirty();
    rebuild();
}

// Writes one typed value into the working copy. Won and lead go through _touch because the row
// total and the footer sums depend on them; name, short and change affect no other figure, so
// _markDirty is enough. The party is found by id each time, and an edit for one that no longer
// exists is ignored.
void ElectionPanel::cellEdited(const QString& partyId, const QString& field, const QString& text)
{
    ElectionState* s = _open();
    if (!s)
        return;
    auto it = std::find_if(s->parties.begin(), s->parties.end(), [&partyId](const ElectionParty& p) { return p.id == partyId; });
    if (it == s->parties.end())
        return;
    if (field == QLatin1String("name")) {
        it->name = text;
        _markDirty();
    } else if (field == QLatin1String("short")) {
        it->shortName = text;
        _markDirty();
    } else if (field == QLatin1String("won")) {
        it->won = electionDigits(text);
        _touch();
    } else if (field == QLatin1String("lead")) {
        it->leading = electionDigits(text);
        _touch();
    } else if (field == QLatin1String("change")) {
        QString t = text;
        // The plus sign is decoration added by electionChangeText, so "+3" and "3" both store 3.
        t.remove(QLatin1Char('+'));
        it->change = electionDigits(t);
        _markDirty();
    }
}

// Re-sorts the grid once the user has left the cells, so rows do not move under the cursor. During
// a focus-out event the new focus is not settled yet, so the check waits one turn of the event
// loop. Moving from Won to Lead leaves another cell focused and nothing happens; moving to the
// Seats field does sort, since that field is not in _ctrls.
void ElectionPanel::_resortWhenIdle()
{
    QPointer<ElectionPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QWidget* focused = QApplication::focusWidget();
        for (QLineEdit* e : std::as_const(self->_ctrls))
            if (e == focused)
                return;
        if (ElectionState* s = self->_open())
            self->_order = s->sortedIds();
        self->rebuild();
    });
}

// Returns the existing editor for this party and field, or makes one. The text argument counts
// just at creation: a kept editor already shows what the user typed, and setting it again would
// disturb the cursor. Code that changes a value by other means has to drop the editor first.
QLineEdit* ElectionPanel::cellEditor(const QString& partyId, const QString& field, const QString& text)
{
    const QString key = electionCellKey(partyId, field);
    if (QLineEdit* kept = _ctrls.value(key))
        return kept;
    auto* e = new QLineEdit(text, this);
    e->setObjectName(key);
    // The app's compact field look: its form fields' 12 px top and bottom padding leaves a
    // 34 px cell no line for its text.
    e->setProperty("compact", true);
    e->setFixedHeight(34);
    const bool number = field == QLatin1String("won") || field == QLatin1String("lead") || field == QLatin1String("change");
    if (number)
        e->setAlignment(Qt::AlignCenter);
    if (field == QLatin1String("won") || field == QLatin1String("lead"))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    if (field == QLatin1String("change")) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+-]*")), e));
        e->setPlaceholderText(QStringLiteral("0"));
        // Enter in the last cell of a row starts the next party, so a board can be typed in from
        // the keyboard.
        connect(e, &QLineEdit::returnPressed, this, [this] { _addParty(); });
    }
    if (field == QLatin1String("name"))
        e->setPlaceholderText(tr("Party name"));
    if (field == QLatin1String("short"))
        e->setPlaceholderText(QStringLiteral("ABC"));
    // The handler holds the ids and not a pointer to the party, because adding, removing or
    // reordering parties moves them in memory while the editor lives on.
    connect(e, &QLineEdit::textEdited, this, [this, partyId, field](const QString& t) { cellEdited(partyId, field, t); });
    // The filter is what lets the panel see a cell gain or lose focus, for the delayed sort and
    // for selecting the text.
    e->installEventFilter(this);
    _ctrls.insert(key, e);
    return e;
}

QCoro::Task<void> ElectionPanel::pickLogo(QString partyId)
{
    if (!onPick_)
        co_return;
    auto alive = alive_;
    auto picking = onPick_(LiveVarType::image);
    const std::optional<QString> path = co_await picking;
    // Closing the picker without a choice keeps the present logo; removing one is the job of
    // _clearLogo.
    if (!*alive || !path)
        co_return;
    if (ElectionState* s = _open())
        for (ElectionParty& p : s->parties)
            if (p.id == partyId) {
                p.logo = *path;
                _markDirty();
                rebuild();
            }
}

void ElectionPanel::_clearLogo(const QString& partyId)
{
    if (ElectionState* s = _open())
        for (ElectionParty& p : s->parties)
            if (p.id == partyId && p.logo) {
                p.logo.reset();
                _markDirty();
                rebuild();
                return;
            }
}

// Moves a row in manual order. dropIndex is a gap counted before the row is lifted out, so gaps
// below it shift up by one. With four rows, dragging row 0 to gap 3 inserts at 2, and dragging row
// 3 to gap 1 inserts at 1. Indexes match the stored parties because the manual grid shows them in
// stored order, which is why sorted mode is refused.
void ElectionPanel::_reorder(int from, int dropIndex)
{
    ElectionState* s = _open();
    if (!s || s->autoSort || from < 0 || from >= int(s->parties.size()))
        return;
    ElectionParty moved = std::move(s->parties[std::size_t(from)]);
    s->parties.erase(s->parties.begin() + from);
    const int at = std::clamp(dropIndex > from ? dropIndex - 1 : dropIndex, 0, int(s->parties.size()));
    s->parties.insert(s->parties.begin() + at, std::move(moved));
    _markDirty();
    rebuild();
}

// Shows the palette as swatches and stores the one clicked. The result travels through the
// dialog's close value: a hex string for a swatch, nothing for Cancel. The party is searched again
// afterwards, so a choice for a party removed in the meantime has no effect.
QCoro::Task<void> ElectionPanel::pickColour(QString partyId)
{
    auto alive = alive_;
    auto* dialog = new LiveDialog(tr("Party colour"));
    auto* swatches = new QWidget;
    auto* grid = new QGridLayout(swatches);
    grid->setSpacing(8);
    QString current;
    if (ElectionState* s = _open())
        if (const ElectionParty* p = s->partyById(partyId))
            current = p->colorHex;
    for (int i = 0; i < 10; ++i) {
        const QString hex = QLatin1String(kElectionColours[i]);
        auto* b = new QPushButton(swatches);
        b->setFixedSize(44, 36);
        b->setAccessibleName(hex);
        // Letter case is ignored, so a stored "#f57c00" still marks its swatch. A colour outside
        // the table marks none.
        const bool chosen = hex.compare(current, Qt::CaseInsensitive) == 0;
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:6px;border:%2}")
                             .arg(hex, chosen ? QStringLiteral("2px solid ") + electionRgb(LivePalette::of(this).text)
                                              : QStringLiteral("none")));
        QPointer<LiveDialog> d(dialog);
        connect(b, &QPushButton::clicked, b, [d, hex] {
            if (d)
                d->close(QVariant(hex));
        });
        // Five swatches to a row: number 7 lands in row 1, column 2.
        grid->addWidget(b, i / 5, i % 5);
    }
    dialog->setContent(swatches);
    QPointer<LiveDialog> d(dialog);
    dialog->setActions({LiveDialog::quietAction(tr("Cancel"), [d] {
        if (d)
            d->close(std::nullopt);
    })});
    auto showing = LiveDialog::run(this, dialog);
    const std::optional<QVariant> picked = co_await showing;
    if (!*alive || !picked)
        co_return;
    if (ElectionState* s = _open())
        for (ElectionParty& p : s->parties)
            if (p.id == partyId) {
                p.colorHex = picked->toString();
                _markDirty();
                rebuild();
            }
}

bool ElectionPanel::eventFilter(QObject* watched, QEvent* event)
{
    auto* e = qobject_cast<QLineEdit*>(watched);
    // A rebuild lifts the editors out for a moment: that is not the user leaving.
    if (e && !rebuilding_ && event->type() == QEvent::FocusOut)
        _resortWhenIdle();
    // Selects a cell's text on entry, so the next key replaces the old value. It is delayed
    // because the mouse press that gives focus would otherwise place the cursor afterwards and
    // undo the selection. It is skipped while rebuilding: focus is handed back in the middle of
    // typing then, and a selection would let the next digit wipe out the previous ones.
    if (e && event->type() == QEvent::FocusIn && !rebuilding_ && !e->text().isEmpty()) {
        QPointer<QLineEdit> cellEdit(e);
        QTimer::singleShot(0, e, [cellEdit] {
            if (cellEdit)
                cellEdit->selectAll();
        });
    }
    // The base class result is passed on, so the editor still receives the focus event itself.
    return QWidget::eventFilter(watched, event);
}

// ---- Check and save ----

QCoro::Task<bool> ElectionPanel::_showCheck(const ElectionCheck& check)
{
    auto alive = alive_;
    const bool problems = !check.problems.isEmpty();
    auto* dialog = new LiveDialog(problems ? tr("Check this before saving") : tr("Before you save"));
    dialog->setObjectName(QStringLiteral("electionCheckDialog"));
    auto* lines = new QWidget;
    lines->setMinimumWidth(400);
    auto* list = new QVBoxLayout(lines);
    list->setContentsMargins(0, 0, 0, 0);
    const LivePalette& pal = LivePalette::of(this);
    for (const QString& p : check.shownProblems())
        list->addWidget(electionCheckLine(ZqIcon::Glyph::errorOutline, kElectionRed, p, lines));
    for (const QString& n : check.shownNotes())
        list->addWidget(electionCheckLine(ZqIcon::Glyph::infoOutline, pal.accent, n, lines));
    dialog->setContent(lines);
    QPointer<LiveDialog> d(dialog);
    dialog->setActions({LiveDialog::quietAction(tr("Go back"), [d] { if (d) d->close(QVariant(false)); }),
                        LiveDialog::primaryAction(problems ? tr("Save anyway") : tr("Save"),
                                                  [d] { if (d) d->close(QVariant(true)); },
                                                  problems ? std::optional<quint32>(kElectionRed) : std::nullopt)});
    auto showing = LiveDialog::run(this, dialog);
    const std::optional<QVariant> result = co_await showing;
    // The alive flag is tested first. A dialog dismissed without a button gives no result and
    // counts as going back.
    co_return *alive && result && result->toBool();
}

// When the check of the open state finds something, the user decides; otherwise the save goes
// straight through. The flag is tested after the wait and before _commit, which uses members.
QCoro::Task<void> ElectionPanel::_save()
{
    auto alive = alive_;
    if (const ElectionState* s = _open()) {
        const ElectionCheck check = ElectionCheck::of(*s);
        if (!check.clean()) {
            auto asking = _showCheck(check);
            const bool go = co_await asking;
            if (!*alive || !go)
                co_return;
        }
    }
    _commit();
    Notice::show(this, tr("Election board saved"), 2000);
}

void ElectionPanel::_commit()
{
    // Saving settles the conflict in favour of this panel's board, so the bar about a newer one
    // goes away with the rebuild below.
    _remoteNewer = false;
    // The studio and the characters server keep the same board object: refilled, and
    // its revision left alone so the panel does not hear its own save.
    const ElectionBoard copy = ElectionBoard::decode(_work.toJson());
    board_.states = copy.states;
    board_.openId = copy.openId;
    // The callback runs after the shared board has been refilled, so whatever it reads from there
    // is the new content.
    if (onSaved_)
        onSaved_();
    // Both boards now hold the same content, so this turns the panel clean. The cells are kept,
    // because saving changed nothing in _work.
    _markDirty();
    rebuild();
}

QCoro::Task<void> ElectionPanel::_discard()
{
    auto alive = alive_;
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = tr("Keep typing");
    auto asking = LiveDialog::confirm(this, tr("Discard changes?"),
                                      tr("The board goes back to the last saved version. Anything typed since then is lost."),
                                      tr("Discard"), options);
    const bool yes = co_await asking;
    if (!*alive || !yes)
        co_return;
    // The order matters: first the saved board, then the dirty flag, then _loadState to drop cells
    // that still show the lost typing, and last the rebuild that makes new ones.
    _work = ElectionBoard::decode(board_.toJson());
    _markDirty();
    _loadState();
    rebuild();
}

// Called when the board's revision changes. A clean panel follows at once, while one with unsaved
// edits keeps them and shows the bar instead. _dirty must be read as it stands: calling _markDirty
// first would compare the old copy with the new board and make a clean panel look edited.
void ElectionPanel::_boardChangedElsewhere()
{
    if (_dirty) {
        _remoteNewer = true;
        rebuild();
        return;
    }
    _takeRemoteBoard();
}

// Replaces the whole working copy, unsaved edits included. It runs by itself for a clean panel, or
// when the user presses "Load it".
void ElectionPanel::_takeRemoteBoard()
{
    _work = ElectionBoard::decode(board_.toJson());
    _remoteNewer = false;
    _markDirty();
    _loadState();
    rebuild();
}

// ---- Layout ----

void ElectionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Widgets are rebuilt just when the width crosses the limit, not at each step of a resize. A
    // width equal to kCompactBelow still counts as wide.
    const bool compact = event->size().width() < kCompactBelow;
    if (compact != compact_) {
        compact_ = compact;
        rebuild();
    }
}

void ElectionPanel::applyLook()
{
    // The studio's palette, light or dark, for the labels and the cells' words: the page
    // is shown over the studio, not in the app's own theme.
    const LivePalette& pal = LivePalette::of(this);
    lookDark_ = pal.isDark();
    setPalette(pal.inkPalette(palette()));
    setStyleSheet(QStringLiteral("QLabel{color:%1}QLineEdit{color:%1;background:%2;selection-background-color:%3;selection-color:%4}")
                      .arg(electionRgb(pal.text), electionRgb(pal.field), electionRgb(pal.accentFill), electionRgb(pal.onAccent)));
}

// Recreates everything in the column from _work. rebuilding_ stays true throughout, so that the
// focus changes caused by moving the editors are not taken for the user leaving or entering a
// cell.
void ElectionPanel::rebuild()
{
    if (lookDark_ != LivePalette::of(this).isDark())
        applyLook();
    rebuilding_ = true;
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // QHash-style lookup by value gives an empty key for an unknown widget, so a focused field
    // outside this panel is left alone.
    const bool keepFocus = focused && (focused == _seatsCtrl || _ctrls.key(focused).size() > 0);
    const int cursor = keepFocus ? focused->cursorPosition() : 0;
    // Cell editors and the Seats field survive: they are lifted out before the old
    // widgets go, so typing keeps its focus and cursor.
    _seatsCtrl->setParent(this);
    _seatsCtrl->hide();
    for (QLineEdit* e : std::as_const(_ctrls)) {
        e->setParent(this);
        e->hide();
    }
    for (QWidget* w : {stateBar_, main_, remoteBar_, footer_})
        if (w) {
            w->hide();
            // Deletion has to be delayed: the rebuild is often started by a button inside one of
            // these widgets, such as "Load it", and that button is still delivering its click.
            w->deleteLater();
        }
    stateBar_ = main_ = remoteBar_ = footer_ = nullptr;
    // This frees the layout's items and not the widgets in them, which were dealt with above.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    // The order of these calls is the order on screen from top to bottom. The footer must come
    // last, because buildFooter appends it to the column and is also called alone by _markDirty.
    buildStateBar();
    buildGrid();
    if (_remoteNewer) {
        remoteBar_ = new QFrame(this);
        remoteBar_->setObjectName(QStringLiteral("remoteBar"));
        remoteBar_->setStyleSheet(QStringLiteral("QFrame#remoteBar{background:%1;} QLabel{color:#3E2700;}").arg(electionRgb(kElectionAmber)));
        auto* row = new QHBoxLayout(remoteBar_);
        row->setContentsMargins(12, 8, 12, 8);
        auto* mark = new QLabel(remoteBar_);
        mark->setPixmap(ZqIcon(ZqIcon::Glyph::warning).toIcon(18, QColor(0x3E, 0x27, 0x00)).pixmap(18, 18));
        row->addWidget(mark);
        row->addWidget(new QLabel(tr("The remote desk saved a newer board."), remoteBar_), 1);
        auto* load = new QPushButton(tr("Load it"), remoteBar_);
        load->setObjectName(QStringLiteral("loadRemote"));
        connect(load, &QPushButton::clicked, this, [this] { _takeRemoteBoard(); });
        row->addWidget(load);
        column_->addWidget(remoteBar_);
    }
    buildFooter();
    for (QWidget* w : {stateBar_, main_, remoteBar_, footer_})
        if (w)
            w->show();
    // Focus goes back just to a field that is on screen again; the Seats field, for example, stays
    // hidden when no state is open. It happens before the flag is cleared, so the filter does not
    // select the text.
    if (keepFocus && focused->isVisible()) {
        focused->setFocus();
        focused->setCursorPosition(cursor);
    }
    rebuilding_ = false;
}

// Builds the state picker, the buttons for the open state, and the seats with the majority. A
// sample state gets a badge where others get Rename and Delete. In compact mode the seats move to
// a second line and those two buttons shrink to icons.
void ElectionPanel::buildStateBar()
{
    const LivePalette& pal = LivePalette::of(this);
    stateBar_ = new QWidget(this);
    stateBar_->setObjectName(QStringLiteral("stateBar"));
    auto* rows = new QVBoxLayout(stateBar_);
    rows->setContentsMargins(12, 10, 12, 10);
    auto* first = new QHBoxLayout;
    rows->addLayout(first);
    ElectionState* s = _open();
    if (!compact_)
        first->addWidget(new QLabel(tr("State"), stateBar_));
    std::vector<ZqPickButton::Entry> entries;
    for (const ElectionState& st : _work.states)
        entries.push_back({QStringLiteral("%1    %2").arg(st.name).arg(st.parties.size()), st.id});
    QPointer<ElectionPanel> self(this);
    auto* picker = new ZqPickButton(pal, s ? s->name : tr("None"), s != nullptr, entries, tr("No states yet"),
                                    [self](const QString& id) {
                                        if (self)
                                            self->_switchState(id);
                                    },
                                    stateBar_);
    picker->setObjectName(QStringLiteral("statePicker"));
    picker->setToolTip(tr("Pick a state"));
    picker->setSizePolicy(compact_ ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
    first->addWidget(picker, compact_ ? 1 : 0);
    QPushButton* add = electionButton(tr("New"), true, false, ZqIcon::Glyph::add, stateBar_);
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(add, &QPushButton::clicked, this, [this] { runLogged(_newState(), "Election"); });
    first->addWidget(add);
    if (s && s->isDemo()) {
        auto* badge = new QLabel(tr("Sample"), stateBar_);
        badge->setObjectName(QStringLiteral("sampleBadge"));
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        badge->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:6px;padding:2px 8px;font-size:11px;font-weight:600}")
                                 .arg(electionRgb(pal.accentFill), electionRgb(pal.onAccent)));
        first->addWidget(badge);
    } else if (s) {
        QPushButton* rename = electionButton(tr("Rename"), false, compact_, ZqIcon::Glyph::edit, stateBar_);
        connect(rename, &QPushButton::clicked, this, [this] { runLogged(_renameState(), "Election"); });
        QPushButton* del = electionButton(tr("Delete"), false, compact_, ZqIcon::Glyph::trash, stateBar_);
        connect(del, &QPushButton::clicked, this, [this] { runLogged(_deleteState(), "Election"); });
        first->addWidget(rename);
        first->addWidget(del);
    }
    // Without a state the Seats field is not placed in the bar and remains the hidden child that
    // rebuild made of it.
    if (!s) {
        first->addStretch(1);
        column_->addWidget(stateBar_);
        return;
    }
    QHBoxLayout* seatsRow = first;
    if (compact_) {
        seatsRow = new QHBoxLayout;
        rows->addLayout(seatsRow);
    } else {
        first->addStretch(1);
    }
    seatsRow->addWidget(new QLabel(tr("Seats"), stateBar_));
    seatsRow->addWidget(_seatsCtrl);
    // rebuild hid the field explicitly, and Qt does not show such a widget along with its parent,
    // so it needs its own call.
    _seatsCtrl->show();
    const bool seated = s->totalSeats >= 1;
    // More than half of the seats, by whole-number division: 243 gives 121 + 1 = 122, and 100
    // gives 51. Without a seat count there is no majority to give, and a dash stands in.
    seatsRow->addWidget(electionStat(tr("Majority"), seated ? QString::number(s->totalSeats / 2 + 1) : QStringLiteral("\u2014"),
                                     seated ? std::optional<quint32>(pal.accent) : std::nullopt, stateBar_));
    if (compact_)
        seatsRow->addStretch(1);
    column_->addWidget(stateBar_);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1").arg(electionRgb(pal.divider)));
    rows->addWidget(line);
}

// Builds one row around the party's surviving or new editors. The row starts without a parent and
// gets one when buildGrid adds it to the table. Handlers capture the party's id and never the
// reference, which does not outlast changes to the list. The column widths here must match the
// header cells in buildGrid.
QWidget* ElectionPanel::partyRow(ElectionParty& party, int shownIndex, std::int64_t seats)
{
    const LivePalette& pal = LivePalette::of(this);
    auto* row = new QFrame;
    row->setObjectName(QStringLiteral("row_") + party.id);
    const std::int64_t total = party.won + party.leading;
    // The top row is highlighted once it has at least one seat won or leading, so a board full of
    // zeros marks nobody.
    const bool leader = shownIndex == 0 && total > 0;
    if (leader)
        row->setStyleSheet(QStringLiteral("QFrame#%1{background:rgba(%2,%3,%4,13);}")
                               .arg(row->objectName())
                               .arg(qRed(pal.accent))
                               .arg(qGreen(pal.accent))
                               .arg(qBlue(pal.accent)));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 4, 8, 4);
    h->setSpacing(6);
    // Manual rows need room for the drag handle, hence 66 instead of 38; the "#" header makes the
    // same choice.
    const bool manual = !_open()->autoSort;
    auto* rankCell = new QWidget(row);
    rankCell->setFixedWidth(manual ? 66 : 38);
    auto* rankLine = new QHBoxLayout(rankCell);
    rankLine->setContentsMargins(0, 0, 0, 0);
    rankLine->setSpacing(2);
    if (manual)
        rankLine->addWidget(new ElectionRowHandle(row, shownIndex, [this](int from, int to) { _reorder(from, to); }, rankCell));
    auto* rank = new QLabel(QString::number(shownIndex + 1), rankCell);
    rank->setObjectName(QStringLiteral("rank"));
    rank->setAlignment(Qt::AlignCenter);
    if (leader)
        rank->setStyleSheet(QStringLiteral("color:%1;font-weight:700").arg(electionRgb(pal.accent)));
    rankLine->addWidget(rank, 1);
    h->addWidget(rankCell);
    h->addWidget(cellEditor(party.id, QStringLiteral("name"), party.name), 1);
    QLineEdit* shortCell = cellEditor(party.id, QStringLiteral("short"), party.shortName);
    shortCell->setFixedWidth(92);
    h->addWidget(shortCell);
    auto* logo = new QPushButton(row);
    logo->setFixedSize(58, 34);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setToolTip(tr("Logo"));
    logo->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:1px solid %1;border-radius:6px}")
                            .arg(electionRgb(pal.lineStrong)));
    const QString id = party.id;
    if (party.logo) {
        const QPixmap pic(*party.logo);
        // A path that does not load as an image gives a null pixmap. The broken-image icon then
        // shows that a logo is set but cannot be drawn, unlike the add icon for no logo.
        logo->setIcon(pic.isNull() ? ZqIcon(ZqIcon::Glyph::brokenImage).toIcon(20, QColor::fromRgba(pal.text)) : QIcon(pic));
        logo->setIconSize(pic.isNull() ? QSize(20, 20) : QSize(28, 28));
        // A logo goes with its own small button, without opening the picker.
        auto* clear = new QToolButton(logo);
        clear->setObjectName(QStringLiteral("clearLogo"));
        clear->setToolTip(tr("Clear logo"));
        clear->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(10, QColor::fromRgba(pal.onAccent)));
        clear->setIconSize(QSize(10, 10));
        clear->setFixedSize(16, 16);
        clear->setCursor(Qt::PointingHandCursor);
        clear->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:8px}").arg(electionRgb(pal.textSoft)));
        // Top right corner of the logo button, one pixel in: 58 - 16 - 1 = 41.
        clear->move(logo->width() - clear->width() - 1, 1);
        connect(clear, &QToolButton::clicked, this, [this, id] { _clearLogo(id); });
    } else {
        logo->setIcon(ZqIcon(ZqIcon::Glyph::addImage).toIcon(20, QColor::fromRgba(pal.text)));
        logo->setIconSize(QSize(20, 20));
    }
    connect(logo, &QPushButton::clicked, this, [this, id] { runLogged(pickLogo(id), "Election"); });
    h->addWidget(logo);
    auto* colour = new QPushButton(row);
    colour->setObjectName(QStringLiteral("colour"));
    colour->setFixedSize(46, 34);
    colour->setStyleSheet(QStringLiteral("QPushButton{background:%1;border-radius:6px;border:none}").arg(party.color().name()));
    connect(colour, &QPushButton::clicked, this, [this, id] { runLogged(pickColour(id), "Election"); });
    h->addWidget(colour);
    for (const char* field : {"won", "lead"}) {
        const std::int64_t v = QLatin1String(field) == QLatin1String("won") ? party.won : party.leading;
        QLineEdit* e = cellEditor(party.id, QLatin1String(field), QString::number(v));
        e->setFixedWidth(68);
        h->addWidget(e);
    }
    auto* totalCell = new QLabel(QString::number(total), row);
    totalCell->setObjectName(QStringLiteral("total"));
    totalCell->setFixedSize(68, 34);
    totalCell->setAlignment(Qt::AlignCenter);
    // A party can exceed the house just when its size is known: with 100 seats a total of 101
    // turns red, while a seat count of 0 means not entered and flags nothing.
    const bool over = seats >= 1 && total > seats;
    totalCell->setStyleSheet(over ? QStringLiteral("QLabel{color:%1;background:rgba(229,57,53,36);border-radius:8px;font-weight:700}")
                                        .arg(electionRgb(kElectionRed))
                                  : QStringLiteral("QLabel{color:%1;font-weight:700}")
                                        .arg(electionRgb(total == 0 ? pal.textMuted : pal.text)));
    h->addWidget(totalCell);
    QLineEdit* change = cellEditor(party.id, QStringLiteral("change"), electionChangeText(party.change));
    change->setFixedWidth(68);
    h->addWidget(change);
    auto* remove = new QPushButton(row);
    remove->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(16, QColor::fromRgba(pal.textSoft)));
    remove->setObjectName(QStringLiteral("remove"));
    remove->setFixedSize(44, 34);
    remove->setToolTip(tr("Remove"));
    remove->setFlat(true);
    connect(remove, &QPushButton::clicked, this, [this, id] { runLogged(askRemoveParty(id), "Election"); });
    h->addWidget(remove);
    // Kept editors were hidden by rebuild and would stay so when the row appears, so each is shown
    // explicitly.
    for (QLineEdit* e : row->findChildren<QLineEdit*>())
        e->show();
    return row;
}

// Fills the stretching middle of the panel: a prompt to add a state when none is open, otherwise a
// header and one row per party inside a scroll area. An open state without parties keeps its
// header and offers an "Add party" button.
void ElectionPanel::buildGrid()
{
    const LivePalette& pal = LivePalette::of(this);
    ElectionState* s = _open();
    if (!s) {
        main_ = new QWidget(this);
        auto* v = new QVBoxLayout(main_);
        v->addStretch(1);
        auto* none = new QLabel(tr("No state yet"), main_);
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none);
        QPushButton* add = electionButton(tr("Add state"), true, false, ZqIcon::Glyph::add, main_);
        connect(add, &QPushButton::clicked, this, [this] { runLogged(_newState(), "Election"); });
        v->addWidget(add, 0, Qt::AlignCenter);
        v->addStretch(1);
        column_->addWidget(main_, 1);
        return;
    }
    gridScroll_ = new QScrollArea(this);
    main_ = gridScroll_;
    gridScroll_->setFrameShape(QFrame::NoFrame);
    gridScroll_->setWidgetResizable(true);
    auto* table = new QWidget;
    // Below this width the table stops shrinking and the scroll area scrolls sideways, so the
    // fixed columns stay usable.
    table->setMinimumWidth(kGridMinWidth);
    auto* v = new QVBoxLayout(table);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QWidget(table);
    head->setFixedHeight(36);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(8, 0, 8, 0);
    hh->setSpacing(6);
    // A width of 0 marks the one column that takes the spare space, aligned left; the others are
    // fixed and centred. Margins and spacing repeat those of partyRow, which keeps headings above
    // their cells.
    auto headCell = [&](const QString& text, int width) {
        auto* l = new QLabel(text, head);
        l->setStyleSheet(QStringLiteral("color:%1;font-size:11px;font-weight:600").arg(electionRgb(pal.textSoft)));
        l->setAlignment(Qt::AlignCenter);
        if (width > 0)
            l->setFixedWidth(width);
        else
            l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        hh->addWidget(l, width > 0 ? 0 : 1);
    };
    headCell(QStringLiteral("#"), s->autoSort ? 38 : 66);
    headCell(tr("Party"), 0);
    headCell(tr("Short"), 92);
    headCell(tr("Logo"), 58);
    headCell(QString(), 46);
    headCell(tr("Won"), 68);
    headCell(tr("Lead"), 68);
    headCell(tr("Total"), 68);
    headCell(QStringLiteral("+/-"), 68);
    headCell(QString(), 44);
    v->addWidget(head);
    if (s->parties.empty()) {
        auto* none = new QLabel(tr("No parties yet"), table);
        none->setAlignment(Qt::AlignCenter);
        v->addSpacing(24);
        v->addWidget(none);
        QPushButton* add = electionButton(tr("Add party"), true, false, ZqIcon::Glyph::add, table);
        connect(add, &QPushButton::clicked, this, [this] { _addParty(); });
        v->addWidget(add, 0, Qt::AlignCenter);
    }
    // Sorted rows keep their places while the user types: _order moves only when idle.
    std::vector<ElectionParty*> rows;
    if (s->autoSort) {
        // Ids in _order without a party are passed over, and parties not yet in _order follow at
        // the end, so a new party is visible before the next sort.
        for (const QString& id : _order)
            for (ElectionParty& p : s->parties)
                if (p.id == id)
                    rows.push_back(&p);
        for (ElectionParty& p : s->parties)
            if (!_order.contains(p.id))
                rows.push_back(&p);
    } else {
        for (ElectionParty& p : s->parties)
            rows.push_back(&p);
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        v->addWidget(partyRow(*rows[i], int(i), s->totalSeats));
    v->addStretch(1);
    gridScroll_->setWidget(table);
    column_->addWidget(gridScroll_, 1);
}

// Used in two ways: by rebuild, which has already cleared footer_, and by _markDirty, which
// replaces the footer alone when the dirty flag flips. In the second case the old one is taken out
// here, and its deletion is delayed because the change may have begun with a click on one of its
// buttons.
void ElectionPanel::buildFooter()
{
    const LivePalette& pal = LivePalette::of(this);
    if (footer_) {
        column_->removeWidget(footer_);
        footer_->hide();
        footer_->deleteLater();
    }
    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("footer"));
    auto* h = new QHBoxLayout(footer_);
    h->setContentsMargins(12, 8, 12, 8);
    const ElectionState* s = _open();
    if (s) {
        QPushButton* add = electionButton(tr("Add party"), true, compact_, ZqIcon::Glyph::add, footer_);
        add->setObjectName(QStringLiteral("addParty"));
        connect(add, &QPushButton::clicked, this, [this] { _addParty(); });
        h->addWidget(add);
        const QString label = s->autoSort ? tr("Sorted by total") : tr("Manual order");
        QPushButton* sort = electionButton(label, false, compact_, s->autoSort ? ZqIcon::Glyph::sort : ZqIcon::Glyph::listNumbered, footer_);
        sort->setObjectName(QStringLiteral("sortSwitch"));
        // The mode is captured as shown on the button, so a click asks for the opposite of what
        // the user saw; _setAutoSort ignores a request for the mode already in force.
        const bool on = s->autoSort;
        connect(sort, &QPushButton::clicked, this, [this, on] { _setAutoSort(!on); });
        h->addWidget(sort);
    }
    h->addStretch(1);
    if (s) {
        h->addWidget(electionStat(tr("Declared"), QString::number(s->declared()), std::nullopt, footer_));
        const bool over = s->totalSeats >= 1 && s->accounted() > s->totalSeats;
        h->addWidget(electionStat(tr("On board"), QString::number(s->accounted()),
                                  over ? std::optional<quint32>(kElectionRed) : std::nullopt, footer_));
        // Seats still awaited have no meaning without a seat count, so the figure is left out.
        if (s->totalSeats >= 1)
            h->addWidget(electionStat(tr("Awaited"), QString::number(s->awaited()), std::nullopt, footer_));
    }
    // Unsaved edits bring Discard and Save. A clean panel shows a muted "Saved" button that has no
    // handler but keeps the object name "save".
    if (_dirty) {
        QPushButton* discard = electionButton(tr("Discard"), false, compact_, ZqIcon::Glyph::undo, footer_);
        discard->setObjectName(QStringLiteral("discard"));
        connect(discard, &QPushButton::clicked, this, [this] { runLogged(_discard(), "Election"); });
        h->addWidget(discard);
        QPushButton* save = electionButton(tr("Save"), true, false, ZqIcon::Glyph::check, footer_);
        save->setObjectName(QStringLiteral("save"));
        connect(save, &QPushButton::clicked, this, [this] { runLogged(_save(), "Election"); });
        h->addWidget(save);
    } else {
        QPushButton* saved = electionButton(tr("Saved"), false, false, ZqIcon::Glyph::check, footer_);
        saved->setObjectName(QStringLiteral("save"));
        // The added rule comes after the button's own style, so its colour wins while the border
        // and padding remain.
        saved->setStyleSheet(saved->styleSheet() + QStringLiteral("QPushButton{color:%1}").arg(electionRgb(pal.textMuted)));
        h->addWidget(saved);
    }
    column_->addWidget(footer_);
}
