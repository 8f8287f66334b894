/*
 * Lets the administrator search for a user to link to an agency as its referer, or clear the
 * present link. Each edit of the search field starts a numbered search, and redrawResults() shows
 * the spinner, the matches or a hint according to searching_ and results_. The sheet itself sends
 * no change: pick() and clearLink() put the choice into a shared slot and close it. openFor()
 * reads that slot once the sheet has closed, sends the request and reports the outcome.
 */
#include "app/screens/admin_agencies/set_refer_sheet.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/config/app_theme.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

QWidget* referResultRow(const QString& name, const QString& email, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 3, 6, 3);
    auto* avatar = new QLabel(SetReferSheet::initial(name), row);
    avatar->setObjectName(QStringLiteral("referAvatar"));
    avatar->setFixedSize(28, 28);
    avatar->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(avatar, QStringLiteral("background: #e3f2fd; color: #1565c0; border-radius: 14px; font-weight: 700;"));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* title = new QLabel(name, row);
    // QLabel would otherwise guess the format from the text; a user named "<b>Ann</b>" is shown
    // exactly so, not in bold.
    title->setTextFormat(Qt::PlainText);
    ThemedStyle::set(title, QStringLiteral("font-weight: 600;"));
    auto* sub = new QLabel(email, row);
    sub->setTextFormat(Qt::PlainText);
    ThemedStyle::set(sub, QStringLiteral("color: #757575; font-size: 11px;"));
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addWidget(avatar);
    line->addLayout(texts, 1);
    return row;
}

} // namespace

// The letter for the avatar circle: "  anna" gives "A", and an empty or blank name gives "?".
QString SetReferSheet::initial(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
}

SetReferSheet::SetReferSheet(QWidget* context, const QString& agencyName, const Json& referer,
                             std::shared_ptr<std::optional<Result>> out)
    : BottomSheet(context, {0.62, 0.4, 0.9}), out_(std::move(out))
{
    setObjectName(QStringLiteral("setReferSheet"));
    auto* title = new QLabel(QStringLiteral("Set Refer ID"), card());
    ThemedStyle::set(title, QStringLiteral("font-weight: 700; font-size: 17px;"));
    body()->addWidget(title);
    auto* agency = new QLabel(QStringLiteral("Agency: ") + agencyName, card());
    agency->setTextFormat(Qt::PlainText);
    ThemedStyle::set(agency, QStringLiteral("color: #757575; font-size: 12px;"));
    body()->addWidget(agency);

    auto* caption = new QLabel(QStringLiteral("Search user by email or name"), card());
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px; margin-top: 6px;"));
    body()->addWidget(caption);
    search_ = new QLineEdit(card());
    search_->setObjectName(QStringLiteral("referSearch"));
    search_->setPlaceholderText(QStringLiteral("Type at least 2 characters…"));
    search_->addAction(GlyphIcons::roleIcon(QStringLiteral("🔍"), 18, &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_->setMinimumHeight(34);
    // Runs on each edit, without a delay; search() sorts out answers that come back late.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { AppErrorHooks::runGuarded(search(text)); });
    body()->addWidget(search_);

    // The present link and its Clear button appear only when the record carries a referer object;
    // openFor() passes a null value when the key is absent.
    if (referer.is_object()) {
        auto* current = new QHBoxLayout();
        // The two-argument arg() fills both places in one pass, so a name that itself contains
        // "%2" is left as it is.
        auto* line = new QLabel(QStringLiteral("Current: %1 · %2").arg(AdminReply::text(referer, "name"), AdminReply::text(referer, "email")),
                                card());
        line->setObjectName(QStringLiteral("referCurrent"));
        line->setTextFormat(Qt::PlainText);
        ThemedStyle::set(line, QStringLiteral("color: #757575; font-size: 12px;"));
        auto* clear = new QPushButton(QStringLiteral("⛓  Clear"), card());
        clear->setObjectName(QStringLiteral("referClear"));
        clear->setProperty("variant", "text");
        ThemedStyle::set(clear, QStringLiteral("QPushButton { color: #c62828; border: 1px solid #ef9a9a; border-radius: 8px; padding: 3px 10px; }"));
        connect(clear, &QPushButton::clicked, this, &SetReferSheet::clearLink);
        current->addWidget(line, 1);
        current->addWidget(clear);
        body()->addLayout(current);
    }

    area_ = new QStackedWidget(card());
    area_->setMaximumHeight(320);
    // The spinner has to stay the first page, because redrawResults() picks it by index 0; the
    // other two are chosen by pointer.
    area_->addWidget(Spinner::centredPage(area_));
    list_ = new QListWidget(area_);
    list_->setObjectName(QStringLiteral("referResults"));
    list_->setFrameShape(QFrame::NoFrame);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(list_->row(item)); });
    area_->addWidget(list_);
    placeholder_ = new QLabel(area_);
    placeholder_->setObjectName(QStringLiteral("referPlaceholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(placeholder_, QStringLiteral("color: #757575;"));
    area_->addWidget(placeholder_);
    body()->addWidget(area_, 1);
    // Needs area_, list_ and placeholder_, so it comes after all three have been made.
    redrawResults();
}

void SetReferSheet::showEvent(QShowEvent* event)
{
    BottomSheet::showEvent(event);
    // After the sheet took focus for itself on opening, the field gets it.
    QTimer::singleShot(0, search_, [field = QPointer<QLineEdit>(search_)] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

// Empty while the spinner or the list is showing, even though the label still holds its last text.
QString SetReferSheet::placeholderText() const
{
    return area_->currentWidget() == placeholder_ ? placeholder_->text() : QString();
}

// Takes the text by value, since a coroutine's reference parameter could dangle after the first
// suspension.
QCoro::Task<void> SetReferSheet::search(QString text)
{
    const QString trimmed = text.trimmed();
    // Counted up even for a text too short to send, so that any edit outdates the searches before
    // it. Type "an" (1), then "ann" (2): answer 1 finds requests_ at 2 and is dropped. Cut back to
    // "a" (3), and answer 2 can no longer fill the cleared list.
    const int mine = ++requests_;
    if (trimmed.size() < 2) {
        results_ = Json::array();
        searching_ = false;
        redrawResults();
        co_return;
    }
    searching_ = true;
    redrawResults();
    QPointer<SetReferSheet> self = this;
    Json found = Json::array();
    try {
        auto asking = AuthService::instance().searchUsers(trimmed);
        const Json reply = co_await asking;
        // self is tested first, because requests_ may be read only while the sheet exists. An
        // outdated search leaves searching_ alone: it belongs to the newer one.
        if (!self || requests_ != mine)
            co_return;
        const auto it = reply.find("users");
        if (AdminReply::ok(reply) && it != reply.end() && it->is_array())
            for (const Json& u : *it)
                if (u.is_object())
                    found.push_back(u);
    } catch (...) {
        // A current search that failed goes on with found still empty, so the spinner ends and the
        // old matches go.
        if (!self || requests_ != mine)
            co_return;
    }
    results_ = std::move(found);
    searching_ = false;
    redrawResults();
}

// Rebuilds the area from scratch. It adds one item per entry of results_, in the same order, so a
// list row is also an index into results_; pick() depends on that.
void SetReferSheet::redrawResults()
{
    list_->clear();
    if (searching_) {
        area_->setCurrentIndex(0);
        return;
    }
    for (const Json& u : results_) {
        auto* item = new QListWidgetItem(list_);
        QWidget* row = referResultRow(AdminReply::text(u, "name"), AdminReply::text(u, "email"), list_);
        // The item view does not size a row by the widget placed on it, so the item is given the
        // widget's height here.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    if (!results_.empty()) {
        area_->setCurrentWidget(list_);
        return;
    }
    // Uses the same limit of 2 trimmed characters as search(), so "No users found." is kept for
    // texts long enough to have been searched.
    placeholder_->setText(search_->text().trimmed().size() >= 2 ? QStringLiteral("No users found.")
                                                                 : QStringLiteral("Start typing to search users."));
    area_->setCurrentWidget(placeholder_);
}

// The range check also covers -1, which QListWidget::row() gives for an item it does not hold. The
// slot is filled before finish(), since openFor() reads it after the sheet has closed.
void SetReferSheet::pick(int row)
{
    if (row < 0 || row >= int(results_.size()))
        return;
    *out_ = Result{AdminReply::intByText(results_[size_t(row)], "id"), false};
    finish(1);
}

// Carries no user id, only the clear flag, which openFor() turns into id 0 in the request.
void SetReferSheet::clearLink()
{
    *out_ = Result{std::nullopt, true};
    finish(1);
}

QCoro::Task<bool> SetReferSheet::openFor(QWidget* context, Json agency, AgencySheetParts::Snack snack)
{
    // Shared with the sheet so that the choice outlives it; after the await, only this slot is
    // read and not the sheet. It stays empty when the sheet is closed without a choice, and then
    // nothing is sent.
    auto out = std::make_shared<std::optional<Result>>();
    const auto referer = agency.find("referer");
    auto* sheet = new SetReferSheet(context, AdminReply::text(agency, "name"),
                                    referer != agency.end() ? *referer : Json(), out);
    auto shown = BottomSheet::run(sheet);
    co_await shown;
    if (!out->has_value())
        co_return false;
    const Result result = **out;
    try {
        // A clear is sent as 0 and a pick as the user's id. The answer to the caller is true only
        // when the backend confirmed the change; a refusal or an exception gives a red message and
        // false.
        auto sending = AuthService::instance().setAgencyRefer(AdminReply::intByText(agency, "id"),
                                                              result.clear ? std::optional<qint64>(0) : result.userId);
        const Json reply = co_await sending;
        const bool ok = AdminReply::ok(reply);
        snack(AdminReply::message(reply, QStringLiteral("Done")), !ok);
        co_return ok;
    } catch (...) {
        snack(AdminReply::failureText(std::current_exception()), true);
        co_return false;
    }
}
