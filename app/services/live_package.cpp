#include "app/services/live_package.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/config/env.h"
#include "app/services/live_package_paths.h"
#include "app/services/live_package_writer.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kLivePackageTag = QStringLiteral("LivePackage");

void livePackageStderr(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

// Replaces every local file the data names by a reference, collecting the files to pack.
class LivePackageWalker {
public:
    QStringList files;

    Json walk(const Json& value, bool keepVideos)
    {
        if (value.is_object()) {
            const auto type = value.find("type");
            const bool videoWindow = type != value.end() && type->is_string() && *type == "video" &&
                                     value.contains("audioOn");
            // The keys are the source's, each once: appended, not looked up, since the
            // ordered map finds a key by walking all of them (a large object took
            // minutes).
            Json out = Json::object();
            auto& members = out.get_ref<Json::object_t&>();
            members.reserve(value.size());
            for (auto it = value.begin(); it != value.end(); ++it) {
                const std::string& key = it.key();
                if (videoWindow && (key == "path" || key == "clips"))
                    members.emplace_back(key, it.value());
                else
                    members.emplace_back(key, walk(it.value(), keepVideos || key == "presetVideo" || key == "variables"));
            }
            return out;
        }
        if (value.is_array()) {
            Json out = Json::array();
            for (const Json& element : value)
                out.push_back(walk(element, keepVideos));
            return out;
        }
        if (!value.is_string())
            return value;
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        if (!LivePackagePaths::looksLikePath(text))
            return value;
        if (keepVideos && LivePackagePaths::isVideoExt(LivePackagePaths::extOf(text)))
            return value;
        // One file under any spelling ("./", links) is packed once; files that differ
        // only in letter case are different files here.
        const QFileInfo info(text);
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
            return value;
        auto found = index_.constFind(canonical);
        if (found == index_.constEnd()) {
            found = index_.insert(canonical, int(files.size()));
            files.append(canonical);
        }
        return (QLatin1String(LivePackageReader::kReferencePrefix) + QString::number(*found)).toStdString();
    }

private:
    QHash<QString, int> index_;
};

// A folder of its own for one import: "<ms>", stepping past names that exist.
QString livePackageFreshFolder(QString* error)
{
    namespace fs = std::filesystem;
    const QString root = LivePackage::importRoot();
    if (!QDir().mkpath(root)) {
        *error = QStringLiteral("cannot create ") + root;
        return QString();
    }
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    for (qint64 n = 0; n < 1000; ++n) {
        const QString folder = root + QLatin1Char('/') + QString::number(ms + n);
        std::error_code ec;
        if (fs::create_directory(fs::path(QFile::encodeName(folder).toStdString()), ec))
            return folder;
        if (ec) {
            *error = QStringLiteral("cannot create ") + folder + QStringLiteral(": ") +
                     QString::fromStdString(ec.message());
            return QString();
        }
    }
    *error = QStringLiteral("no free import folder");
    return QString();
}

void livePackageRemoveFolder(const QString& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
}

} // namespace

QString LivePackage::safeName(const QString& name)
{
    QString out = name.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Tabs and line breaks are white space and fold into one blank below.
        if ((u < 32 && !c.isSpace()) || u == u'<' || u == u'>' || u == u':' || u == u'"' || u == u'/' || u == u'\\' || u == u'|' ||
            u == u'?' || u == u'*')
            c = QLatin1Char('_');
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    out.replace(spaces, QStringLiteral(" "));
    out = out.trimmed();
    if (out.isEmpty())
        return QStringLiteral("Untitled");
    return out.left(80);
}

QByteArray LivePackage::key()
{
    const QByteArray phrase = Env::livePackagePassPhrase().toUtf8();
    QByteArray digest(32, '\0');
    unsigned int size = 0;
    if (EVP_Digest(phrase.constData(), std::size_t(phrase.size()), reinterpret_cast<unsigned char*>(digest.data()),
                   &size, EVP_sha256(), nullptr) != 1 ||
        size != 32)
        return QByteArray();
    return digest;
}

QString LivePackage::importRoot()
{
    return AppDirs::files() + QStringLiteral("/live_import");
}

void LivePackage::discard(const LivePackageData& package)
{
    if (!package.folder.isEmpty() && LivePackagePaths::isWithin(package.folder, importRoot()) &&
        QDir::cleanPath(package.folder) != QDir::cleanPath(importRoot()))
        livePackageRemoveFolder(package.folder);
}

std::optional<LivePackagePeek> LivePackage::peek(const QString& path)
{
    return LivePackageReader::peek(path);
}

QCoro::Task<bool> LivePackage::write(Json data, int kind, QString name, QString target)
{
    try {
        LivePackageWalker walker;
        LivePackageWriter::Job job;
        job.data = walker.walk(data, false);
        job.files = walker.files;
        job.target = target;
        job.kind = kind;
        job.name = name;
        job.key = key();
        job.createdMs = QDateTime::currentMSecsSinceEpoch();
        QFuture<QString> packing = QtConcurrent::run([job = std::move(job)] { return LivePackageWriter::pack(job); });
        const QString error = co_await packing;
        if (!error.isEmpty()) {
            livePackageStderr(QStringLiteral("[mbvk] export failed: ") + target + QStringLiteral(" :: ") + error);
            co_return false;
        }
        co_return true;
    } catch (const std::exception& e) {
        livePackageStderr(QStringLiteral("[mbvk] export failed: ") + target + QStringLiteral(" :: ") +
                          QString::fromUtf8(e.what()));
    }
    co_return false;
}

QCoro::Task<std::optional<LivePackageData>> LivePackage::read(QString path)
{
    QString error;
    const QString folder = livePackageFreshFolder(&error);
    if (folder.isEmpty()) {
        livePackageStderr(QStringLiteral("[mbvk] import failed: ") + path + QStringLiteral(" :: ") + error);
        co_return std::nullopt;
    }
    const QStringList ownFolders = {AppDirs::files(), AppDirs::cache()};
    // Handed back through a pointer: a future gives its result as a copy, which would
    // build the whole manifest a second time beside the first.
    QFuture<std::shared_ptr<LivePackageReader::Outcome>> unpacking = QtConcurrent::run([path, folder, k = key(), ownFolders] {
        return std::make_shared<LivePackageReader::Outcome>(LivePackageReader::unpack(path, folder, k, ownFolders));
    });
    const std::shared_ptr<LivePackageReader::Outcome> unpacked = co_await unpacking;
    LivePackageReader::Outcome& outcome = *unpacked;
    if (!outcome.result) {
        livePackageRemoveFolder(folder);
        if (!outcome.error.isEmpty())
            livePackageStderr(QStringLiteral("[mbvk] import failed: ") + path + QStringLiteral(" :: ") +
                              outcome.error);
        co_return std::nullopt;
    }
    const bool empty = outcome.result->files == 0;
    if (empty)
        QDir().rmdir(folder);
    AppLogger::info(kLivePackageTag, QStringLiteral("imported %1: %2 files, %3 outside paths cleared")
                                         .arg(QFileInfo(path).fileName())
                                         .arg(outcome.result->files)
                                         .arg(outcome.result->clearedPaths));
    co_return LivePackageData{outcome.result->name, std::move(outcome.result->data), empty ? QString() : folder};
}
