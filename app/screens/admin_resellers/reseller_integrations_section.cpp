/*
 * Shows one card per provider for a reseller's own app keys, fills the cards from the backend and
 * sends them back. The constructor builds the cards only for a reseller that already has an id;
 * load() then writes the stored ids into the fields and notes whether a secret exists. Typing in a
 * field or loading a reply leads to refreshCard(), which derives the chip and the help line from
 * the card's present state. save() sends whatever the cards hold at that moment, so load() has to
 * have succeeded first, or blank ids would go out in place of the stored ones.
 */
#include "app/screens/admin_resellers/reseller_integrations_section.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/services/admin_reply.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/screen_icons.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

namespace {

// The provider table copies this on the first call of providers(), so that call must not come from
// another file's static initialiser, where this string may not be built yet.
const QString kGoogleIdHint = QStringLiteral("xxxxxxxx.apps.googleusercontent.com");

// Plain text format makes the label show characters such as "<" literally instead of guessing at
// markup.
QLabel* integrationsNote(const QString& text, QWidget* parent, const char* style = "color: #525252; font-size: 11px;")
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, QLatin1String(style));
    return label;
}

QLineEdit* integrationsInput(const QString& label, const QString& hint, const QString& name, QVBoxLayout* column, QWidget* parent)
{
    auto* caption = new QLabel(label, parent);
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px;"));
    auto* input = new QLineEdit(parent);
    input->setObjectName(name);
    input->setPlaceholderText(hint);
    input->setMinimumHeight(32);
    ThemedStyle::set(input, QStringLiteral("QLineEdit { border: 1px solid #b0bec5; border-radius: 8px; padding: 3px 8px; background: white; }"));
    column->addWidget(caption);
    column->addWidget(input);
    return input;
}

// Any code other than the two tested here gets the Drive glyph, so a new provider needs its own
// branch.
QWidget* providerIcon(const char* code, QWidget* parent)
{
    if (qstrcmp(code, "youtube") == 0)
        return new YouTubeIcon(20, parent);
    if (qstrcmp(code, "facebook") == 0)
        return new FacebookIcon(22, parent);
    auto* drive = new QLabel(QStringLiteral("⛛"), parent);
    ThemedStyle::set(drive, QStringLiteral("color: #1e8e3e; font-size: 20px; font-weight: 700;"));
    return drive;
}

} // namespace

// Cards keep pointers to these entries, so the table has to stay static and unchanged once built.
// The values follow the order of Provider's fields. An empty dev label, as for Google Drive, means
// the card gets no dev field and isSetUp() ignores a dev id.
const std::vector<ResellerIntegrationsSection::Provider>& ResellerIntegrationsSection::providers()
{
    static const std::vector<Provider> table = {
        {"google_drive", QStringLiteral("Google Drive"),
         QStringLiteral("Lets an agency connect its own Google account so reports upload to its own Drive. Create it in Google Cloud "
                        "Console → Credentials → OAuth client ID → Web application."),
         QStringLiteral("Client ID"), kGoogleIdHint, QStringLiteral("Client Secret"), true, QString(), QString()},
        {"youtube", QStringLiteral("YouTube"),
         QStringLiteral("Lets a user go live straight to their YouTube channel. Use the same Google Cloud project and turn on YouTube "
                        "Data API v3."),
         QStringLiteral("Client ID"), kGoogleIdHint, QStringLiteral("Client Secret"), false,
         QStringLiteral("Dev mode Client ID (for testing)"),
         QStringLiteral("Use this while YouTube is still under Google review. Leave the Client ID above blank and paste the id here — "
                        "only test users you enable will connect. After approval, move it to Client ID above.")},
        {"facebook", QStringLiteral("Facebook"),
         QStringLiteral("Lets a user go live to their Facebook Page. Create an app at developers.facebook.com and paste its App ID "
                        "and App Secret here."),
         QStringLiteral("App ID"), QStringLiteral("1234567890123456"), QStringLiteral("App Secret"), false,
         QStringLiteral("Dev mode App ID (for testing)"),
         QStringLiteral("Use this while the Meta app is still in development. Leave the App ID above blank and paste the id here — "
                        "only admins and resellers will connect, so ordinary users see nothing at all instead of an error. When the "
                        "app goes live, move it to App ID above.")},
    };
    return table;
}

QString ResellerIntegrationsSection::driveRedirectUrl()
{
    return Env::webHostOrigin() + QStringLiteral("/drive_callback.php");
}

// Needs an id and a secret, and blanks alone count as neither. For YouTube an empty id with dev id
// "abc" and a saved secret gives true; the same values for Google Drive give false, because it has
// no dev label. A secret counts whether it is stored already or just typed.
bool ResellerIntegrationsSection::isSetUp(const Provider& p, const QString& id, const QString& devId, bool secretSaved,
                                          const QString& typedSecret)
{
    const bool hasId = !id.trimmed().isEmpty() || (!p.devLabel.isEmpty() && !devId.trimmed().isEmpty());
    return hasId && (secretSaved || !typedSecret.trimmed().isEmpty());
}

ResellerIntegrationsSection::ResellerIntegrationsSection(qint64 resellerId, QWidget* parent)
    : QWidget(parent), resellerId_(resellerId)
{
    setObjectName(QStringLiteral("connectedApps"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* head = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Connected apps"), this);
    ThemedStyle::set(title, QStringLiteral("font-weight: 700; color: #1565c0; margin-top: 6px;"));
    head->addWidget(title);
    auto* busy = new Spinner(14, 2, this);
    busy->setObjectName(QStringLiteral("connectedAppsBusy"));
    busy->hide();
    busy_ = busy;
    head->addWidget(busy);
    head->addStretch(1);
    column->addLayout(head);
    column->addWidget(integrationsNote(
        QStringLiteral("This brand uses its OWN accounts. Create the app in the provider's console, then paste its keys here. Blank "
                       "means that feature stays switched off for this brand — keys are never borrowed from another brand."),
        this));
    // Without an id there is nothing to load or attach keys to. Returning here leaves cards_
    // empty, so the lookups by code further down find nothing for such a reseller.
    if (resellerId_ <= 0) {
        auto* first = integrationsNote(QStringLiteral("Save this reseller first, then reopen it to add the keys."), this,
                                       "color: #bf4f00; font-size: 12px;");
        first->setObjectName(QStringLiteral("connectedAppsSaveFirst"));
        column->addWidget(first);
        return;
    }
    // Reserving the full count keeps the cards from moving while they are being built.
    cards_.reserve(providers().size());
    for (const Provider& p : providers()) {
        // The card has to be in cards_ and have its meta set before buildCard() runs, which reads
        // the provider through meta and works out the card's index from its address.
        cards_.push_back(Card{});
        cards_.back().meta = &p;
        column->addWidget(buildCard(cards_.back()));
    }
}

// Precondition: `card` is an element of cards_, not a copy, as its position is computed by pointer
// subtraction. The widgets belong to the frame; the card only keeps plain pointers to them for
// later reads and updates.
QWidget* ResellerIntegrationsSection::buildCard(Card& card)
{
    const Provider& p = *card.meta;
    const QString code = QLatin1String(p.code);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("integrationCard_") + code);
    // The id selector limits the background and border to the frame; a bare rule would pass down
    // to the labels and inputs inside it.
    ThemedStyle::set(frame, QStringLiteral("#integrationCard_%1 { background: #f7f9fb; border: 1px solid #dde3ea; border-radius: 10px; }").arg(code));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->addWidget(providerIcon(p.code, frame));
    auto* title = new QLabel(p.title, frame);
    ThemedStyle::set(title, QStringLiteral("font-weight: 700; font-size: 14px;"));
    head->addWidget(title);
    head->addStretch(1);
    card.chip = new QLabel(frame);
    // This name is the same on every card, as is that of the secret's help line, so a search by
    // name must start from the card's own frame.
    card.chip->setObjectName(QStringLiteral("integrationChip"));
    card.chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    head->addWidget(card.chip, 0, Qt::AlignVCenter);
    column->addLayout(head);
    column->addWidget(integrationsNote(p.description, frame));
    if (p.redirect) {
        column->addWidget(integrationsNote(QStringLiteral("Redirect URL to add in the console:"), frame, "color: #37474f; font-size: 12px;"));
        auto* address = new QLabel(driveRedirectUrl(), frame);
        address->setObjectName(QStringLiteral("driveRedirectUrl"));
        address->setTextFormat(Qt::PlainText);
        // Selectable so that the address can be copied into the provider's console.
        address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        ThemedStyle::set(address, QStringLiteral("font-family: monospace; color: #0d47a1;"));
        column->addWidget(address);
    }
    card.id = integrationsInput(p.idLabel, p.idHint, QStringLiteral("integrationId_") + code, column, frame);
    // Where this is skipped the card has no dev input, and a dev id from the backend is kept in
    // hiddenDev instead.
    if (!p.devLabel.isEmpty()) {
        card.dev = integrationsInput(p.devLabel, p.idHint, QStringLiteral("integrationDev_") + code, column, frame);
        column->addWidget(integrationsNote(p.devHelp, frame));
    }
    auto* caption = new QLabel(p.secretLabel, frame);
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px;"));
    column->addWidget(caption);
    auto* secretRow = new QHBoxLayout();
    card.secret = new QLineEdit(frame);
    card.secret->setObjectName(QStringLiteral("integrationSecret_") + code);
    card.secret->setPlaceholderText(QStringLiteral("••••••••"));
    card.secret->setEchoMode(QLineEdit::Password);
    card.secret->setMinimumHeight(32);
    ThemedStyle::set(card.secret, QStringLiteral("QLineEdit { border: 1px solid #b0bec5; border-radius: 8px; padding: 3px 8px; background: white; }"));
    card.eye = new QToolButton(frame);
    card.eye->setObjectName(QStringLiteral("integrationEye_") + code);
    card.eye->setIcon(ScreenIcons::themed(ScreenIcons::eye, &ThemeColors::onSurfaceVariant));
    card.eye->setAutoRaise(true);
    // The lambda copies the two widget pointers rather than referring to the card, and the frame
    // that owns both is its context, so the connection ends together with them.
    QLineEdit* secret = card.secret;
    QToolButton* eye = card.eye;
    connect(card.eye, &QToolButton::clicked, frame, [secret, eye] {
        // The echo mode itself is the state, so no separate flag can fall out of step with what
        // the field shows.
        const bool show = secret->echoMode() == QLineEdit::Password;
        secret->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
        // The icon shows the action: an open eye while masked, a crossed one while shown.
        eye->setIcon(ScreenIcons::themed(show ? ScreenIcons::eyeOff : ScreenIcons::eye, &ThemeColors::onSurfaceVariant));
    });
    secretRow->addWidget(card.secret, 1);
    secretRow->addWidget(card.eye);
    column->addLayout(secretRow);
    card.secretHelp = integrationsNote(QString(), frame);
    card.secretHelp->setObjectName(QStringLiteral("integrationSecretHelp"));
    column->addWidget(card.secretHelp);
    // The chip follows every keystroke in the three texts.
    const size_t index = size_t(&card - cards_.data());
    // The slots capture the index, not the card reference, and look the card up anew on each
    // change. The null test is for providers without a dev field.
    for (QLineEdit* e : {card.id, card.dev, card.secret})
        if (e)
            connect(e, &QLineEdit::textChanged, this, [this, index] { refreshCard(cards_[index]); });
    // Gives the chip and the help line their first texts, before any reply arrives. It must come
    // last because it reads or writes the inputs, the chip and the help label made above.
    refreshCard(card);
    return frame;
}

// For a card without a dev field this returns the value load() put aside, so save() sends it back
// unchanged rather than as an empty text.
QString ResellerIntegrationsSection::devText(const Card& card) const
{
    return card.dev ? card.dev->text() : card.hiddenDev;
}

// The chip judges what is in the fields now, saved or not, while the help line depends on
// secretSaved alone. Typing an id and a first secret therefore turns the chip to "Set up" while
// the help still reads "Not saved yet."
void ResellerIntegrationsSection::refreshCard(Card& card)
{
    const bool ready = isSetUp(*card.meta, card.id->text(), devText(card), card.secretSaved, card.secret->text());
    card.chip->setText(ready ? QStringLiteral("Set up") : QStringLiteral("Not set up"));
    ThemedStyle::set(card.chip, ready ? QStringLiteral("QLabel { background: #e8f5e9; color: #1b5e20; border-radius: 8px; padding: 1px 8px; "
                                                    "font-size: 11px; font-weight: 700; }")
                                   : QStringLiteral("QLabel { background: #eceff1; color: #546e7a; border-radius: 8px; padding: 1px 8px; "
                                                    "font-size: 11px; font-weight: 700; }"));
    card.secretHelp->setText(card.secretSaved ? QStringLiteral("A key is already saved. Leave blank to keep it.")
                                              : QStringLiteral("Not saved yet."));
}

QCoro::Task<void> ResellerIntegrationsSection::load()
{
    if (resellerId_ <= 0)
        co_return;
    loading_ = true;
    busy_->show();
    // The section may be destroyed while the reply is awaited. Members must not be touched after
    // the co_await until this pointer has been tested, in the normal path and in the catch block
    // alike.
    QPointer<ResellerIntegrationsSection> self = this;
    try {
        auto asking = AuthService::instance().getResellerIntegrations(resellerId_);
        const Json reply = co_await asking;
        if (!self)
            co_return;
        if (AdminReply::ok(reply)) {
            for (const Json& entry : AdminReply::objectsIn(reply, "integrations")) {
                const QString code = AdminReply::text(entry, "provider");
                // Entries are matched by provider code. An entry with an unknown code is ignored,
                // a card without an entry keeps its present texts, and if a code comes twice the
                // later entry wins.
                for (Card& card : cards_)
                    if (code == QLatin1String(card.meta->code)) {
                        card.id->setText(AdminReply::text(entry, "client_id"));
                        if (card.dev)
                            card.dev->setText(AdminReply::text(entry, "client_id_dev"));
                        else
                            card.hiddenDev = AdminReply::text(entry, "client_id_dev");
                        // Only the fact that a secret exists is taken from the reply; the secret
                        // field itself isn't filled.
                        card.secretSaved = AdminReply::flag(entry, "secret_set");
                        // The setText calls above can already trigger a refresh, but with the old
                        // secretSaved, and they trigger none if the text stays the same. This call
                        // makes the chip and the help line match the new flag.
                        refreshCard(card);
                    }
            }
            // Set only for an accepted reply, even one with an empty list. A refused reply leaves
            // it as it was, just as an exception does.
            loaded_ = true;
        }
    } catch (...) {
        // Not reported: the cards stay empty, and stay unsaved (see `loaded`).
        if (!self)
            co_return;
    }
    // Reached after success, refusal and exception alike, so the spinner doesn't keep turning
    // after a failed request.
    loading_ = false;
    busy_->hide();
}

// Uses the id passed in, not resellerId_. False covers a missing id, a refusal by the backend and
// any exception, so the caller can't tell these apart.
QCoro::Task<bool> ResellerIntegrationsSection::save(qint64 resellerId)
{
    if (resellerId <= 0)
        co_return false;
    // The texts are copied out of the widgets before the request starts, and nothing after the
    // co_await touches the section, which is why no QPointer is needed here, unlike in load().
    std::vector<ResellerIntegration> entries;
    // Every card goes into the list, changed or not. A blank secret is sent as an empty text, the
    // case in which the card's help line promises that the saved key is kept.
    for (const Card& card : cards_)
        entries.push_back({QLatin1String(card.meta->code), card.id->text().trimmed(), devText(card).trimmed(), card.secret->text().trimmed()});
    try {
        auto sending = AuthService::instance().updateResellerIntegrations(entries, resellerId);
        const Json reply = co_await sending;
        co_return AdminReply::ok(reply);
    } catch (...) {
        co_return false;
    }
}

// Compares the code's characters, not the pointers, so callers may pass their own literal. Null
// means an unknown code or a section built without cards; the accessors below turn that into null
// or an empty text.
const ResellerIntegrationsSection::Card* ResellerIntegrationsSection::cardOf(const char* code) const
{
    for (const Card& card : cards_)
        if (qstrcmp(card.meta->code, code) == 0)
            return &card;
    return nullptr;
}

QString ResellerIntegrationsSection::chipText(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->chip->text() : QString();
}

QLineEdit* ResellerIntegrationsSection::idField(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->id : nullptr;
}

// Null has two meanings here: no such card, or a card whose provider has no dev field, such as
// "google_drive".
QLineEdit* ResellerIntegrationsSection::devField(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->dev : nullptr;
}

QLineEdit* ResellerIntegrationsSection::secretField(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->secret : nullptr;
}

// Reads the text on display, so it reflects the last refreshCard(), as chipText() does.
QString ResellerIntegrationsSection::secretHelp(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->secretHelp->text() : QString();
}

QToolButton* ResellerIntegrationsSection::secretEye(const char* code) const
{
    const Card* c = cardOf(code);
    return c ? c->eye : nullptr;
}
