/*
 * Builds a live package beside its target and puts it in place with one rename. It first collects
 * lengths and checks sizes, key and cipher, and only then creates the output, so those failures
 * write nothing. The fixed part, header and counter go out plain; the manifest and the files pass
 * through one cipher in exactly the order the reader consumes them. Failures of any step meet in
 * the handlers of the packing method, which remove the partial file and return the reason.
 */
#include "app/services/live_package_writer.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/services/live_package_cipher.h"
#include "app/services/live_package_paths.h"
#include "app/services/live_package_reader.h"

using Json = nlohmann::ordered_json;

namespace {

struct LivePackageWriteFailure {
    QString reason;
};

// Lowest byte first whatever the machine's byte order, the inverse of livePackageU32 in the
// reader: 256 is stored as 00 01 00 00.
void livePackagePutU32(unsigned char* p, std::uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

// The rename itself is durable only once the folder's entry is on disk.
void livePackageSyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures are ignored here, since the rename has already happened and the package is complete
    // under its name.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Counts a partial write as a failure, because any missing byte would shift all that follows it.
void livePackageWrite(QFile& out, const unsigned char* data, std::int64_t size)
{
    if (out.write(reinterpret_cast<const char*>(data), size) != size)
        throw LivePackageWriteFailure{QStringLiteral("cannot write: ") + out.errorString()};
}

} // namespace

QString LivePackageWriter::pack(const Job& job)
{
    // Lies in the same folder as the target, so the rename stays within one file system, which it
    // needs to be atomic.
    const QString partPath = job.target + QStringLiteral(".part");
    QFile out(partPath);
    try {
        if (job.key.size() != LivePackageCipher::kKeyBytes)
            throw LivePackageWriteFailure{QStringLiteral("bad key")};
        // Lengths are fixed here because the manifest that states them is written before the files
        // are read; the copy loop must produce exactly these counts.
        std::vector<std::int64_t> lengths;
        Json entries = Json::array();
        for (int i = 0; i < job.files.size(); ++i) {
            const QFileInfo info(job.files.at(i));
            if (!info.isFile())
                throw LivePackageWriteFailure{QStringLiteral("cannot read the length of ") + job.files.at(i)};
            lengths.push_back(info.size());
            // "n" is the position in job.files, so the references in the data have to use the same
            // zero-based index.
            entries.push_back(Json{{"n", i},
                                   {"ext", LivePackagePaths::extOf(job.files.at(i)).toStdString()},
                                   {"len", info.size()}});
        }
        // dump() throws on text that is not valid UTF-8; the second handler below turns that into
        // the returned reason.
        const std::string manifest = Json{{"data", job.data}, {"files", entries}}.dump();
        const std::string header = Json{{"name", job.name.toStdString()},
                                        {"kind", job.kind},
                                        {"createdMs", job.createdMs},
                                        {"files", job.files.size()}}
                                       .dump();
        // The same caps the reader applies, so a package it would refuse for its size is not
        // produced.
        if (header.size() > LivePackageReader::kMaxHeaderBytes)
            throw LivePackageWriteFailure{QStringLiteral("name too long")};
        if (manifest.size() > LivePackageReader::kMaxManifestBytes)
            throw LivePackageWriteFailure{QStringLiteral("data too large")};

        unsigned char counter[LivePackageCipher::kCounterBytes];
        // A fresh counter block for each package: in counter mode, two packages with the same key
        // and counter would share one key stream.
        if (RAND_bytes(counter, sizeof counter) != 1)
            throw LivePackageWriteFailure{QStringLiteral("no random bytes")};
        unsigned char key[LivePackageCipher::kKeyBytes];
        std::memcpy(key, job.key.constData(), sizeof key);
        LivePackageCipher cipher(key, counter);
        if (!cipher.ok())
            throw LivePackageWriteFailure{QStringLiteral("cipher unavailable")};

        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw LivePackageWriteFailure{QStringLiteral("cannot create ") + partPath + QStringLiteral(": ") +
                                          out.errorString()};
        // Bytes 4-5 hold version 1, 6-7 the kind and 8-11 the header length. A kind of 258 is
        // stored as 2, 1.
        unsigned char fixed[12] = {'M', 'B', 'V', 'K', 1, 0, 0, 0, 0, 0, 0, 0};
        fixed[6] = job.kind & 0xFF;
        fixed[7] = (job.kind >> 8) & 0xFF;
        livePackagePutU32(fixed + 8, std::uint32_t(header.size()));
        livePackageWrite(out, fixed, 12);
        livePackageWrite(out, reinterpret_cast<const unsigned char*>(header.data()), std::int64_t(header.size()));
        livePackageWrite(out, counter, sizeof counter);

        // Length and manifest are enciphered together, so the key stream advances by 4 + M bytes,
        // as it does in the reader's separate steps.
        std::vector<unsigned char> piece(std::size_t(4) + manifest.size());
        livePackagePutU32(piece.data(), std::uint32_t(manifest.size()));
        std::memcpy(piece.data() + 4, manifest.data(), manifest.size());
        cipher.apply(piece.data(), piece.size());
        livePackageWrite(out, piece.data(), std::int64_t(piece.size()));

        piece.assign(std::size_t(LivePackageReader::kPieceBytes), 0);
        for (int i = 0; i < job.files.size(); ++i) {
            QFile in(job.files.at(i));
            if (!in.open(QIODevice::ReadOnly))
                throw LivePackageWriteFailure{QStringLiteral("cannot read ") + job.files.at(i)};
            // Stays set for the remaining pieces once the end is met. A file measured at 2.5 MiB
            // that shrank to 1.25 MiB gives one full piece, one with 0.25 MiB read and 0.75 MiB of
            // zeros, and a last 0.5 MiB of zeros. A file that grew is cut at its measured length.
            bool ended = false;
            for (std::int64_t remaining = lengths[std::size_t(i)]; remaining > 0;) {
                const std::int64_t step = std::min(remaining, LivePackageReader::kPieceBytes);
                std::int64_t got = 0;
                while (!ended && got < step) {
                    const qint64 n = in.read(reinterpret_cast<char*>(piece.data()) + got, step - got);
                    if (n < 0)
                        throw LivePackageWriteFailure{QStringLiteral("cannot read ") + job.files.at(i)};
                    if (n == 0)
                        ended = true;
                    got += n;
                }
                // A file that shrank since its length was taken keeps that length.
                std::memset(piece.data() + got, 0, std::size_t(step - got));
                cipher.apply(piece.data(), std::size_t(step));
                livePackageWrite(out, piece.data(), step);
                remaining -= step;
            }
        }
        // Moves Qt's own buffer to the system first; fsync covers only what the system already
        // has.
        if (!out.flush())
            throw LivePackageWriteFailure{QStringLiteral("cannot write: ") + out.errorString()};
        // On disk before the rename: after a power cut the target is the old file or the
        // whole new one, never an empty name.
        if (::fsync(out.handle()) != 0)
            throw LivePackageWriteFailure{QStringLiteral("cannot write: ") +
                                          QString::fromLocal8Bit(std::strerror(errno))};
        out.close();
        // std::rename replaces an existing target, which QFile::rename refuses to do.
        if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(job.target).constData()) != 0)
            throw LivePackageWriteFailure{QStringLiteral("cannot rename onto ") + job.target + QStringLiteral(": ") +
                                          QString::fromLocal8Bit(std::strerror(errno))};
        livePackageSyncFolder(QFileInfo(job.target).absolutePath());
        return QString();
    } catch (const LivePackageWriteFailure& failure) {
        out.close();
        QFile::remove(partPath);
        return failure.reason;
    } catch (const std::exception& e) {
        out.close();
        QFile::remove(partPath);
        return QString::fromUtf8(e.what());
    }
}
