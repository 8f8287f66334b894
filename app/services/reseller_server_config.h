#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <memory>
#include <optional>

// The edition's configuration as the backend keeps it for the build's edition key.
struct ResellerServerConfig {
    using Json = nlohmann::ordered_json;

    QString key;
    QString name;
    QString appDisplayName;
    std::optional<QString> themePrimaryHex;
    std::shared_ptr<const Json> featureFlags; // always an object
    QString resellerType = QStringLiteral("standard");
    std::optional<QString> companyName;
    std::optional<QString> companyEmail;
    std::optional<QString> companyAddress;
    std::optional<QString> resellerMobile;
    std::optional<QString> resellerWhatsapp;
    std::optional<QString> playStoreUrl;
    std::optional<QString> appStoreUrl;
    QString jqSecret; // the edition's project secret; never written to a plain file
    std::optional<QString> updatedAt;

    // Every field from the object; missing key, name and display name from the
    // build's edition record. Values are taken as their text form.
    static ResellerServerConfig fromJson(const Json& object);
    // The same keys in the same order; absent values as null.
    Json toJson() const;

    // The text form of a JSON value, nothing for null or missing.
    static std::optional<QString> textOf(const Json& object, const char* key);
};
