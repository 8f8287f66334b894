#include "app/services/reseller_server_config.h"

#include <nlohmann/json.hpp>

#include "app/config/reseller_registry.h"

namespace {

QString fromView(std::string_view v)
{
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

} // namespace

std::optional<QString> ResellerServerConfig::textOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

ResellerServerConfig ResellerServerConfig::fromJson(const Json& object)
{
    const ResellerConfig& edition = ResellerRegistry::current();
    ResellerServerConfig c;
    c.key = textOf(object, "key").value_or(fromView(edition.key));
    c.name = textOf(object, "name").value_or(fromView(edition.label));
    c.appDisplayName = textOf(object, "app_display_name").value_or(fromView(edition.displayName));
    c.themePrimaryHex = textOf(object, "theme_primary_hex");
    auto flags = object.is_object() ? object.find("feature_flags") : object.end();
    c.featureFlags = std::make_shared<const Json>(
        object.is_object() && flags != object.end() && flags->is_object() ? *flags : Json::object());
    c.resellerType = textOf(object, "reseller_type").value_or(QStringLiteral("standard"));
    c.companyName = textOf(object, "company_name");
    c.companyEmail = textOf(object, "company_email");
    c.companyAddress = textOf(object, "company_address");
    c.resellerMobile = textOf(object, "reseller_mobile");
    c.resellerWhatsapp = textOf(object, "reseller_whatsapp");
    c.playStoreUrl = textOf(object, "play_store_url");
    c.appStoreUrl = textOf(object, "app_store_url");
    c.jqSecret = textOf(object, "jq_secret").value_or(QString());
    c.updatedAt = textOf(object, "updated_at");
    return c;
}

ResellerServerConfig::Json ResellerServerConfig::toJson() const
{
    auto opt = [](const std::optional<QString>& v) -> Json { return v ? Json(v->toStdString()) : Json(); };
    Json j = Json::object();
    j["key"] = key.toStdString();
    j["name"] = name.toStdString();
    j["app_display_name"] = appDisplayName.toStdString();
    j["theme_primary_hex"] = opt(themePrimaryHex);
    j["feature_flags"] = featureFlags ? *featureFlags : Json::object();
    j["reseller_type"] = resellerType.toStdString();
    j["company_name"] = opt(companyName);
    j["company_email"] = opt(companyEmail);
    j["company_address"] = opt(companyAddress);
    j["reseller_mobile"] = opt(resellerMobile);
    j["reseller_whatsapp"] = opt(resellerWhatsapp);
    j["play_store_url"] = opt(playStoreUrl);
    j["app_store_url"] = opt(appStoreUrl);
    j["jq_secret"] = jqSecret.toStdString();
    j["updated_at"] = opt(updatedAt);
    return j;
}
