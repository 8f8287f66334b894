#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

#include "app/services/multipart_file_data.h"

// The fields of a template, user template or agency frame upload. On an update only
// what is given changes; on a create the name, template JSON and keywords are always
// sent (empty when not given).
struct TemplateForm {
    std::optional<QString> name;
    std::optional<QString> templateJson;
    std::optional<qint64> subcategoryId;
    bool clearSubcategory = false; // update: sends an empty subcategory (wins over subcategoryId)
    std::optional<QString> chromaJson;
    std::optional<QString> keywords;
    std::optional<MultipartFileData> image; // the preview picture
    std::optional<MultipartFileData> gfx;   // the graphics file
};

// The fields of a subcategory upload.
struct SubcategoryForm {
    QString name;
    std::optional<int> sortOrder;
    std::optional<QString> eventDate; // "YYYY-MM-DD"; on an update absent clears the date
    bool showOnHome = false;
    QString keywords;
    std::optional<MultipartFileData> image;
};

// The filters of the administrator's user list; empty texts filter nothing.
struct UsersFilter {
    std::optional<int> page = 1;
    QString followupOutcome; // "interested", "callback", "no_answer", ...
    QString followupState;   // "has", "none", "due_today", "overdue", "upcoming"
    QString resellerFilter;
    QString joined;          // "today", ..., "range" (then with both dates)
    std::optional<QDate> joinedFrom;
    std::optional<QDate> joinedTo;
    QString language;
    QString country;
    QString profession;
    QString appVersion;
    QString role;
};

// The fields of a user update; only those given change (password and edition key only
// when non-empty).
struct UserUpdate {
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> password;
    std::optional<QString> role;
    std::optional<QString> resellerKey;
};

// The cloud storage the backend uploads files to. Empty key texts keep the stored keys.
struct StorageSettings {
    bool enabled = false;
    QString accountId;
    QString bucket;
    QString publicUrl;
    bool deleteLocal = false;
    QString accessKeyId;
    QString secretKey;
};

// Where a desktop release's file is: an outside address, a key in cloud storage, or
// the file itself.
struct ReleaseUpload {
    QString downloadUrl;
    QString cloudKey;
    qint64 cloudSize = 0;
    std::optional<MultipartFileData> file;
    QString sha256{}; // lower-case hex of the installer, sent last when given
};

// A logo fixed for an agency (or sub-agency) and its reporters.
struct AgencyLogo {
    double durationSeconds = 0;  // sent as whole milliseconds
    MultipartFileData image;
    bool isImage = true;         // a still picture, not a clip
    int minScale = 0;            // minimum size in percent, 0: none
    QString studioJson;          // the composite that made it
    std::optional<MultipartFileData> thumbnail; // "thumb.png"
};

// The four rights of a reporter.
struct ReporterRights {
    bool pcLoginAllowed = false;
    bool canMakeNews = false;
    bool canExportVideo = false;
    bool canSaveGallery = false;
};

// An edition record (reseller). On a create the optional fields go only when given; on
// an update every field goes, absent ones as null, and the key never.
struct ResellerRecord {
    QString name;
    QString appDisplayName;
    QString packageId;
    QString resellerKey; // fixed once created
    std::optional<QString> appId{};
    std::optional<QString> mailAppKey{};
    std::optional<QString> mailAppSecret{};
    std::optional<QString> themePrimaryHex{};
    std::optional<QString> featureFlagsJson{};
    std::optional<QString> companyName{};
    std::optional<QString> companyEmail{};
    std::optional<QString> companyAddress{};
    std::optional<QString> resellerMobile{};
    std::optional<QString> resellerWhatsapp{};
    std::optional<QString> playStoreUrl{};
    std::optional<QString> appStoreUrl{};
    QString resellerType = QStringLiteral("standard");
    bool status = true;
};

// One connected app of an edition.
struct ResellerIntegration {
    QString provider; // "google_drive", "youtube", "facebook"
    QString clientId;
    QString clientIdDev;
    QString clientSecret; // empty keeps the stored one
};
