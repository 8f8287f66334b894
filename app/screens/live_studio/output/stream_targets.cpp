/*
 * Keeps where a stream goes: an address and a key for each platform, and the state of the YouTube
 * and Facebook links. urlText and keyText hold the fields of livePlatform, while platformUrls and
 * platformKeys hold all platforms; persistStreamTargets() folds the fields into the maps and
 * writes both to the settings, and loadStored() brings them back. Server replies update the link
 * flags, and a lost or disconnected link clears what belonged to it. The coroutines hold a
 * QPointer to this object and test it after an await before they touch members again.
 */
#include "app/screens/live_studio/output/stream_targets.h"

#include "app/config/reseller_registry.h"
#include "app/models/json_read.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/output_reply.h"
#include "app/screens/live_studio/output/stream_url_rule.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/live_dialog.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QTimer>

using Json = nlohmann::ordered_json;
using OutputReply::isFalse;
using OutputReply::isTrue;
using OutputReply::text;

// The screen is also the QObject parent, so this object is destroyed with it.
StreamTargets::StreamTargets(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    saveTimer_ = new QTimer(this);
    saveTimer_->setSingleShot(true);
    saveTimer_->setInterval(kSaveDelayMs);
    connect(saveTimer_, &QTimer::timeout, this, [this] { persistStreamTargets(); });
    // The default question. disconnectPlatform() asks through this member, so another function put
    // here answers in its place.
    confirm = [](QWidget* at, QString title, QString message) -> QCoro::Task<bool> {
        LiveDialog::ConfirmOptions options;
        options.confirmColor = 0xFFE53935u;
        auto asking = LiveDialog::confirm(at, title, message, QStringLiteral("Disconnect"), options);
        co_return co_await asking;
    };
}

StreamTargets::~StreamTargets() = default;

QString StreamTargets::platformName(const QString& platform)
{
    if (platform == QLatin1String("youtube"))
        return QStringLiteral("YouTube");
    if (platform == QLatin1String("facebook"))
        return QStringLiteral("Facebook");
    // Any id other than the two above ends up here, not just "custom".
    return QStringLiteral("Custom server");
}

QString StreamTargets::defaultIngestUrl(const QString& platform) const
{
    if (platform == QLatin1String("youtube"))
        return QStringLiteral("rtmp://") + youtubeHost_ + QStringLiteral("/live2");
    if (platform == QLatin1String("facebook"))
        return QStringLiteral("rtmps://") + facebookHost_ + QStringLiteral(":443/rtmp/");
    // Other platforms have no default, and callers then show an empty address field.
    return {};
}

// Tells whether the screen object still exists, not whether it is visible.
bool StreamTargets::shown() const
{
    return screen_ != nullptr;
}

bool StreamTargets::onAir() const
{
    return screen_ && screen_->state().onAir;
}

void StreamTargets::toast(const QString& text)
{
    if (screen_)
        screen_->toast(text);
}

// ---- Stream targets ----

void StreamTargets::editUrl(const QString& text)
{
    // Writes at once, unlike setUrlField(), which waits for the timer; the same difference holds
    // between editKey() and setKeyField().
    urlText = text;
    persistStreamTargets();
}

void StreamTargets::editKey(const QString& text)
{
    keyText = text;
    persistStreamTargets();
}

void StreamTargets::setUrlField(const QString& text)
{
    urlText = text;
    scheduleTargetSave();
}

void StreamTargets::setKeyField(const QString& text)
{
    keyText = text;
    scheduleTargetSave();
}

void StreamTargets::scheduleTargetSave()
{
    // Starting a running timer begins its interval again, so a run of keystrokes ends in one
    // write, kSaveDelayMs after the last.
    saveTimer_->start();
}

bool StreamTargets::saveScheduled() const
{
    return saveTimer_->isActive();
}

void StreamTargets::persistStreamTargets()
{
    // This write covers whatever the timer was waiting to save, so the pending one is dropped.
    saveTimer_->stop();
    // The fields are stored under livePlatform, so that must already name the platform they belong
    // to. Outer spaces are cut from the stored copy, while the field keeps them.
    platformUrls.set(livePlatform, urlText.trimmed());
    platformKeys.set(livePlatform, keyText.trimmed());
    Json data = Json::object();
    // The two maps need not hold the same ids. Both lists are walked and an id already written is
    // skipped: addresses for youtube and keys for youtube and facebook give two members, not
    // three.
    auto addMember = [&](const QString& id) {
        if (data.contains(id.toStdString()))
            return;
        data[id.toStdString()] = Json{{"url", platformUrls.value(id).toStdString()},
                                      {"key", platformKeys.value(id).toStdString()}};
    };
    for (const QString& id : platformUrls.ids())
        addMember(id);
    for (const QString& id : platformKeys.ids())
        addMember(id);
    // The chosen platform's address and key are passed beside the full table. The task is not
    // awaited, so callers go on without waiting for the write.
    auto writing = SettingsService::setLiveTargets(keyText.trimmed(), data, livePlatform, urlText.trimmed());
    Q_UNUSED(writing);
}

void StreamTargets::onPlatformChanged(const std::optional<QString>& platform)
{
    // The target is fixed while on air. Choosing the current platform again changes nothing.
    if (!platform || *platform == livePlatform || onAir())
        return;
    // The fields still belong to the old platform here and must be stored under its id before they
    // are overwritten and livePlatform moves on. Switching from youtube to custom keeps the typed
    // key under youtube and shows the one stored for custom.
    platformUrls.set(livePlatform, urlText.trimmed());
    platformKeys.set(livePlatform, keyText.trimmed());
    const QString stored = platformUrls.value(*platform);
    urlText = stored.isEmpty() ? defaultIngestUrl(*platform) : stored;
    keyText = platformKeys.value(*platform);
    // This has to precede persistStreamTargets(), which would otherwise file the new platform's
    // fields under the old id.
    livePlatform = *platform;
    emit changed();
    persistStreamTargets();
}

void StreamTargets::applyStreamTarget(const QString& url, const QString& key)
{
    if (onAir())
        return;
    // An address the engine must not open (another scheme) keeps the stored one.
    const QString kept = platformUrls.value(QStringLiteral("youtube"));
    // Three cases: an accepted address is used; a refused one gives way to the stored YouTube
    // address; if nothing is stored either, the default is built from the ingest host.
    const QString useUrl = StreamUrlRule::accepts(url) ? url
                           : kept.isEmpty()            ? defaultIngestUrl(QStringLiteral("youtube"))
                                                       : kept;
    livePlatform = QStringLiteral("youtube");
    platformUrls.set(livePlatform, useUrl);
    platformKeys.set(livePlatform, key);
    urlText = useUrl;
    keyText = key;
    persistStreamTargets();
    emit changed();
}

// ---- YouTube route ----

QCoro::Task<YtRouteAnswer> StreamTargets::youtubeRoute()
{
    QPointer<StreamTargets> self(this);
    // Decides how a YouTube start can proceed. The tests run from the broadest obstacle to the
    // narrowest: no reply, sign-in not available, no channel connected, titles not offered. In the
    // first three a stored key still allows a plain start; without one the answer carries a
    // message for the user.
    const bool hasKey = !platformKeys.value(QStringLiteral("youtube")).isEmpty();
    // Worked out before the await, so the catch branch needs no member of an object that may be
    // gone by then.
    const YtRouteAnswer unreachable = hasKey ? YtRouteAnswer{YtRoute::plain, std::nullopt}
                                             : YtRouteAnswer{YtRoute::handBack, kReachFailure};
    Json reply;
    try {
        auto asking = AuthService::instance().youtubeStatus();
        reply = co_await asking;
    } catch (const std::exception&) {
        co_return unreachable;
    }
    // With the screen gone there is nobody to tell, so this answer has no message.
    if (!self || !self->shown())
        co_return YtRouteAnswer{YtRoute::handBack, std::nullopt};
    if (!isTrue(reply, "status"))
        co_return unreachable;
    takeYoutubeStatus(reply);
    const bool available = ytAvailable, connected = ytConnected, titles = ytTitlesAvailable;
    if (!available)
        co_return hasKey ? YtRouteAnswer{YtRoute::plain, std::nullopt}
                         : YtRouteAnswer{YtRoute::handBack,
                                         QStringLiteral("YouTube sign-in is not available in this app. Go live with "
                                                        "your own server URL and stream key.")};
    if (!connected)
        co_return hasKey ? YtRouteAnswer{YtRoute::plain, std::nullopt}
                         : YtRouteAnswer{YtRoute::connect,
                                         QStringLiteral("No YouTube channel is connected. Go live with your own "
                                                        "server URL and stream key.")};
    // Available titles win even when the reply also reports the limit as hit.
    if (titles)
        co_return YtRouteAnswer{YtRoute::titled, std::nullopt};
    // Reached with a connected channel but no titles. A reply with limit_hit alone gives a plain
    // start and the notice about the limit; with quota_blocked set as well it falls through to the
    // hand-back below.
    if (ytLimitHit && !isTrue(reply, "quota_blocked"))
        co_return YtRouteAnswer{YtRoute::plain,
                                QStringLiteral("Your daily limit for the YouTube title, description and thumbnail is "
                                               "over. You can still go live with your stream key. You will get the "
                                               "limit again tomorrow.")};
    co_return YtRouteAnswer{YtRoute::handBack, QStringLiteral("YouTube stream is not working right now. Go live with "
                                                              "your own YouTube server URL and stream key.")};
}

// ---- Links ----

QCoro::Task<bool> StreamTargets::disconnectPlatform(QString platform, QWidget* askAt)
{
    // The platform id is taken by value because the coroutine outlives the call that started it.
    // Any id but "youtube" is treated as Facebook.
    QPointer<StreamTargets> self(this);
    QPointer<QWidget> over(askAt ? askAt : static_cast<QWidget*>(screen_.data()));
    const bool youtube = platform == QLatin1String("youtube");
    const QString name = youtube ? QStringLiteral("YouTube") : QStringLiteral("Facebook");
    const QString what = youtube ? QStringLiteral("channel") : QStringLiteral("account");
    const std::string_view display = ResellerRegistry::current().displayName;
    // A string_view need not end in a null byte, so its size is passed along.
    const QString app = QString::fromUtf8(display.data(), qsizetype(display.size()));
    const QString message = app + QStringLiteral(" will lose access to your ") + name + QLatin1Char(' ') + what +
                            QStringLiteral(" and all saved ") + name +
                            QStringLiteral(" data will be deleted from this device and our server. You can connect "
                                           "again anytime.");
    auto asking = confirm(over, QStringLiteral("Disconnect ") + name + QLatin1Char('?'), message);
    const bool confirmed = co_await asking;
    // Up to here nothing has changed, so a refusal or a closed screen leaves the link as it was.
    if (!confirmed || !self || !self->shown())
        co_return false;
    Json reply;
    try {
        auto calling = youtube ? AuthService::instance().youtubeDisconnect()
                               : AuthService::instance().facebookDisconnect();
        reply = co_await calling;
    } catch (const std::exception&) {
        if (self)
            self->toast(kDisconnectFailure);
        co_return false;
    }
    if (!self || !self->shown())
        co_return false;
    // An answered call is not a disconnect: only a reply that says so forgets the link.
    if (!isTrue(reply, "status")) {
        // The server's own words are shown when it sent some, otherwise the general failure text.
        const QString refusal = text(reply, "message");
        toast(refusal.isEmpty() ? kDisconnectFailure : refusal);
        co_return false;
    }
    // Were the flag left on, a later status load that finds no link would take it for a lost one
    // and delete a key the user had entered since.
    auto flagging = SettingsService::setLiveWasConnected(platform, false);
    Q_UNUSED(flagging);
    if (youtube)
        forgetYoutubeLink();
    else
        forgetFacebookLink();
    toast(name + QStringLiteral(" disconnected. Your data has been deleted."));
    co_return true;
}

void StreamTargets::forgetYoutubeLink()
{
    if (!shown())
        return;
    const QString yt = QStringLiteral("youtube");
    platformUrls.remove(yt);
    platformKeys.remove(yt);
    // The fields must be emptied along with the map entries: persistStreamTargets() copies them
    // back under livePlatform and would restore the forgotten key.
    if (livePlatform == yt) {
        urlText.clear();
        keyText.clear();
    }
    persistStreamTargets();
    ytConnected = false;
    ytTitle.clear();
    ytDescription.clear();
    ytPrivacy = QStringLiteral("public");
    ytThumb.reset();
    // The details were reset just above, so this overwrites the stored ones with blanks and
    // "public".
    persistYoutubeDetails();
    emit changed();
}

void StreamTargets::forgetFacebookLink()
{
    if (!shown())
        return;
    // A key the user typed stays; only the one that came with the account goes.
    if (!fbOwnKey) {
        const QString fb = QStringLiteral("facebook");
        platformUrls.remove(fb);
        platformKeys.remove(fb);
        // As for YouTube, the fields are cleared before the save so that it cannot put the old
        // values back.
        if (livePlatform == fb) {
            urlText.clear();
            keyText.clear();
        }
        persistStreamTargets();
    }
    fbConnected = false;
    fbUserName.clear();
    fbTitle.clear();
    fbDescription.clear();
    fbTargetId.clear();
    fbTargetName.clear();
    persistFacebookDetails();
    // persistFacebookDetails() leaves the stored target alone when the id is empty, so the target
    // has to be erased by this separate call.
    auto clearing = SettingsService::setLiveFbTarget(QString(), QString(), QString());
    Q_UNUSED(clearing);
    emit changed();
}

void StreamTargets::persistYoutubeDetails()
{
    // A missing thumbnail is stored as an empty string, which loadYoutubeDetails() reads back as
    // none.
    auto writing = SettingsService::setLiveYtDetails(ytTitle, ytDescription, ytPrivacy, ytThumb.value_or(QString()));
    Q_UNUSED(writing);
}

void StreamTargets::persistFacebookDetails()
{
    auto writing = SettingsService::setLiveFbDetails(fbTitle, fbDescription);
    Q_UNUSED(writing);
    if (!fbTargetId.isEmpty()) {
        auto target = SettingsService::setLiveFbTarget(QStringLiteral("page"), fbTargetId, fbTargetName);
        Q_UNUSED(target);
    }
}

QCoro::Task<void> StreamTargets::loadFacebookStatus()
{
    QPointer<StreamTargets> self(this);
    Json reply;
    try {
        auto asking = AuthService::instance().facebookStatus();
        reply = co_await asking;
    } catch (const std::exception&) {
        co_return;
    }
    // A failed call or a refused request says nothing about the link, so the earlier state stays.
    if (!self || !self->shown() || !isTrue(reply, "status"))
        co_return;
    const bool available = isTrue(reply, "available");
    fbAvailable = available;
    // An account counts as connected just while the service itself is available.
    fbConnected = available && isTrue(reply, "connected");
    fbUserName = text(reply, "user_name");
    emit changed();
    // What follows handles a link that ended elsewhere: the service works, no account is
    // connected, yet a key is stored. The key is dropped if an account was once connected;
    // otherwise the user entered it and it stays.
    if (!available || fbConnected || platformKeys.value(QStringLiteral("facebook")).isEmpty())
        co_return;
    auto reading = SettingsService::getLiveWasConnected(QStringLiteral("facebook"));
    const bool wasConnected = co_await reading;
    if (self && wasConnected)
        self->forgetFacebookLink();
}

void StreamTargets::takeYoutubeStatus(const nlohmann::ordered_json& reply)
{
    ytAvailable = isTrue(reply, "available");
    ytConnected = isTrue(reply, "connected");
    // The reverse test of its neighbours: titles count as available unless isFalse() holds for the
    // flag.
    ytTitlesAvailable = !isFalse(reply, "titles_available");
    ytLimitHit = isTrue(reply, "limit_hit");
    // A missing or non-string title becomes nullopt, which keeps it apart from a title that is
    // present but empty.
    ytChannelTitle = reply.contains("channel_title") && reply["channel_title"].is_string()
                         ? std::optional<QString>(text(reply, "channel_title"))
                         : std::nullopt;
    emit changed();
}

QCoro::Task<void> StreamTargets::loadYoutubeStatus()
{
    QPointer<StreamTargets> self(this);
    Json reply;
    try {
        auto asking = AuthService::instance().youtubeStatus();
        reply = co_await asking;
    } catch (const std::exception&) {
        co_return;
    }
    if (!self || !self->shown() || !isTrue(reply, "status"))
        co_return;
    takeYoutubeStatus(reply);
    // The same check for a lost link as in loadFacebookStatus(): a stored key goes just when a
    // channel was connected before and the server now reports none.
    if (!ytAvailable || ytConnected || platformKeys.value(QStringLiteral("youtube")).isEmpty())
        co_return;
    auto reading = SettingsService::getLiveWasConnected(QStringLiteral("youtube"));
    const bool wasConnected = co_await reading;
    if (self && wasConnected)
        self->forgetYoutubeLink();
}

QCoro::Task<void> StreamTargets::loadStored()
{
    QPointer<StreamTargets> self(this);
    // The hosts are read first because loadStreamTargets() builds default addresses from them;
    // loaded later, a stored host would miss the address field.
    auto ytHost = SettingsService::readRaw(QStringLiteral("live_youtube_ingest_host"));
    const std::optional<QString> storedYtHost = co_await ytHost;
    auto fbHost = SettingsService::readRaw(QStringLiteral("live_facebook_ingest_host"));
    const std::optional<QString> storedFbHost = co_await fbHost;
    if (!self || !self->shown())
        co_return;
    // A missing or blank setting keeps the host already in place.
    if (storedYtHost && !storedYtHost->trimmed().isEmpty())
        youtubeHost_ = storedYtHost->trimmed();
    if (storedFbHost && !storedFbHost->trimmed().isEmpty())
        facebookHost_ = storedFbHost->trimmed();
    // The loads run one after another, and the object is tested between them because each may
    // suspend.
    auto youtube = loadYoutubeDetails();
    co_await youtube;
    if (!self)
        co_return;
    auto facebook = loadFacebookDetails();
    co_await facebook;
    if (!self)
        co_return;
    auto targets = loadStreamTargets();
    co_await targets;
}

QString StreamTargets::platformFromUrl(const QString& url)
{
    const QString lower = url.toLower();
    // A plain search in the lower-cased address, with YouTube tested first. An empty address
    // counts as YouTube, any other unknown one as custom.
    if (lower.contains(QLatin1String("youtube")))
        return QStringLiteral("youtube");
    if (lower.contains(QLatin1String("facebook")) || lower.contains(QLatin1String(kFacebookCdnLabel)))
        return QStringLiteral("facebook");
    return lower.isEmpty() ? QStringLiteral("youtube") : QStringLiteral("custom");
}

QCoro::Task<void> StreamTargets::loadStreamTargets()
{
    QPointer<StreamTargets> self(this);
    // All four settings are read into locals before a member changes, so one test of the object is
    // enough and the maps are never left half filled across an await.
    auto platform = SettingsService::getLivePlatform();
    QString storedPlatform = co_await platform;
    auto data = SettingsService::getLivePlatformData();
    const Json storedData = co_await data;
    auto url = SettingsService::getLiveUrl();
    const QString storedUrl = co_await url;
    auto key = SettingsService::getLiveKey();
    const QString storedKey = co_await key;
    if (!self || !self->shown())
        co_return;
    // Starting from empty maps drops ids that the settings no longer hold.
    platformUrls = {};
    platformKeys = {};
    if (storedData.is_object())
        for (const auto& [id, member] : storedData.items()) {
            // A damaged entry is passed over and the others still load.
            if (!member.is_object())
                continue;
            const QString platformId = QString::fromStdString(id);
            platformUrls.set(platformId, text(member, "url"));
            platformKeys.set(platformId, text(member, "key"));
        }
    // Settings of the old single-target form hold only an address and a key.
    if (storedPlatform.isEmpty()) {
        // With no platform stored, it is derived from the address. An empty address with the key
        // "abc" gives youtube with that key and the default address.
        storedPlatform = platformFromUrl(storedUrl);
        if (!storedUrl.isEmpty())
            platformUrls.set(storedPlatform, storedUrl);
        if (!storedKey.isEmpty())
            platformKeys.set(storedPlatform, storedKey);
    }
    // An unknown id is shown as custom. Its entry stays in the maps under its own id, so the next
    // save writes it out again.
    if (!kPlatforms.contains(storedPlatform))
        storedPlatform = QStringLiteral("custom");
    livePlatform = storedPlatform;
    const QString shownUrl = platformUrls.value(livePlatform).isEmpty() ? defaultIngestUrl(livePlatform)
                                                                        : platformUrls.value(livePlatform);
    // What the user typed while the settings were read stays.
    if (urlText.isEmpty() && !shownUrl.isEmpty())
        setUrlField(shownUrl);
    if (keyText.isEmpty() && !platformKeys.value(livePlatform).isEmpty())
        setKeyField(platformKeys.value(livePlatform));
    emit changed();
}

QCoro::Task<void> StreamTargets::loadYoutubeDetails()
{
    QPointer<StreamTargets> self(this);
    auto route = SettingsService::getLiveYtRoute();
    const QString storedRoute = co_await route;
    if (!self || !self->shown())
        co_return;
    // Set before the details are read, because the route counts even when no details are stored
    // and the function leaves below.
    ytOwnKey = storedRoute == QLatin1String("key");
    auto details = SettingsService::getLiveYtDetails();
    const Json yt = co_await details;
    if (!self || !self->shown() || !yt.is_object() || yt.empty())
        co_return;
    const QString thumb = text(yt, "thumb");
    // The stored value is a path, and the picture may have been deleted since; it is then treated
    // as not chosen.
    ytThumb = !thumb.isEmpty() && QFileInfo::exists(thumb) ? std::optional<QString>(thumb) : std::nullopt;
    ytTitle = text(yt, "title");
    ytDescription = text(yt, "description");
    const QString privacy = text(yt, "privacy");
    // Any other stored value leaves ytPrivacy as it is.
    if (privacy == QLatin1String("public") || privacy == QLatin1String("unlisted") || privacy == QLatin1String("private"))
        ytPrivacy = privacy;
    emit changed();
}

QCoro::Task<void> StreamTargets::loadFacebookDetails()
{
    QPointer<StreamTargets> self(this);
    auto details = SettingsService::getLiveFbDetails();
    const Json fb = co_await details;
    auto target = SettingsService::getLiveFbTarget();
    const Json storedTarget = co_await target;
    auto route = SettingsService::getLiveFbRoute();
    const QString storedRoute = co_await route;
    if (!self || !self->shown())
        co_return;
    // Without a stored route the connection decides: no account means the key is the user's own.
    // forgetFacebookLink() relies on this to keep a typed key.
    fbOwnKey = storedRoute.isEmpty() ? !fbConnected : storedRoute == QLatin1String("key");
    fbTitle = text(fb, "title");
    fbDescription = text(fb, "description");
    // "page" is the one type persistFacebookDetails() writes; a target of another type is read as
    // none.
    const bool page = text(storedTarget, "type") == QLatin1String("page");
    fbTargetId = page ? text(storedTarget, "id") : QString();
    fbTargetName = page ? text(storedTarget, "name") : QString();
    emit changed();
}
