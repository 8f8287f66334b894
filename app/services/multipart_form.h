#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/services/api_service.h"

// The text fields and file parts of one multipart request to the backend, each kept in
// the order it was added. Every file part goes as "application/octet-stream"; numbers
// go as decimal text.
class MultipartForm {
public:
    MultipartForm& field(const char* name, const QString& value);
    MultipartForm& field(const char* name, qint64 value);
    MultipartForm& fieldIfGiven(const char* name, const std::optional<QString>& value);
    MultipartForm& fieldIfGiven(const char* name, const std::optional<qint64>& value);
    MultipartForm& fileIfGiven(const char* name, const std::optional<MultipartFileData>& file);
    // The preview picture always goes before the graphics file.
    MultipartForm& imageAndGfx(const std::optional<MultipartFileData>& image,
                               const std::optional<MultipartFileData>& gfx);

    const ApiService::FormFields& fields() const { return fields_; }
    const ApiService::FileParts& files() const { return files_; }

    // One ApiService::multipart request with these fields and parts.
    QCoro::Task<ApiService::Json> send(const QString& path, ApiService::TransferHooks hooks = {}) const;

private:
    ApiService::FormFields fields_;
    ApiService::FileParts files_;
};
