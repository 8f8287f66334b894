/*
 * Gathers the fields and files of one multipart request through calls that return the form itself,
 * so they chain, and send passes both lists to the API service. The IfGiven calls add nothing for
 * an empty optional, so an absent value is left out of the request instead of going as empty text.
 */
#include "app/services/multipart_form.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// A repeated name is appended beside the earlier one, not put in its place.
MultipartForm& MultipartForm::field(const char* name, const QString& value)
{
    fields_.emplace_back(QString::fromLatin1(name), value);
    return *this;
}

MultipartForm& MultipartForm::field(const char* name, qint64 value)
{
    return field(name, QString::number(value));
}

MultipartForm& MultipartForm::fieldIfGiven(const char* name, const std::optional<QString>& value)
{
    return value ? field(name, *value) : *this;
}

MultipartForm& MultipartForm::fieldIfGiven(const char* name, const std::optional<qint64>& value)
{
    return value ? field(name, *value) : *this;
}

MultipartForm& MultipartForm::fileIfGiven(const char* name, const std::optional<MultipartFileData>& file)
{
    if (file)
        files_.emplace_back(QString::fromLatin1(name), *file);
    return *this;
}

MultipartForm& MultipartForm::imageAndGfx(const std::optional<MultipartFileData>& image,
                                          const std::optional<MultipartFileData>& gfx)
{
    return fileIfGiven("image", image).fileIfGiven("gfx", gfx);
}

QCoro::Task<ApiService::Json> MultipartForm::send(const QString& path, ApiService::TransferHooks hooks) const
{
    return ApiService::instance().multipart(path, files_, fields_, std::move(hooks));
}
