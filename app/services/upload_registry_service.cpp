/*
 * Keeps a JSON registry of finished uploads on disk and answers lookups by project id. Saving
 * hands AtomicJsonFile a callback that edits the parsed registry in place, while reading parses
 * the file afresh on each call, so no copy is held in memory between calls. The has check is a get
 * whose entry is thrown away. Exceptions are caught inside the coroutines: a failed save is only
 * logged, and a failed read looks the same as a missing entry.
 */
#include "app/services/upload_registry_service.h"

#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

QString UploadRegistryService::path()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_upload_registry.json");
}

// The arguments are taken by value because the coroutine can outlive the caller's expressions
// while it is suspended.
QCoro::Task<void> UploadRegistryService::save(QString projectId, UploadRegistryEntry entry)
{
    try {
        // Key and value are built before the update starts, so an entry that fails to serialise
        // throws here and the update is never requested.
        const std::string key = projectId.toStdString();
        const nlohmann::ordered_json value = entry.toJson();
        auto updating = AtomicJsonFile::update(
            path(),
            [key, value](nlohmann::ordered_json& registry) {
                if (!registry.is_object())
                    registry = nlohmann::ordered_json::object();
                // Adds the key or replaces its whole value; other projects' entries stay as they
                // were.
                registry[key] = value;
                return true;
            },
            AtomicJsonFile::Shape::Object);
        if (!co_await updating)
            qWarning().noquote() << "[UploadRegistry] save failed:" << AtomicJsonFile::lastError(path());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UploadRegistry] save failed:" << e.what();
    }
}

QCoro::Task<std::optional<UploadRegistryEntry>> UploadRegistryService::get(QString projectId)
{
    try {
        auto reading = AtomicJsonFile::read(path(), AtomicJsonFile::Shape::Object);
        const nlohmann::ordered_json registry = co_await reading;
        const std::string key = projectId.toStdString();
        // The order matters: the registry is const, and operator[] on a const object must not be
        // given a missing key, so contains has to pass first.
        if (!registry.is_object() || !registry.contains(key) || !registry[key].is_object())
            co_return std::nullopt;
        co_return UploadRegistryEntry::fromJson(registry[key]);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> UploadRegistryService::has(QString projectId)
{
    auto getting = get(projectId);
    const auto entry = co_await getting;
    co_return entry.has_value();
}
