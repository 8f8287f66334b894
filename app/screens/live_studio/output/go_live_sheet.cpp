/*
 * Walks the user through choosing a platform and filling in what it needs before the output
 * starts. A static table describes each step, and `rebuild()` draws the current one from its row:
 * title, body and two buttons. Every move changes some state, mostly `step`, and calls
 * `rebuild()`, which throws the old frame away but keeps the text fields. The picks live in the
 * sheet until `commitPick` writes them to `StreamTargets`. Server questions are coroutines that
 * mark themselves as running, wait, check that the sheet is still there and open, then rebuild.
 */
#include "app/screens/live_studio/output/go_live_sheet.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/output_reply.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/platform_mark.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/output/stream_url_rule.h"
#include "app/screens/live_studio/output/secret_field.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/spinner.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;


} // namespace

// One row per step: its title, where "Back" goes (none: "Cancel" closes), what the
// primary button is and when it is enabled, and the body.
struct GoLiveSheet::StepRow {
    // `next` rows move to `nextStep` by themselves, while the other two call `primary`.
    // `continueTo` and `finishing` differ in the button's label alone, as `finishing` reads "Done"
    // or "Go live" depending on the mode.
    enum class Primary { continueTo, next, finishing };
    GoLiveStep step;
    const char* title;
    std::optional<GoLiveStep> backTo;
    Primary kind;
    void (GoLiveSheet::*primary)();
    std::optional<GoLiveStep> nextStep;
    bool (GoLiveSheet::*enabled)() const;
    void (GoLiveSheet::*body)(QVBoxLayout*);
};

const std::vector<GoLiveSheet::StepRow>& GoLiveSheet::table()
{
    using S = GoLiveStep;
    using P = StepRow::Primary;
    using G = GoLiveSheet;
    // `next` rows carry a null `primary` and must name a `nextStep`, or their button does nothing.
    // The YouTube details run title, description, privacy, thumbnail, and each `backTo` mirrors
    // that chain; a step put in between needs its neighbours' `nextStep` and `backTo` changed
    // together, and the counts passed to `addStepLabel` as well.
    static const std::vector<StepRow> rows = {
        {S::destination, "Where do you want to go live?", std::nullopt, P::continueTo, &G::primaryDestination,
         std::nullopt, &G::enabledDestination, &G::bodyDestination},
        {S::ytRoute, "How do you want to go live?", S::destination, P::continueTo, &G::primaryYtRoute, std::nullopt,
         &G::enabledWhileIdle, &G::bodyYtRoute},
        {S::streamKey, "Your stream key", S::ytRoute, P::finishing, &G::finish, std::nullopt, &G::enabledStreamKey,
         &G::bodyStreamKey},
        {S::connect, "Connect your YouTube channel", S::ytRoute, P::continueTo, &G::primaryConnect, std::nullopt,
         &G::enabledConnect, &G::bodyConnect},
        {S::title, "Live title", S::ytRoute, P::next, nullptr, S::description, &G::always, &G::bodyTitle},
        {S::description, "Description", S::title, P::next, nullptr, S::privacy, &G::always, &G::bodyDescription},
        {S::privacy, "Who can watch?", S::description, P::next, nullptr, S::thumbnail, &G::always, &G::bodyPrivacy},
        {S::thumbnail, "Thumbnail", S::privacy, P::finishing, &G::finish, std::nullopt, &G::always, &G::bodyThumbnail},
        {S::fbRoute, "How do you want to go live?", S::destination, P::continueTo, &G::primaryFbRoute, std::nullopt,
         &G::always, &G::bodyFbRoute},
        {S::fbConnect, "Connect your Facebook", S::fbRoute, P::continueTo, &G::primaryFbConnect, std::nullopt,
         &G::enabledFbConnect, &G::bodyFbConnect},
        {S::fbKey, "Your Facebook stream key", S::fbRoute, P::finishing, &G::finish, std::nullopt, &G::enabledFbKey,
         &G::bodyFbKey},
        {S::fbTarget, "Which Page?", S::fbRoute, P::next, nullptr, S::fbTitle, &G::enabledFbTarget, &G::bodyFbTarget},
        {S::fbTitle, "Live title", S::fbTarget, P::next, nullptr, S::fbDesc, &G::always, &G::bodyFbTitle},
        {S::fbDesc, "Description", S::fbTitle, P::finishing, &G::finish, std::nullopt, &G::always, &G::bodyFbDesc},
        {S::customKey, "Your server", S::destination, P::finishing, &G::finish, std::nullopt, &G::enabledCustomKey,
         &G::bodyCustomKey},
    };
    return rows;
}

// A step without a row falls back to the first one, the destination, so callers can use the
// reference unchecked. It points into the static table and stays valid.
const GoLiveSheet::StepRow& GoLiveSheet::rowOf(GoLiveStep step)
{
    for (const StepRow& row : table())
        if (row.step == step)
            return row;
    return table().front();
}

// Copies the current targets into the sheet's own members and fields, so that editing or
// cancelling leaves the stored titles, keys and routes as they were. The fields are made before
// the first `rebuild()`, because the step bodies take them from `fields_`.
GoLiveSheet::GoLiveSheet(LiveOutput& output, QWidget* parent) : QDialog(parent), output_(output)
{
    setObjectName(QStringLiteral("goLiveSheet"));
    setModal(true);
    setWindowTitle(QStringLiteral("Go live"));
    setStyleSheet(QStringLiteral("#goLiveSheet { background: %1; }").arg(DeskKit::css(ZqColors::of(parent).bg)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const StreamTargets& t = output.targets();
    const PcMultistream& ms = output.multistream();
    platform = t.livePlatform;
    multi = ms.msMulti;
    chosen = ms.msTargets;
    // The key route is preselected when it was used before or when connecting is not available,
    // since the connect tile is disabled in that case.
    fbRoute = t.fbOwnKey || !t.fbAvailable ? QStringLiteral("key") : QStringLiteral("connect");
    ytConnected = t.ytConnected;
    fbConnected = t.fbConnected;
    pageId = t.fbTargetId;
    pageName = t.fbTargetName;
    privacy = t.ytPrivacy;
    thumb = t.ytThumb;

    const QString ytUrl = t.platformUrls.value(QStringLiteral("youtube"));
    const QString fbUrl = t.platformUrls.value(QStringLiteral("facebook"));
    const struct {
        Field field;
        QString text;
        SecretField::Kind kind;
        const char* name;
    } fields[] = {
        {Field::ytTitle, t.ytTitle, SecretField::Kind::line, "ytTitle"},
        {Field::ytDescription, t.ytDescription, SecretField::Kind::multiLine, "ytDescription"},
        {Field::ytUrl, ytUrl.isEmpty() ? t.defaultIngestUrl(QStringLiteral("youtube")) : ytUrl, SecretField::Kind::url,
         "ytUrl"},
        {Field::ytKey, t.platformKeys.value(QStringLiteral("youtube")), SecretField::Kind::key, "ytKey"},
        {Field::fbTitle, t.fbTitle, SecretField::Kind::line, "fbTitle"},
        {Field::fbDescription, t.fbDescription, SecretField::Kind::multiLine, "fbDescription"},
        {Field::fbUrl, fbUrl.isEmpty() ? t.defaultIngestUrl(QStringLiteral("facebook")) : fbUrl,
         SecretField::Kind::url, "fbUrl"},
        {Field::fbKey, t.platformKeys.value(QStringLiteral("facebook")), SecretField::Kind::key, "fbKey"},
        {Field::customUrl, t.platformUrls.value(QStringLiteral("custom")), SecretField::Kind::url, "customUrl"},
        {Field::customKey, t.platformKeys.value(QStringLiteral("custom")), SecretField::Kind::key, "customKey"},
    };
    // Each field is created once, hidden and owned by the sheet. The bodies borrow the fields they
    // need, so typed text survives moving between steps. The array is indexed by the `Field`
    // value, so every value used needs an entry in the list above.
    for (const auto& f : fields) {
        QWidget* w = SecretField::make(f.kind, QString(), this);
        w->setObjectName(QString::fromLatin1(f.name));
        SecretField::setText(w, f.text);
        SecretField::onEdited(w, this, [this] { fieldEdited(); });
        w->hide();
        fields_[int(f.field)] = w;
    }
    // Return in a title field is its "next" key: it moves on to the description, as the
    // step's "Next" does.
    for (const auto& [field, onStep] : {std::pair{Field::ytTitle, GoLiveStep::title},
                                        std::pair{Field::fbTitle, GoLiveStep::fbTitle}})
        if (auto* line = qobject_cast<QLineEdit*>(fields_[int(field)]))
            connect(line, &QLineEdit::returnPressed, this, [this, onStep = onStep] {
                // The move waits for the next turn of the event loop, because it rebuilds the step
                // and takes the line edit out of its parent while that edit is still handling the
                // key.
                if (step == onStep)
                    QTimer::singleShot(0, this, [this, onStep] {
                        // Checked again, as the step may have changed in between. Two quick
                        // presses queue two calls, and without this the second would press the
                        // button of the description step too.
                        if (step == onStep)
                            pressPrimary();
                    });
            });
    rebuild();
}

GoLiveSheet::~GoLiveSheet() = default;

QString GoLiveSheet::text(Field field) const
{
    // Trimmed here once, so the enabling checks, the address rule and `commitPick` all see the
    // same text, and a key of blanks counts as empty.
    return SecretField::text(fields_[int(field)]).trimmed();
}

void GoLiveSheet::setText(Field field, const QString& value)
{
    SecretField::setText(fields_[int(field)], value);
    fieldEdited();
}

QWidget* GoLiveSheet::fieldWidget(Field field) const
{
    return fields_[int(field)];
}

// ---- Moves ----

void GoLiveSheet::choose(const QString& platformId)
{
    // While YouTube is being asked, its answer will decide platform and step, so a different
    // choice is not taken in the meantime.
    if (busy)
        return;
    platform = platformId;
    note.reset();
    // Picking YouTube drops the earlier answer, so "Continue" asks for the route again.
    if (platformId == QLatin1String("youtube"))
        ytKnown = false;
    rebuild();
}

// Leads from a platform id to its first step. An id with no setup of its own goes straight to
// `finish()`. Both the single-target "Continue" and the multistream list's edit action come
// through here.
void GoLiveSheet::openSetup(const QString& platformId)
{
    if (platformId == QLatin1String("facebook")) {
        if (!output_.targets().fbAvailable)
            fbRoute = QStringLiteral("key");
        toStep(GoLiveStep::fbRoute);
    } else if (platformId == QLatin1String("custom")) {
        toStep(GoLiveStep::customKey);
    } else if (platformId == QLatin1String("youtube")) {
        // Once answered, the route step opens without another wait, until YouTube is chosen or
        // edited again or disconnected.
        if (ytKnown)
            toStep(GoLiveStep::ytRoute);
        else
            Q_UNUSED(checkYoutube(true));
    } else {
        finish();
    }
}

// Asks which YouTube route is open and moves to the step that fits. `toRouteStep` is true from the
// destination, where the user shall still choose between key and details, and false from the
// connect step, where a good answer goes straight on to the title.
QCoro::Task<void> GoLiveSheet::checkYoutube(bool toRouteStep)
{
    QPointer<GoLiveSheet> self(this);
    // Set before the rebuild, so the YouTube tile is drawn with its spinner and the primary button
    // comes up disabled.
    busy = true;
    note.reset();
    rebuild();
    auto asking = output_.targets().youtubeRoute();
    const YtRouteAnswer answer = co_await asking;
    // The sheet may have been deleted or closed during the wait. `self` has to be tested first,
    // since `isVisible()` already reads the object.
    if (!self || !isVisible())
        co_return;
    busy = false;
    // YouTube cannot be used this way: the custom server is selected instead and the message is
    // shown. The step stays where it was, and `ytKnown` stays false, so a later try asks anew.
    if (answer.route == YtRoute::handBack) {
        platform = QStringLiteral("custom");
        note = answer.message;
        rebuild();
        co_return;
    }
    ytKnown = true;
    platform = QStringLiteral("youtube");
    const StreamTargets& t = output_.targets();
    if (toRouteStep) {
        // The details route is preselected only when the channel is connected and titles can be
        // set; with either one lacking the key route is.
        ytRoute = t.ytConnected && t.ytTitlesAvailable ? QStringLiteral("details") : QStringLiteral("key");
        note = answer.route == YtRoute::plain ? answer.message : std::nullopt;
        step = GoLiveStep::ytRoute;
    } else if (answer.route == YtRoute::titled) {
        step = GoLiveStep::title;
    } else if (answer.route == YtRoute::connect) {
        step = GoLiveStep::connect;
    } else {
        // From the connect step, an answer that is neither titled nor connect ends at the route
        // choice, with the key preselected and the reason shown as a note.
        ytRoute = QStringLiteral("key");
        note = answer.message;
        step = GoLiveStep::ytRoute;
    }
    rebuild();
}

// Fetches the connected channel's key so that it need not be pasted. It leaves at once when a key
// is already there or no channel is connected. A refused or failed request only ends the spinner,
// and the field stays open for typing.
QCoro::Task<void> GoLiveSheet::fillKeyIfEmpty()
{
    if (!text(Field::ytKey).isEmpty() || !output_.targets().ytConnected)
        co_return;
    QPointer<GoLiveSheet> self(this);
    // Holds the step's primary button disabled until the answer is in. A refresh is enough here
    // because the caller, `primaryYtRoute`, builds the key step right after.
    keyFetching = true;
    refreshButtons();
    try {
        auto asking = AuthService::instance().youtubeStream();
        const Json reply = co_await asking;
        if (!self || !isVisible())
            co_return;
        if (OutputReply::isTrue(reply, "status")) {
            const QString key = OutputReply::text(reply, "stream_key");
            // An address the engine must not open (another scheme) is left out.
            const QString ingest = StreamUrlRule::keepIfAccepted(OutputReply::text(reply, "ingest_url"));
            // The key field is looked at a second time: whatever the user typed during the wait
            // wins. The address is replaced only together with the key, so a typed key is not
            // paired with a fetched server.
            if (!key.isEmpty() && text(Field::ytKey).isEmpty()) {
                setText(Field::ytKey, key);
                if (!ingest.isEmpty())
                    setText(Field::ytUrl, ingest);
            }
        }
    } catch (const std::exception&) {
        if (!self)
            co_return;
    }
    if (!self || !isVisible())
        co_return;
    keyFetching = false;
    rebuild();
}

// Loads the Pages once and keeps them. An empty list is not taken as loaded, so after a failure,
// or with an account that has no Page, entering the step again asks again.
QCoro::Task<void> GoLiveSheet::loadFbTargets()
{
    if (!pages.empty() || pagesLoading)
        co_return;
    QPointer<GoLiveSheet> self(this);
    pagesLoading = true;
    rebuild();
    try {
        auto asking = AuthService::instance().facebookTargets();
        const Json reply = co_await asking;
        if (!self || !isVisible())
            co_return;
        // A refused or malformed reply changes neither `pages` nor `pageId`. A Page stored earlier
        // therefore stays selected and the step can still go on.
        if (OutputReply::isTrue(reply, "status") && reply.contains("targets") && reply["targets"].is_array()) {
            std::vector<FbPage> found;
            for (const Json& item : reply["targets"])
                if (item.is_object() && OutputReply::text(item, "type") == QLatin1String("page"))
                    found.push_back({QStringLiteral("page"), OutputReply::text(item, "id"), OutputReply::text(item, "name")});
            pages = found;
            // The stored Page is kept if it is still in the list, else the first one is taken.
            // With "7" stored and a list of "3" and "9", "3" becomes the choice; with an empty
            // list the choice is cleared and "Next" is disabled.
            const bool stored = std::any_of(pages.begin(), pages.end(), [this](const FbPage& p) { return p.id == pageId; });
            if (!stored) {
                pageId = pages.empty() ? QString() : pages.front().id;
                pageName = pages.empty() ? QString() : pages.front().name;
            }
        }
    } catch (const std::exception&) {
        if (!self)
            co_return;
    }
    if (!self || !isVisible())
        co_return;
    pagesLoading = false;
    rebuild();
}

// Going back drops the note, which belonged to the step being left. `toStep` alone keeps it, so a
// message can travel forward to the next step.
void GoLiveSheet::back(GoLiveStep to)
{
    note.reset();
    toStep(to);
}

void GoLiveSheet::toStep(GoLiveStep next)
{
    step = next;
    rebuild();
}

// The end of each platform's setup. With a single target the dialog closes as accepted and the
// picks are still in the sheet's members and fields. In multistream mode the platform is written
// to the targets now, added to `chosen` once, and the list is shown again for the next one.
void GoLiveSheet::finish()
{
    if (!multi) {
        done(QDialog::Accepted);
        return;
    }
    commitPick(platform);
    if (!chosen.contains(platform))
        chosen << platform;
    note.reset();
    toStep(GoLiveStep::destination);
}

// Removes the link through the targets and, if that worked, clears what was tied to the channel:
// title, description, thumbnail, and the privacy goes back to public. On failure only the spinner
// goes and everything stays as it was.
QCoro::Task<void> GoLiveSheet::disconnectYoutube()
{
    QPointer<GoLiveSheet> self(this);
    ytDisconnecting = true;
    rebuild();
    auto asking = output_.targets().disconnectPlatform(QStringLiteral("youtube"), this);
    const bool ok = co_await asking;
    if (!self || !isVisible())
        co_return;
    ytDisconnecting = false;
    if (ok) {
        ytConnected = false;
        ytKnown = false;
        ytRoute = QStringLiteral("key");
        // Set directly on the widgets and not through `setText`, which would refresh the buttons
        // for each field; the `rebuild()` below does it once for all.
        SecretField::setText(fields_[int(Field::ytTitle)], QString());
        SecretField::setText(fields_[int(Field::ytDescription)], QString());
        privacy = QStringLiteral("public");
        thumb.reset();
    }
    rebuild();
}

// Works as the YouTube one does, but also leaves the Page step, which makes no sense without an
// account. Emptying `pages` matters: `loadFbTargets` returns early when it holds any, and the next
// account would be shown the old one's Pages.
QCoro::Task<void> GoLiveSheet::disconnectFacebook()
{
    QPointer<GoLiveSheet> self(this);
    fbDisconnecting = true;
    rebuild();
    auto asking = output_.targets().disconnectPlatform(QStringLiteral("facebook"), this);
    const bool ok = co_await asking;
    if (!self || !isVisible())
        co_return;
    fbDisconnecting = false;
    if (ok) {
        fbConnected = false;
        pages.clear();
        pageId.clear();
        pageName.clear();
        SecretField::setText(fields_[int(Field::fbTitle)], QString());
        SecretField::setText(fields_[int(Field::fbDescription)], QString());
        step = GoLiveStep::fbConnect;
    }
    rebuild();
}

// The picker is supplied from outside and may be unset, in which case the button does nothing. A
// cancelled picker gives no value and the thumbnail chosen before stays.
QCoro::Task<void> GoLiveSheet::pickThumb()
{
    if (!output_.pickImage)
        co_return;
    QPointer<GoLiveSheet> self(this);
    auto picking = output_.pickImage(this);
    const std::optional<QString> picked = co_await picking;
    if (!self || !isVisible() || !picked)
        co_return;
    thumb = picked;
    rebuild();
}

// Writes one platform's picks from the sheet into the shared targets and stores them. The order
// counts: first the details, then the platform switch, then address and key, and one `changed` at
// the end, when listeners can read a complete state.
void GoLiveSheet::commitPick(const QString& platformId)
{
    StreamTargets& t = output_.targets();
    // Titles, privacy, thumbnail and Page are written only while the output still has its screen.
    // The route, address and key below are written either way.
    const bool mounted = output_.screen() != nullptr;
    const bool youtube = platformId == QLatin1String("youtube");
    const bool facebook = platformId == QLatin1String("facebook");
    if (youtube && mounted) {
        t.ytTitle = text(Field::ytTitle);
        t.ytDescription = text(Field::ytDescription);
        t.ytPrivacy = privacy;
        t.ytThumb = thumb;
        t.persistYoutubeDetails();
    }
    if (facebook && mounted) {
        t.fbTitle = text(Field::fbTitle);
        t.fbDescription = text(Field::fbDescription);
        t.fbTargetId = pageId;
        t.fbTargetName = pageName;
        t.persistFacebookDetails();
    }
    // Done before `takeTarget`, so the sheet's address and key are written last and are the ones
    // that remain.
    if (platformId != t.livePlatform)
        t.onPlatformChanged(platformId);
    // Fills both the texts in use now and the per-platform maps, so each platform finds its own
    // address and key when it is chosen again.
    auto takeTarget = [&](Field url, Field key) {
        t.urlText = text(url);
        t.keyText = text(key);
        t.platformUrls.set(platformId, t.urlText);
        t.platformKeys.set(platformId, t.keyText);
        t.persistStreamTargets();
    };
    if (youtube) {
        t.ytOwnKey = ytRoute == QLatin1String("key");
        auto storing = SettingsService::setLiveYtRoute(ytRoute);
        Q_UNUSED(storing);
        // Only the key route takes the fields. On the details route the stored address and key are
        // left untouched.
        if (t.ytOwnKey)
            takeTarget(Field::ytUrl, Field::ytKey);
    } else if (facebook) {
        t.fbOwnKey = fbRoute == QLatin1String("key");
        auto storing = SettingsService::setLiveFbRoute(fbRoute);
        Q_UNUSED(storing);
        if (t.fbOwnKey)
            takeTarget(Field::fbUrl, Field::fbKey);
    } else if (platformId == QLatin1String("custom")) {
        takeTarget(Field::customUrl, Field::customKey);
    }
    emit t.changed();
}

// ---- Primary actions and their enabling ----

void GoLiveSheet::primaryDestination()
{
    // In multistream mode each platform was already written by `finish()` when its setup ended, so
    // accepting is all that is left. With one target the setup begins here.
    if (multi)
        done(QDialog::Accepted);
    else
        openSetup(platform);
}

void GoLiveSheet::primaryYtRoute()
{
    if (ytRoute == QLatin1String("key")) {
        // The fetch is marked busy before the step is built, so its row shows the spinner.
        Q_UNUSED(fillKeyIfEmpty());
        toStep(GoLiveStep::streamKey);
    } else {
        // With the channel already connected the connect step is skipped and the title comes
        // first.
        toStep(output_.targets().ytConnected ? GoLiveStep::title : GoLiveStep::connect);
    }
}

void GoLiveSheet::primaryConnect()
{
    Q_UNUSED(checkYoutube(false));
}

void GoLiveSheet::primaryFbRoute()
{
    if (fbRoute == QLatin1String("key")) {
        toStep(GoLiveStep::fbKey);
    } else if (fbConnected) {
        // The step is changed first, because `loadFbTargets` rebuilds whatever step is current:
        // this way its spinner appears on the Page step. If the Pages are already loaded it
        // returns at once and the step stands as built.
        toStep(GoLiveStep::fbTarget);
        Q_UNUSED(loadFbTargets());
    } else {
        toStep(GoLiveStep::fbConnect);
    }
}

void GoLiveSheet::primaryFbConnect()
{
    toStep(GoLiveStep::fbTarget);
    Q_UNUSED(loadFbTargets());
}

bool GoLiveSheet::enabledWhileIdle() const
{
    return !busy;
}

bool GoLiveSheet::enabledDestination() const
{
    // Several targets need each chosen platform to be ready, judged by the multistream part. A
    // single target has to wait only for a running YouTube check, because its setup steps come
    // after.
    return multi ? !busy && output_.multistream().allReady(chosen) : !busy;
}

bool GoLiveSheet::enabledStreamKey() const
{
    // Blocked during the fetch as well, so the step cannot be finished just before the fetched key
    // arrives. The address must pass the same rule that `urlError` reports on.
    return !keyFetching && !text(Field::ytKey).isEmpty() && StreamUrlRule::accepts(text(Field::ytUrl));
}

bool GoLiveSheet::enabledConnect() const
{
    return ytConnected && !busy;
}

bool GoLiveSheet::enabledFbKey() const
{
    return !text(Field::fbKey).isEmpty() && StreamUrlRule::accepts(text(Field::fbUrl));
}

bool GoLiveSheet::enabledFbConnect() const
{
    return fbConnected;
}

bool GoLiveSheet::enabledFbTarget() const
{
    // A Page stored earlier is enough even if the list could not be loaded, since only its id is
    // asked for.
    return !pagesLoading && !pageId.isEmpty();
}

bool GoLiveSheet::enabledCustomKey() const
{
    return !text(Field::customKey).isEmpty() && StreamUrlRule::accepts(text(Field::customUrl));
}

// ---- Buttons ----

QString GoLiveSheet::stepTitle() const
{
    return QString::fromUtf8(rowOf(step).title);
}

QString GoLiveSheet::primaryLabel() const
{
    const StepRow& row = rowOf(step);
    // The count is named from two targets on: none or one reads "Go live", three read "Go live on
    // 3".
    if (step == GoLiveStep::destination && multi)
        return chosen.size() < 2 ? QStringLiteral("Go live") : QStringLiteral("Go live on %1").arg(chosen.size());
    switch (row.kind) {
    case StepRow::Primary::continueTo: return QStringLiteral("Continue");
    case StepRow::Primary::next: return QStringLiteral("Next");
    case StepRow::Primary::finishing: return multi ? QStringLiteral("Done") : QStringLiteral("Go live");
    }
    return {};
}

bool GoLiveSheet::primaryEnabled() const
{
    return (this->*rowOf(step).enabled)();
}

QString GoLiveSheet::quietLabel() const
{
    return rowOf(step).backTo ? QStringLiteral("Back") : QStringLiteral("Cancel");
}

// Checks the enabling itself, since the Return key in a title field comes here without passing
// through the button. The row's kind decides first: `next` rows move along the table, the others
// call their own action.
void GoLiveSheet::pressPrimary()
{
    if (!primaryEnabled())
        return;
    const StepRow& row = rowOf(step);
    if (row.kind == StepRow::Primary::next && row.nextStep)
        toStep(*row.nextStep);
    else if (row.primary)
        (this->*row.primary)();
}

void GoLiveSheet::pressQuiet()
{
    const StepRow& row = rowOf(step);
    if (row.backTo)
        back(*row.backTo);
    else
        done(QDialog::Rejected);
}

// QDialog calls this for Escape, so Escape goes back one step and closes only on the first.
// `pressQuiet` therefore has to close with `done()`; calling `reject()` there would come back here
// without end.
void GoLiveSheet::reject()
{
    pressQuiet();
}

void GoLiveSheet::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler would call `reject()`, which on a later step only goes back. Handled
    // here, the window's close button ends the sheet from any step.
    event->accept();
    done(QDialog::Rejected);
}

std::optional<QString> GoLiveSheet::urlError() const
{
    std::optional<Field> url;
    if (step == GoLiveStep::streamKey)
        url = Field::ytUrl;
    else if (step == GoLiveStep::fbKey)
        url = Field::fbUrl;
    else if (step == GoLiveStep::customKey)
        url = Field::customUrl;
    // An empty address gets no message, although it keeps the primary button disabled: the user
    // has not typed anything wrong yet. Steps without an address field have nothing to report.
    if (!url || text(*url).isEmpty() || StreamUrlRule::accepts(text(*url)))
        return std::nullopt;
    return QString::fromLatin1(StreamUrlRule::kError);
}

// ---- Tile notes ----

QString GoLiveSheet::youtubeTileNote() const
{
    // The tests run from the most basic obstacle to the least, and the first that applies gives
    // the text. The channel's name appears only when YouTube is available, connected, able to set
    // titles, and a title is stored.
    const StreamTargets& t = output_.targets();
    if (!t.ytAvailable)
        return QStringLiteral("Your own stream key");
    if (!t.ytConnected)
        return QStringLiteral("Connect your channel");
    if (!t.ytTitlesAvailable)
        return t.ytLimitHit ? QStringLiteral("Daily title limit reached") : QStringLiteral("Not working right now");
    if (t.ytTitle.isEmpty())
        return QStringLiteral("Add a title and description");
    const QString channel = t.ytChannelTitle.value_or(QString()).trimmed();
    return channel.isEmpty() ? QStringLiteral("Your connected channel") : channel;
}

QString GoLiveSheet::customTileNote() const
{
    const QString url = output_.targets().platformUrls.value(QStringLiteral("custom")).trimmed();
    if (url.isEmpty())
        return QStringLiteral("Your own server URL and key");
    const QUrl parsed(url);
    // Shows just the host when the text parses as an address with one. Anything else, such as a
    // half-typed entry, is shown as it is.
    return parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : url;
}

QString GoLiveSheet::facebookTileNote() const
{
    const StreamTargets& t = output_.targets();
    // The same condition that preselects the key route in the constructor, so the tile describes
    // the route that would be offered.
    if (t.fbOwnKey || !t.fbAvailable)
        return t.platformKeys.value(QStringLiteral("facebook")).isEmpty() ? QStringLiteral("Use your stream key")
                                                                           : QStringLiteral("Your stream key");
    if (t.fbConnected)
        return t.fbTargetName.isEmpty() ? QStringLiteral("Choose your Page") : t.fbTargetName;
    return QStringLiteral("Connect your account");
}

// ---- Building ----

void GoLiveSheet::parkFields()
{
    // Must run before the old frame is let go. A borrowed field is a child of that frame's
    // content, and Qt deletes children with their parent, which would leave dangling pointers in
    // `fields_`.
    for (QWidget* field : fields_) {
        field->hide();
        field->setParent(this);
    }
}

// Draws the current step from nothing. Call it after the state is set, since bodies, labels and
// enabling read the members while it runs. Text fields are parked first and then borrowed again by
// the new body.
void GoLiveSheet::rebuild()
{
    parkFields();
    if (frame_) {
        // Out of the sheet at once, so nothing finds the old step's widgets; deleted once
        // the click that rebuilt it has returned.
        frame_->hide();
        frame_->setParent(nullptr);
        frame_->deleteLater();
    }
    // These point into the old frame. Cleared before the body runs, they stay null on steps that
    // have no address error, first field or title line, and the refreshing code tests for that.
    urlErrorLabel_ = nullptr;
    focusFirst_ = nullptr;
    titleLine_ = nullptr;
    frame_ = new LiveDialog(stepTitle(), this);
    frame_->setObjectName(QStringLiteral("goLiveFrame"));
    auto* content = new QWidget(frame_);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    (this->*rowOf(step).body)(column);
    frame_->setContent(content);
    quiet_ = LiveDialog::quietAction(quietLabel(), [this] { pressQuiet(); });
    quiet_->setObjectName(QStringLiteral("sheetQuiet"));
    primary_ = LiveDialog::filledAction(primaryLabel(), [this] { pressPrimary(); });
    primary_->setObjectName(QStringLiteral("sheetPrimary"));
    frame_->setActions({quiet_, primary_});
    layout()->addWidget(frame_);
    // Run before the height is fitted, so an address that is already wrong when the step opens has
    // its error line counted in.
    refreshButtons();
    content_ = content;
    // A connect card fills in after its status load and grows with its sign-in link: the
    // sheet grows with the step instead of hiding the card's buttons under a scroll.
    content->installEventFilter(this);
    fitHeight();
    // Focus is given one turn later, when the new step is in place and the click that led here is
    // done. The guarded pointer covers the sheet being deleted before that.
    if (QWidget* first = focusFirst_) {
        QPointer<QWidget> target(first);
        QTimer::singleShot(0, this, [target] {
            if (target)
                target->setFocus();
        });
    }
}

bool GoLiveSheet::eventFilter(QObject* watched, QEvent* event)
{
    // A change in the content often brings several layout requests in a row. The flag folds them
    // into one fit on the next turn, and the fit sees the final layout. The event itself is passed
    // on untouched.
    if (watched == content_ && event->type() == QEvent::LayoutRequest && !refitPending_) {
        refitPending_ = true;
        QTimer::singleShot(0, this, [this] {
            refitPending_ = false;
            fitHeight();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void GoLiveSheet::fitHeight()
{
    // The frame's body scrolls and gives way first, so the sheet asks for the height the
    // whole step needs, within the screen: the frame's title and button rows around the
    // step's rows as their column lays them out now (a connect card grows after the frame
    // last measured it). No more than that: spare height would pull the step's labels apart.
    const QScreen* shownOn = screen();
    // At most nine tenths of the usable screen height: 1000 px leave room for 900. Without a known
    // screen 900 is assumed.
    const int room = shownOn ? shownOn->availableGeometry().height() * 9 / 10 : 900;
    const int framed = frame_->heightForWidth(kWidth);
    QLayout* column = content_ ? content_->layout() : nullptr;
    int stepHeight = framed;
    if (column) {
        const int bodyWidth = kWidth - kBodyInset;
        // Taken before the column is activated, because it must be the height the frame has
        // counted for its body. It is the part that gets swapped out below.
        const int bodySeen = content_->hasHeightForWidth() ? content_->heightForWidth(bodyWidth)
                                                           : content_->sizeHint().height();
        column->activate();
        // A card may ask for more than its width gives it (its own size hint): it gets that.
        const int rows = std::max(column->hasHeightForWidth() ? column->totalHeightForWidth(bodyWidth) : 0,
                                  column->totalSizeHint().height());
        // Takes the body's counted height out and puts the rows' present need in. With a framed
        // height of 400, a counted body of 250 and rows that now need 330, the sheet becomes 480.
        // If the rows need less, the framed height stays.
        stepHeight = std::max(framed, framed - bodySeen + rows);
    }
    setFixedSize(kWidth, std::min(stepHeight, room));
}

// The light update for each keystroke. It changes texts and enabling in place, so the field being
// typed in keeps its cursor and focus, which a `rebuild()` would disturb.
void GoLiveSheet::refreshButtons()
{
    if (primary_) {
        primary_->setEnabled(primaryEnabled());
        primary_->setText(primaryLabel());
    }
    if (auto* label = qobject_cast<QLabel*>(urlErrorLabel_)) {
        const std::optional<QString> error = urlError();
        label->setText(error.value_or(QString()));
        // True exactly when the label's visibility disagrees with the error: hidden with an error,
        // or shown without one. Only then does the height change, so ordinary typing does not
        // refit the sheet.
        if (label->isHidden() == error.has_value()) {
            label->setVisible(error.has_value());
            fitHeight();
        }
    }
}

void GoLiveSheet::fieldEdited()
{
    refreshButtons();
    // Set on the two title steps alone. The sentence below the field changes as soon as the title
    // turns from empty to filled or back.
    if (titleLine_)
        titleLine_->setText(titleLineText());
}

// Builds one choice. `value` is what the tile stands for and `group` is the current pick, so equal
// strings mean selected. `mark` names a platform icon and goes before `glyph`, where a negative
// number means no icon.
QWidget* GoLiveSheet::tile(QWidget* parent, const QString& value, const QString& group, const QString& title,
                           const QString& subtitle, std::function<void()> tap, bool enabled, bool tileBusy,
                           const QString& mark, int glyph, std::optional<quint32> color)
{
    auto* t = new ZqTile(title, parent);
    t->setObjectName(QStringLiteral("tile_") + value);
    t->setSubtitle(subtitle);
    if (tileBusy) {
        auto* spin = new Spinner(16, 2);
        spin->setObjectName(QStringLiteral("tileBusy"));
        spin->setColour(ZqText::color(ZqColors::of(this).accent));
        t->setTrailing(spin);
    } else {
        // A disabled tile is not drawn as chosen even if its value is the stored pick, as can
        // happen when a route has become unavailable.
        t->setTrailing(choiceMark(enabled, enabled && value == group));
    }
    if (!mark.isEmpty())
        t->setIcon(ZqIcon(PlatformMark::icon(mark)));
    else if (glyph >= 0)
        t->setIcon(ZqIcon(ZqIcon::Glyph(glyph)));
    if (color)
        t->setIconColor(color);
    t->setSelected(enabled && value == group);
    t->setTappable(enabled && !tileBusy);
    if (!enabled) {
        auto* dim = new QGraphicsOpacityEffect(t);
        dim->setOpacity(0.45);
        t->setGraphicsEffect(dim);
    }
    // The conditions are captured as they were when the tile was built. A change of state
    // therefore needs a `rebuild()` to open or close a tile.
    QObject::connect(t, &ZqTile::clicked, this, [enabled, tileBusy, tap = std::move(tap)] {
        if (enabled && !tileBusy && tap)
            tap();
    });
    return t;
}

QLabel* GoLiveSheet::choiceMark(bool enabled, bool selected) const
{
    // The tile's state at its trailing end: an open circle to choose, the accent's filled
    // check once chosen, a barred circle when the choice is not open.
    constexpr int kMarkSize = 18;
    const ZqColors& c = ZqColors::of(this);
    // Not being open goes before being selected, so a blocked choice shows the barred circle in
    // either case.
    const ZqIcon::Glyph glyph = !enabled ? ZqIcon::Glyph::blocked
                                : selected ? ZqIcon::Glyph::checkCircle
                                           : ZqIcon::Glyph::radioCircle;
    auto* markLabel = new QLabel;
    markLabel->setObjectName(QStringLiteral("tileMark"));
    // A pixmap does not tell which glyph it was made from, so the number is kept on the label,
    // where it can be read back.
    markLabel->setProperty("glyph", int(glyph));
    markLabel->setFixedSize(kMarkSize, kMarkSize);
    markLabel->setPixmap(ZqIcon(glyph).toIcon(kMarkSize, ZqText::color(selected ? c.accent : c.textMuted))
                             .pixmap(kMarkSize, kMarkSize));
    return markLabel;
}

// The label is returned so that a caller can change its text later, as the title steps do through
// `titleLine_`. It gets its parent from the column it is added to.
QLabel* GoLiveSheet::addLine(QVBoxLayout* column, const QString& line, const char* name)
{
    auto* label = new QLabel(line);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(DeskKit::css(ZqColors::of(this).textMuted)));
    column->addWidget(label);
    return label;
}

void GoLiveSheet::addNote(QVBoxLayout* column)
{
    if (note) {
        auto* notice = new ZqNotice(*note, false);
        notice->setObjectName(QStringLiteral("sheetNote"));
        column->addWidget(notice);
    }
}

// Draws the progress as coloured strokes in rich text. For step 2 of 4 the first two are in the
// accent colour and the last two in the border colour, and the second is three strokes long to
// mark the current step.
void GoLiveSheet::addStepLabel(QVBoxLayout* column, int n, int of)
{
    const ZqColors& c = ZqColors::of(this);
    QString bars;
    for (int i = 1; i <= of; ++i)
        bars += QStringLiteral("<span style=\"color:%1\">%2</span> ")
                    .arg(i <= n ? DeskKit::css(c.accent) : DeskKit::css(c.border),
                         i == n ? QStringLiteral("\u2501\u2501\u2501") : QStringLiteral("\u2501"));
    auto* label = new QLabel(QStringLiteral("Step %1 of %2&nbsp;&nbsp;%3").arg(n).arg(of).arg(bars));
    label->setObjectName(QStringLiteral("stepLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: %1;").arg(DeskKit::css(c.textMuted)));
    column->addWidget(label);
}

void GoLiveSheet::addAccountFooter(QVBoxLayout* column, bool footerBusy, const QString& fallback,
                                   const QString& platformName, const QString& account, std::function<void()> disconnect)
{
    const ZqColors& c = ZqColors::of(this);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("accountFooter"));
    box->setStyleSheet(QStringLiteral("#accountFooter { border: 1px solid %1; border-radius: 8px; }").arg(DeskKit::css(c.border)));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 8, 10, 8);
    // The account name comes from the platform and is placed into rich text, so it is escaped; a
    // name with angle brackets would otherwise be read as markup.
    auto* texts = new QLabel(QStringLiteral("<span style=\"font-size:11px\">Signed in as</span><br><b>%1</b>")
                                 .arg((account.isEmpty() ? fallback : account).toHtmlEscaped()));
    texts->setStyleSheet(QStringLiteral("color: %1;").arg(DeskKit::css(c.text)));
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("accountMark"));
    mark->setPixmap(ZqIcon(ZqIcon::Glyph::person).toIcon(18, ZqText::color(c.textMuted)).pixmap(18, 18));
    line->addWidget(mark);
    line->addWidget(texts, 1);
    // During a disconnect the spinner takes the button's place, so it cannot be started a second
    // time.
    if (footerBusy) {
        auto* spin = new Spinner(16, 2);
        spin->setObjectName(QStringLiteral("disconnectSpinner"));
        spin->setColour(ZqText::color(c.redText));
        line->addWidget(spin);
    } else {
        auto* button = new ZqButton(QStringLiteral("Disconnect ") + platformName);
        button->setObjectName(QStringLiteral("disconnectButton"));
        button->setIcon(ZqIcon::Glyph::unlink);
        button->setDanger(true);
        button->setSmall(true);
        connect(button, &QAbstractButton::clicked, this, [disconnect = std::move(disconnect)] { disconnect(); });
        line->addWidget(button);
    }
    column->addWidget(box);
}

// Lays out the address and key rows shared by the three key steps, borrowing the sheet's fields.
// `keyFirst` asks for the focus on the key, which suits steps where the address is already filled
// in.
void GoLiveSheet::addUrlAndKey(QVBoxLayout* column, Field url, Field key, const QString& urlHint, bool keyFirst)
{
    const ZqColors& c = ZqColors::of(this);
    auto label = [&](const QString& words) {
        auto* l = new QLabel(words);
        l->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 600; color: %1;").arg(DeskKit::css(c.text)));
        return l;
    };
    column->addWidget(label(QStringLiteral("Server URL")));
    QWidget* urlField = fields_[int(url)];
    SecretField::setHint(urlField, urlHint);
    column->addWidget(urlField);
    // `parkFields` hid the field explicitly, and Qt keeps such a widget hidden when its parent is
    // shown, so every body has to show what it borrows.
    urlField->show();
    auto* error = new QLabel;
    error->setObjectName(QStringLiteral("urlError"));
    error->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(DeskKit::css(c.redText)));
    error->hide();
    column->addWidget(error);
    // Added empty and hidden; `refreshButtons` fills and shows it when `urlError` has something to
    // say.
    urlErrorLabel_ = error;
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(label(QStringLiteral("Stream key")));
    if (key == Field::ytKey && keyFetching) {
        auto* spin = new Spinner(12, 1.5);
        spin->setObjectName(QStringLiteral("keyFetching"));
        spin->setColour(ZqText::color(c.textMuted));
        // Aligned, so the row keeps the height it has without the spinner.
        keyRow->addWidget(spin, 0, Qt::AlignVCenter);
    }
    keyRow->addStretch(1);
    column->addLayout(keyRow);
    QWidget* keyField = fields_[int(key)];
    SecretField::setHint(keyField, QStringLiteral("Paste your key"));
    column->addWidget(keyField);
    keyField->show();
    if (keyFirst)
        focusFirst_ = keyField;
}

// ---- Bodies ----

void GoLiveSheet::bodyDestination(QVBoxLayout* column)
{
    // The callbacks are handed to widgets built elsewhere, so they hold a guarded pointer and do
    // nothing once the sheet is gone.
    QPointer<GoLiveSheet> self(this);
    auto setMode = [self](bool on) {
        if (self) {
            self->multi = on;
            self->rebuild();
        }
    };
    if (multi) {
        PcMultistream::BodyActions actions;
        actions.mode = setMode;
        actions.toggle = [self](const QString& id, bool on) {
            if (!self || self->busy)
                return;
            // Each id is held at most once and in the order chosen. `primaryLabel` counts this
            // list, so a duplicate would show as one target too many.
            if (on && !self->chosen.contains(id))
                self->chosen << id;
            if (!on)
                self->chosen.removeAll(id);
            self->rebuild();
        };
        // Does the same resets as `choose`, but moves on at once: `openSetup` rebuilds, so no
        // extra one is needed here.
        actions.edit = [self](const QString& id) {
            if (!self || self->busy)
                return;
            self->note.reset();
            self->platform = id;
            if (id == QLatin1String("youtube"))
                self->ytKnown = false;
            self->openSetup(id);
        };
        column->addWidget(output_.multistream().destBody(busy, note, actions, chosen, frame_));
        return;
    }
    column->addWidget(PcMultistream::modeToggle(false, setMode, frame_));
    // Of the three tiles this one alone takes `busy`, since it is the YouTube check that sets it
    // here.
    column->addWidget(tile(frame_, QStringLiteral("youtube"), platform, QStringLiteral("YouTube"), youtubeTileNote(),
                           [this] { choose(QStringLiteral("youtube")); }, true, busy, QStringLiteral("youtube"), -1,
                           0xFFFF0000u));
    column->addWidget(tile(frame_, QStringLiteral("facebook"), platform, QStringLiteral("Facebook"),
                           facebookTileNote(), [this] { choose(QStringLiteral("facebook")); }, true, false,
                           QStringLiteral("facebook"), -1, 0xFF1877F2u));
    column->addWidget(tile(frame_, QStringLiteral("custom"), platform, QStringLiteral("Custom server"),
                           customTileNote(), [this] { choose(QStringLiteral("custom")); }, true, false,
                           QStringLiteral("custom")));
    addNote(column);
}

void GoLiveSheet::bodyYtRoute(QVBoxLayout* column)
{
    const StreamTargets& t = output_.targets();
    // Makes a tap handler that carries its own copy of the route, because `pick` and its argument
    // are gone when the tile is clicked.
    auto pick = [this](const QString& route) {
        return [this, route] {
            ytRoute = route;
            note.reset();
            rebuild();
        };
    };
    column->addWidget(tile(frame_, QStringLiteral("key"), ytRoute, QStringLiteral("Use my stream key"),
                           QStringLiteral("Go live now \u2014 YouTube adds the title"), pick(QStringLiteral("key")),
                           true, false, {}, int(ZqIcon::Glyph::key)));
    QString subtitle;
    // When titles cannot be set the tile is disabled as well, and its subtitle gives the reason in
    // place of the offer.
    if (t.ytTitlesAvailable)
        subtitle = t.ytConnected ? QStringLiteral("Your own title, description and thumbnail")
                                 : QStringLiteral("Sign in once, then set your own title");
    else
        subtitle = t.ytLimitHit ? QStringLiteral("Daily limit reached \u2014 back tomorrow")
                                : QStringLiteral("Not working right now");
    column->addWidget(tile(frame_, QStringLiteral("details"), ytRoute,
                           t.ytConnected ? QStringLiteral("Set title and description")
                                         : QStringLiteral("Connect with your channel"),
                           subtitle, pick(QStringLiteral("details")), t.ytTitlesAvailable, false, {},
                           int(t.ytConnected ? ZqIcon::Glyph::edit : ZqIcon::Glyph::person), 0xFFFF0000u));
    if (t.ytAvailable && ytConnected)
        addAccountFooter(column, ytDisconnecting, QStringLiteral("your YouTube channel"), QStringLiteral("YouTube"),
                         t.ytChannelTitle.value_or(QString()).trimmed(), [this] { Q_UNUSED(disconnectYoutube()); });
    addNote(column);
}

void GoLiveSheet::bodyStreamKey(QVBoxLayout* column)
{
    addUrlAndKey(column, Field::ytUrl, Field::ytKey, QStringLiteral("rtmp://\u2026"), true);
}

void GoLiveSheet::bodyConnect(QVBoxLayout* column)
{
    QPointer<GoLiveSheet> self(this);
    StreamTargets* targets = &output_.targets();
    if (output_.youtubeCard) {
        ConnectCardActions actions;
        // The key can come after the studio closed: only a studio still there takes it.
        actions.streamTarget = [kept = QPointer<StreamTargets>(targets)](const QString& url, const QString& key) {
            if (kept)
                kept->applyStreamTarget(url, key);
        };
        actions.connection = [self](bool connected) {
            // Only a real change rebuilds. Each rebuild makes a new card, and one that reports the
            // state already known would otherwise set off the next rebuild, and so on.
            if (self && self->ytConnected != connected) {
                self->ytConnected = connected;
                self->rebuild();
            }
        };
        actions.accessRemoved = [self, targets] {
            targets->forgetYoutubeLink();
            if (self) {
                self->ytConnected = false;
                self->rebuild();
            }
        };
        if (QWidget* card = output_.youtubeCard(frame_, actions))
            column->addWidget(card);
    }
    addLine(column, ytConnected ? QStringLiteral("Channel connected. Continue to set your title.")
                                : QStringLiteral("Sign in to YouTube to get your stream key."));
}

void GoLiveSheet::bodyTitle(QVBoxLayout* column)
{
    addStepLabel(column, 1, 4);
    QWidget* field = fields_[int(Field::ytTitle)];
    SecretField::setHint(field, QStringLiteral("What is this live about?"));
    column->addWidget(field);
    field->show();
    focusFirst_ = field;
    titleLine_ = addLine(column, titleLineText(), "titleLine");
}

void GoLiveSheet::bodyDescription(QVBoxLayout* column)
{
    addStepLabel(column, 2, 4);
    QWidget* field = fields_[int(Field::ytDescription)];
    SecretField::setHint(field, QStringLiteral("Optional"));
    column->addWidget(field);
    field->show();
    focusFirst_ = field;
}

void GoLiveSheet::bodyPrivacy(QVBoxLayout* column)
{
    addStepLabel(column, 3, 4);
    const ZqColors& c = ZqColors::of(this);
    // `value` is what ends up in `ytPrivacy` and is compared with the stored pick, so these words
    // must stay as they are; title and subtitle can be reworded freely.
    const struct {
        const char* value;
        const char* title;
        const char* subtitle;
        ZqIcon::Glyph glyph;
        quint32 color;
    } rows[] = {
        {"public", "Public", "Anyone can watch", ZqIcon::Glyph::eye, c.green},
        {"unlisted", "Unlisted", "Only people you share the link with", ZqIcon::Glyph::copy, c.amber},
        {"private", "Private", "Only you", ZqIcon::Glyph::lock, c.textMuted},
    };
    for (const auto& row : rows) {
        const QString value = QString::fromLatin1(row.value);
        column->addWidget(tile(frame_, value, privacy, QString::fromLatin1(row.title), QString::fromLatin1(row.subtitle),
                               [this, value] {
                                   privacy = value;
                                   rebuild();
                               },
                               true, false, {}, int(row.glyph), row.color));
    }
}

void GoLiveSheet::bodyThumbnail(QVBoxLayout* column)
{
    addStepLabel(column, 4, 4);
    if (thumb) {
        auto* picture = new QLabel;
        picture->setObjectName(QStringLiteral("thumbPicture"));
        const QPixmap pix(*thumb);
        // An image that cannot be read gives a null pixmap. The label then stays blank but keeps
        // its 110 px, and "Change" and "Remove" remain usable.
        picture->setPixmap(pix.isNull() ? QPixmap() : pix.scaledToHeight(110, Qt::SmoothTransformation));
        picture->setFixedHeight(110);
        column->addWidget(picture);
    }
    auto* buttons = new QHBoxLayout;
    auto* choose = new ZqButton(thumb ? QStringLiteral("Change") : QStringLiteral("Choose image"));
    choose->setObjectName(QStringLiteral("thumbChoose"));
    choose->setIcon(ZqIcon(ZqIcon::Glyph::image));
    connect(choose, &QAbstractButton::clicked, this, [this] { Q_UNUSED(pickThumb()); });
    buttons->addWidget(choose);
    if (thumb) {
        auto* remove = new ZqButton(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("thumbRemove"));
        connect(remove, &QAbstractButton::clicked, this, [this] {
            thumb.reset();
            rebuild();
        });
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    addLine(column, QStringLiteral("Optional. Skip it and YouTube picks a frame itself."));
}

void GoLiveSheet::bodyFbRoute(QVBoxLayout* column)
{
    const StreamTargets& t = output_.targets();
    auto pick = [this](const QString& route) {
        return [this, route] {
            fbRoute = route;
            rebuild();
        };
    };
    column->addWidget(tile(frame_, QStringLiteral("key"), fbRoute, QStringLiteral("Use my stream key"),
                           QStringLiteral("Go live now with the key from Facebook"), pick(QStringLiteral("key")), true,
                           false, {}, int(ZqIcon::Glyph::key)));
    QString subtitle = QStringLiteral("Not available right now");
    // The subtitle and the tile's enabling both follow `fbAvailable`, so the fallback text appears
    // just when the tile cannot be tapped.
    if (t.fbAvailable)
        subtitle = fbConnected ? QStringLiteral("Choose your Page and title")
                               : QStringLiteral("Sign in once, then choose your Page");
    column->addWidget(tile(frame_, QStringLiteral("connect"), fbRoute, QStringLiteral("Connect with your account"),
                           subtitle, pick(QStringLiteral("connect")), t.fbAvailable, false, {},
                           int(fbConnected ? ZqIcon::Glyph::flag : ZqIcon::Glyph::person), 0xFF1877F2u));
}

void GoLiveSheet::bodyFbConnect(QVBoxLayout* column)
{
    QPointer<GoLiveSheet> self(this);
    StreamTargets* targets = &output_.targets();
    if (output_.facebookCard) {
        ConnectCardActions actions;
        actions.connection = [self, targets](bool connected) {
            // An unchanged report is ignored, for the same reason as on the YouTube card:
            // rebuilding makes a new card that may report again.
            if (!self || self->fbConnected == connected)
                return;
            self->fbConnected = connected;
            // Passed on to the targets at once and not left for `commitPick`, as the status load
            // below belongs to a connected account.
            targets->fbConnected = connected;
            if (connected)
                Q_UNUSED(targets->loadFacebookStatus());
            self->rebuild();
        };
        actions.accessRemoved = [self, targets] {
            targets->forgetFacebookLink();
            if (self) {
                self->fbConnected = false;
                self->rebuild();
            }
        };
        if (QWidget* card = output_.facebookCard(frame_, actions))
            column->addWidget(card);
    }
    addLine(column, fbConnected ? QStringLiteral("Connected. Continue to choose where the live goes.")
                                : QStringLiteral("Sign in to Facebook to go live from this app."));
}

void GoLiveSheet::bodyFbKey(QVBoxLayout* column)
{
    // The key takes the focus only while it is empty; one that is already stored needs no typing.
    addUrlAndKey(column, Field::fbUrl, Field::fbKey, QStringLiteral("rtmps://\u2026"), text(Field::fbKey).isEmpty());
}

void GoLiveSheet::bodyFbTarget(QVBoxLayout* column)
{
    addStepLabel(column, 1, 3);
    // Shown on the first load only. Otherwise the Pages are listed, and if there are none the line
    // below says either that a Page is needed or, with one stored earlier, where the live goes.
    if (pagesLoading && pages.empty()) {
        auto* spin = new Spinner(22, 2.5);
        spin->setObjectName(QStringLiteral("pagesLoading"));
        spin->setColour(ZqText::color(ZqColors::of(this).accent));
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 12, 0, 12);
        row->addStretch(1);
        row->addWidget(spin);
        row->addStretch(1);
        column->addLayout(row);
    } else {
        for (const FbPage& page : pages) {
            // Copied for the handler, because `pages` may be replaced or cleared while the tile
            // still exists.
            const FbPage copy = page;
            column->addWidget(tile(frame_, page.id, pageId, page.name, QStringLiteral("Your Page"),
                                   [this, copy] {
                                       pageId = copy.id;
                                       pageName = copy.name;
                                       rebuild();
                                   },
                                   true, false, {}, int(ZqIcon::Glyph::flag), 0xFF1877F2u));
        }
        if (pages.empty())
            addLine(column,
                    pageId.isEmpty() ? QStringLiteral("You need a Facebook Page to go live. Create one on Facebook, "
                                                      "then come back and try again.")
                                     : QStringLiteral("Going live on ") + pageName + QLatin1Char('.'),
                    "pagesNote");
    }
    addAccountFooter(column, fbDisconnecting, QStringLiteral("your Facebook account"), QStringLiteral("Facebook"),
                     output_.targets().fbUserName.trimmed(), [this] { Q_UNUSED(disconnectFacebook()); });
}

void GoLiveSheet::bodyFbTitle(QVBoxLayout* column)
{
    addStepLabel(column, 2, 3);
    QWidget* field = fields_[int(Field::fbTitle)];
    SecretField::setHint(field, QStringLiteral("What is this live about?"));
    column->addWidget(field);
    field->show();
    focusFirst_ = field;
    titleLine_ = addLine(column, titleLineText(), "titleLine");
}

QString GoLiveSheet::titleLineText() const
{
    // Both title steps share this text, so it goes by `step`, which must already be set when the
    // body is built; `toStep` sees to that.
    if (step == GoLiveStep::fbTitle)
        return text(Field::fbTitle).isEmpty() ? QStringLiteral("Leave it empty and the live goes out without a title.")
                                              : QStringLiteral("This is what people will see on Facebook.");
    return text(Field::ytTitle).isEmpty() ? QStringLiteral("Leave it empty and YouTube will use your channel\u2019s own title.")
                                          : QStringLiteral("This is what viewers will see on YouTube.");
}

void GoLiveSheet::bodyFbDesc(QVBoxLayout* column)
{
    addStepLabel(column, 3, 3);
    QWidget* field = fields_[int(Field::fbDescription)];
    SecretField::setHint(field, QStringLiteral("Optional"));
    column->addWidget(field);
    field->show();
    focusFirst_ = field;
}

void GoLiveSheet::bodyCustomKey(QVBoxLayout* column)
{
    addUrlAndKey(column, Field::customUrl, Field::customKey, QStringLiteral("rtmp://\u2026"), false);
    // With no server entered yet the address comes first. If one is stored, no field is given the
    // focus.
    if (text(Field::customUrl).isEmpty())
        focusFirst_ = fields_[int(Field::customUrl)];
    // A message from the YouTube check that switched to the custom server is still set when
    // "Continue" leads here, so it is shown beside the fields it asks for.
    addNote(column);
}
