/*
 * Draws a two-part editor for a list of named variables: a fixed bar that adds new ones, and below
 * it a body with the list, the values of the open variable, or both side by side on a wide panel.
 * The body is thrown away and redrawn from member state by _rebuild, so whatever must survive a
 * redraw lives in members, above all the typed text in _rows. Typing changes a row but not the
 * variable; _commit copies the row into the variable and hands it to the push hook. In the other
 * direction, a change notice from the server runs _followServer, which merges newly stored values
 * into rows that were not being edited. The open variable is remembered by name and looked up
 * again at each use, because it can be deleted while a dialog is waiting.
 */
#include "app/screens/live_studio/phone/characters_panel.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/services/characters_server.h"
#include "app/services/settings_service.h"
#include "app/utils/late_dispose.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/reported_task.h"

#include <QDir>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace {

// Border of a text row whose text differs from the stored value, so an unticked edit stands out.
constexpr quint32 kCharsWaitingBorder = 0xFFE2A33C;

// The folder phones upload into, read anew for every upload: a folder changed in the
// server room applies at once, and nothing of a closed panel is reached.
QCoro::Task<QString> charsUploadFolderNow()
{
    // A setting that is missing or holds nothing but spaces falls back to the default folder.
    // Trimming is used for the test alone; a real path is returned exactly as stored.
    const std::optional<QString> stored = co_await SettingsService::getCharactersPath();
    const QString folder = stored && !stored->trimmed().isEmpty() ? *stored : SettingsService::defaultCharactersPath();
    // Creates missing parent folders too and does nothing when the folder is already there, so the
    // caller can write into the result without preparing it.
    QDir().mkpath(folder);
    co_return folder;
}

QFrame* charsDivider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(PhoneKit::css(LivePalette::of(line).divider)));
    return line;
}

// Splits the types into those edited in place and those whose value is a file path chosen through
// the pick hook.
bool charsIsText(LiveVarType type)
{
    return type == LiveVarType::singleLine || type == LiveVarType::multiLine;
}

} // namespace

// Keeps a reference to the variables, not a copy, so they must outlive the panel. Without a server
// argument the shared instance is used.
CharactersPanel::CharactersPanel(LiveVariables& variables, DataDeskHooks hooks, CharactersServer* server, QWidget* parent)
    : QWidget(parent)
    , _variables(variables)
    , _hooks(std::move(hooks))
    , _server(server ? server : &CharactersServer::instance())
{
    PhoneKit::stylePage(this);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _root->setSpacing(0);
    _root->addWidget(_addBar());
    // The first variable is opened with rebuild off, since the single _rebuild further down draws
    // everything once.
    const std::vector<LiveVariable> listed = _variables.desk();
    if (!listed.empty())
        _openVar(listed.front().name, false);
    connect(_server, &CharactersServer::changed, this, [this] { _followServer(); });
    _rebuild();
    // Starting the server waits for the event loop, so construction finishes first. The timer is
    // bound to the panel and does not fire if the panel is destroyed before then.
    QTimer::singleShot(0, this, [this] { runReported(_opening(), this, "[Characters]"); });
}

CharactersPanel::~CharactersPanel() = default;

QCoro::Task<void> CharactersPanel::_opening()
{
    // The panel can be closed while the setting is being read. The guarded pointer turns null in
    // that case, and no member may be touched after the wait without checking it.
    QPointer<CharactersPanel> self = this;
    const QString folder = co_await charsUploadFolderNow();
    if (!self)
        co_return;
    _uploadPath = folder;
    // The studio's own hook answers from the same setting at each upload and also keeps
    // what it answered for checking phones' media values; it is kept when present.
    if (!_server->uploadFolder)
        _server->uploadFolder.set(nullptr, [] { return charsUploadFolderNow(); });
    // The folder hook is in place before the server starts, so an early upload already has
    // somewhere to go. A server that is running or starting is left alone, and one in the error
    // state is not retried from here.
    const ServerState state = _server->state();
    if (state != ServerState::running && state != ServerState::starting && state != ServerState::error)
        co_await _server->start();
}

// Null when nothing is open or when the open name no longer exists, so callers check it before
// use. The pointer should not be kept across a wait or a change to the list.
LiveVariable* CharactersPanel::_current()
{
    return _openName ? _variables.byName(*_openName) : nullptr;
}

bool CharactersPanel::_waiting(int position) const
{
    const LiveVariable* v = _openName ? _variables.byName(*_openName) : nullptr;
    if (!v || position < 0 || position >= int(_rows.size()))
        return false;
    // An index past the stored values reads as an empty string. A freshly added blank row is
    // therefore not waiting, but it is as soon as one letter is typed in it.
    return _rows[size_t(position)].text != v->values.value(position);
}

// The choice stays for later additions until another type is picked. The redraw updates the
// picker's caption, and typed values survive it because they are held in _rows.
void CharactersPanel::setNewType(LiveVarType type)
{
    _newType = type;
    _rebuild();
}

// A type without a case here gets an empty label, and typeIcon below behaves the same way, so a
// new type needs an entry in both.
QString CharactersPanel::typeLabel(LiveVarType type)
{
    switch (type) {
    case LiveVarType::singleLine: return QStringLiteral("Single line");
    case LiveVarType::multiLine: return QStringLiteral("Multi line");
    case LiveVarType::image: return QStringLiteral("Image");
    case LiveVarType::video: return QStringLiteral("Video");
    case LiveVarType::audioVideo: return QStringLiteral("Audio / Video");
    }
    return {};
}

QString CharactersPanel::typeIcon(LiveVarType type)
{
    switch (type) {
    case LiveVarType::singleLine: return QStringLiteral("T");
    case LiveVarType::multiLine: return QStringLiteral("¶");
    case LiveVarType::image: return QStringLiteral("🖼");
    case LiveVarType::video: return QStringLiteral("🎬");
    case LiveVarType::audioVideo: return QStringLiteral("♫");
    }
    return {};
}

QString CharactersPanel::fileLabel(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("No file");
    // Both kinds of slash are accepted, whatever the platform, because paths are plain text here.
    // With no slash the result is -1, and the name then starts at 0, which is the whole text.
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Cuts at the last dot, but not when that dot comes first: "b.mp4" gives "b", while ".env" has
    // its dot at 0 and stays whole.
    return dot > 0 ? name.left(dot) : name;
}

// Zero gives the unused wording, 1 gives "Used by 1 box" and 3 gives "Used by 3 boxes".
QString CharactersPanel::footerText(int count)
{
    if (count <= 0)
        return QStringLiteral("Not used by any box yet");
    return QStringLiteral("Used by ") + QString::number(count) + (count == 1 ? QStringLiteral(" box") : QStringLiteral(" boxes"));
}

void CharactersPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Redraws just when the width crosses kWideFrom: going from 699 to 700 switches to the wide
    // layout, while 800 to 900 leaves the widgets, and the cursor in them, alone.
    if ((event->size().width() >= kWideFrom) != _wide)
        _rebuild();
}

// Built once and kept outside _body, so redraws do not replace it. _rebuild finds the picker and
// the name field by their object names, which must stay the same in both places.
QWidget* CharactersPanel::_addBar()
{
    auto* bar = new QWidget;
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(12, 10, 12, 10);
    auto* type = new QPushButton;
    type->setObjectName(QStringLiteral("typePicker"));
    type->setToolTip(QStringLiteral("Type"));
    auto* menu = new QMenu(type);
    std::map<LiveVarType, QAction*> byType;
    // Every type that _newType can take has to be in this list, because the click handler below
    // looks it up with at(), which throws for a missing key.
    for (LiveVarType t : {LiveVarType::singleLine, LiveVarType::multiLine, LiveVarType::image, LiveVarType::video,
                          LiveVarType::audioVideo}) {
        byType[t] = menu->addAction(typeIcon(t) + QStringLiteral("  ") + typeLabel(t), this, [this, t] { setNewType(t); });
    }
    // The menu opens on the type new fields get now: in bold, and highlighted until the
    // pointer moves on.
    connect(type, &QPushButton::clicked, this, [this, type, menu, byType] {
        QAction* current = byType.at(_newType);
        for (const auto& [t, choice] : byType) {
            QFont font = menu->font();
            font.setBold(choice == current);
            choice->setFont(font);
        }
        menu->popup(type->mapToGlobal(QPoint(0, type->height())));
        menu->setActiveAction(current);
    });
    lay->addWidget(type);
    auto* name = new QLineEdit;
    name->setObjectName(QStringLiteral("nameField"));
    name->setPlaceholderText(QStringLiteral("Name"));
    name->setMaximumWidth(260);
    // The text is mirrored into _nameText, which is what _add reads; clearing that member and
    // redrawing is what empties the field.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& t) { _nameText = t; });
    connect(name, &QLineEdit::returnPressed, this, [this] { _add(); });
    lay->addWidget(name, 1);
    QPushButton* add = PhoneKit::button(QStringLiteral("+ Add"), true, [this] { _add(); });
    add->setObjectName(QStringLiteral("addButton"));
    lay->addWidget(add);
    lay->addStretch(1);
    return bar;
}

// Redraws everything that depends on state: the picker caption, the name field and the whole body.
// Editors are replaced, so focus and cursor position in them are lost; callers that can update a
// widget in place do so instead.
void CharactersPanel::_rebuild()
{
    _wide = width() >= kWideFrom;
    if (auto* type = findChild<QPushButton*>(QStringLiteral("typePicker")))
        type->setText(typeIcon(_newType) + QStringLiteral("  ") + typeLabel(_newType) + QStringLiteral("  ▾"));
    // Set only when it differs, because setText would move the cursor to the end while someone is
    // typing a name.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("nameField")); name && name->text() != _nameText)
        name->setText(_nameText);
    if (_body) {
        // A redraw is often started by a button inside this very body, whose click handler is
        // still running. The old body is hidden at once and handed over for later disposal instead
        // of being deleted here.
        _body->hide();
        lateDispose({_body});
    }
    // These point into the old body. They are emptied before the new one is built, and stay empty
    // when the new body shows no values.
    _ticks.clear();
    _editors.clear();
    _body = new QWidget;
    auto* lay = new QHBoxLayout(_body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    LiveVariable* current = _current();
    if (_wide) {
        QWidget* list = _list();
        list->setFixedWidth(width() < 1000 ? 260 : 320);
        lay->addWidget(list);
        lay->addWidget(charsDivider());
        if (current) {
            lay->addWidget(_values(*current), 1);
        } else {
            lay->addWidget(PhoneKit::text(QStringLiteral("Pick a field on the left"), LivePalette::of(this).textMuted), 1,
                           Qt::AlignCenter);
        }
    } else {
        // A narrow panel has room for one view: the values when a variable is open, otherwise the
        // list. The back button in the values view returns to the list.
        lay->addWidget(current ? _values(*current) : _list(), 1);
    }
    _root->addWidget(_body, 1);
    _body->show();
}

QWidget* CharactersPanel::_list()
{
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(10, 6, 10, 10);
    auto* find = new QLineEdit(_findText);
    find->setObjectName(QStringLiteral("findField"));
    find->setPlaceholderText(QStringLiteral("🔍 Find"));
    // Typing refills the rows alone and leaves this field in place, so it keeps its focus. The
    // text is also kept in _findText, so the search survives a redraw.
    connect(find, &QLineEdit::textChanged, this, [this](const QString& t) {
        _findText = t;
        _fillList();
    });
    lay->addWidget(find);
    QScrollArea* scroll = PhoneKit::scroll();
    _listRowsBox = new QWidget;
    _listRowsBox->setObjectName(QStringLiteral("listRows"));
    new QVBoxLayout(_listRowsBox);
    scroll->setWidget(_listRowsBox);
    lay->addWidget(scroll, 1);
    // The box must be set and have its layout before this call, since _fillList returns early
    // without a box and casts its layout.
    _fillList();
    return box;
}

void CharactersPanel::_fillList()
{
    // A narrow panel showing values has no list, so there may be no box to fill.
    if (!_listRowsBox)
        return;
    auto* lay = static_cast<QVBoxLayout*>(_listRowsBox->layout());
    PhoneKit::clear(lay);
    lay->setContentsMargins(0, 4, 0, 4);
    lay->setSpacing(2);
    const LivePalette& p = LivePalette::of(this);
    const QString needle = _findText.trimmed().toLower();
    const std::vector<LiveVariable> listed = _variables.desk();
    int shown = 0;
    for (size_t i = 0; i < listed.size(); ++i) {
        const LiveVariable& v = listed[i];
        if (!needle.isEmpty() && !v.name.toLower().contains(needle))
            continue;
        ++shown;
        const bool open = _openName && *_openName == v.name;
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("varRow"));
        row->setProperty("name", v.name);
        row->setMinimumHeight(34);
        row->setStyleSheet(QStringLiteral("QPushButton#varRow{text-align:left;border:none;border-left:3px solid %1;"
                                          "background:%2;border-radius:4px;}")
                               .arg(PhoneKit::css(open ? p.accent : 0), PhoneKit::css(open ? p.tint : 0)));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(8, 2, 8, 2);
        // The number is the position in the full list, not among the matches: a search that leaves
        // just the third variable still shows it as "2.".
        rl->addWidget(PhoneKit::text(QString::number(i) + QLatin1Char('.'), p.textFaint, 12));
        rl->addWidget(PhoneKit::text(typeIcon(v.type), p.textSoft, 13));
        QLabel* name = PhoneKit::text(v.name, p.text, 13, open);
        name->setMinimumWidth(20);
        rl->addWidget(name, 1);
        if (const int filled = int(v.filled().size()); filled > 0)
            rl->addWidget(PhoneKit::text(QString::number(filled), p.accent, 11, true));
        // The name is copied for the click handler, because the listed variables are a local copy
        // that is gone when this method returns.
        const QString openName = v.name;
        connect(row, &QPushButton::clicked, this, [this, openName] { _openVar(openName); });
        lay->addWidget(row);
    }
    if (shown == 0) {
        QLabel* none = PhoneKit::text(QStringLiteral("Nothing by that name"), p.textMuted);
        none->setObjectName(QStringLiteral("nothingFound"));
        lay->addWidget(none, 0, Qt::AlignHCenter);
    }
    lay->addStretch(1);
}

// Draws the open variable from _rows rather than from its stored values, so text not yet ticked is
// shown again after a redraw.
QWidget* CharactersPanel::_values(LiveVariable& variable)
{
    const LivePalette& p = LivePalette::of(this);
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("valuesView"));
    auto* lay = new QVBoxLayout(view);
    lay->setContentsMargins(14, 8, 14, 10);
    auto* head = new QHBoxLayout;
    if (!_wide) {
        QPushButton* back = PhoneKit::button(QStringLiteral("←"), false, [this] { _closeVar(); });
        back->setObjectName(QStringLiteral("valuesBack"));
        head->addWidget(back);
    }
    head->addWidget(PhoneKit::text(typeIcon(variable.type), p.accent, 15));
    QLabel* name = PhoneKit::text(variable.name, p.text, 15, true);
    name->setMinimumWidth(30);
    head->addWidget(name);
    head->addWidget(PhoneKit::text(typeLabel(variable.type), p.textMuted, 12));
    head->addStretch(1);
    // System variables get no delete button; _delete checks the same flag again on its own.
    if (!variable.system) {
        QPushButton* del = PhoneKit::button(QStringLiteral("Delete"), false, [this] { runReported(_delete(), this, "[Characters]"); });
        del->setObjectName(QStringLiteral("deleteVariable"));
        head->addWidget(del);
    }
    lay->addLayout(head);
    QScrollArea* scroll = PhoneKit::scroll();
    auto* rowsBox = new QWidget;
    auto* rows = new QVBoxLayout(rowsBox);
    rows->setContentsMargins(0, 4, 0, 4);
    // Both lists are sized to match _rows before any row is built, since _valueRow writes into
    // them by index. The entries of file rows stay null.
    _ticks.assign(_rows.size(), nullptr);
    _editors.assign(_rows.size(), nullptr);
    for (int i = 0; i < int(_rows.size()); ++i)
        rows->addWidget(_valueRow(variable, i));
    QPushButton* addValue = PhoneKit::button(QStringLiteral("+ Add value"), false, [this] { _addValueRow(); });
    addValue->setObjectName(QStringLiteral("addValue"));
    rows->addWidget(addValue, 0, Qt::AlignLeft);
    rows->addStretch(1);
    scroll->setWidget(rowsBox);
    lay->addWidget(scroll, 1);
    // Without the hook the count is 0 and the footer says the variable is unused.
    const int count = _hooks.boundBoxCount ? _hooks.boundBoxCount(variable.name) : 0;
    QLabel* footer = PhoneKit::text(footerText(count), p.textMuted, 12);
    footer->setObjectName(QStringLiteral("footer"));
    lay->addWidget(footer);
    return view;
}

// Builds one row for a position in _rows. The handlers capture the position and not a reference to
// the row, because _rows can grow, shrink or be replaced; adding or removing a row redraws them
// all with new positions.
QWidget* CharactersPanel::_valueRow(LiveVariable& variable, int position)
{
    const LivePalette& p = LivePalette::of(this);
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("valueRow"));
    auto* lay = new QHBoxLayout(line);
    lay->setContentsMargins(0, 2, 0, 2);
    lay->addWidget(PhoneKit::text(QString::number(position) + QLatin1Char('.'), p.textFaint, 12), 0, Qt::AlignTop);
    const Row& row = _rows[size_t(position)];
    if (charsIsText(variable.type)) {
        QWidget* editor = nullptr;
        if (variable.type == LiveVarType::multiLine) {
            auto* edit = new QPlainTextEdit(row.text);
            edit->setPlaceholderText(QStringLiteral("Value ") + QString::number(position + 1));
            edit->setFixedHeight(72);
            // This signal also fires when code sets the text, unlike textEdited on the single-line
            // editor below, which reports typing alone. _followServer blocks signals for that
            // reason. Enter makes a new line here, so a multi-line value is committed with its
            // tick.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, position] {
                if (position < int(_rows.size())) {
                    _rows[size_t(position)].text = edit->toPlainText();
                    _refreshTick(position);
                }
            });
            editor = edit;
        } else {
            auto* edit = new QLineEdit(row.text);
            edit->setPlaceholderText(QStringLiteral("Value ") + QString::number(position + 1));
            connect(edit, &QLineEdit::textEdited, this, [this, position](const QString& t) {
                if (position < int(_rows.size())) {
                    _rows[size_t(position)].text = t;
                    _refreshTick(position);
                }
            });
            connect(edit, &QLineEdit::returnPressed, this, [this, position] { _commit(position); });
            editor = edit;
        }
        editor->setObjectName(QStringLiteral("valueField"));
        _editors[size_t(position)] = editor;
        lay->addWidget(editor, 1);
        QPushButton* tick = PhoneKit::button(QStringLiteral("✓"), false, [this, position] { _commit(position); });
        tick->setObjectName(QStringLiteral("tick"));
        _ticks[size_t(position)] = tick;
        lay->addWidget(tick, 0, Qt::AlignTop);
        // Called after the editor and the tick are both registered, as it finds them through the
        // lists to set their first look.
        _refreshTick(position);
    } else {
        auto* file = new QPushButton;
        file->setObjectName(QStringLiteral("fileRow"));
        // A field-like row, not the theme's filled button: the accent "Change" and the dim
        // "No file" are drawn on the field's ground.
        file->setStyleSheet(QStringLiteral("QPushButton#fileRow{background:%1;border:1px solid %2;border-radius:6px;padding:0;}"
                                           "QPushButton#fileRow:hover{border-color:%3;}")
                                .arg(PhoneKit::css(p.field), PhoneKit::css(p.line), PhoneKit::css(p.accent)));
        auto* fl = new QHBoxLayout(file);
        fl->setContentsMargins(10, 4, 10, 4);
        fl->addWidget(PhoneKit::text(typeIcon(variable.type), p.textSoft));
        QLabel* label = PhoneKit::text(fileLabel(row.text), row.text.isEmpty() ? p.textFaint : p.text);
        label->setObjectName(QStringLiteral("fileLabel"));
        fl->addWidget(label, 1);
        fl->addWidget(PhoneKit::text(QStringLiteral("Change"), p.accent, 12, true));
        file->setMinimumHeight(36);
        connect(file, &QPushButton::clicked, this, [this, position] { runReported(_pick(position), this, "[Characters]"); });
        lay->addWidget(file, 1);
    }
    // The button appears from two rows up, so the last remaining row cannot be removed from here.
    if (_rows.size() >= 2) {
        QPushButton* remove = PhoneKit::button(QStringLiteral("✕"), false, [this, position] { _removeValue(position); });
        remove->setObjectName(QStringLiteral("removeValue"));
        remove->setToolTip(QStringLiteral("Remove"));
        lay->addWidget(remove, 0, Qt::AlignTop);
    }
    return line;
}

// Brings the tick and the border in line with _waiting without a redraw, which lets it run on each
// keystroke while the cursor stays put.
void CharactersPanel::_refreshTick(int position)
{
    if (position < 0 || position >= int(_ticks.size()))
        return;
    const bool waiting = _waiting(position);
    if (QPushButton* tick = _ticks[size_t(position)]) {
        tick->setEnabled(waiting);
        tick->setToolTip(waiting ? QStringLiteral("Put this on screen") : QStringLiteral("On screen"));
    }
    if (QWidget* editor = _editors[size_t(position)]) {
        const LivePalette& p = LivePalette::of(this);
        editor->setProperty("waiting", waiting);
        editor->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:6px;padding:4px;background:%2;color:%3;")
                                  .arg(PhoneKit::css(waiting ? kCharsWaitingBorder : p.line),
                                       PhoneKit::css(p.field), PhoneKit::css(p.text)));
    }
}

void CharactersPanel::_add()
{
    const QString wish = _nameText.trimmed();
    if (wish.isEmpty())
        return;
    // The name actually used may differ from the one typed, so the same result is used both for
    // the new variable and for opening it.
    const QString name = _variables.freeName(wish);
    _variables.items.push_back(LiveVariable(name, _newType));
    // Cleared before _openVar, whose redraw then empties the field on screen.
    _nameText.clear();
    if (_hooks.onSave)
        _hooks.onSave();
    _openVar(name);
}

// Loads the stored values into fresh rows, dropping any unticked text of the variable open before.
// An unknown name changes nothing.
void CharactersPanel::_openVar(const QString& name, bool rebuild)
{
    LiveVariable* v = _variables.byName(name);
    if (!v)
        return;
    _rows.clear();
    // Text and synced start out equal, which marks the row as untouched for _followServer.
    for (const QString& value : v->values)
        _rows.push_back({value, value});
    // A variable without values still gets one blank row to type in; nothing is stored until that
    // row is committed.
    if (_rows.empty())
        _rows.push_back({});
    // Takes the variable's own spelling rather than the caller's, since the list compares names
    // exactly to highlight the open one.
    _openName = v->name;
    if (rebuild)
        _rebuild();
}

void CharactersPanel::_closeVar()
{
    _openName.reset();
    _rows.clear();
    _rebuild();
}

// Changes the row alone, as typing would; the variable keeps its value until _commit. The redraw
// shows the new text.
void CharactersPanel::_setRowText(int position, const QString& text)
{
    if (position < 0 || position >= int(_rows.size()))
        return;
    _rows[size_t(position)].text = text;
    _rebuild();
}

void CharactersPanel::_commit(int position)
{
    LiveVariable* v = _current();
    if (!v || position < 0 || position >= int(_rows.size()))
        return;
    // Rows can run ahead of the stored values. With one value stored and row 2 committed, two
    // blanks are appended, and the second is then overwritten; row 1 stays blank in the store
    // until it is committed too.
    while (v->values.size() <= position)
        v->values << QString();
    Row& row = _rows[size_t(position)];
    v->values[position] = row.text;   // as typed: spaces can matter on screen
    // Marked as in step before the hook runs, so a server notice arriving from then on sees an
    // untouched row.
    row.synced = row.text;
    if (_hooks.onPushVariable)
        _hooks.onPushVariable(*v);
    _rebuild();
}

void CharactersPanel::_removeValue(int position)
{
    LiveVariable* v = _current();
    if (!v || position < 0 || position >= int(_rows.size()))
        return;
    // The row and its stored value go together, so later ones move down alike: removing 1 from a,
    // b, c leaves c at 1 in both lists, and unticked text stays beside its own value.
    _rows.erase(_rows.begin() + position);
    // A row that was added but never committed may have no stored value to remove.
    if (position < v->values.size())
        v->values.removeAt(position);
    if (_hooks.onPushVariable)
        _hooks.onPushVariable(*v);
    _rebuild();
}

void CharactersPanel::_addValueRow()
{
    if (!_current())
        return;
    // The blank row exists in the panel alone; the variable does not grow until the row is
    // committed.
    _rows.push_back({});
    _rebuild();
}

// Lets the pick hook choose a file for a row. The result is committed at once, so a file row needs
// no tick.
QCoro::Task<void> CharactersPanel::_pick(int position)
{
    LiveVariable* v = _current();
    if (!v || !_hooks.pickValue)
        co_return;
    QPointer<CharactersPanel> self = this;
    // The name is copied because the variable pointer may no longer be valid after the wait.
    const QString name = v->name;
    auto awaited = _hooks.pickValue(v->type);
    const std::optional<QString> path = co_await awaited;
    // While the dialog was open the panel may have closed, the choice been cancelled, another
    // variable been opened or the row been removed. In each case the choice is dropped, so it
    // cannot land in the wrong variable.
    if (!self || !path || !_openName || *_openName != name || position >= int(_rows.size()))
        co_return;
    _rows[size_t(position)].text = *path;
    _commit(position);
}

// Asks first, naming how many boxes use the variable, then removes it, returns to the list and
// saves.
QCoro::Task<void> CharactersPanel::_delete()
{
    LiveVariable* v = _current();
    if (!v || v->system)
        co_return;
    QPointer<CharactersPanel> self = this;
    const QString name = v->name;
    const int count = _hooks.boundBoxCount ? _hooks.boundBoxCount(name) : 0;
    const QString message = count > 0 ? QStringLiteral("This field is used by ") + QString::number(count) +
                                            (count == 1 ? QStringLiteral(" box") : QStringLiteral(" boxes")) +
                                            QStringLiteral(". They will keep the words they are showing now.")
                                      : QStringLiteral("This field and its values will be removed.");
    auto awaited = LiveDialog::confirm(this, QStringLiteral("Delete ") + name + QStringLiteral("?"), message,
                                                  QStringLiteral("Delete"));
    const bool yes = co_await awaited;
    if (!self || !yes)
        co_return;
    auto& items = _variables.items;
    // Searched again by name after the wait, ignoring case. The loop stops right after the erase,
    // because the iterator must not be advanced once its element is gone.
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            items.erase(it);
            break;
        }
    // Closed before saving, so the panel no longer refers to the deleted name when the hook runs.
    _closeVar();
    if (_hooks.onSave)
        _hooks.onSave();
}

// Runs on each change notice from the server. It updates editors in place where it can and redraws
// only when a row has to be added or a file label changed, so a phone's upload disturbs typing as
// little as possible.
void CharactersPanel::_followServer()
{
    LiveVariable* v = _current();
    if (!v) {
        _fillList();
        return;
    }
    // Rows nobody typed in take what a phone stored; typed rows keep their text.
    bool more = false;
    for (int i = 0; i < int(_rows.size()); ++i) {
        Row& row = _rows[size_t(i)];
        const QString stored = v->values.value(i);
        // Skips a row with unticked typing, and one whose stored value has not moved. With text
        // and synced both "Ann" and "Bob" stored, the row becomes "Bob"; with "Anna" typed over
        // "Ann" it stays "Anna".
        if (row.text != row.synced || stored == row.synced)
            continue;
        row.text = row.synced = stored;
        QWidget* editor = i < int(_editors.size()) ? _editors[size_t(i)].data() : nullptr;
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // Keeps this change from being reported as an edit; the row already holds the new
            // text.
            const QSignalBlocker quiet(line);
            line->setText(stored);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            const QSignalBlocker quiet(plain);
            plain->setPlainText(stored);
        } else {
            more = true;   // a file row shows its label: drawn anew
        }
        _refreshTick(i);
    }
    // Values stored beyond the last row get rows of their own, already in step with the store.
    for (int i = int(_rows.size()); i < v->values.size(); ++i) {
        _rows.push_back({v->values[i], v->values[i]});
        more = true;
    }
    // The redraw covers the list as well. Otherwise refilling the list is enough to bring its
    // value counts up to date.
    if (more)
        _rebuild();
    else
        _fillList();
}
