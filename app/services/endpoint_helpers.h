#pragma once

// Small helpers shared by the endpoint operations of the session service. A JSON body
// holds exactly the keys its operation lists, in that order (ordered_json keeps
// insertion order). Only endpoint sources include this.
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFile>
#include <QString>

#include <optional>
#include <vector>

#include "app/services/api_service.h"
#include "app/services/network_failure.h"

namespace endpoint {

using Json = nlohmann::ordered_json;

inline std::string text(const QString& value)
{
    return value.toStdString();
}

inline void putIfGiven(Json& body, const char* key, const std::optional<QString>& value)
{
    if (value)
        body[key] = value->toStdString();
}

template <typename T>
void putIfGiven(Json& body, const char* key, const std::optional<T>& value)
{
    if (value)
        body[key] = *value;
}

inline Json idList(const std::vector<qint64>& ids)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

// True when a reply carries "status": true.
inline bool statusTrue(const Json& reply)
{
    auto it = reply.find("status");
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// A flag as the endpoints' forms take it.
inline QString yesNo(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

inline Json object()
{
    return Json::object();
}

inline ApiService& api()
{
    return ApiService::instance();
}

// "<path><decimal id>".
inline QString withId(const char* path, qint64 id)
{
    return QLatin1String(path) + QString::number(id);
}

// A POST whose body is one key.
template <typename T>
QCoro::Task<Json> postOne(const char* path, const char* key, const T& value)
{
    Json body = object();
    body[key] = value;
    return api().post(QLatin1String(path), std::move(body));
}

inline QCoro::Task<Json> postIds(const char* path, const std::vector<qint64>& ids)
{
    return postOne(path, "ids", idList(ids));
}

// The file name after the last slash or backslash of a path.
inline QString fileNameOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The whole file as one upload part named after it; raises NetworkFailure when it
// cannot be read (before any request is made).
inline MultipartFileData wholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NetworkFailure(NetworkFailure::Kind::File, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return MultipartFileData{fileNameOf(path), file.readAll()};
}

} // namespace endpoint
