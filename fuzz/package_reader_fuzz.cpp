// Backup packages on any bytes: the reader answers the entries or a refusal sentence,
// never crashes. The input is taken as the package's plain JSON body half of the time
// (gzipped and masked here, so the fuzzer reaches the JSON checks) and as the package
// file itself otherwise (magic, mask, gzip).
#include <unistd.h>

#include <QByteArray>
#include <QString>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/services/project_package_reader.h"
#include "fuzz_scratch.h"

namespace {

std::string gPackagePath;

// The 15-byte key every build shares by default (what a package from elsewhere uses).
QByteArray packageKey() { return QByteArrayLiteral("TarnwickPkg2024"); }

QByteArray gzipped(const QByteArray& text)
{
    z_stream stream{};
    deflateInit2(&stream, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gPackagePath = fuzzScratchFolder("/tmp/fuzz-package-") + "/package.ntd";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray file;
    if (data[0] & 1) {
        QByteArray body = gzipped(input);
        ProjectPackageReader::xorInPlace(body, packageKey(), 0);
        file = QByteArray("TWKKPRO1") + body;
    } else {
        file = input;
    }
    writeFuzzFile(gPackagePath, file.constData(), size_t(file.size()));
    // Caps small enough that a bomb is reached quickly.
    const PackageLimits limits{1 << 20, 4 << 20};
    const PackageContents contents = ProjectPackageReader::read(QString::fromStdString(gPackagePath), packageKey(),
                                                                limits, QStringLiteral("Fuzz"));
    if (!contents.error.isEmpty() && !contents.entries.empty())
        std::abort(); // a refusal carries nothing
    return 0;
}
