#include "app/services/project_package_reader.h"

#include <QDebug>
#include <QFile>

#include <stdexcept>

#include "app/services/project_export_service.h"
#include "app/utils/gzip_stream.h"
#include "app/utils/json_reader.h"

namespace {
using Json = nlohmann::ordered_json;

// A refusal with the sentence the user sees.
struct PackageRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void refusePackage(const QString& sentence) { throw PackageRefusal(sentence.toStdString()); }

void requireMagic(const QByteArray& head, const QString& displayName)
{
    if (head.size() < 8 || head.left(8) != QByteArray(ProjectExportService::kMagic))
        refusePackage(ProjectPackageReader::notValidMessage(displayName));
}

void requireInflated(GzipStream::Inflater::State state)
{
    if (state == GzipStream::Inflater::State::tooLarge)
        refusePackage(QString::fromLatin1(ProjectPackageReader::tooLargeMessage()));
    if (state != GzipStream::Inflater::State::finished)
        refusePackage(QString::fromLatin1(ProjectPackageReader::corruptedMessage()));
}

[[noreturn]] void refuseCorrupted() { refusePackage(QString::fromLatin1(ProjectPackageReader::corruptedMessage())); }

void refuseIfCancelled(const std::atomic<bool>* cancelled)
{
    if (cancelled && cancelled->load())
        refusePackage(QString::fromLatin1(ProjectPackageReader::cancelledMessage()));
}

Json parsePackageJson(const QByteArray& body, const QString& displayName)
{
    // The inflated body is capped already; the reader adds the nesting scan.
    JsonReadFailure failure;
    std::optional<Json> read = readJson(body, std::size_t(body.size()), &failure);
    if (!read) {
        qWarning().noquote() << "[ProjectPackage] package refused:" << failure.reason << failure.detail;
        refuseCorrupted();
    }
    Json package = std::move(*read);
    if (!package.is_object())
        refuseCorrupted();
    if (const auto v = package.find("version"); v != package.end() && !v->is_null()) {
        if (!v->is_number())
            refuseCorrupted();
        if (v->get<double>() > ProjectPackageReader::kSupportedVersion)
            refusePackage(ProjectPackageReader::newerVersionMessage(displayName));
    }
    return package;
}

// The entries of the package: its "projects" list, or the older single-project form.
std::vector<std::pair<Json, Json>> rawEntries(Json& package)
{
    std::vector<std::pair<Json, Json>> entries;
    auto take = [&entries](Json& holder) {
        if (!holder.is_object())
            refuseCorrupted();
        Json project = holder.contains("project") ? std::move(holder["project"]) : Json();
        Json files = holder.contains("files") && !holder["files"].is_null() ? std::move(holder["files"]) : Json::object();
        if (!project.is_object() || !files.is_object())
            refuseCorrupted();
        entries.emplace_back(std::move(project), std::move(files));
    };
    if (package.contains("projects")) {
        if (!package["projects"].is_array())
            refuseCorrupted();
        for (Json& entry : package["projects"])
            take(entry);
    } else {
        take(package);
    }
    return entries;
}

// Checks every carried file of every entry before any is decoded for use: one unsafe
// name refuses the whole package.
std::vector<PackageEntry> checkedEntries(std::vector<std::pair<Json, Json>> raw)
{
    for (const auto& [project, files] : raw) {
        for (const auto& [role, value] : files.items()) {
            if (!value.is_object())
                refuseCorrupted();
            const auto name = value.find("name");
            if (name != value.end() && !name->is_null() && !name->is_string())
                refuseCorrupted();
            if (!ProjectPackageReader::plainFileName(name != value.end() ? &*name : nullptr))
                refusePackage(QString::fromLatin1(ProjectPackageReader::unsafeNameMessage()));
            const auto data = value.find("data");
            if (data != value.end() && !data->is_null() && !data->is_string())
                refuseCorrupted();
        }
    }
    std::vector<PackageEntry> entries;
    entries.reserve(raw.size());
    for (auto& [project, files] : raw) {
        PackageEntry entry{std::move(project), {}};
        for (const auto& [role, value] : files.items()) {
            const auto data = value.find("data");
            if (data == value.end() || data->is_null() || data->get_ref<const std::string&>().empty())
                continue; // nothing carried under this role
            const std::string& text = data->get_ref<const std::string&>();
            auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                refuseCorrupted();
            const auto name = value.find("name");
            entry.files.push_back({role, *ProjectPackageReader::plainFileName(name != value.end() ? &*name : nullptr),
                                   std::move(decoded.decoded)});
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<PackageEntry> entriesOfBody(const QByteArray& body, const QString& displayName)
{
    Json package = parsePackageJson(body, displayName);
    return checkedEntries(rawEntries(package));
}

// One pass over the package file after its magic: each chunk is unmasked and fed to
// the inflater. A cancel or a file that grows while it is read stops the pass.
void inflateFile(QFile& file, const QByteArray& key, const PackageLimits& limits, GzipStream::Inflater& inflater,
                 const std::atomic<bool>* cancelled)
{
    if (!file.seek(8))
        refuseCorrupted();
    qint64 offset = 0;
    while (inflater.state() == GzipStream::Inflater::State::needsMore) {
        refuseIfCancelled(cancelled);
        QByteArray chunk = file.read(GzipStream::kChunkBytes);
        if (chunk.isEmpty())
            break;
        if (offset + chunk.size() > limits.maxFileBytes) // the file grew while it was read
            refusePackage(QString::fromLatin1(ProjectPackageReader::tooLargeMessage()));
        ProjectPackageReader::xorInPlace(chunk, key, offset);
        offset += chunk.size();
        inflater.feed(chunk);
    }
    refuseIfCancelled(cancelled);
    requireInflated(inflater.state());
}

QByteArray inflatedBodyOfFile(QFile& file, const QByteArray& key, const PackageLimits& limits, const QString& displayName,
                              const std::atomic<bool>* cancelled)
{
    if (file.size() > limits.maxFileBytes)
        refusePackage(QString::fromLatin1(ProjectPackageReader::tooLargeMessage()));
    requireMagic(file.read(8), displayName);
    // The body is measured first without keeping it: a bomb is refused as soon as it
    // passes the cap, in about one chunk of memory, and only a body within the cap is
    // inflated again and kept.
    GzipStream::Inflater measure(limits.maxBodyBytes, GzipStream::Inflater::Output::countOnly);
    inflateFile(file, key, limits, measure, cancelled);
    GzipStream::Inflater inflater(limits.maxBodyBytes);
    inflateFile(file, key, limits, inflater, cancelled);
    return inflater.takeOutput();
}
} // namespace

void ProjectPackageReader::xorInPlace(QByteArray& bytes, const QByteArray& key, qint64 offset)
{
    char* data = bytes.data();
    const qsizetype keyLength = key.size();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = char(data[i] ^ key[(offset + i) % keyLength]);
}

QString ProjectPackageReader::notValidMessage(const QString& displayName)
{
    return QStringLiteral("Not a valid %1 project file").arg(displayName);
}

QString ProjectPackageReader::newerVersionMessage(const QString& displayName)
{
    return QStringLiteral("This project was created with a newer version of %1. Please update the app.").arg(displayName);
}

std::optional<QString> ProjectPackageReader::plainFileName(const nlohmann::ordered_json* name)
{
    if (!name || !name->is_string() || name->get_ref<const std::string&>().empty())
        return QStringLiteral("file");
    const std::string& text = name->get_ref<const std::string&>();
    if (text == "." || text == ".." || text.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return std::nullopt;
    return QString::fromStdString(text);
}

PackageContents ProjectPackageReader::read(const QString& path, const QByteArray& key, const PackageLimits& limits,
                                           const QString& displayName, const std::atomic<bool>* cancelled)
{
    PackageContents contents;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            refusePackage(QStringLiteral("The package could not be opened: %1").arg(file.errorString()));
        const QByteArray body = inflatedBodyOfFile(file, key, limits, displayName, cancelled);
        contents.entries = entriesOfBody(body, displayName);
        refuseIfCancelled(cancelled);
    } catch (const std::exception& e) {
        contents.error = QString::fromUtf8(e.what());
        contents.entries.clear();
    }
    return contents;
}

nlohmann::ordered_json ProjectPackageReader::decodeBytes(const QByteArray& fileBytes, const QByteArray& key,
                                                         const PackageLimits& limits, const QString& displayName)
{
    if (fileBytes.size() > limits.maxFileBytes)
        refusePackage(QString::fromLatin1(tooLargeMessage()));
    requireMagic(fileBytes, displayName);
    GzipStream::Inflater inflater(limits.maxBodyBytes);
    QByteArray body = fileBytes.mid(8);
    xorInPlace(body, key, 0);
    inflater.feed(body);
    requireInflated(inflater.state());
    return parsePackageJson(inflater.takeOutput(), displayName);
}
