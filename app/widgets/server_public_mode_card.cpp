/*
 * Offers the switch and key management for reaching this computer's services from other networks
 * through the user's Cloudflare account. The key store holds the lasting state; the card redraws
 * itself from it whenever it reports a change. User actions run as coroutines that change the
 * store first and then ask the servers, through replaceable hooks, to fetch their connection lists
 * again. Key entry happens in a dialog whose fields live in _dialog while it is open. The card can
 * be deleted during any wait, so the coroutines hold a guarded pointer to it and check it before
 * touching members again.
 */
#include "app/widgets/server_public_mode_card.h"

#include "app/config/live_palette.h"
#include "app/services/cloudflare_turn_key.h"
#include "app/services/settings_service.h"
#include "app/utils/late_dispose.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/notice.h"
#include "app/widgets/reported_task.h"

#include <QCheckBox>
#include <QColor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString pmCss(quint32 argb)
{
    // fromRgba keeps the alpha byte, which the QColor constructor for a plain QRgb ignores.
    // 0x80FF0000 becomes rgba(255,0,0,128).
    const QColor c = QColor::fromRgba(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QLabel* pmText(const QString& text, quint32 argb, int px = 13, bool bold = false)
{
    auto* l = new QLabel(text);
    // Plain text makes Qt show markup characters as they are; some of these texts come from error
    // results and settings. The label has no parent until the caller adds it to a layout.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3background:transparent;")
                         .arg(pmCss(argb))
                         .arg(px)
                         .arg(bold ? QStringLiteral("font-weight:700;") : QString()));
    return l;
}

// Colours come from the palette at the time of the call, so a button keeps its look until it is
// built again. The context is also the receiver of the click, so the tap is disconnected when the
// context is destroyed.
QPushButton* pmButton(const QString& label, bool filled, QWidget* context, std::function<void()> onTap)
{
    auto* b = new QPushButton(label);
    const LivePalette& p = LivePalette::of(context);
    b->setStyleSheet(filled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:6px 14px;font-weight:600;}"
                                             "QPushButton:disabled{background:%3;}")
                                  .arg(pmCss(p.accent), pmCss(p.onAccent), pmCss(p.line))
                            : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:8px;padding:6px 12px;}"
                                             "QPushButton:disabled{color:%3;}")
                                  .arg(pmCss(p.text), pmCss(p.lineStrong), pmCss(p.textFaint)));
    // A button whose owner connects it itself (the key's reveal eye) has no tap here:
    // calling the empty one threw out of the click.
    if (onTap)
        QObject::connect(b, &QPushButton::clicked, context, [fn = std::move(onTap)] { fn(); });
    return b;
}

// A task that is done at once, so the default hooks can be awaited like real ones.
QCoro::Task<void> pmNothing()
{
    co_return;
}

// Words beside a check box that wrap; a click on them flips the box.
class PmBoxWords : public QLabel {
public:
    PmBoxWords(const QString& words, QCheckBox* box, quint32 argb) : QLabel(words), box_(box)
    {
        setObjectName(QStringLiteral("saveToAccountWords"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("color:%1;font-size:13px;background:transparent;").arg(pmCss(argb)));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must land inside the label, so dragging off the words cancels the click as
        // it does on a button. A disabled box stays as it is. toggle() emits toggled, so whatever
        // listens to the box reacts as it does to a direct click.
        if (event->button() == Qt::LeftButton && box_ && box_->isEnabled() && rect().contains(event->position().toPoint()))
            box_->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QPointer<QCheckBox> box_;
};

} // namespace

ServerPublicModeCard::ServerPublicModeCard(CloudflareTurnKey* store, QWidget* parent)
    : QWidget(parent)
    , _store(store ? store : &CloudflareTurnKey::instance())
{
    // These defaults make the card work with no servers attached: nothing is listening, and a
    // refresh ends at once. The owner replaces them to connect real servers.
    servers.charactersListening = [] { return false; };
    servers.refreshTunnelIce = [] { return pmNothing(); };
    servers.refreshCameraIce = [] { return pmNothing(); };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const LivePalette& p = LivePalette::of(this);
    setObjectName(QStringLiteral("publicModeCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#publicModeCard{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(pmCss(p.panel), pmCss(p.line)));
    _body = new QVBoxLayout(this);
    _body->setContentsMargins(16, 14, 16, 16);
    _body->setSpacing(10);
    // Connected before load() starts, so a change reported by the load redraws the card. Until
    // then the rebuild below shows what the store knows already.
    connect(_store, &CloudflareTurnKey::changed, this, [this] { _rebuild(); });
    _rebuild();
    runReported(_store->load(), this, "[PublicMode]");
}

ServerPublicModeCard::~ServerPublicModeCard() = default;

QString ServerPublicModeCard::_status() const
{
    // Off wins even when a key is stored; a missing key matters only once public mode is on.
    if (!_store->publicMode())
        return QStringLiteral("Off — devices must be on the same Wi-Fi as this computer.");
    if (_store->hasKey())
        return QStringLiteral("On — devices can connect from any network, through your own Cloudflare account. Applies to the "
                              "Server Room and the phone cameras.");
    return QStringLiteral("Add your Cloudflare key to use this. Until then, devices must be on the same Wi-Fi as this computer.");
}

QString ServerPublicModeCard::_keyLabel() const
{
    // A key ID ending in 1234 reads "Added (…1234)", followed by the account note if a copy is
    // kept there.
    if (!_store->hasKey())
        return QStringLiteral("Not added");
    // Never more of the key than its last four characters, never any of the token.
    return QStringLiteral("Added (…") + _store->keyId().right(4) + QLatin1Char(')') +
           (_store->savedInAccount() ? QStringLiteral(" · saved to your account") : QString());
}

// Empties the card and builds it again from the store and _busy. Nothing in the old widgets
// survives, so any state worth keeping must live in one of those two.
void ServerPublicModeCard::_rebuild()
{
    const LivePalette& p = LivePalette::of(this);
    QList<QObject*> gone;
    while (QLayoutItem* item = _body->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The old widgets are hidden now and disposed of later, because a rebuild can start
            // inside the signal of the switch being removed; deleting it here would pull it away
            // under its own handler.
            w->hide();
            gone << w;
        } else if (QLayout* inner = item->layout()) {
            // takeAt hands over the layout item but not the widget, so both need handling. Only
            // one level of nesting is emptied, which suits the rows built below; a layout inside a
            // row would keep its widgets on screen.
            while (QLayoutItem* sub = inner->takeAt(0)) {
                if (QWidget* w = sub->widget()) {
                    w->hide();
                    gone << w;
                }
                delete sub;
            }
        }
        delete item;
    }
    lateDispose(gone);
    _body->addWidget(pmText(QStringLiteral("USE WITHOUT THE SAME WI-FI"), p.textMuted, 11, true));
    auto* switchRow = new QHBoxLayout;
    switchRow->addWidget(pmText(QStringLiteral("Public mode"), p.text, 14, true), 1);
    // The switch gets its position before toggled is connected, so a rebuild can't start a change
    // of its own.
    auto* toggle = new ZqSwitch(_store->publicMode());
    toggle->setObjectName(QStringLiteral("publicModeSwitch"));
    toggle->setEnabled(!_busy);
    connect(toggle, &ZqSwitch::toggled, this, [this](bool on) { runReported(_toggle(on), this, "[PublicMode]"); });
    switchRow->addWidget(toggle);
    _body->addLayout(switchRow);
    QLabel* status = pmText(_status(), p.textSoft);
    status->setObjectName(QStringLiteral("publicModeStatus"));
    _body->addWidget(status);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(pmText(QStringLiteral("Cloudflare key"), p.textMuted, 12, true));
    QLabel* key = pmText(_keyLabel(), p.text);
    key->setObjectName(QStringLiteral("keyLabel"));
    keyRow->addWidget(key, 1);
    _body->addLayout(keyRow);
    auto* buttons = new QHBoxLayout;
    const bool has = _store->hasKey();
    QList<QPushButton*> made;
    made << pmButton(has ? QStringLiteral("Change key") : QStringLiteral("Set up key"), !has, this,
                     [this] { runReported(_setup(), this, "[PublicMode]"); });
    // The second button depends on the key: fetching one from the account is offered only while
    // none is stored, removing only once there is one.
    if (!has)
        made << pmButton(QStringLiteral("Get from my account"), false, this, [this] { runReported(_fromAccount(), this, "[PublicMode]"); });
    else
        made << pmButton(QStringLiteral("Remove key"), false, this, [this] { runReported(_remove(), this, "[PublicMode]"); });
    for (QPushButton* b : made) {
        b->setEnabled(!_busy);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    _body->addLayout(buttons);
}

void ServerPublicModeCard::_note(const QString& text)
{
    Notice::show(this, text);
}

QCoro::Task<void> ServerPublicModeCard::_applyToServer()
{
    QPointer<ServerPublicModeCard> self = this;
    // Both refreshes take the public ICE list from the key store (empty while off).
    const Servers s = servers;
    // The tunnel is refreshed only while its server listens; the cameras are refreshed in any
    // case. An exception from either goes to the caller, which in _toggle turns it into an error
    // notice.
    if (s.charactersListening()) {
        auto tunnel = s.refreshTunnelIce();
        co_await tunnel;
    }
    auto cameras = s.refreshCameraIce();
    co_await cameras;
    Q_UNUSED(self);
}

QCoro::Task<void> ServerPublicModeCard::_toggle(bool on)
{
    // A second toggle is dropped while one is running, as both would change the store and the
    // servers at the same time.
    if (_busy)
        co_return;
    QPointer<ServerPublicModeCard> self = this;
    _busy = true;
    // Redraws with the switch and buttons disabled for the length of the change.
    _rebuild();
    try {
        auto setting = _store->setPublicMode(on);
        co_await setting;
        auto applying = _applyToServer();
        co_await applying;
    } catch (const std::exception& e) {
        if (self) {
            _busy = false;
            // The rebuild also puts the switch back to what the store holds, which may differ from
            // the position the user moved it to.
            _rebuild();
            Notice::showError(this, QStringLiteral("Public mode could not be changed: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    if (self) {
        _busy = false;
        _rebuild();
    }
}

QCoro::Task<void> ServerPublicModeCard::_fromAccount()
{
    QPointer<ServerPublicModeCard> self = this;
    _busy = true;
    _rebuild();
    bool taken = false;
    try {
        auto loading = _store->loadFromAccount();
        taken = co_await loading;
    } catch (const std::exception&) {
        taken = false;   // a failed fetch reads as nothing saved
    }
    if (!self)
        co_return;
    // Busy ends as soon as the store has answered, so the controls work again while the servers
    // refresh.
    _busy = false;
    _rebuild();
    if (!taken) {
        _note(QStringLiteral("No Cloudflare key is saved in your account."));
        co_return;
    }
    auto applying = _applyToServer();
    co_await applying;
    if (self)
        _note(QStringLiteral("Your Cloudflare key was added from your account."));
}

QCoro::Task<void> ServerPublicModeCard::_remove()
{
    QPointer<ServerPublicModeCard> self = this;
    const LivePalette& p = LivePalette::of(this);
    auto* dialog = new LiveDialog(QStringLiteral("Remove the Cloudflare key?"));
    auto* content = new QWidget;
    auto* lay = new QVBoxLayout(content);
    lay->addWidget(pmText(QStringLiteral("Devices on other networks will need a direct route to connect. The key itself stays in "
                                         "your Cloudflare account until you delete it there."),
                          p.textSoft));
    // Stays null when the account holds no copy. The guarded pointer is then null as well, and
    // fromAccount comes out false.
    QCheckBox* alsoAccount = nullptr;
    if (_store->savedInAccount()) {
        alsoAccount = new QCheckBox(QStringLiteral("Also remove it from my account"));
        alsoAccount->setObjectName(QStringLiteral("alsoFromAccount"));
        alsoAccount->setChecked(true);
        lay->addWidget(alsoAccount);
    }
    dialog->setContent(content);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(QVariant(false)); }),
                        LiveDialog::primaryAction(QStringLiteral("Remove"), [dialog] { dialog->close(QVariant(true)); })});
    QPointer<QCheckBox> box = alsoAccount;
    auto asking = LiveDialog::run(this, dialog);
    const std::optional<QVariant> answer = co_await asking;
    // Read straight after the wait and through a guarded pointer, because the box belongs to the
    // dialog and may go with it.
    const bool fromAccount = box && box->isChecked();
    // No answer at all means the dialog was closed without a button; false means Cancel. Both
    // leave the key in place.
    if (!self || !answer || !answer->toBool())
        co_return;
    auto removing = _store->removeKey(fromAccount);
    const std::optional<QString> failed = co_await removing;
    // A failed removal shows the store's own message and leaves the servers as they were.
    if (failed) {
        if (self)
            _note(*failed);
        co_return;
    }
    auto applying = _applyToServer();
    co_await applying;
    if (self)
        _note(QStringLiteral("The Cloudflare key was removed."));
}

// The order counts, since the terms dialog numbers the points by position, and it prints
// kConsentVersion beneath them as the version of this wording.
QStringList ServerPublicModeCard::termsPoints()
{
    return {QStringLiteral("The key belongs to you. It is created in your own Cloudflare account. Any usage, limits and charges on "
                           "that account are between you and Cloudflare."),
            QStringLiteral("On this computer, the key is stored encrypted with a key that only your user account can read."),
            QStringLiteral("If you choose to save it to your account, we store it on our servers in encrypted form, to reduce the "
                           "risk if our data were ever exposed. We decrypt it only to give it back to you when you sign in on "
                           "another device."),
            QStringLiteral("No method of storing or sending data is completely secure. We take reasonable care but cannot "
                           "guarantee absolute security."),
            QStringLiteral("You can remove the key from this computer and from your account at any time. You can also delete or "
                           "replace the key in your Cloudflare dashboard."),
            QStringLiteral("Public mode makes this page reachable from outside your network by anyone who has the link and the "
                           "PIN. Keep them private, and make a new code if they are shared."),
            QStringLiteral("Connections depend on your network, your devices and the Cloudflare service. We cannot guarantee that "
                           "every connection will succeed or that the service will always be available."),
            QStringLiteral("We are not responsible for charges, loss or misuse that result from a key you provide, or from sharing "
                           "your link or PIN.")};
}

QCoro::Task<void> ServerPublicModeCard::showCloudflareKeyTerms()
{
    const LivePalette& p = LivePalette::of(this);
    auto* dialog = new LiveDialog(QStringLiteral("Cloudflare key terms"));
    auto* content = new QWidget;
    content->setMaximumWidth(460);
    auto* lay = new QVBoxLayout(content);
    const QStringList points = termsPoints();
    for (int i = 0; i < points.size(); ++i)
        lay->addWidget(pmText(QString::number(i + 1) + QStringLiteral(". ") + points[i], p.textSoft));
    lay->addWidget(pmText(QStringLiteral("Version ") + QString::fromLatin1(CloudflareTurnKey::kConsentVersion), p.textMuted, 12));
    dialog->setContent(content);
    dialog->setActions({LiveDialog::primaryAction(QStringLiteral("Close"), [dialog] { dialog->close(QVariant()); })});
    auto showing = LiveDialog::run(this, dialog);
    co_await showing;
}

// Opens web addresses only. Strict parsing rejects malformed text instead of repairing it, a file:
// or mailto: address fails on its scheme, and an https: one without a host fails on the last test.
// An accepted address returns whatever the openUrl hook answers.
bool ServerPublicModeCard::openLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    return openUrl(url);
}

// Needs _dialog to exist, and fills in its field pointers, which runTest and _setMessage use
// later. The dashboard address comes in as a parameter because reading it takes a wait that the
// caller has already done.
QWidget* ServerPublicModeCard::_setupContent(const QString& dashboard)
{
    const LivePalette& p = LivePalette::of(this);
    SetupDialog& d = *_dialog;
    auto* content = new QWidget;
    content->setMaximumWidth(460);
    auto* lay = new QVBoxLayout(content);
    lay->setSpacing(8);
    lay->addWidget(pmText(QStringLiteral("Your own Cloudflare account carries the connection when a direct route is not possible. "
                                         "Usage, and any charges on that account, are between you and Cloudflare."),
                          p.textSoft));
    const QStringList steps = {QStringLiteral("Sign in to the Cloudflare dashboard at ") + dashboard +
                                   QStringLiteral(" (create a free account if you have none)."),
                               QStringLiteral("Open Realtime, then TURN Server, and press Create."),
                               QStringLiteral("Copy the Turn Token ID and the API Token. The API Token is shown only once."),
                               QStringLiteral("Paste both below, press Test, then Save.")};
    for (int i = 0; i < steps.size(); ++i) {
        auto* row = new QHBoxLayout;
        QLabel* n = pmText(QString::number(i + 1), p.onAccent, 11, true);
        n->setAlignment(Qt::AlignCenter);
        n->setFixedSize(20, 20);
        // Added after the label's own style, so this background replaces the transparent one. Half
        // of the 20-pixel side as radius makes the badge a circle.
        n->setStyleSheet(n->styleSheet() + QStringLiteral("background:%1;border-radius:10px;").arg(pmCss(p.accent)));
        row->addWidget(n, 0, Qt::AlignTop);
        row->addWidget(pmText(steps[i], p.text), 1);
        lay->addLayout(row);
    }
    lay->addWidget(pmButton(QStringLiteral("Open Cloudflare ↗"), false, content, [this, dashboard] {
        if (!openLink(dashboard))
            _setMessage(QStringLiteral("The dashboard address is not a web link."), true);
    }), 0, Qt::AlignLeft);
    // Both fields start with the stored values, so changing one half of the key does not mean
    // pasting both again.
    d.keyId = new QLineEdit(_store->keyId());
    d.keyId->setObjectName(QStringLiteral("turnTokenId"));
    d.keyId->setPlaceholderText(QStringLiteral("Turn Token ID"));
    lay->addWidget(d.keyId);
    auto* tokenRow = new QHBoxLayout;
    d.token = new QLineEdit(_store->apiToken());
    d.token->setObjectName(QStringLiteral("apiToken"));
    d.token->setPlaceholderText(QStringLiteral("API Token"));
    d.token->setEchoMode(QLineEdit::Password);
    tokenRow->addWidget(d.token, 1);
    // Made without a tap, because the handler needs the button itself to change its tooltip. It
    // captures plain pointers; field and button both end up inside content, whose destruction also
    // ends the connection.
    QPushButton* reveal = pmButton(QStringLiteral("👁"), false, content, {});
    reveal->setToolTip(QStringLiteral("Show"));
    QLineEdit* token = d.token;
    connect(reveal, &QPushButton::clicked, content, [token, reveal] {
        const bool hidden = token->echoMode() == QLineEdit::Password;
        token->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
        reveal->setToolTip(hidden ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });
    tokenRow->addWidget(reveal);
    lay->addLayout(tokenRow);
    // The sentence is longer than the dialog is wide: it wraps in a label of its own, and a
    // click on it ticks the box as a click on the box's own words would.
    const QString saveWords = QStringLiteral("Also save this key to my account, so I can use it in the mobile app and after reinstalling.");
    d.saveToAccount = new QCheckBox;
    d.saveToAccount->setObjectName(QStringLiteral("saveToAccount"));
    // The box has no text of its own, so screen readers take the sentence from here.
    d.saveToAccount->setAccessibleName(saveWords);
    d.saveToAccount->setChecked(_store->savedInAccount());
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(d.saveToAccount, 0, Qt::AlignTop);
    saveRow->addWidget(new PmBoxWords(saveWords, d.saveToAccount, p.text), 1);
    lay->addLayout(saveRow);
    auto* termsRow = new QWidget;
    auto* tl = new QHBoxLayout(termsRow);
    tl->setContentsMargins(0, 0, 0, 0);
    d.terms = new QCheckBox(QStringLiteral("I have read and agree to the "));
    d.terms->setObjectName(QStringLiteral("agreeTerms"));
    tl->addWidget(d.terms);
    auto* link = new QPushButton(QStringLiteral("Cloudflare key terms"));
    link->setFlat(true);
    link->setProperty("variant", "text");
    link->setStyleSheet(QStringLiteral("QPushButton{color:%1;text-decoration:underline;border:none;padding:0;}").arg(pmCss(p.accent)));
    connect(link, &QPushButton::clicked, content, [this] { runReported(showCloudflareKeyTerms(), this, "[PublicMode]"); });
    tl->addWidget(link);
    tl->addWidget(pmText(QStringLiteral("."), p.text));
    tl->addStretch(1);
    termsRow->setVisible(d.saveToAccount->isChecked());
    lay->addWidget(termsRow);
    // The handler captures the widgets and not d, which refers into _dialog and ends when that is
    // reset.
    QCheckBox* terms = d.terms;
    connect(d.saveToAccount, &QCheckBox::toggled, content, [terms, termsRow](bool on) {
        // Unticking the save option withdraws the consent too, so ticking it again asks for a
        // fresh agreement.
        if (!on)
            terms->setChecked(false);
        termsRow->setVisible(on);
    });
    d.message = pmText(QString(), kErrorColor, 12);
    d.message->setObjectName(QStringLiteral("setupMessage"));
    d.message->hide();
    lay->addWidget(d.message);
    return content;
}

QCoro::Task<void> ServerPublicModeCard::_setup()
{
    QPointer<ServerPublicModeCard> self = this;
    auto reading = SettingsService::getCloudflareDashboardUrl();
    const QString dashboard = co_await reading;
    if (!self)
        co_return;
    // Created before _setupContent, which writes into it.
    _dialog = std::make_unique<SetupDialog>();
    auto* dialog = new LiveDialog(QStringLiteral("Connect your Cloudflare relay"));
    _dialog->dialog = dialog;
    dialog->setContent(_setupContent(dashboard));
    QAbstractButton* cancel = LiveDialog::quietAction(QStringLiteral("Cancel"), [dialog] { dialog->close(QVariant()); });
    // Test and Save share one path and differ only in the flag, so a key is always checked before
    // it is stored.
    QAbstractButton* test = LiveDialog::quietAction(QStringLiteral("Test"), [this] { runReported(runTest(false), this, "[PublicMode]"); });
    QAbstractButton* save = LiveDialog::primaryAction(QStringLiteral("Save"), [this] { runReported(runTest(true), this, "[PublicMode]"); });
    // Kept for _setDialogBusy, which disables Cancel along with the other two during a check.
    _dialog->buttons = {cancel, test, save};
    dialog->setActions({cancel, test, save});
    auto showing = LiveDialog::run(this, dialog);
    co_await showing;
    // Dropping the state once the dialog is closed tells a check still under way that its dialog
    // is gone.
    if (self)
        _dialog.reset();
}

void ServerPublicModeCard::_setMessage(const QString& text, bool error)
{
    // Does nothing without a dialog, so callers need not check first. An empty text hides the line
    // instead of leaving a gap.
    if (!_dialog || !_dialog->message)
        return;
    _dialog->messageIsError = error;
    _dialog->message->setText(text);
    _dialog->message->setStyleSheet(QStringLiteral("color:%1;font-size:12px;background:transparent;").arg(pmCss(error ? kErrorColor : kOkColor)));
    _dialog->message->setVisible(!text.isEmpty());
}

void ServerPublicModeCard::_setDialogBusy(bool busy)
{
    if (!_dialog)
        return;
    _dialog->busy = busy;
    for (QAbstractButton* b : _dialog->buttons)
        b->setEnabled(!busy);
}

// Checks the typed key with Cloudflare and, for Save, goes on to store it here, bring the account
// copy in line, refresh the servers and close the dialog. A failed check or local save stops the
// run, shows its message in the dialog and makes the buttons usable again for another try.
QCoro::Task<void> ServerPublicModeCard::runTest(bool thenSave)
{
    if (!_dialog || _dialog->busy)
        co_return;
    QPointer<ServerPublicModeCard> self = this;
    // Pasted values often carry blanks or a line end, which would make a good key fail.
    const QString keyId = _dialog->keyId->text().trimmed();
    const QString token = _dialog->token->text().trimmed();
    if (keyId.isEmpty() || token.isEmpty()) {
        _setMessage(QStringLiteral("Paste both the Turn Token ID and the API Token."), true);
        co_return;
    }
    // Read once before the first wait, so a tick changed during the check does not alter what this
    // run does.
    const bool toAccount = _dialog->saveToAccount->isChecked();
    // Consent is needed only when Save would send the key to the account; a plain Test passes
    // without it.
    if (thenSave && toAccount && !_dialog->terms->isChecked()) {
        _setMessage(QStringLiteral("Please accept the terms to save the key to your account, or untick that option."), true);
        co_return;
    }
    _setDialogBusy(true);
    _setMessage(QStringLiteral("Checking with Cloudflare…"), false);
    auto testing = _store->test(keyId, token);
    const std::optional<QString> failed = co_await testing;
    // The card or the dialog may have gone during the wait. A key whose dialog was closed during
    // the check is not saved.
    if (!self || !_dialog)
        co_return;
    if (failed) {
        _setDialogBusy(false);
        _setMessage(*failed, true);
        co_return;
    }
    if (!thenSave) {
        _setDialogBusy(false);
        _setMessage(QStringLiteral("The key works."), false);
        co_return;
    }
    // The local save comes first. If the account then refuses, the key stays on this computer and
    // the outcome text reports both facts.
    auto saving = _store->saveLocal(keyId, token);
    const std::optional<QString> notSaved = co_await saving;
    if (!self || !_dialog)
        co_return;
    if (notSaved) {
        _setDialogBusy(false);
        _setMessage(*notSaved, true);
        co_return;
    }
    QString outcome = QStringLiteral("Saved on this computer.");
    if (toAccount) {
        auto sending = _store->saveToAccount();
        const std::optional<QString> accountFailed = co_await sending;
        outcome = accountFailed ? QStringLiteral("Saved on this computer. ") + *accountFailed
                                : QStringLiteral("Saved on this computer and in your account.");
    } else if (_store->savedInAccount()) {
        // An unticked box while the account still holds a copy means that copy is to be removed.
        auto deleting = _store->deleteFromAccount();
        co_await deleting;
    }
    // Only the card is checked here: the key is already stored, so the servers must be refreshed
    // even if the dialog has closed meanwhile.
    if (!self)
        co_return;
    auto applying = _applyToServer();
    co_await applying;
    if (!self)
        co_return;
    if (_dialog && _dialog->dialog)
        _dialog->dialog->close(QVariant());
    // Shown on the card and not in the dialog, which has just been closed.
    _note(outcome);
}
