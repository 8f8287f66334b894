// The account endpoints of the session service: password recovery and change, profile
// and locale, account deletion and the content version.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"

using endpoint::putIfGiven;
using endpoint::statusTrue;

namespace {

using Json = AuthService::Json;

} // namespace

QCoro::Task<Json> AuthService::forgotPassword(QString email)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    co_return co_await ApiService::instance().post(QStringLiteral("auth/forgot_password"), std::move(body));
}

QCoro::Task<Json> AuthService::resetPassword(QString email, QString newPassword, QString code)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["otp"] = code.toStdString();
    body["new_password"] = newPassword.toStdString();
    co_return co_await ApiService::instance().post(QStringLiteral("auth/reset_password"), std::move(body));
}

QCoro::Task<Json> AuthService::changePassword(QString currentPassword, QString newPassword)
{
    Json body = Json::object();
    body["current_password"] = currentPassword.toStdString();
    body["new_password"] = newPassword.toStdString();
    Json reply = co_await ApiService::instance().post(QStringLiteral("auth/password"), std::move(body));
    if (statusTrue(reply) && user_) {
        Json user = *user_;
        user["must_change_password"] = false;
        setUser(std::make_shared<const Json>(user));
        co_await cacheAuthData(user);
    }
    co_return reply;
}

QCoro::Task<void> AuthService::takeUserFromReply(const Json& reply)
{
    if (!statusTrue(reply))
        co_return;
    auto it = reply.find("user");
    if (it == reply.end() || !it->is_object())
        co_return;
    setUser(std::make_shared<const Json>(*it));
    co_await cacheAuthData(*it);
}

QCoro::Task<Json> AuthService::updateProfile(std::optional<QString> name, std::optional<QString> phone)
{
    Json body = Json::object();
    putIfGiven(body, "name", name);
    putIfGiven(body, "phone", phone);
    Json reply = co_await ApiService::instance().post(QStringLiteral("auth/update"), std::move(body));
    co_await takeUserFromReply(reply);
    co_return reply;
}

QCoro::Task<Json> AuthService::updateLocale(LocaleUpdate locale)
{
    Json body = Json::object();
    putIfGiven(body, "country", locale.country);
    putIfGiven(body, "country_code", locale.countryCode);
    putIfGiven(body, "profile_state_name", locale.stateName);
    putIfGiven(body, "profile_state_code", locale.stateCode);
    putIfGiven(body, "preferred_language", locale.preferredLanguage);
    putIfGiven(body, "profession", locale.profession);
    if (locale.postPlatforms)
        body["post_platforms"] = *locale.postPlatforms;
    putIfGiven(body, "channel_name", locale.channelName);
    putIfGiven(body, "social_youtube", locale.socialYoutube);
    putIfGiven(body, "social_facebook", locale.socialFacebook);
    putIfGiven(body, "social_other", locale.socialOther);
    Json reply = co_await ApiService::instance().post(QStringLiteral("auth/locale_update"), std::move(body));
    co_await takeUserFromReply(reply);
    co_return reply;
}

QCoro::Task<Json> AuthService::requestAccountDeletion(QString reason)
{
    Json body = Json::object();
    const QString trimmed = reason.trimmed();
    if (!trimmed.isEmpty())
        body["reason"] = trimmed.toStdString();
    co_return co_await ApiService::instance().post(QStringLiteral("account/request_delete"), std::move(body));
}

QCoro::Task<Json> AuthService::getContentVersion()
{
    co_return co_await ApiService::instance().get(QStringLiteral("content_version"));
}

QCoro::Task<Json> AuthService::refreshAppContent()
{
    Json body = Json::object();
    co_return co_await ApiService::instance().post(QStringLiteral("admin/refresh_content"), std::move(body));
}
