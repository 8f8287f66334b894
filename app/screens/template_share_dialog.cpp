/*
 * Looks up an account by its typed ID, keeps the reply as the found user, and lets one button
 * either share the owner's templates with that account or move them to it. A change needs a
 * successful lookup first, because grant and move take their target from the found user and not
 * from the field. Requests run as coroutines with the dialog busy; a refusal becomes the dialog's
 * message, a success a notice on the parent widget. After a grant or a removal the share list is
 * read again and its rows are rebuilt from that reply.
 */
#include "app/screens/template_share_dialog.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

using Json = nlohmann::ordered_json;

// Defined here so that the header can do with forward declarations of the JSON types. The user is
// null until a lookup succeeds, and shares is an array from the start, which the counting and the
// row loop rely on.
struct TemplateShareDialog::Found {
    Json user;
    Json shares = Json::array();
};

namespace {
// Takes the number directly when the reply holds a JSON integer and leaves other forms to
// intByText. The methods that send a change treat zero and below as no ID and send nothing.
qint64 shareUserId(const Json& value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    return AdminReply::intByText(value);
}
} // namespace

// Builds both forms of the dialog from one layout; the mode decides on the texts, the explanation
// and the share list. In move mode heading_, shareRows_ and shareColumn_ stay null, which setBusy
// and rebuildShares test for.
TemplateShareDialog::TemplateShareDialog(Mode mode, qint64 ownerId, const QString& ownerName, QWidget* parent)
    : TapOutsideOverlay(parent), mode_(mode), ownerId_(ownerId), ownerName_(ownerName), found_(std::make_unique<Found>())
{
    const bool share = mode == Mode::share;
    setObjectName(share ? QStringLiteral("templateShareDialog") : QStringLiteral("templateMoveDialog"));
    const QString title = share ? QStringLiteral("Give access to another user") : QStringLiteral("Move templates to another user");
    setCardWidth(380);
    auto* column = cardColumn();
    auto* heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 600;"));
    column->addWidget(heading);
    if (share) {
        auto* explain = new QLabel(QStringLiteral("The users you add here will see %1's templates in My Frames. They can use them "
                                                  "but cannot change or delete them. New templates added here show up for them too.")
                                       .arg(ownerName_),
                                   this);
        // QLabel guesses the format by default, so a name containing tags would be drawn as rich
        // text; plain text shows it letter by letter.
        explain->setTextFormat(Qt::PlainText);
        explain->setWordWrap(true);
        ThemedStyle::set(explain, QStringLiteral("background: #eef3fb; border-radius: 6px; padding: 8px;"));
        column->addWidget(explain);
    }
    auto* row = new QHBoxLayout;
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("shareIdField"));
    field_->setPlaceholderText(share ? QStringLiteral("User ID  (e.g. 42)") : QStringLiteral("New user ID"));
    connect(field_, &QLineEdit::returnPressed, this, [this] { lookup(); });
    check_ = new QPushButton(QStringLiteral("Check"), this);
    check_->setObjectName(QStringLiteral("shareCheck"));
    check_->setProperty("variant", QStringLiteral("outlined"));
    connect(check_, &QPushButton::clicked, this, [this] { lookup(); });
    row->addWidget(field_, 1);
    row->addWidget(check_);
    column->addLayout(row);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("shareMessage"));
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    ThemedStyle::set(message_, QStringLiteral("color: #c62828; font-size: 11px;"));
    message_->hide();
    column->addWidget(message_);

    foundBox_ = new QFrame(this);
    foundBox_->setObjectName(QStringLiteral("shareFoundBox"));
    ThemedStyle::set(foundBox_, QStringLiteral("#shareFoundBox { background: #dbe6f7; border-radius: 6px; }"));
    auto* foundRow = new QHBoxLayout(foundBox_);
    foundText_ = new QLabel(foundBox_);
    foundText_->setObjectName(QStringLiteral("shareFoundText"));
    foundText_->setTextFormat(Qt::PlainText);
    foundRow->addWidget(foundText_, 1);
    act_ = new QPushButton(share ? QStringLiteral("Give access") : QStringLiteral("Move"), foundBox_);
    act_->setObjectName(QStringLiteral("shareAct"));
    connect(act_, &QPushButton::clicked, this, [this] {
        if (mode_ == Mode::share)
            grant();
        else
            move();
    });
    foundRow->addWidget(act_);
    // Hidden until showFound has a user to show, so the action button is out of reach while there
    // is no target.
    foundBox_->hide();
    column->addWidget(foundBox_);

    if (share) {
        heading_ = new QLabel(this);
        heading_->setObjectName(QStringLiteral("shareHeading"));
        heading_->setStyleSheet(QStringLiteral("font-weight: 600;"));
        column->addWidget(heading_);
        shareRows_ = new QWidget(this);
        shareColumn_ = new QVBoxLayout(shareRows_);
        shareColumn_->setContentsMargins(0, 0, 0, 0);
        column->addWidget(shareRows_);
        // The list is still empty here, so this pass writes a count of 0 and the line for no
        // shares; setShares replaces both later.
        rebuildShares();
    }
    progress_ = new QProgressBar(this);
    // Equal limits of 0 make Qt draw a moving bar without a percentage, since the length of a
    // request is not known.
    progress_->setRange(0, 0);
    progress_->setFixedHeight(4);
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);
    auto* buttons = new QDialogButtonBox(this);
    close_ = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close_->setObjectName(QStringLiteral("shareClose"));
    connect(close_, &QPushButton::clicked, this, [this] { reject(); });
    // A tap outside answers like Close, but not while a change is on its way.
    connect(this, &TapOutsideOverlay::dismissed, this, [this] { accepted_ = false; });
    column->addWidget(buttons);
}

// Defaulted here and not in the header, because unique_ptr can delete Found only where the type is
// complete.
TemplateShareDialog::~TemplateShareDialog() = default;

void TemplateShareDialog::accept()
{
    // Set before the dismissal, so code that runs during it already reads the final answer.
    accepted_ = true;
    dismissQuietly();
}

void TemplateShareDialog::reject()
{
    accepted_ = false;
    dismissQuietly();
}

// Anything but an array becomes an empty list: the size of a JSON object would count its keys, and
// the rows expect one record per element.
void TemplateShareDialog::setShares(const Json& shares)
{
    found_->shares = shares.is_array() ? shares : Json::array();
    rebuildShares();
}

int TemplateShareDialog::shareCount() const
{
    return int(found_->shares.size());
}

// A label counts as invisible while its dialog is not on screen, so a text that is set is returned
// in that case too.
QString TemplateShareDialog::message() const
{
    return message_->isVisible() || !message_->text().isEmpty() ? message_->text() : QString();
}

bool TemplateShareDialog::hasFoundUser() const
{
    return found_->user.is_object();
}

// Static, with the owner passed by value, so the read itself uses no dialog. A refused reply, a
// missing or wrongly typed list and an exception all end in the same empty array.
QCoro::Task<Json> TemplateShareDialog::fetchShares(qint64 ownerId)
{
    try {
        auto call = AuthService::instance().getTemplateShares(ownerId);
        const Json reply = co_await call;
        if (AdminReply::ok(reply) && reply.value("shares", Json()).is_array())
            co_return reply["shares"];
    } catch (...) {
    }
    co_return Json::array();
}

// Locks the input, both action buttons, Close and the remove buttons together, so a second request
// cannot be started from the dialog during the first. The same flag feeds mayDismiss, which covers
// the tap outside.
void TemplateShareDialog::setBusy(bool busy)
{
    busy_ = busy;
    for (QWidget* w : std::initializer_list<QWidget*>{field_, check_, act_, close_})
        w->setEnabled(!busy);
    // The remove buttons are rebuilt with the list and not kept in members, so they are searched
    // for each time; move mode has none.
    if (shareRows_)
        for (QToolButton* remove : shareRows_->findChildren<QToolButton*>())
            remove->setEnabled(!busy);
    progress_->setVisible(busy);
}

// An empty text hides the label, so passing an empty failure after a success also clears the old
// error.
void TemplateShareDialog::setMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

// Redraws the box from found_->user, so whoever changes or clears the user has to call this
// afterwards. Share mode shows name and login; move mode adds a third line to tell accounts apart,
// for example "MASTER · User" for a record with neither reseller_key nor user_type.
void TemplateShareDialog::showFound()
{
    const Json& user = found_->user;
    if (!user.is_object()) {
        foundBox_->hide();
        return;
    }
    QStringList lines{AdminReply::text(user, "name"), AdminReply::text(user, "login_id")};
    if (mode_ == Mode::move) {
        const QString edition = user.contains("reseller_key") ? AdminReply::text(user, "reseller_key") : QStringLiteral("MASTER");
        QString type = AdminReply::text(user, "user_type");
        // The fallback also guarantees a first character for the capitalisation below, as index 0
        // of an empty string is out of range.
        if (type.isEmpty())
            type = QStringLiteral("user");
        type[0] = type[0].toUpper();
        lines << edition + QStringLiteral(" \u00b7 ") + type;
    }
    foundText_->setText(lines.join(QLatin1Char('\n')));
    foundBox_->show();
}

// Throws the rows away and builds them anew from found_->shares, with the count in the heading. In
// move mode there is no list, so it returns at once.
void TemplateShareDialog::rebuildShares()
{
    if (!shareColumn_)
        return;
    heading_->setText(QStringLiteral("Users with access (%1)").arg(found_->shares.size()));
    // A layout item does not own its widget, so both are released separately. deleteLater keeps
    // the old row until control is back in the event loop.
    while (QLayoutItem* item = shareColumn_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (found_->shares.empty()) {
        auto* none = new QLabel(QStringLiteral("No one else has access yet"), shareRows_);
        none->setObjectName(QStringLiteral("shareNone"));
        ThemedStyle::set(none, QStringLiteral("color: #757575; font-size: 11px;"));
        shareColumn_->addWidget(none);
        return;
    }
    for (const Json& record : found_->shares) {
        auto* rowWidget = new QWidget(shareRows_);
        rowWidget->setObjectName(QStringLiteral("shareRow"));
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 2, 0, 2);
        const qint64 target = shareUserId(record.value("target_user_id", Json()));
        auto* text = new QLabel(AdminReply::text(record, "name") + QLatin1Char('\n') + AdminReply::text(record, "login_id") +
                                    QStringLiteral("  \u00b7  ID ") + AdminReply::text(record, "target_user_id"),
                                rowWidget);
        text->setTextFormat(Qt::PlainText);
        row->addWidget(text, 1);
        auto* remove = new QToolButton(rowWidget);
        remove->setObjectName(QStringLiteral("shareRemove"));
        remove->setText(QStringLiteral("\u2715"));
        remove->setToolTip(QStringLiteral("Remove access"));
        ThemedStyle::set(remove, QStringLiteral("color: #c62828;"));
        // After a change the rows are rebuilt while the dialog is still busy, so new buttons start
        // disabled and the following setBusy(false) enables them.
        remove->setEnabled(!busy_);
        // The ID is captured by value, because the record belongs to a list that the next
        // setShares replaces.
        connect(remove, &QToolButton::clicked, this, [this, target] { revoke(target); });
        row->addWidget(remove);
        shareColumn_->addWidget(rowWidget);
    }
}

// Checks the typed ID locally, then asks the backend, and leaves either a found user or a message
// behind. Both early exits drop the earlier hit, so a rejected entry never leaves the previous
// account ready for the action button.
QCoro::Task<void> TemplateShareDialog::lookup()
{
    const qint64 id = AdminReply::intByText(Json(field_->text().trimmed().toStdString()));
    if (id <= 0) {
        found_->user = Json();
        showFound();
        setMessage(QStringLiteral("Enter a valid user ID"));
        co_return;
    }
    // Moving to the owner would change nothing; sharing with the owner is the backend's call.
    if (mode_ == Mode::move && id == ownerId_) {
        found_->user = Json();
        showFound();
        setMessage(QStringLiteral("This user already owns these templates"));
        co_return;
    }
    QPointer<TemplateShareDialog> self(this);
    setBusy(true);
    setMessage(QString());
    // Cleared before the wait, so that a failed request does not leave the account of an earlier
    // lookup in the box.
    found_->user = Json();
    showFound();
    QString failure;
    try {
        auto call = AuthService::instance().lookupTemplateShareUser(id);
        const Json reply = co_await call;
        if (!self)
            co_return;
        if (AdminReply::ok(reply) && reply.value("user", Json()).is_object())
            found_->user = reply["user"];
        else
            failure = AdminReply::message(reply, QStringLiteral("No user found with this ID"));
    } catch (...) {
        failure = QStringLiteral("Could not check this ID. Please try again.");
    }
    // Repeated after the try block because the exception path also resumes after a wait, in which
    // the dialog may have been destroyed.
    if (!self)
        co_return;
    // On success failure is still empty, so this hides the message line.
    setMessage(failure);
    showFound();
    setBusy(false);
}

// Shared by grant, revoke and move. The texts come by value because the coroutine goes on after
// the caller's temporaries are gone.
QCoro::Task<std::optional<Json>> TemplateShareDialog::send(QCoro::Task<Json> call, QString refused, QString thrown)
{
    QPointer<TemplateShareDialog> self(this);
    setBusy(true);
    setMessage(QString());
    QString failure;
    try {
        const Json reply = co_await call;
        // Busy stays on here on purpose of the callers: they still reload the list or close the
        // dialog, and have to end the busy state themselves if it stays open.
        if (AdminReply::ok(reply))
            co_return reply;
        failure = AdminReply::message(reply, refused);
    } catch (...) {
        failure = thrown;
    }
    if (self) {
        setMessage(failure);
        setBusy(false);
    }
    co_return std::nullopt;
}

// Gives the found user access, then reads the list again and resets the dialog for the next ID.
// Without a found user, or with an ID of zero or below, nothing is sent.
QCoro::Task<void> TemplateShareDialog::grant()
{
    const qint64 target = hasFoundUser() ? shareUserId(found_->user.value("id", Json())) : 0;
    if (target <= 0)
        co_return;
    QPointer<TemplateShareDialog> self(this);
    // The notice goes on the parent, which can still be there when the dialog is not; each is
    // guarded by its own pointer.
    QPointer<QWidget> host = parentWidget();
    auto sending = send(AuthService::instance().addTemplateShare(target, ownerId_), QStringLiteral("Could not give access"),
                        QStringLiteral("Could not give access. Please try again."));
    const std::optional<Json> reply = co_await sending;
    if (!reply)
        co_return;
    auto reading = fetchShares(ownerId_);
    const Json shares = co_await reading;
    if (host)
        Notice::showPrimary(host, AdminReply::message(*reply, QStringLiteral("Access given")));
    if (!self)
        co_return;
    setShares(shares);
    field_->clear();
    // Forgetting the user hides the box, so the same account is not granted twice by another
    // press.
    found_->user = Json();
    showFound();
    setBusy(false);
}

// Takes its target from the row's button and not from the found user, so a lookup result and the
// typed ID stay as they are.
QCoro::Task<void> TemplateShareDialog::revoke(qint64 targetId)
{
    if (targetId <= 0)
        co_return;
    QPointer<TemplateShareDialog> self(this);
    QPointer<QWidget> host = parentWidget();
    auto sending = send(AuthService::instance().removeTemplateShare(targetId, ownerId_), QStringLiteral("Could not remove access"),
                        QStringLiteral("Could not remove access. Please try again."));
    const std::optional<Json> reply = co_await sending;
    if (!reply)
        co_return;
    auto reading = fetchShares(ownerId_);
    const Json shares = co_await reading;
    if (host)
        Notice::showPrimary(host, QStringLiteral("Access removed"));
    if (!self)
        co_return;
    setShares(shares);
    setBusy(false);
}

// Asks first, then sends the move and closes the dialog as accepted. A refusal leaves it open with
// the message that send has set.
QCoro::Task<void> TemplateShareDialog::move()
{
    const qint64 target = hasFoundUser() ? shareUserId(found_->user.value("id", Json())) : 0;
    if (target <= 0)
        co_return;
    QPointer<TemplateShareDialog> self(this);
    QPointer<QWidget> host = parentWidget();
    // Name and ID are both read before the question, so the answer applies to the account the
    // question names.
    const QString targetName = AdminReply::text(found_->user, "name");
    // The arg call with two values fills both in one pass, so a "%2" inside the owner's name is
    // not replaced by the target's name.
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Move templates?"),
                                     QStringLiteral("All templates of %1 will move to %2. %1 will not have them any more.")
                                         .arg(ownerName_, targetName),
                                     QStringLiteral("Cancel"), QStringLiteral("Move"));
    const bool yes = co_await asking;
    if (!yes || !self)
        co_return;
    auto sending = send(AuthService::instance().moveUserTemplates(target, ownerId_), QStringLiteral("Could not move the templates"),
                        QStringLiteral("Could not move the templates. Please try again."));
    const std::optional<Json> reply = co_await sending;
    if (!reply)
        co_return;
    if (host)
        Notice::showPrimary(host, AdminReply::message(*reply, QStringLiteral("Templates moved")));
    // A dialog closed meanwhile had its say: no reload then. Busy stays: the dialog goes.
    if (self && self->isVisible())
        self->accept();
}
