// A backup package that inflates past the body cap (a gzip bomb): how long the reader
// takes to refuse it and the process's peak memory meanwhile. The bomb is 600 MiB of
// one letter inside a JSON string, about 600 KiB once compressed; the default caps
// hold (1 GiB file, 512 MiB body). Run by hand: build/bin/package_bomb_bench
#include <sys/resource.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <chrono>
#include <cstdio>

#include "app/services/project_export_service.h"
#include "app/services/project_package_reader.h"

namespace {

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The package file: magic, then the masked gzip of the body, written piece by piece so
// the bench itself never holds the inflated body.
bool writeBomb(const QString& path, qint64 letters)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(ProjectExportService::kMagic, 8);
    const QByteArray key = ProjectExportService::defaultKey();
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    const QByteArray head(R"({"version":1,"projects":[],"pad":")");
    const QByteArray fill(1 << 20, 'A');
    const QByteArray tail(R"("})");
    QByteArray out(1 << 16, Qt::Uninitialized);
    qint64 offset = 0;
    auto feed = [&](const QByteArray& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = uInt(in.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            QByteArray piece = out.left(out.size() - qsizetype(stream.avail_out));
            ProjectPackageReader::xorInPlace(piece, key, offset);
            offset += piece.size();
            file.write(piece);
        } while (stream.avail_out == 0);
    };
    feed(head, Z_NO_FLUSH);
    for (qint64 written = 0; written < letters; written += fill.size())
        feed(fill, Z_NO_FLUSH);
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QStringLiteral("/tmp/package_bomb_bench.ntd");
    if (!writeBomb(path, qint64(600) << 20)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("package file: %lld bytes\n", QFile(path).size());
    const long before = peakKiB();
    const auto start = std::chrono::steady_clock::now();
    const PackageContents contents = ProjectPackageReader::read(
        path, ProjectExportService::defaultKey(),
        PackageLimits{ProjectExportService::kDefaultMaxFileBytes, ProjectExportService::kDefaultMaxBodyBytes},
        QStringLiteral("Bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("answer: \"%s\"\n", qPrintable(contents.error));
    std::printf("refused after %.2f s; peak memory %ld KiB (%ld KiB before reading)\n", seconds, peakKiB(), before);
    QFile::remove(path);
    return 0;
}
