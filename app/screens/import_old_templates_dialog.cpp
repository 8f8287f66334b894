/*
 * Walks a modal dialog through three steps: typing an old ID, previewing the templates found under
 * it, and showing what the import did. Handlers change the shared state (`step_`, `busy_`,
 * `idText_`, `rows_`, `picked_`) and then call `render()`, which rebuilds the body from that
 * state. `fetchPreview()` fills the rows and moves to the preview; `runImport()` needs that
 * preview and moves to the result. The user variant imports the picked rows, while the subcategory
 * variant has no picking and imports everything under the ID.
 */
#include "app/screens/import_old_templates_dialog.h"

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/click_frame.h"
#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/network_picture.h"
#include "app/widgets/themed_style.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* importText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Names and error texts from replies pass through here. Without the plain format QLabel
    // guesses, and a name containing tags would be shown as rich text.
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

} // namespace

// The title goes straight into `column_`, outside `body_`, so it survives each `render()`. The
// first `render()` comes last because it needs `column_` and `target_`. `failureSnack` and
// `reload` may be empty: both are tested before they are called.
ImportOldTemplatesDialog::ImportOldTemplatesDialog(Target target, Snack failureSnack, Reload reload, QWidget* parent)
    : QDialog(parent)
    , target_(std::move(target))
    , snack_(std::move(failureSnack))
    , reload_(std::move(reload))
{
    setObjectName(QStringLiteral("importOldTemplatesDialog"));
    setWindowTitle(QStringLiteral("Import from Old App"));
    setModal(true);
    setMinimumWidth(460);
    column_ = new QVBoxLayout(this);
    auto* title = importText(QStringLiteral("Import from Old App"), QStringLiteral("font-size:17px;font-weight:700;"), this);
    column_->addWidget(title);
    render();
}

// Returns as soon as the dialog is shown, without waiting for an answer. The dialog deletes itself
// on closing, so a caller that keeps the pointer needs a guarded one.
ImportOldTemplatesDialog* ImportOldTemplatesDialog::open(QWidget* parent, Target target, Snack failureSnack, Reload reload)
{
    auto* dialog = new ImportOldTemplatesDialog(std::move(target), std::move(failureSnack), std::move(reload), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static `open` of this class hides the one inherited from QDialog.
    dialog->QDialog::open();
    return dialog;
}

// Accepts a whole decimal number from 1 up, with spaces around it ignored: " 42 " gives 42. Empty
// text, "4a", "0", "-3" and a number too large for qint64 all give no value.
std::optional<qint64> ImportOldTemplatesDialog::readOldId(const QString& text)
{
    bool parsed = false;
    const qint64 id = text.trimmed().toLongLong(&parsed, 10);
    if (!parsed || id < 1)
        return std::nullopt;
    return id;
}

// While a request runs there is no way out: the backend may be copying for minutes, and
// a closed dialog could not show what it did.
void ImportOldTemplatesDialog::reject()
{
    // The idle preview and result steps are held as well, so Escape does nothing there. The
    // preview is left through Change ID, and the result through Close, which also runs the reload.
    if (busy_ || step_ != Step::enterId)
        return;
    QDialog::reject();
}

void ImportOldTemplatesDialog::closeEvent(QCloseEvent* event)
{
    // The window's own close button arrives here as an event, so the test from `reject()` is made
    // again; ignoring the event keeps the window open.
    if (busy_ || step_ != Step::enterId) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

std::vector<int> ImportOldTemplatesDialog::pickedPositions() const
{
    return {picked_.begin(), picked_.end()};
}

QString ImportOldTemplatesDialog::headingText() const
{
    if (target_.variant == Variant::subcategory)
        return QStringLiteral("%1 templates found").arg(rows_.size());
    return QStringLiteral("%1 of %2 selected").arg(picked_.size()).arg(rows_.size());
}

QString ImportOldTemplatesDialog::toggleAllText() const
{
    // Comparing sizes is enough because `picked_` holds distinct positions inside `rows_`:
    // `toggleRow()` checks the range, and a new preview clears the old picks. `toggleAll()` relies
    // on the same rule.
    return picked_.size() == rows_.size() ? QStringLiteral("Deselect all") : QStringLiteral("Select all");
}

QString ImportOldTemplatesDialog::successColour() const
{
    return target_.variant == Variant::user ? QStringLiteral("#1565c0") : QStringLiteral("#2e7d32");
}

QString ImportOldTemplatesDialog::failureColour() const
{
    return target_.variant == Variant::user ? QStringLiteral("#b3261e") : QStringLiteral("#c62828");
}

void ImportOldTemplatesDialog::toggleRow(int position)
{
    if (target_.variant != Variant::user || position < 0 || position >= int(rows_.size()))
        return;
    // `erase` returns how many entries it removed, so 0 means the row was not picked and it is
    // added instead.
    if (!picked_.erase(position))
        picked_.insert(position);
    render();
}

void ImportOldTemplatesDialog::toggleAll()
{
    if (picked_.size() == rows_.size()) {
        picked_.clear();
    } else {
        for (int i = 0; i < int(rows_.size()); ++i)
            picked_.insert(i);
    }
    render();
}

void ImportOldTemplatesDialog::changeId()
{
    if (busy_ || step_ != Step::preview)
        return;
    // `idText_` is kept, so the field comes back filled in. The old rows and picks also stay until
    // the next successful fetch replaces them.
    step_ = Step::enterId;
    render();
}

void ImportOldTemplatesDialog::closeWithReload()
{
    if (busy_ || step_ != Step::result)
        return;
    // Copied to a local first, because `done()` sets off the deletion of the dialog and the
    // callback should not depend on a member after that. The reload runs once the dialog has
    // closed, whether the backend reported success or a refusal.
    Reload reload = reload_;
    done(QDialog::Accepted);
    if (reload)
        reload();
}

QCoro::Task<void> ImportOldTemplatesDialog::fetchPreview()
{
    if (busy_)
        co_return;
    const std::optional<qint64> oldId = readOldId(idText_);
    if (!oldId) {
        if (snack_)
            snack_(QStringLiteral("Enter a valid ID"));
        co_return;
    }
    // The dialog can still be destroyed during the wait, for instance along with its parent. After
    // the `co_await` no member may be touched until this pointer has been checked; `reply` and
    // `failure` are locals of the coroutine and outlive the dialog.
    QPointer<ImportOldTemplatesDialog> self = this;
    busy_ = true;
    busyText_ = QStringLiteral("Fetching preview...");
    render();
    Json reply;
    // A refused reply and a thrown error both end up in this text, so a single path below handles
    // them.
    QString failure;
    try {
        auto asking = target_.variant == Variant::user ? AuthService::instance().importUserPreview(*oldId)
                                                       : AuthService::instance().importPreview(*oldId);
        reply = co_await asking;
        if (!AdminReply::ok(reply))
            failure = AdminReply::message(reply, QStringLiteral("Failed to fetch"));
    } catch (...) {
        failure = AdminReply::failureText(std::current_exception());
    }
    if (!self)
        co_return;
    busy_ = false;
    if (failure.isEmpty()) {
        const Json list = AdminReply::objectsIn(reply, "templates");
        rows_.assign(list.begin(), list.end());
        // Positions refer to the previous list, so they are dropped along with it. The user
        // variant then starts with everything picked: four rows give 0 to 3 and the heading "4 of
        // 4 selected".
        picked_.clear();
        if (target_.variant == Variant::user)
            for (int i = 0; i < int(rows_.size()); ++i)
                picked_.insert(i);
        step_ = Step::preview;
    }
    // On failure `step_` has not moved, so this brings back the ID field with the typed text
    // before the message is shown.
    render();
    if (!failure.isEmpty() && snack_)
        snack_(failure);
}

QCoro::Task<void> ImportOldTemplatesDialog::runImport()
{
    if (busy_ || step_ != Step::preview)
        co_return;
    // Parsed again from `idText_`, which still holds the previewed ID: the field that edits it
    // exists only in the entry step.
    const std::optional<qint64> oldId = readOldId(idText_);
    if (!oldId)
        co_return;
    const std::vector<int> positions = pickedPositions();
    // The user variant needs at least one pick, the subcategory variant at least one row.
    if (target_.variant == Variant::user ? positions.empty() : rows_.empty())
        co_return;
    QPointer<ImportOldTemplatesDialog> self = this;
    busy_ = true;
    busyText_ = QStringLiteral("Importing templates...\nThis may take a few minutes.");
    render();
    try {
        Json reply;
        if (target_.variant == Variant::user) {
            // The backend is sent positions in the preview list, not template IDs: picking the
            // first and third rows sends 0 and 2. `rows_` must therefore keep the order in which
            // the preview was read.
            const std::vector<qint64> indices(positions.begin(), positions.end());
            auto importing = AuthService::instance().importUserTemplates(indices, *oldId, target_.id);
            reply = co_await importing;
        } else {
            auto importing = AuthService::instance().importOldTemplates(*oldId, target_.id);
            reply = co_await importing;
        }
        if (!self)
            co_return;
        // A refusal that arrives as a normal reply also leads to the result step, where
        // `resultLines()` words it. Only a thrown error takes the path below.
        importReply_ = reply;
        step_ = Step::result;
        busy_ = false;
        render();
    } catch (...) {
        const QString failure = AdminReply::failureText(std::current_exception());
        if (!self)
            co_return;
        // When the request throws, `step_` is still the preview, so the list returns with its
        // picks unchanged.
        busy_ = false;
        render();
        if (snack_)
            snack_(failure);
    }
}

// Gives each line as text and colour. Three imported, one failed and one error give "3 imported",
// "1 failed", "Errors:" and "- " with the error text. The "Errors:" line with an empty colour
// doubles as the marker `resultView()` looks for, so the two methods must change together.
std::vector<std::pair<QString, QString>> ImportOldTemplatesDialog::resultLines() const
{
    std::vector<std::pair<QString, QString>> lines;
    // A refusal is told as one, never as "0 imported".
    if (!AdminReply::ok(importReply_)) {
        lines.emplace_back(AdminReply::message(importReply_, QStringLiteral("Import failed")), failureColour());
        return lines;
    }
    const auto found = importReply_.find("results");
    // A missing or malformed "results" becomes an empty object, so the lookups below have an
    // object to work on in either case.
    const Json results = found != importReply_.end() && found->is_object() ? *found : Json::object();
    lines.emplace_back(QStringLiteral("%1 imported").arg(AdminReply::intByText(results, "success")), successColour());
    const qint64 failed = AdminReply::intByText(results, "failed");
    if (failed > 0)
        lines.emplace_back(QStringLiteral("%1 failed").arg(failed), failureColour());
    const auto errors = results.find("errors");
    if (errors != results.end() && errors->is_array() && !errors->empty()) {
        lines.emplace_back(QStringLiteral("Errors:"), QString());
        for (const Json& error : *errors)
            lines.emplace_back(QStringLiteral("- ") + AdminReply::text(error), failureColour());
    }
    return lines;
}

QWidget* ImportOldTemplatesDialog::targetBox()
{
    auto* box = new QFrame(body_);
    box->setObjectName(QStringLiteral("importTarget"));
    // The ID selector keeps the background and radius on the frame itself; a bare rule would
    // spread to the labels inside it.
    ThemedStyle::set(box, QStringLiteral("#importTarget{background:#e8eef7;border-radius:8px;}"));
    auto* row = new QHBoxLayout(box);
    const bool user = target_.variant == Variant::user;
    row->addWidget(MaterialIcon::themedLabel(user ? QStringLiteral("person") : QStringLiteral("folder"), 20, QStringLiteral("#1565c0"), box));
    row->addWidget(importText((user ? QStringLiteral("User: ") : QStringLiteral("Target: ")) + target_.name,
                              QStringLiteral("font-weight:600;"), box), 1);
    return box;
}

QWidget* ImportOldTemplatesDialog::previewRow(int position)
{
    const Json& record = rows_[size_t(position)];
    const bool user = target_.variant == Variant::user;
    // Created without a parent; the layout in `previewList()` adopts it. The captured position
    // stays valid because a new preview is followed by a `render()` that builds new rows. The
    // subcategory variant gets an empty handler.
    auto* row = new ClickFrame(user ? std::function<void()>([this, position] { toggleRow(position); }) : std::function<void()>(),
                                     nullptr);
    row->setObjectName(QStringLiteral("previewRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    const auto thumb = record.find("thumbnail_url");
    // The type is checked first because `get<std::string>()` throws on a null or a number; such
    // records end up with an empty address.
    const QString address = thumb != record.end() && thumb->is_string() ? QString::fromStdString(thumb->get<std::string>()) : QString();
    auto* picture = new NetworkPicture(address, NetworkPicture::Fit::cover, QStringLiteral("image"), row);
    picture->setFailedIcon(QStringLiteral("broken_image"));
    picture->setRadius(4);
    picture->setFixedSize(40, 40);
    line->addWidget(picture);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto* name = importText(AdminReply::text(record, "name"), QStringLiteral("font-weight:600;"), row);
    // An explicit minimum replaces the label's own, which is the full text width, so a long name
    // cannot force the row wider than the list.
    name->setMinimumWidth(1);
    texts->addWidget(name);
    QString detail = AdminReply::text(record, "size") + QStringLiteral("  ·  ") + AdminReply::text(record, "input_count")
                     + QStringLiteral(" inputs");
    if (AdminReply::flag(record, "has_gfx"))
        detail += QStringLiteral("  ·  GFX");
    texts->addWidget(importText(detail, QStringLiteral("font-size:11px;color:#757575;"), row));
    line->addLayout(texts, 1);
    if (user) {
        auto* tick = new QCheckBox(row);
        tick->setObjectName(QStringLiteral("pickBox"));
        tick->setChecked(picked_.count(position) > 0);
        // `clicked` rather than `toggled`, since it does not fire when code calls `setChecked()`.
        connect(tick, &QCheckBox::clicked, this, [this, position] { toggleRow(position); });
        line->addWidget(tick);
    }
    return row;
}

QWidget* ImportOldTemplatesDialog::previewList()
{
    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("previewList"));
    scroll->setFixedHeight(300);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget();
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < int(rows_.size()); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(content);
            divider->setFrameShape(QFrame::HLine);
            ThemedStyle::set(divider, QStringLiteral("color:#e0e0e0;"));
            rows->addWidget(divider);
        }
        rows->addWidget(previewRow(i));
    }
    // The scroll area stretches its content to the full height; this takes up the spare space so
    // that a few rows stay at the top.
    rows->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget* ImportOldTemplatesDialog::resultView()
{
    auto* view = new QWidget(body_);
    view->setObjectName(QStringLiteral("importResult"));
    auto* lines = new QVBoxLayout(view);
    lines->setContentsMargins(0, 0, 0, 0);
    const auto all = resultLines();
    // Null until the "Errors:" marker is met. From then on each remaining line goes into the
    // scroll box instead of getting a row with an icon.
    QVBoxLayout* errorLines = nullptr;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& [text, colour] = all[i];
        if (text == QLatin1String("Errors:") && colour.isEmpty()) {
            lines->addWidget(importText(text, QStringLiteral("font-weight:600;"), view));
            auto* scroll = new QScrollArea(view);
            scroll->setFixedHeight(150);
            scroll->setWidgetResizable(true);
            auto* content = new QWidget();
            errorLines = new QVBoxLayout(content);
            // Set after the content has its layout, as QScrollArea requires for the content to
            // show. It also takes ownership of the widget.
            scroll->setWidget(content);
            lines->addWidget(scroll);
            continue;
        }
        if (errorLines) {
            QLabel* line = importText(text, QStringLiteral("font-size:11px;color:%1;").arg(colour), errorLines->parentWidget());
            line->setWordWrap(true);
            errorLines->addWidget(line);
            continue;
        }
        auto* row = new QHBoxLayout();
        // Only the opening line of an accepted reply gets the tick. The single line of a refusal
        // is also at index 0, hence the second test.
        const bool first = i == 0 && AdminReply::ok(importReply_);
        row->addWidget(MaterialIcon::themedLabel(first ? QStringLiteral("check_circle") : QStringLiteral("error"), 20, colour, view));
        QLabel* line = importText(text, QStringLiteral("font-weight:700;color:%1;").arg(colour), view);
        line->setWordWrap(true);
        row->addWidget(line, 1);
        lines->addLayout(row);
    }
    if (errorLines)
        errorLines->addStretch();
    return view;
}

// Rebuilds everything below the title. `busy_` is tested before `step_`, so a running request
// shows its progress whichever step started it.
void ImportOldTemplatesDialog::render()
{
    if (body_) {
        // Out of the layout at once, so the new step's size is measured without it.
        column_->removeWidget(body_);
        body_->hide();
        // Deferred because `render()` is often called from a signal of a widget inside this body,
        // such as a row's tick box, and deleting the sender during its own signal would crash.
        // Hiding it keeps the old body off the screen until then.
        body_->deleteLater();
    }
    body_ = new QWidget(this);
    // Both pointed into the old body. They stay null unless the step built below creates them
    // again.
    idField_ = nullptr;
    importButton_ = nullptr;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    if (busy_) {
        auto* spinner = new QProgressBar(body_);
        // An empty range makes the bar show endless activity, as the length of the request is
        // unknown.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedHeight(6);
        column->addWidget(spinner);
        QLabel* text = importText(busyText_, QStringLiteral("color:#616161;"), body_);
        text->setObjectName(QStringLiteral("busyText"));
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
    } else if (step_ == Step::enterId) {
        column->addWidget(targetBox());
        const bool user = target_.variant == Variant::user;
        column->addWidget(importText(user ? QStringLiteral("Old User ID") : QStringLiteral("Old Subcategory ID"),
                                     QStringLiteral("font-size:12px;color:#616161;"), body_));
        idField_ = new QLineEdit(idText_, body_);
        idField_->setObjectName(QStringLiteral("oldIdField"));
        idField_->setPlaceholderText(user ? QStringLiteral("e.g. 5") : QStringLiteral("e.g. 3"));
        // Only a hint for on-screen keyboards; other text can still be entered, and `readOldId()`
        // decides what counts.
        idField_->setInputMethodHints(Qt::ImhDigitsOnly);
        idField_->addAction(MaterialIcon::roleIcon(QStringLiteral("numbers"), &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
        // The field is thrown away at the next `render()`, so the text is copied out on each edit.
        connect(idField_, &QLineEdit::textChanged, this, [this](const QString& text) { idText_ = text; });
        connect(idField_, &QLineEdit::returnPressed, this, [this] { AppErrorHooks::runGuarded(fetchPreview()); });
        column->addWidget(idField_);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), body_);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
        auto* fetch = new QPushButton(QStringLiteral("Fetch Preview"), body_);
        fetch->setObjectName(QStringLiteral("fetchButton"));
        fetch->setIcon(MaterialIcon::roleIcon(QStringLiteral("search"), &ThemeColors::onPrimary));
        fetch->setDefault(true);
        connect(fetch, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(fetchPreview()); });
        buttons->addWidget(cancel);
        buttons->addWidget(fetch);
    } else if (step_ == Step::preview) {
        column->addWidget(targetBox());
        auto* heading = new QHBoxLayout();
        QLabel* count = importText(headingText(), QStringLiteral("font-weight:600;"), body_);
        count->setObjectName(QStringLiteral("previewHeading"));
        heading->addWidget(count, 1);
        const bool user = target_.variant == Variant::user;
        if (user) {
            auto* all = new QPushButton(toggleAllText(), body_);
            all->setObjectName(QStringLiteral("toggleAllButton"));
            all->setFlat(true);
            connect(all, &QPushButton::clicked, this, [this] { toggleAll(); });
            heading->addWidget(all);
        }
        column->addLayout(heading);
        column->addWidget(previewList());
        auto* change = new QPushButton(QStringLiteral("Change ID"), body_);
        change->setObjectName(QStringLiteral("changeIdButton"));
        connect(change, &QPushButton::clicked, this, [this] { changeId(); });
        // With three of five rows picked the user variant shows "Import (3)"; the subcategory
        // variant shows "Import All (5)". Zero disables the button, matching the early return in
        // `runImport()`.
        const int count2 = user ? int(picked_.size()) : int(rows_.size());
        importButton_ = new QPushButton((user ? QStringLiteral("Import (%1)") : QStringLiteral("Import All (%1)")).arg(count2), body_);
        importButton_->setObjectName(QStringLiteral("importButton"));
        importButton_->setIcon(MaterialIcon::roleIcon(QStringLiteral("download"), &ThemeColors::onPrimary));
        importButton_->setEnabled(count2 > 0);
        connect(importButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(runImport()); });
        buttons->addWidget(change);
        buttons->addWidget(importButton_);
    } else {
        column->addWidget(resultView());
        auto* close = new QPushButton(QStringLiteral("Close"), body_);
        close->setObjectName(QStringLiteral("closeButton"));
        connect(close, &QPushButton::clicked, this, [this] { closeWithReload(); });
        buttons->addWidget(close);
    }
    column->addLayout(buttons);
    column_->addWidget(body_);
    if (idField_)
        idField_->setFocus();
    // Comes last, when the new body is complete and the old one is out of the layout, so the
    // window fits the current step.
    adjustSize();
}
