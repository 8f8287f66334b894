#include "app/services/project_export_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <stdexcept>

#include "app/models/project_model.h"
#include "app/services/app_dirs.h"
#include "app/services/global_logo_state.h"
#include "app/services/settings_service.h"

namespace {
using Json = ProjectExportService::Json;

QByteArray gzip(const QByteArray& input)
{
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("Could not start compressing the package");
    QByteArray out(int(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const auto written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("Could not compress the package");
    out.truncate(int(written));
    return out;
}

QByteArray gunzip(const QByteArray& input)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        throw std::runtime_error("Corrupted project file");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    QByteArray out;
    char chunk[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_OK || status == Z_STREAM_END)
            out.append(chunk, int(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END)
        throw std::runtime_error("Corrupted project file");
    return out;
}

// {"name", "data"} of a carried file, or null when no file is there.
Json bundleFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    const QString name = path.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
    return Json{{"name", name.toStdString()}, {"data", file.readAll().toBase64().toStdString()}};
}

Json carriedFiles(const ProjectModel& project)
{
    Json files = Json::object();
    const GlobalLogoState& logo = GlobalLogoState::instance();
    if (logo.logoPath)
        if (Json f = bundleFile(*logo.logoPath); !f.is_null())
            files["logo"] = std::move(f);
    if (logo.logoThumbnailPath)
        if (Json f = bundleFile(*logo.logoThumbnailPath); !f.is_null())
            files["logo_thumb"] = std::move(f);
    for (size_t i = 0; i < project.lbandItems.size(); ++i)
        if (Json f = bundleFile(project.lbandItems[i].filePath); !f.is_null())
            files["lband_" + std::to_string(i)] = std::move(f);
    return files;
}

// "<exports>/<prefix><ms>.ntd", one millisecond later while that name is taken.
QString freePackagePath(const QString& dir, const QString& prefix)
{
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString path;
    do
        path = dir + QLatin1Char('/') + prefix + QString::number(ms++) + QStringLiteral(".ntd");
    while (QFileInfo::exists(path));
    return path;
}

void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
}
} // namespace

QString ProjectExportService::cleanName(const QString& name)
{
    QString kept;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool asciiWord = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (asciiWord || c.isSpace())
            kept += c;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return kept.replace(spaces, QStringLiteral("_"));
}

QByteArray ProjectExportService::defaultKey() { return QByteArrayLiteral("TarnwickPkg2024"); }

QCoro::Task<QByteArray> ProjectExportService::packageKey()
{
    std::optional<QString> stored = co_await SettingsService::readRaw(QString::fromLatin1(kKeySetting));
    if (stored && stored->toUtf8().size() == kKeyLength)
        co_return stored->toUtf8();
    co_return defaultKey();
}

QByteArray ProjectExportService::xorTransform(const QByteArray& bytes, const QByteArray& key)
{
    QByteArray out(bytes);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ key[i % key.size()]);
    return out;
}

QByteArray ProjectExportService::encodePackage(const Json& package, const QByteArray& key)
{
    const std::string text = package.dump();
    return QByteArray(kMagic) + xorTransform(gzip(QByteArray::fromStdString(text)), key);
}

ProjectExportService::Json ProjectExportService::decodePackage(const QByteArray& fileBytes, const QByteArray& key)
{
    if (fileBytes.size() < 8 || fileBytes.left(8) != QByteArray(kMagic))
        throw std::runtime_error("Not a valid project file");
    const QByteArray text = gunzip(xorTransform(fileBytes.mid(8), key));
    Json package = Json::parse(text.toStdString(), nullptr, false);
    if (!package.is_object())
        throw std::runtime_error("Corrupted project file");
    return package;
}

ProjectExportService::Json ProjectExportService::packageJson(const ProjectModel& project)
{
    Json entry = {{"project", project.toJson()}, {"files", carriedFiles(project)}};
    return Json{{"version", 1},
                {"exported_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                {"projects", Json::array({std::move(entry)})}};
}

QCoro::Task<QString> ProjectExportService::exportSingleProject(const ProjectModel& project)
{
    // Everything the package holds is taken before the first wait: the caller's project
    // may change while the key and the folder are looked up.
    const Json package = packageJson(project);
    QString prefix = cleanName(project.name);
    prefix = (prefix.isEmpty() ? QStringLiteral("project") : prefix) + QStringLiteral("__");
    const QByteArray key = co_await packageKey();
    const QString dir = co_await AppDirs::filesSubDir(QStringLiteral("exports"));
    const QString path = freePackagePath(dir, prefix);
    writeWhole(path, encodePackage(package, key));
    co_return path;
}
