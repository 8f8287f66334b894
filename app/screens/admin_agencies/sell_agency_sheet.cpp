/*
 * Loads the resellers, keeps those of type "brisquel" as the editions on offer, and creates an
 * agency login bound to the chosen one. The sheet is a stack of four faces: it opens on the
 * spinner, and loadOptions() moves it to the error text, the "nothing to sell" page or the form.
 * From the form, submit() checks the input and starts create(), with submitting_ barring a second
 * request until the first has ended. A confirmed creation closes the sheet with result 1, which
 * open() reports as true; otherwise the form stays as typed.
 */
#include "app/screens/admin_agencies/sell_agency_sheet.h"

#include <qcoro/qcorotask.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {
const QString kSellIdle = QStringLiteral("Create Agency");
const QString kSellBusy = QStringLiteral("Creating…");

// The page for an empty list of editions; it tells the administrator what to set up first. The
// stretches above and below keep its three labels in the middle.
QWidget* sellNoEditions(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* icon = new QLabel(QStringLiteral("ⓘ"), page);
    icon->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(icon, QStringLiteral("color: #ef6c00; font-size: 34px;"));
    auto* title = new QLabel(QStringLiteral("No BRISQUEL apps found"), page);
    title->setObjectName(QStringLiteral("noEditionsTitle"));
    title->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(title, QStringLiteral("font-weight: 700; font-size: 15px;"));
    auto* hint = new QLabel(QStringLiteral("Create a reseller with App type = BRISQUEL first (Resellers tab), then come back to sell "
                                           "it to an agency."),
                            page);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    ThemedStyle::set(hint, QStringLiteral("color: #616161;"));
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
}
} // namespace

SellAgencySheet::SellAgencySheet(QWidget* context, AgencySheetParts::Snack snack)
    : BottomSheet(context, {0.92, 0.50, 0.96}), snack_(std::move(snack))
{
    setObjectName(QStringLiteral("sellAgencySheet"));
    body()->addWidget(AgencySheetParts::heading(QStringLiteral("🏪"), QStringLiteral("Sell to Agency"), card()));
    // The order in which pages are added fixes their index: 0 spinner, 1 load error, 2 no
    // editions, 3 form. loadOptions(), showEditions() and the names in face() rely on these
    // numbers, so a new page has to be matched in all of them.
    faces_ = new QStackedWidget(card());
    faces_->addWidget(Spinner::centredPage(faces_));
    loadError_ = new QLabel(faces_);
    loadError_->setObjectName(QStringLiteral("sellLoadError"));
    loadError_->setAlignment(Qt::AlignCenter);
    loadError_->setWordWrap(true);
    faces_->addWidget(loadError_);
    faces_->addWidget(sellNoEditions(faces_));
    auto* scroll = new QScrollArea(faces_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form sits on the card's own surface.
    ThemedStyle::set(scroll, QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* form = new QWidget(scroll);
    buildForm(form);
    scroll->setWidget(form);
    faces_->addWidget(scroll);
    body()->addWidget(faces_, 1);
    // Comes last because a QCoro task starts running at once, up to its first suspension:
    // loadOptions() uses faces_ straight away, and later loadError_ and the app_ box made by
    // buildForm().
    AppErrorHooks::runGuarded(loadOptions());
}

void SellAgencySheet::buildForm(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 8);
    column->setSpacing(4);
    column->addWidget(AgencySheetParts::sectionLabel(QStringLiteral("App (BRISQUEL)"), page));
    auto* caption = new QLabel(QStringLiteral("Select app *"), page);
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px;"));
    column->addWidget(caption);
    app_ = new QComboBox(page);
    app_->setObjectName(QStringLiteral("sellApp"));
    app_->setMinimumHeight(34);
    column->addWidget(app_);
    // The combo box is not a Field, so it gets its own error line in the same style; submit()
    // shows and hides it by hand.
    appError_ = new QLabel(page);
    appError_->setObjectName(QStringLiteral("sellAppError"));
    ThemedStyle::set(appError_, QStringLiteral("color: #c62828; font-size: 11px;"));
    appError_->hide();
    column->addWidget(appError_);
    column->addWidget(AgencySheetParts::sectionLabel(QStringLiteral("Agency login"), page));
    name_ = AgencySheetParts::field(QStringLiteral("Agency name *"), QStringLiteral("sellName"), column, page);
    email_ = AgencySheetParts::field(QStringLiteral("Login email *"), QStringLiteral("sellEmail"), column, page);
    password_ = AgencySheetParts::field(QStringLiteral("Password *"), QStringLiteral("sellPassword"), column, page);
    phone_ = AgencySheetParts::field(QStringLiteral("Phone (optional)"), QStringLiteral("sellPhone"), column, page);
    distributor_ = AgencySheetParts::distributorSwitch(QStringLiteral("Off — a normal agency (manages only its own reporters)."),
                                                       QStringLiteral("On — the agency can also create agencies of its own."), column,
                                                       page);
    column->addSpacing(8);
    create_ = AgencySheetParts::submitButton(kSellIdle, QStringLiteral("sellCreate"), page);
    connect(create_, &QPushButton::clicked, this, &SellAgencySheet::submit);
    column->addWidget(create_);
    auto* note = new QLabel(QStringLiteral("The agency signs in like a normal user and finds a \"My Users\" option there for "
                                           "creating its reporter accounts."),
                            page);
    note->setWordWrap(true);
    ThemedStyle::set(note, QStringLiteral("color: #757575; font-size: 11px;"));
    column->addWidget(note);
    column->addStretch(1);
}

// With nothing selected the index is -1 and the key is empty. An edition stored without a key also
// gives an empty string, which is why submit() tests the key as well as the index.
QString SellAgencySheet::chosenKey() const
{
    return app_->currentIndex() < 0 ? QString() : app_->currentData().toString();
}

QString SellAgencySheet::face() const
{
    // Indexed by the stack's page number, so the names follow the order in which the constructor
    // adds the pages.
    static const char* names[] = {"loading", "error", "none", "form"};
    return QLatin1String(names[faces_->currentIndex()]);
}

// Fills editions_ by appending and is started once, by the constructor; a second run would add the
// same editions again. An exception leads to the error face, while a completed reply goes on to
// showEditions().
QCoro::Task<void> SellAgencySheet::loadOptions()
{
    faces_->setCurrentIndex(0);
    // The sheet may be gone by the time the reply arrives, so this is tested after the await on
    // both the normal and the failing path before a member is used.
    QPointer<SellAgencySheet> self = this;
    try {
        auto asking = AuthService::instance().getResellers();
        const Json reply = co_await asking;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            const auto it = reply.find("resellers");
            // A reply without a "resellers" array adds nothing. Entries that are not objects are
            // passed over, so showEditions() can read fields from each one it finds.
            if (it != reply.end() && it->is_array())
                for (const Json& r : *it)
                    if (r.is_object() && AdminReply::text(r, "reseller_type") == QLatin1String("brisquel"))
                        editions_.push_back(r);
        }
        showEditions();
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self)
            co_return;
        loadError_->setText(text);
        faces_->setCurrentIndex(1);
    }
}

// Puts the loaded editions into the box and picks the face: an empty list gives page 2, anything
// else the form on page 3.
void SellAgencySheet::showEditions()
{
    for (const Json& e : editions_) {
        const QString key = AdminReply::text(e, "reseller_key");
        // An edition without a name is listed by its key: key "k1" alone reads "k1 (k1)". The key
        // also travels as the item's data, which chosenKey() reads back.
        const QString name = AdminReply::text(e, "name").isEmpty() ? key : AdminReply::text(e, "name");
        app_->addItem(QStringLiteral("%1 (%2)").arg(name, key), key);
    }
    // A single edition is the only possible choice; with more the administrator picks.
    app_->setCurrentIndex(editions_.size() == 1 ? 0 : -1);
    // Visible only while the index is -1. QComboBox selects the first item added to an empty box
    // by itself, so the index has to be put back to -1 after filling for this text to appear.
    app_->setPlaceholderText(QStringLiteral("Choose an app"));
    faces_->setCurrentIndex(editions_.empty() ? 2 : 3);
}

// Runs all checks before giving up, so the administrator sees each problem at once, and starts
// create() only when the whole form has passed.
void SellAgencySheet::submit()
{
    if (submitting_)
        return;
    bool ok = true;
    appError_->setText(QStringLiteral("Required"));
    appError_->setVisible(app_->currentIndex() < 0);
    ok = app_->currentIndex() >= 0 && ok;
    // check() stands to the left of && ok on purpose: the other way round, the first failure would
    // short-circuit the rest and leave their messages out of date. Name "A", email "x" and
    // password "abc" get all three messages in one click.
    ok = name_.check(name_.input->text().trimmed().size() < 2 ? QStringLiteral("Required") : QString()) && ok;
    ok = email_.check(email_.input->text().contains(QLatin1Char('@')) ? QString() : QStringLiteral("Valid email required")) && ok;
    // Counted without trimming, in line with create(), which sends the password as typed: "  abc "
    // has 6 characters and passes.
    ok = password_.check(password_.input->text().size() < 6 ? QStringLiteral("Min 6 characters") : QString()) && ok;
    if (!ok)
        return;
    // Catches a selected edition whose key is empty: its index is 0 or more, so the check above
    // let it through.
    if (chosenKey().isEmpty()) {
        snack_(QStringLiteral("Select a BRISQUEL app"), true);
        return;
    }
    AppErrorHooks::runGuarded(create());
}

// Sends the form as it stands when called, so submit() has to have checked it. The flag is set
// before the first suspension, so a second click already finds it raised.
QCoro::Task<void> SellAgencySheet::create()
{
    submitting_ = true;
    AgencySheetParts::setBusy(create_, true, kSellIdle, kSellBusy);
    QPointer<SellAgencySheet> self = this;
    // Kept in the coroutine's frame so that the success message, spoken after finish(), does not
    // read the sheet's member.
    const AgencySheetParts::Snack snack = snack_;
    try {
        // The password goes as typed: spaces are part of it.
        auto sending = AuthService::instance().createAgency(name_.input->text().trimmed(), email_.input->text().trimmed(),
                                                            password_.input->text(), phone_.input->text().trimmed(), chosenKey(),
                                                            distributor_->isChecked());
        const Json reply = co_await sending;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            finish(1);
            snack(QStringLiteral("Agency created"), false);
            co_return;
        }
        snack(AdminReply::message(reply, QStringLiteral("Failed to create agency")), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (!self)
            co_return;
        snack(text, true);
    }
    // Only a refusal or an error with the sheet still present gets here; clearing the flag and the
    // busy face lets the corrected form be sent again.
    submitting_ = false;
    AgencySheetParts::setBusy(create_, false, kSellIdle, kSellBusy);
}

// Waits until the sheet has closed. Only create() finishes with 1 in this class, so closing it
// with another result gives false.
QCoro::Task<bool> SellAgencySheet::open(QWidget* context, AgencySheetParts::Snack snack)
{
    auto shown = BottomSheet::run(new SellAgencySheet(context, std::move(snack)));
    const int result = co_await shown;
    co_return result == 1;
}
