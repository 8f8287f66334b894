/*
 * Lists published mobile app versions for the edition chosen in the chips, and lets the user
 * publish a new one or delete one. The constructor builds the widgets and starts loadAll; later a
 * chip change, a retry, a publish or a delete goes through load, which fills versions_, and render
 * turns that list into cards or an empty text. openEditor collects a draft from a dialog and hands
 * it to publish, which alone sets saving_ and so drives the header. The work runs in coroutines
 * that can outlive the screen, so each one that awaits holds a QPointer to it and tests that
 * before touching members again.
 */
#include "app/screens/admin_mobile_versions_screen.h"

#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_releases/edition_list_parts.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/next_version.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/edition_chips.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/report_badge.h"
#include "app/widgets/spinner.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// The hook sits in a function-local static, so it exists from the first call and one copy serves
// every instance of the screen. An unset hook is an empty std::function.
AdminMobileVersionsScreen::DialogHook& mobileDialogHook()
{
    static AdminMobileVersionsScreen::DialogHook seam;
    return seam;
}

// Plain text is forced because callers pass text from the reply: with QLabel's automatic
// detection, a release note holding tags would be drawn as markup.
QLabel* mobileLine(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    return label;
}

} // namespace

void AdminMobileVersionsScreen::setDialogHookForTesting(DialogHook hook)
{
    // The hook stays in place until it is replaced; passing an empty function clears it.
    mobileDialogHook() = std::move(hook);
}

AdminMobileVersionsScreen::AdminMobileVersionsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminMobileVersions"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout();
    header->addWidget(MaterialIcon::themedLabel(QStringLiteral("phone_android"), 26, QStringLiteral("#1565c0"), this));
    auto* title = new QLabel(QStringLiteral("Mobile Versions"), this);
    ThemedStyle::set(title, QStringLiteral("font-size:18px;font-weight:700;"));
    header->addWidget(title);
    header->addStretch(1);
    ring_ = new Spinner(18, 2, this);
    header->addWidget(ring_);
    publishButton_ = new QPushButton(QStringLiteral("+  Publish Version"), this);
    publishButton_->setObjectName(QStringLiteral("publishVersion"));
    header->addWidget(publishButton_);
    column->addLayout(header);
    chips_ = new EditionChips(this);
    column->addWidget(chips_);
    state_ = new ListState(QStringLiteral("phone_android"), QStringLiteral("No mobile versions published yet"), QString(), this);
    column->addWidget(state_, 1);
    // A slot cannot await, so each handler gives its task to runGuarded and returns at once.
    connect(publishButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(openEditor()); });
    connect(chips_, &EditionChips::filterChanged, this, [this] { AppErrorHooks::runGuarded(load()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(load()); });
    // Called before anything is saved, this hides the ring and shows the button, as saving_ starts
    // false.
    renderHeader();
    state_->showLoading();
    AppErrorHooks::runGuarded(loadAll());
}

// Loads the edition chips and the version list side by side. QCoro tasks start when they are
// called, so both are under way before the first co_await, and the wait lasts as long as the
// slower of the two.
QCoro::Task<void> AdminMobileVersionsScreen::loadAll()
{
    QPointer<AdminMobileVersionsScreen> self = this;
    loading_ = true;
    auto editions = chips_->loadResellers();
    auto list = load();
    co_await editions;
    co_await list;
    // The screen may have been destroyed during either wait; loading_ and render would then be
    // reached through a dead object.
    if (!self)
        co_return;
    loading_ = false;
    render();
}

// Not a coroutine itself: it passes on the task made by the shared helper, giving it pointers to
// this screen's list, flag and widgets and a callback to render. The filter key is read here, at
// the call, so a chip changed later needs a new load.
QCoro::Task<void> AdminMobileVersionsScreen::load()
{
    return EditionListParts::load({this, &latest_, chips_, &versions_, "versions", QStringLiteral("Could not load the versions"), state_, &loading_, [this] { render(); }},
                                  AuthService::instance().getMobileVersions(chips_->filterKey()));
}

// Works from the entries held in versions_ and sends no request, so the suggestion depends on what
// the last load put there.
QString AdminMobileVersionsScreen::nextVersionFor(const QString& platform, const QString& editionKey) const
{
    return NextVersion::forPlatform(versions_, platform, editionKey);
}

// Runs the dialog from prefilled draft to publish. Anything but Accepted ends it without a
// request.
QCoro::Task<void> AdminMobileVersionsScreen::openEditor()
{
    QPointer<AdminMobileVersionsScreen> self = this;
    // No second editor opens while a publish is under way; publish makes the same test for callers
    // that reach it directly.
    if (saving_)
        co_return;
    MobileVersionDraft start;
    // An empty filter key means no single edition is chosen, and the draft then starts on MASTER;
    // with a key such as "abc" it starts on "abc". This has to come before the version, which is
    // worked out for that edition.
    start.editionKey = chips_->filterKey().isEmpty() ? QStringLiteral("MASTER") : chips_->filterKey();
    start.version = nextVersionFor(start.platform, start.editionKey);
    // The dialog gets a callback so it can ask for another version when platform or edition
    // changes. It captures the QPointer, not this, and answers 1.0.0 if the screen has gone.
    auto* dialog = new MobileVersionDialog(chips_->entries(),
                                           [self](const QString& platform, const QString& key) {
                                               return self ? self->nextVersionFor(platform, key) : QStringLiteral("1.0.0");
                                           },
                                           start, this);
    // The dialog is a child of the screen and can be destroyed with it during the wait, so it
    // needs a guard of its own.
    QPointer<MobileVersionDialog> guard = dialog;
    auto running = EditionListParts::runHooked<MobileVersionDialog>(dialog, mobileDialogHook());
    const int result = co_await running;
    if (!self || !guard) {
        // If the dialog has gone too, the guard yields null and the delete does nothing.
        delete guard.data();
        co_return;
    }
    // The draft is copied out before deleteLater, since the dialog must not be read once its
    // deletion is due.
    const MobileVersionDraft draft = dialog->draft();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    auto publishing = publish(draft);
    co_await publishing;
}

// Takes the draft by value: the coroutine keeps its own copy across the wait, whatever becomes of
// the caller's.
QCoro::Task<void> AdminMobileVersionsScreen::publish(MobileVersionDraft draft)
{
    QPointer<AdminMobileVersionsScreen> self = this;
    if (saving_)
        co_return;
    // Tested on the trimmed text, the same form that is sent: " 1.2.0 " goes out as "1.2.0", while
    // a version of spaces alone is refused before any request.
    if (draft.version.trimmed().isEmpty()) {
        Notice::show(this, QStringLiteral("Version is required"));
        co_return;
    }
    // Set before the first co_await, so a second call arriving during the request returns at the
    // test above.
    saving_ = true;
    renderHeader();
    try {
        auto saving = AuthService::instance().saveMobileVersion(draft.mandatory, draft.platform, draft.notes.trimmed(),
                                                                draft.editionKey, draft.version.trimmed());
        const Json reply = co_await saving;
        if (self) {
            if (AdminReply::ok(reply)) {
                Notice::show(this, QStringLiteral("Mobile version published for ") + draft.editionKey);
                // The reload is started but not awaited, so the publish button comes back without
                // waiting for the new list.
                AppErrorHooks::runGuarded(load());
            } else {
                Notice::show(this, AdminReply::message(reply, QStringLiteral("Save failed")));
            }
        }
    } catch (...) {
        if (self)
            Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, because the catch above swallows the
    // error. Without that a failed save would leave the button hidden.
    saving_ = false;
    renderHeader();
}

// Owns a copy of the entry, as the list it came from may be reloaded while the question is open.
QCoro::Task<void> AdminMobileVersionsScreen::deleteEntry(Json entry)
{
    QPointer<AdminMobileVersionsScreen> self = this;
    const qint64 id = AdminReply::intByText(entry, "id");
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the platform
    // text is not replaced. Platform android and version 1.2.0 give "Delete android v1.2.0?".
    const QString question = QStringLiteral("Delete %1 v%2?").arg(AdminReply::text(entry, "platform"), AdminReply::text(entry, "version"));
    auto asking = AdminConfirm::ask(this, QStringLiteral("Delete Entry?"), question, QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto deleting = AuthService::instance().deleteMobileVersion(id);
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply))
            Notice::show(this, AdminReply::message(reply, QStringLiteral("Failed")));
        // Runs after a refusal as well, so the cards show what the server now holds. An exception
        // skips it and leaves the list as it was.
        AppErrorHooks::runGuarded(load());
    } catch (...) {
        if (self)
            Notice::show(this, AdminReply::failureText(std::current_exception()));
    }
}

// The ring takes the button's place while saving_ is true. It must be called after each change of
// that flag.
void AdminMobileVersionsScreen::renderHeader()
{
    publishButton_->setVisible(!saving_);
    ring_->setVisible(saving_);
}

// The loading test comes first: versions_ may be empty merely because nothing has arrived, and
// that must not read as an empty edition.
void AdminMobileVersionsScreen::render()
{
    if (loading_) {
        state_->showLoading();
        return;
    }
    if (versions_.empty()) {
        EditionListParts::showEmpty(state_, chips_->filterKey(), QStringLiteral("No mobile versions published yet"),
                                    QStringLiteral("No versions for "));
        return;
    }
    cards_ = EditionListParts::showCards(state_, versions_, QStringLiteral("mobileCards"),
                                         [this](const Json& entry, QWidget* parent) { return entryCard(entry, parent); });
}

QWidget* AdminMobileVersionsScreen::entryCard(const Json& entry, QWidget* parent)
{
    const bool active = AdminReply::oneFlag(entry, "is_active");
    const bool mandatory = AdminReply::oneFlag(entry, "is_mandatory");
    const QString platform = AdminReply::text(entry, "platform");
    // An entry without a reseller key belongs to no reseller and is tagged MASTER, the same name
    // openEditor uses for an empty filter.
    QString edition = AdminReply::text(entry, "reseller_key");
    if (edition.isEmpty())
        edition = QStringLiteral("MASTER");
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("mobileCard"));
    ThemedStyle::set(card, QStringLiteral("#mobileCard{border:1px solid #e0e0e0;border-radius:10px;background:palette(base);}"));
    auto* row = new QHBoxLayout(card);
    // The match is exact, so any text other than lower-case "android" gets the phone_iphone icon.
    // Colour tells active from inactive.
    auto* icon = MaterialIcon::themedLabel(platform == QLatin1String("android") ? QStringLiteral("phone_android") : QStringLiteral("phone_iphone"),
                                           26, active ? QStringLiteral("#1565c0") : QStringLiteral("#9e9e9e"), card);
    icon->setObjectName(QStringLiteral("platformIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    auto* titleRow = new QHBoxLayout();
    auto* title = mobileLine(platform.toUpper() + QStringLiteral(" v") + AdminReply::text(entry, "version"),
                             QStringLiteral("font-weight:700;"), card);
    title->setObjectName(QStringLiteral("mobileTitle"));
    titleRow->addWidget(title);
    // Compared in upper case, so "master" gets the orange tag too; the tag still shows the key as
    // it was stored.
    auto* tag = new ReportBadge(edition, QColor(edition.toUpper() == QLatin1String("MASTER") ? QStringLiteral("#ef6c00")
                                                                                           : QStringLiteral("#1565c0")),
                                card);
    tag->setObjectName(QStringLiteral("editionTag"));
    titleRow->addWidget(tag);
    if (mandatory)
        titleRow->addWidget(mobileLine(QStringLiteral("REQUIRED"), QStringLiteral("font-size:10px;font-weight:700;color:#b3261e;"
                                                                                  "background:#f9dedc;border-radius:4px;padding:1px 4px;"),
                                       card));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (const QString notes = AdminReply::text(entry, "release_notes"); !notes.isEmpty()) {
        auto* line = mobileLine(notes, QStringLiteral("font-size:12px;color:#616161;"), card);
        line->setWordWrap(true);
        // Room for two lines and 2 pixels to spare: a line spacing of 15 gives 32. Longer notes
        // wrap and are cut off there.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(line);
    }
    if (const QString store = AdminReply::text(entry, "store_url"); !store.isEmpty())
        texts->addWidget(mobileLine(store, QStringLiteral("font-size:11px;color:#1565c0;"), card));
    auto* last = new QLabel(card);
    last->setObjectName(QStringLiteral("mobileState"));
    last->setTextFormat(Qt::RichText);
    // This label is rich text for the coloured state, so the date from the reply is escaped first;
    // a "<" in it becomes "&lt;" and cannot open a tag.
    last->setText(AdminReply::text(entry, "created_at").toHtmlEscaped() + QStringLiteral(" ")
                  + (active ? QStringLiteral("<b style='color:#2e7d32'>&nbsp;&nbsp;ACTIVE</b>")
                            : QStringLiteral("<span style='color:#9e9e9e'>&nbsp;&nbsp;inactive</span>")));
    ThemedStyle::set(last, QStringLiteral("font-size:11px;color:#757575;"));
    texts->addWidget(last);
    row->addLayout(texts, 1);
    auto* remove = new QPushButton(card);
    remove->setObjectName(QStringLiteral("deleteVersion"));
    MaterialIcon::apply(remove, QStringLiteral("delete"), 20);
    ThemedStyle::set(remove, QStringLiteral("QPushButton{color:#c62828;border:none;background:transparent;}"));
    // The entry is captured by value, because a reload replaces versions_ and a reference into it
    // would dangle.
    connect(remove, &QPushButton::clicked, this, [this, entry] { AppErrorHooks::runGuarded(deleteEntry(entry)); });
    row->addWidget(remove, 0, Qt::AlignTop);
    return card;
}
