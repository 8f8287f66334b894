/*
 * Supplies the wording, colours and service requests of the Facebook connect card and adds a
 * picker for the Page to go live on. loadTargets runs after a load that finds the account
 * connected, after sign-in and on "Refresh list"; it matches the fetched Pages with the stored
 * target and renders again. selectTarget stores a Page picked by hand. The picker is drawn from
 * targets_, selectedKey_ and loadingTargets_, so these are set before each render.
 */
#include "app/widgets/facebook_connect_card.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/live_palette.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/brand_icons.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/spinner.h"

namespace {
constexpr char kFacebookCardLogTag[] = "FacebookConnectCard";
// Facebook's page of the apps the account has let in.
constexpr char kFacebookAppsUrl[] = "https://www.facebook.com/settings?tab=applications";

// fromRgba keeps the alpha byte, which the plain QColor constructor for such a value drops.
QColor fbArgb(std::uint32_t argb) { return QColor::fromRgba(argb); }

LiveConnectCard::Platform facebookPlatform(const LivePalette& palette)
{
    LiveConnectCard::Platform p;
    p.key = QStringLiteral("facebook");
    p.name = QStringLiteral("Facebook");
    p.connectLabel = QStringLiteral("Connect Facebook");
    p.idleLine = QStringLiteral("Sign in once — the live starts on your Facebook by itself.");
    p.startFailure = QStringLiteral("Could not start Facebook sign-in");
    p.accountSettingsLabel = QStringLiteral("Facebook settings");
    p.accountSettingsUrl = QString::fromLatin1(kFacebookAppsUrl);
    p.accessWord = QStringLiteral("Facebook account");
    p.dialogAccess = QStringLiteral("Facebook account");
    p.brand = QColor(0x18, 0x77, 0xF2);
    p.background = fbArgb(palette.panel);
    p.text = fbArgb(palette.text);
    p.textSoft = fbArgb(palette.textSoft);
    // The light salmon of the dark card reads at under 2:1 on the light studio's panel;
    // there the line takes a deep orange of the same hue.
    if (!palette.isDark())
        p.warning = QColor(0xBF, 0x36, 0x0C);
    return p;
}

// Reads a field as text whatever its type: a missing or null one gives an empty string, a number
// 42 gives "42". On a JSON value that is not an object find returns end, so that gives an empty
// string too.
QString fbText(const nlohmann::ordered_json& entry, const char* key)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}
} // namespace

FacebookConnectCard::FacebookConnectCard(Callbacks callbacks, bool enabled, QWidget* parent, PollTimerFactory makePollTimer)
    : LiveConnectCard(facebookPlatform(LivePalette::of(parent)), std::move(makePollTimer), parent), enabled_(enabled)
{
    onConnection = std::move(callbacks.connection);
    onAccessLost = std::move(callbacks.accessLost);
    // Called here and not in the base constructor, where virtual calls would not reach this
    // class's overrides; both callbacks are in place by now.
    begin();
}

QCoro::Task<LiveConnectCard::Json> FacebookConnectCard::askStatus() { return AuthService::instance().facebookStatus(); }

QCoro::Task<LiveConnectCard::Json> FacebookConnectCard::askConnectUrl() { return AuthService::instance().facebookConnectUrl(); }

QCoro::Task<LiveConnectCard::Json> FacebookConnectCard::askDisconnect() { return AuthService::instance().facebookDisconnect(); }

std::optional<QString> FacebookConnectCard::nameIn(const Json& reply) const { return replyText(reply, "user_name"); }

QWidget* FacebookConnectCard::brandIcon() const { return new FacebookIcon(20); }

void FacebookConnectCard::afterLoad()
{
    if (available_ && connected_)
        runReported(loadTargets(), this, kFacebookCardLogTag);
}

void FacebookConnectCard::afterSignIn() { runReported(loadTargets(), this, kFacebookCardLogTag); }

void FacebookConnectCard::afterDisconnect()
{
    // The stored Page stays: the studio's own forgetting of the link empties it.
    targets_.clear();
    selectedKey_.clear();
}

QCoro::Task<void> FacebookConnectCard::loadTargets()
{
    // A copy of the shared flag, because the card may be destroyed while a request is pending and
    // its members cannot be read then.
    const std::shared_ptr<bool> alive = alive_;
    // Rendered right away, this puts a spinner in place of the list and disables "Refresh list",
    // so the button cannot start a second load.
    loadingTargets_ = true;
    render();
    try {
        auto asking = AuthService::instance().facebookTargets();
        const Json reply = co_await asking;
        const auto list = reply.find("targets");
        if (replyTrue(reply, "status") && list != reply.end() && list->is_array()) {
            // Collected locally and moved into targets_ only after the last await, so the card
            // never holds a half-built list.
            std::vector<Target> pages;
            for (const Json& entry : *list)
                if (entry.is_object() && fbText(entry, "type") == QLatin1String("page"))
                    pages.push_back({QStringLiteral("page"), fbText(entry, "id"), fbText(entry, "name")});
            auto reading = SettingsService::getLiveFbTarget();
            const Json stored = co_await reading;
            // Has to have the same shape as Target::key(), since the two are compared: type "page"
            // and id "42" give "page:42". With nothing stored it is just ":".
            const QString storedKey = fbText(stored, "type") + QLatin1Char(':') + fbText(stored, "id");
            QString selected;
            // Suppose "page:42" is stored. If it is in the list it stays selected; if the list
            // holds only 7 and 9, Page 7 is selected and stored instead. With no Pages at all
            // nothing is selected, yet "page:42" stays stored, while a stored target of another
            // type is cleared.
            if (std::any_of(pages.begin(), pages.end(), [&](const Target& t) { return t.key() == storedKey; })) {
                selected = storedKey;
            } else if (!pages.empty()) {
                selected = pages.front().key();
                auto writing = SettingsService::setLiveFbTarget(pages.front().type, pages.front().id, pages.front().name);
                co_await writing;
            } else if (!storedKey.startsWith(QLatin1String("page:"))) {
                auto clearing = SettingsService::setLiveFbTarget({}, {}, {});
                co_await clearing;
            }
            // The settings are written even if the card has gone meanwhile; only its members need
            // the check.
            if (*alive) {
                targets_ = std::move(pages);
                selectedKey_ = selected;
            }
        } else if (const std::optional<QString> message = replyText(reply, "message")) {
            if (*alive) {
                errorNotice(*message);
                // This word in the message is what marks a lost sign-in here. Other failures show
                // the notice and keep both the connection and the list.
                if (message->contains(QLatin1String("expired")))
                    dropConnection();
            }
        }
    } catch (const std::exception&) {
        // The list stays as it was; "Refresh list" asks again.
    }
    // Checked once more, as an exception can also lead here after the card was destroyed.
    if (!*alive)
        co_return;
    // Reset after a failure too, or the spinner would stay and "Refresh list" would remain
    // disabled.
    loadingTargets_ = false;
    render();
}

// `key` is taken by value because a coroutine may outlive the string its caller passed. A key that
// is not in targets_ changes nothing.
QCoro::Task<void> FacebookConnectCard::selectTarget(QString key)
{
    const auto it = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.key() == key; });
    if (it == targets_.end())
        co_return;
    const Target chosen = *it;
    selectedKey_ = key;
    render();
    auto writing = SettingsService::setLiveFbTarget(chosen.type, chosen.id, chosen.name);
    // Every use of the card comes before this await, which is why there is no alive check; code
    // added below it would need one, as in loadTargets.
    co_await writing;
}

void FacebookConnectCard::addHeaderTrailing(QHBoxLayout* header)
{
    // A pending sign-in shows the spinner even if connected_ is set; with neither, the header
    // stays as it is.
    if (waiting_) {
        header->addWidget(new Spinner(16, 2));
        return;
    }
    if (!connected_)
        return;
    auto* disconnect = new QPushButton(QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("headerDisconnect"));
    disconnect->setEnabled(enabled_);
    disconnect->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                             " border-radius: 6px; padding: 3px 10px; font-size: 12px; }")
                                  .arg(platform_.text.name(), platform_.textSoft.name()));
    header->addWidget(disconnect);
    connect(disconnect, &QPushButton::clicked, this, [this] { runReported(disconnectAccount(), this, kFacebookCardLogTag); });
}

QWidget* FacebookConnectCard::targetPicker()
{
    auto* picker = new QWidget;
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Live on"));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(platform_.textSoft.name()));
    row->addWidget(label);
    if (loadingTargets_) {
        row->addWidget(new Spinner(16, 2));
        row->addStretch();
    } else {
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("targetList"));
        list->setEnabled(enabled_);
        list->setMinimumWidth(160);
        // The name is shown while the key travels as item data, so Pages with equal names stay
        // distinct.
        for (const Target& target : targets_)
            list->addItem(target.name, target.key());
        list->setPlaceholderText(targets_.empty() ? QStringLiteral("You need a Facebook Page to go live")
                                                  : QStringLiteral("Choose which Page to go live on"));
        // Index -1 shows the placeholder text; findData also gives -1 for a key that is not in the
        // list.
        list->setCurrentIndex(selectedKey_.isEmpty() ? -1 : list->findData(selectedKey_));
        list->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                           " padding: 4px 8px; }")
                                .arg(platform_.text.name(), platform_.background.lighter(125).name(),
                                     platform_.textSoft.name()));
        row->addWidget(list, 1);
        // `activated` fires only for a choice by the user, so setting the index during a rebuild
        // does not write the settings.
        connect(list, &QComboBox::activated, this, [this, list](int index) {
            runReported(selectTarget(list->itemData(index).toString()), this, kFacebookCardLogTag);
        });
    }
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshTargets"));
    refresh->setToolTip(QStringLiteral("Refresh list"));
    refresh->setIcon(QIcon(PaintedIcons::refresh(32, platform_.text)));
    refresh->setAutoRaise(true);
    refresh->setEnabled(enabled_ && !loadingTargets_);
    row->addWidget(refresh);
    connect(refresh, &QToolButton::clicked, this, [this] { runReported(loadTargets(), this, kFacebookCardLogTag); });
    return picker;
}

void FacebookConnectCard::addConnectedFace(QVBoxLayout* column) { column->addWidget(targetPicker()); }
