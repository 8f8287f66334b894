/*
 * Shows the published releases as cards filtered by edition, and lets the user delete one or
 * publish a new one. Work runs in coroutines: the constructor starts loadAll(), and releases_
 * feeds both render() and the version suggested in the dialog. uploadRelease() alternates between
 * the dialog and publish(), which hashes and sends a chosen file, saves the entry and reloads the
 * list. uploading_, cancel_ and status_ describe the running publish, and the header is drawn from
 * them. The widget can be destroyed during an await, which is why the coroutines keep a QPointer
 * to it.
 */
#include "app/screens/admin_releases_screen.h"

#include "app/config/app_theme.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_releases/edition_list_parts.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/utils/file_sha256.h"
#include "app/utils/next_version.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/edition_chips.h"
#include "app/widgets/list_state.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/report_badge.h"
#include "app/widgets/spinner.h"

#include <qcoro/qcorotask.h>

#include <QAbstractScrollArea>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include "app/widgets/themed_style.h"

namespace {

// Keeps the hook in a function-local static and returns it by reference, so the setter and
// uploadRelease() work on the same object. It is shared by all screens of this class and stays
// until replaced.
AdminReleasesScreen::DialogHook& releaseDialogHook()
{
    static AdminReleasesScreen::DialogHook seam;
    return seam;
}

// Multiplies before dividing, since integer division the other way round would give 0 until the
// end. 512 of 2048 gives 51200 / 2048 = 25%, and 999 of 1000 gives 99% because the fraction is
// dropped.
QString percentOf(qint64 sent, qint64 total)
{
    // A total of zero would divide by zero and a negative one gives no meaningful share, so both
    // read as 0%.
    if (total <= 0)
        return QStringLiteral("0%");
    return QStringLiteral("%1%").arg(std::clamp<qint64>(sent * 100 / total, 0, 100));
}

// The names are matched exactly, in lower case. Whatever else arrives, an empty platform included,
// gets the mac icon.
QString releasePlatformIcon(const QString& platform)
{
    if (platform == QLatin1String("windows"))
        return QStringLiteral("desktop_windows");
    if (platform == QLatin1String("linux"))
        return QStringLiteral("computer");
    return QStringLiteral("desktop_mac");
}

} // namespace

void AdminReleasesScreen::setDialogHookForTesting(DialogHook hook)
{
    releaseDialogHook() = std::move(hook);
}

// Builds the widgets, wires them and starts the first load. The end depends on this order:
// renderHeader() touches the label, the ring and both buttons, and loadAll() uses chips_ and
// state_, so these must exist by then.
AdminReleasesScreen::AdminReleasesScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminReleases"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout();
    header->addWidget(MaterialIcon::themedLabel(QStringLiteral("system_update"), 26, QStringLiteral("#1565c0"), this));
    auto* title = new QLabel(QStringLiteral("App Releases"), this);
    ThemedStyle::set(title, QStringLiteral("font-size:18px;font-weight:700;"));
    header->addWidget(title);
    header->addStretch(1);
    statusLabel_ = new QLabel(this);
    statusLabel_->setObjectName(QStringLiteral("uploadStatus"));
    ThemedStyle::set(statusLabel_, QStringLiteral("font-size:12px;color:#616161;"));
    header->addWidget(statusLabel_);
    ring_ = new Spinner(18, 2, this);
    header->addWidget(ring_);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelUpload"));
    header->addWidget(cancelButton_);
    uploadButton_ = new QPushButton(QStringLiteral("Upload Release"), this);
    uploadButton_->setObjectName(QStringLiteral("uploadRelease"));
    uploadButton_->setIcon(MaterialIcon::roleIcon(QStringLiteral("upload"), &ThemeColors::onPrimary));
    header->addWidget(uploadButton_);
    column->addLayout(header);
    chips_ = new EditionChips(this);
    column->addWidget(chips_);
    state_ = new ListState(QStringLiteral("system_update"), QStringLiteral("No releases yet"), QString(), this);
    column->addWidget(state_, 1);

    connect(uploadButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(uploadRelease()); });
    connect(cancelButton_, &QPushButton::clicked, this, &AdminReleasesScreen::cancelUpload);
    connect(chips_, &EditionChips::filterChanged, this, [this] { AppErrorHooks::runGuarded(loadReleases()); });
    connect(state_, &ListState::retryClicked, this, [this] { AppErrorHooks::runGuarded(loadReleases()); });
    PullRefresh::attach(nullptr, this, [this] { AppErrorHooks::runGuarded(loadReleases()); });
    renderHeader();
    state_->showLoading();
    AppErrorHooks::runGuarded(loadAll());
}

AdminReleasesScreen::~AdminReleasesScreen()
{
    // Leaving the tab stops a transfer under way; nothing is saved for it.
    if (cancel_)
        cancel_->cancel();
}

QCoro::Task<void> AdminReleasesScreen::loadAll()
{
    QPointer<AdminReleasesScreen> self = this;
    loading_ = true;
    // A QCoro task starts running when it is called, so the three requests are under way before
    // the first co_await. The wait is then about as long as the slowest of them, not their sum.
    auto editions = chips_->loadResellers();
    auto list = loadReleases();
    auto remembered = SettingsService::getLastReleaseUrl();
    co_await editions;
    co_await list;
    const std::optional<QString> url = co_await remembered;
    if (!self)
        co_return;
    // Without a stored address rememberedUrl_ is left alone, so one set by a publish in the
    // meantime is not wiped.
    if (url)
        rememberedUrl_ = *url;
    // Must be cleared before render(), which stops at the loading view while it is set.
    loading_ = false;
    render();
}

// Not a coroutine itself: it passes on the helper's task and lends it pointers to this screen's
// state. The filter key is read at the call, so a changed filter needs a new call, which
// filterChanged makes.
QCoro::Task<void> AdminReleasesScreen::loadReleases()
{
    return EditionListParts::load({this, &latest_, chips_, &releases_, "releases", QStringLiteral("Could not load the releases"), state_, &loading_, [this] { render(); }},
                                  AuthService::instance().getReleases(chips_->filterKey()));
}

// Works from the rows now in releases_ and sends no request, so the suggestion is as fresh as the
// last load.
QString AdminReleasesScreen::nextVersionFor(const QString& platform, const QString& editionKey) const
{
    return NextVersion::forPlatform(releases_, platform, editionKey);
}

// Opens the form, publishes the accepted draft, and opens the form again while publishFailed_ is
// set. The loop ends when the dialog is dismissed, the publish did not count as failed, or the
// screen is gone.
QCoro::Task<void> AdminReleasesScreen::uploadRelease()
{
    QPointer<AdminReleasesScreen> self = this;
    if (uploading_)
        co_return;
    ReleaseDraft start;
    // With an empty filter key the form starts on MASTER, otherwise on the edition being viewed.
    // The version comes after it because the suggestion depends on the edition and on the platform
    // preset in ReleaseDraft.
    start.editionKey = chips_->filterKey().isEmpty() ? QStringLiteral("MASTER") : chips_->filterKey();
    start.version = nextVersionFor(start.platform, start.editionKey);
    start.url = rememberedUrl_;
    // A publish that fails opens the form again as it was sent: nothing is typed twice.
    for (;;) {
        auto* dialog = new ReleaseDialog(chips_->entries(),
                                         [self](const QString& platform, const QString& key) {
                                             // Holds the QPointer instead of this, so a call after
                                             // the screen is gone yields 1.0.0 rather than reading
                                             // a destroyed object.
                                             return self ? self->nextVersionFor(platform, key) : QStringLiteral("1.0.0");
                                         },
                                         start, this);
        QPointer<ReleaseDialog> guard = dialog;
        auto running = EditionListParts::runHooked<ReleaseDialog>(dialog, releaseDialogHook());
        const int result = co_await running;
        // The dialog is a child of the screen, so either may have been destroyed during the wait.
        // Deleting guard.data() frees a dialog that is still there and does nothing when the
        // pointer is already null.
        if (!self || !guard) {
            delete guard.data();
            co_return;
        }
        // Copied out before the dialog is released, because publish() and a possible next round of
        // the form still need it.
        const ReleaseDraft draft = dialog->draft();
        dialog->deleteLater();
        if (result != QDialog::Accepted)
            co_return;
        auto publishing = publish(draft);
        co_await publishing;
        if (!self || !publishFailed_)
            co_return;
        start = draft;
    }
}

// Has three outcomes the caller must tell apart. A text is a failure to show; nullopt with
// *cloudKey filled means the file is stored; nullopt with *cloudKey untouched means it must travel
// with the save call. draft and cloudKey refer to objects of publish(), which keeps them alive by
// awaiting this task.
QCoro::Task<std::optional<QString>> AdminReleasesScreen::sendToCloud(const ReleaseDraft& draft, QString* cloudKey)
{
    QPointer<AdminReleasesScreen> self = this;
    auto asking = AuthService::instance().releaseUploadUrl(draft.fileName);
    const Json reply = co_await asking;
    const QString uploadUrl = AdminReply::text(reply, "upload_url");
    const QString key = AdminReply::text(reply, "key");
    // Without a key the object could never be named in the entry: the file then travels
    // once, inside the save call, instead of twice.
    if (!AdminReply::ok(reply) || uploadUrl.isEmpty() || key.isEmpty())
        co_return std::nullopt;
    if (self)
        setStatus(QStringLiteral("Sending to cloud storage… 0%"));
    auto putting = AuthService::instance().putToCloud(
        uploadUrl, draft.filePath,
        [self](qint64 sent, qint64 total) {
            if (self)
                self->setStatus(QStringLiteral("Sending to cloud storage… ") + percentOf(sent, total));
        },
        cancel_);
    std::optional<QString> failure = co_await putting;
    // The key is handed over after the transfer has succeeded and not before, since publish()
    // takes a filled key as the sign that the object is in storage.
    if (!failure)
        *cloudKey = key;
    co_return failure;
}

// Takes a draft from the checks to the saved entry. With an address it goes straight to the save
// call; with a file it computes the SHA-256, tries cloud storage, then saves. publishFailed_
// carries the outcome to uploadRelease(). draft is taken by value so that it lives in the
// coroutine's frame across the awaits.
QCoro::Task<void> AdminReleasesScreen::publish(ReleaseDraft draft)
{
    QPointer<AdminReleasesScreen> self = this;
    if (uploading_)
        co_return;
    publishFailed_ = true; // until the backend says it took the release, or the user stopped it
    if (const QString problem = ReleaseDialog::problem(draft); !problem.isEmpty()) {
        snack(problem, true);
        co_return;
    }
    // Set before the first await, so a second publish started meanwhile returns at the guard
    // above. The setStatus() call below then redraws the header with the ring and Cancel in place
    // of Upload.
    uploading_ = true;
    cancel_ = CancelToken::make();
    // This copy keeps the token alive for the whole run: cancel_ goes away with the screen, while
    // the code after an await and the catch block still ask the token.
    const std::shared_ptr<CancelToken> cancel = cancel_;
    setStatus(QString());
    const QString version = draft.version.trimmed();
    const QString notes = draft.notes.trimmed();
    const QString url = draft.url.trimmed();
    try {
        ReleaseUpload upload;
        TransferHooks hooks;
        hooks.cancel = cancel;
        if (!draft.byFile) {
            upload.downloadUrl = url;
            upload.sha256 = ReleaseDialog::sendableSha256(draft.sha256);
        } else {
            setStatus(QStringLiteral("Checking the file… 0%"));
            // Cancel stops the check too: a large installer takes a while to read.
            auto stop = std::make_shared<std::atomic<bool>>(false);
            // The flag is atomic and shared because Cancel may set it while the worker is reading
            // it. The ticket lets the callback be taken off the token once the check is over.
            const int ticket = cancel->onCancel([stop] { *stop = true; });
            auto hashing = FileSha256::onWorker(
                draft.filePath, this,
                [self](std::int64_t done, std::int64_t total) {
                    if (self)
                        self->setStatus(QStringLiteral("Checking the file… ") + percentOf(done, total));
                },
                stop);
            const std::optional<QString> digest = co_await hashing;
            if (!self)
                co_return;
            cancel->forget(ticket);
            // A missing digest has two causes. With the token cancelled it was the user's stop;
            // otherwise the throw below leads to the catch block, which shows the error and lets
            // the common end clear the state.
            if (!digest && cancel->cancelled()) {
                snack(AuthService::cloudUploadCancelled(), true);
                // This exit bypasses the common end of the function, so it clears the same state
                // itself. uploading_ goes first, as setStatus() redraws the header from it.
                uploading_ = false;
                cancel_.reset();
                setStatus(QString());
                co_return;
            }
            if (!digest)
                throw std::runtime_error("The installer file cannot be read.");
            upload.sha256 = *digest;
            upload.cloudSize = QFileInfo(draft.filePath).size();
            auto sending = sendToCloud(draft, &upload.cloudKey);
            const std::optional<QString> failure = co_await sending;
            if (!self)
                co_return;
            if (failure) {
                snack(*failure, true);
                uploading_ = false;
                cancel_.reset();
                setStatus(QString());
                co_return;
            }
            // An empty key means the file goes with the save request. Its path is handed over and
            // the byte array stays empty, so the content is not read into memory here.
            if (upload.cloudKey.isEmpty())
                upload.file = MultipartFileData{draft.fileName, QByteArray(), draft.filePath};
            else
                upload.file.reset();
            setStatus(QStringLiteral("Saving the release… 0%"));
            // Set for a file alone. A publish by address has an empty status, so renderHeader()
            // hides the label and shows just the ring and Cancel.
            hooks.progress = [self](qint64 sent, qint64 total) {
                if (self)
                    self->setStatus(QStringLiteral("Saving the release… ") + percentOf(sent, total));
            };
        }
        auto saving = AuthService::instance().uploadRelease(draft.mandatory, draft.platform, notes, draft.editionKey,
                                                            version, upload, hooks);
        const Json reply = co_await saving;
        if (!self)
            co_return;
        if (cancel->cancelled()) {
            publishFailed_ = false;
            snack(AuthService::cloudUploadCancelled(), true);
        } else if (AdminReply::ok(reply)) {
            publishFailed_ = false;
            if (!draft.byFile) {
                snack(QStringLiteral("Release URL saved successfully"), false);
                // The member serves the next form at once; the settings are written by a separate
                // task, so the publish does not wait for them.
                rememberedUrl_ = url;
                AppErrorHooks::runGuarded(SettingsService::setLastReleaseUrl(url));
            } else {
                snack(QStringLiteral("Release uploaded successfully"), false);
            }
            // uploading_ is still true during the reload, so Upload comes back when the list, and
            // with it the next suggested version, is up to date.
            auto reloading = loadReleases();
            co_await reloading;
        } else {
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        }
    } catch (...) {
        // A stop by the user can also surface as an exception. Here it does not count as a
        // failure, so the form stays closed and the notice says cancelled instead of showing the
        // exception's text.
        if (self && cancel->cancelled())
            publishFailed_ = false;
        if (self)
            snack(cancel->cancelled() ? AuthService::cloudUploadCancelled() : AdminReply::failureText(std::current_exception()),
                  true);
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exceptions alike.
    uploading_ = false;
    cancel_.reset();
    setStatus(QString());
}

// Only signals the token; the running publish() clears the state when its await returns. Between
// publishes cancel_ is null and nothing happens.
void AdminReleasesScreen::cancelUpload()
{
    if (cancel_)
        cancel_->cancel();
}

// Takes the release by value, so it outlasts the question and the request even if the list is
// replaced meanwhile. The list is fetched again after a refusal too, so it shows what the backend
// holds.
QCoro::Task<void> AdminReleasesScreen::deleteRelease(Json release)
{
    QPointer<AdminReleasesScreen> self = this;
    const qint64 id = AdminReply::intByText(release, "id");
    QString edition = AdminReply::text(release, "reseller_key");
    // value() yields null for a missing key, so a missing and an explicit null edition are both
    // caught by is_null() and named MASTER.
    if (edition.isEmpty() || release.value("reseller_key", Json()).is_null())
        edition = QStringLiteral("MASTER");
    // This form of arg() fills the three places in one pass, so a "%1" inside a value is not taken
    // for a place. Example: "Delete MASTER · windows v1.4.2?".
    const QString question = QStringLiteral("Delete %1 · %2 v%3?")
                                 .arg(edition, AdminReply::text(release, "platform"), AdminReply::text(release, "version"));
    auto asking = AdminConfirm::ask(this, QStringLiteral("Delete Release?"), question, QStringLiteral("Delete"), true);
    const bool yes = co_await asking;
    if (!self || !yes)
        co_return;
    try {
        auto deleting = AuthService::instance().deleteRelease(id);
        const Json reply = co_await deleting;
        if (!self)
            co_return;
        if (!AdminReply::ok(reply))
            snack(AdminReply::message(reply, QStringLiteral("Failed")), true);
        AppErrorHooks::runGuarded(loadReleases());
    } catch (...) {
        if (self)
            snack(AdminReply::failureText(std::current_exception()), true);
    }
}

void AdminReleasesScreen::snack(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text);
    else
        Notice::show(this, text);
}

void AdminReleasesScreen::setStatus(const QString& text)
{
    status_ = text;
    renderHeader();
}

// Draws from uploading_ and status_ alone. Upload excludes the ring and Cancel, and the label
// needs both a running publish and a text. A change of uploading_ shows only after this call,
// which setStatus() makes.
void AdminReleasesScreen::renderHeader()
{
    uploadButton_->setVisible(!uploading_);
    ring_->setVisible(uploading_);
    cancelButton_->setVisible(uploading_);
    statusLabel_->setVisible(uploading_ && !status_.isEmpty());
    statusLabel_->setText(status_);
}

// loading_ is tested first because until the answer arrives releases_ may be empty or hold the
// rows of the previous filter.
void AdminReleasesScreen::render()
{
    if (loading_) {
        state_->showLoading();
        return;
    }
    if (releases_.empty()) {
        EditionListParts::showEmpty(state_, chips_->filterKey(), QStringLiteral("No releases yet"), QStringLiteral("No releases for "));
        return;
    }
    cards_ = EditionListParts::showCards(state_, releases_, QStringLiteral("releaseCards"),
                                         [this](const Json& release, QWidget* parent) { return releaseCard(release, parent); });
    // The pull goes with the list it is on; F5 stays the screen's one key.
    auto* list = qobject_cast<QAbstractScrollArea*>(cards_->parentWidget()->parentWidget());
    // A widget set in a scroll area is a child of its viewport, whose parent is the area itself;
    // hence the two steps up from cards_.
    PullRefresh::attach(list, list, [this] { AppErrorHooks::runGuarded(loadReleases()); }, PullRefresh::Key::none);
}

QWidget* AdminReleasesScreen::releaseCard(const Json& release, QWidget* parent)
{
    const bool active = AdminReply::oneFlag(release, "is_active");
    const bool mandatory = AdminReply::oneFlag(release, "is_mandatory");
    const QString platform = AdminReply::text(release, "platform");
    QString edition = AdminReply::text(release, "reseller_key");
    if (edition.isEmpty())
        edition = QStringLiteral("MASTER");
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("releaseCard"));
    // The id selector confines the border and background to the card; a bare rule would reach the
    // labels inside it too.
    ThemedStyle::set(card, active ? QStringLiteral("#releaseCard{border:2px solid #1565c0;border-radius:12px;background:palette(base);}")
                               : QStringLiteral("#releaseCard{border:1px solid #d0d0d0;border-radius:12px;background:palette(base);}"));
    auto* row = new QHBoxLayout(card);
    auto* tile = MaterialIcon::themedLabel(releasePlatformIcon(platform), 26, active ? QStringLiteral("#1565c0") : QStringLiteral("#757575"), card);
    tile->setObjectName(QStringLiteral("platformIcon"));
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    // Appended to the style themedLabel() gave the tile, because setting the new part alone would
    // replace it.
    ThemedStyle::set(tile, tile->styleSheet() + QStringLiteral("background:#eef2f7;border-radius:10px;"));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    auto* titleRow = new QHBoxLayout();
    auto* title = new QLabel(platform.toUpper() + QStringLiteral(" v") + AdminReply::text(release, "version"), card);
    title->setObjectName(QStringLiteral("releaseTitle"));
    title->setTextFormat(Qt::PlainText);
    ThemedStyle::set(title, QStringLiteral("font-weight:700;"));
    titleRow->addWidget(title);
    titleRow->addWidget(new ReportBadge(edition, QColor(QStringLiteral("#1565c0")), card));
    if (mandatory)
        titleRow->addWidget(new ReportBadge(QStringLiteral("REQUIRED"), QColor(QStringLiteral("#c62828")), card));
    if (active)
        titleRow->addWidget(new ReportBadge(QStringLiteral("ACTIVE"), QColor(QStringLiteral("#2e7d32")), card));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    const QString notes = AdminReply::text(release, "release_notes");
    if (!notes.isEmpty()) {
        auto* line = new QLabel(card);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        // Room for two lines and 2 pixels more: a line spacing of 15 gives 32. Longer notes are
        // cut off at that height.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        line->setText(notes);
        ThemedStyle::set(line, QStringLiteral("font-size:12px;color:#616161;"));
        texts->addWidget(line);
    }
    auto* created = new QLabel(AdminReply::text(release, "created_at"), card);
    created->setTextFormat(Qt::PlainText);
    ThemedStyle::set(created, QStringLiteral("font-size:11px;color:#9e9e9e;"));
    texts->addWidget(created);
    row->addLayout(texts, 1);
    auto* remove = new QPushButton(card);
    remove->setObjectName(QStringLiteral("deleteRelease"));
    MaterialIcon::apply(remove, QStringLiteral("delete"), 20);
    ThemedStyle::set(remove, QStringLiteral("QPushButton{color:#c62828;border:none;background:transparent;}"));
    remove->setToolTip(QStringLiteral("Delete"));
    // Copies the release into the handler, since the click can come long after the reference
    // passed to this method has ceased to be valid.
    connect(remove, &QPushButton::clicked, this, [this, release] { AppErrorHooks::runGuarded(deleteRelease(release)); });
    row->addWidget(remove, 0, Qt::AlignTop);
    return card;
}
