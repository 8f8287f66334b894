#pragma once

#include <QString>

#include <optional>

#include "app/services/api_service.h"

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
