/*
 * Turns loosely typed JSON into texts, integers and flags, giving a neutral value where a field is
 * missing or of an unexpected type. The overloads that take a record and a key look the field up
 * through one helper and pass it to the overload that takes a value, so a missing field and a null
 * one read alike. No state is kept between calls.
 */
#include "app/services/admin_reply.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/services/network_error_handler.h"

namespace {
// Returns a reference into the record, or to one null that lives as long as the program; the
// result must not outlive the record.
const AdminReply::Json& adminReplyField(const AdminReply::Json& record, const char* key)
{
    static const AdminReply::Json kNull;
    if (!record.is_object())
        return kNull;
    const auto it = record.find(key);
    return it == record.end() ? kNull : *it;
}
} // namespace

bool AdminReply::ok(const Json& reply)
{
    return flag(reply, "status");
}

QString AdminReply::message(const Json& reply, const QString& fallback)
{
    const QString said = text(reply, "message");
    return said.isEmpty() ? fallback : said;
}

QString AdminReply::failureText(std::exception_ptr failure)
{
    return NetworkErrorHandler::friendly(failure);
}

QString AdminReply::text(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float() || value.is_boolean())
        return QString::fromStdString(value.dump());
    if (value.is_null())
        return QString();
    return QString::fromStdString(value.dump());
}

QString AdminReply::text(const Json& record, const char* key)
{
    return text(adminReplyField(record, key));
}

qint64 AdminReply::intByText(const Json& value)
{
    if (!value.is_string() && !value.is_number())
        return 0;
    bool parsed = false;
    // Goes by the printed form, so 12.0 prints as "12.0" and gives 0, as does a number beyond the
    // qint64 range.
    const qint64 n = text(value).toLongLong(&parsed, 10);
    return parsed ? n : 0;
}

qint64 AdminReply::intByText(const Json& record, const char* key)
{
    return intByText(adminReplyField(record, key));
}

qint64 AdminReply::intByTruncation(const Json& value)
{
    double n = 0;
    if (value.is_number()) {
        n = value.get<double>();
    } else if (value.is_string()) {
        bool parsed = false;
        n = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&parsed);
        if (!parsed)
            return 0;
    } else {
        return 0;
    }
    // Text such as "inf" parses as a double, but converting it to an integer would be undefined.
    if (!std::isfinite(n))
        return 0;
    // Cuts towards zero: -12.9 gives -12.
    return qint64(std::trunc(n));
}

bool AdminReply::flag(const Json& value)
{
    return value.is_boolean() && value.get<bool>();
}

bool AdminReply::flag(const Json& record, const char* key)
{
    return flag(adminReplyField(record, key));
}

AdminReply::Json AdminReply::objectsIn(const Json& reply, const char* key)
{
    Json list = Json::array();
    // For a reply that is not an object the end iterator stands in, so the list stays empty.
    const auto it = reply.is_object() ? reply.find(key) : reply.end();
    if (it != reply.end() && it->is_array())
        for (const Json& item : *it)
            if (item.is_object())
                list.push_back(item);
    return list;
}

bool AdminReply::oneFlag(const Json& record, const char* key)
{
    if (!record.is_object())
        return false;
    const auto it = record.find(key);
    if (it == record.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() == 1;
    // The text must match exactly: "1" counts, "true" and " 1" do not.
    return it->is_string() && it->get<std::string>() == "1";
}
