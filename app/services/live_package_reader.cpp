/*
 * Checks and unpacks a live package whose body is one enciphered stream, and can read the plain
 * header alone. Both public entry points begin with the same header reader, which leaves the file
 * at the counter block. Unpacking then goes strictly forwards: manifest length, manifest, file
 * list checks, packed files, and last the replacement of references in the data. A single cipher
 * object serves the whole body, so bytes have to be deciphered once and in file order. Helpers
 * throw a private failure type, which unpacking turns into the error text of its outcome.
 */
#include "app/services/live_package_reader.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "app/services/live_package_cipher.h"
#include "app/services/live_package_paths.h"
#include "app/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {

// Not derived from std::exception, so unpack catches it separately; the reason becomes
// Outcome::error unchanged.
struct LivePackageFailure {
    QString reason;
};

// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 as a
// plain int would reach the sign bit. Bytes 00 01 00 00 give 256.
std::uint32_t livePackageU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t livePackageU16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Reads exactly `size` bytes or fails with "short file".
void livePackageReadExact(QFile& file, unsigned char* into, std::int64_t size)
{
    while (size > 0) {
        const qint64 got = file.read(reinterpret_cast<char*>(into), size);
        // A read may return less than was asked, which only continues the loop; 0 (end of file)
        // and -1 (read error) both end here with the same reason.
        if (got <= 0)
            throw LivePackageFailure{QStringLiteral("short file")};
        into += got;
        size -= got;
    }
}

// The manifest's text read from the package and deciphered a piece at a time, so the
// text (up to the 64 MB cap) never sits in memory beside the document it builds.
class LivePackageManifestStream : public std::streambuf {
public:
    LivePackageManifestStream(QFile& file, LivePackageCipher& cipher, std::int64_t bytes)
        : _file(file)
        , _cipher(cipher)
        , _left(bytes)
        , _piece(std::size_t(std::min<std::int64_t>(bytes, 1 << 20)))
    {
    }

protected:
    // Called by the stream when its buffer is used up: it reads and deciphers the next piece and
    // hands that out as the new buffer. A manifest of 2.5 MiB arrives as pieces of 1, 1 and 0.5
    // MiB.
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // This also covers a manifest of 0 bytes, where the piece is empty and must not be
        // dereferenced.
        if (_left <= 0)
            return traits_type::eof();
        // Bounded by what is left of the manifest, so parsing cannot draw in bytes of the first
        // packed file and shift both the file and the cipher position.
        const std::int64_t step = std::min<std::int64_t>(_left, std::int64_t(_piece.size()));
        auto* bytes = reinterpret_cast<unsigned char*>(_piece.data());
        livePackageReadExact(_file, bytes, step);
        _cipher.apply(bytes, std::size_t(step));
        _left -= step;
        setg(_piece.data(), _piece.data(), _piece.data() + step);
        return traits_type::to_int_type(*gptr());
    }

private:
    QFile& _file;
    LivePackageCipher& _cipher;
    std::int64_t _left;
    std::vector<char> _piece;
};

// Drops every character outside a-z and 0-9 instead of refusing the entry, then cuts to 16. As
// dots and slashes go, "mp4/../x" becomes "mp4x" and cannot alter the folder; upper-case letters
// are dropped as well, and a value that is not a string gives "".
QString livePackageSafeExt(const Json& ext)
{
    QString out;
    if (!ext.is_string())
        return out;
    for (const char c : ext.get_ref<const std::string&>())
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.append(QLatin1Char(c));
    return out.left(16);
}

// One packed file as the manifest lists it, stored only after its number and length have passed
// the checks in unpack.
struct LivePackageEntry {
    std::int64_t n = 0;
    std::int64_t len = 0;
    QString ext;
};

// A JSON integer as a signed 64-bit number; nothing for any other value.
std::optional<std::int64_t> livePackageInteger(const Json& value)
{
    // The unsigned case has to come first, since is_number_integer is true for unsigned values
    // too. A value of 2^63 or more would turn negative in the cast and is refused instead.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(v);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    return std::nullopt;
}

// Puts the unpacked paths in place of the references, in the manifest's own tree (a
// copy would double what the largest allowed manifest builds).
class LivePackageRestorer {
public:
    LivePackageRestorer(const std::map<std::int64_t, QString>& paths, const QStringList& ownFolders,
                        const QString& folder)
        : paths_(paths), ownFolders_(ownFolders), folder_(folder)
    {
    }

    // Walks the tree recursively and changes strings in place. Object keys, numbers, booleans and
    // nulls stay as they are.
    void restore(Json& value)
    {
        if (value.is_object() || value.is_array()) {
            for (Json& element : value)
                restore(element);
            return;
        }
        if (value.is_string())
            restoreText(value);
    }

    // Counts paths that were emptied without being references; a reference with an unknown number
    // also becomes "" but is not counted.
    int cleared = 0;

private:
    void restoreText(Json& value)
    {
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        const QLatin1String prefix(LivePackageReader::kReferencePrefix);
        if (text.startsWith(prefix)) {
            value = reference(text.mid(prefix.size())).toStdString();
            return;
        }
        if (LivePackagePaths::looksLikeRelativePath(text)) {
            // Read against this package's own folder, never the studio's working folder.
            const QString resolved = LivePackagePaths::resolvedWithin(text, paths_.empty() ? QString() : folder_);
            if (resolved.isEmpty())
                ++cleared;
            value = resolved.toStdString();
            return;
        }
        if (!LivePackagePaths::looksLikePath(text))
            return;
        // Both conditions are needed to keep a foreign path: a video extension, and a place
        // outside the studio's own folders. Anything else that looks like a path falls through and
        // is emptied.
        if (LivePackagePaths::isVideoExt(LivePackagePaths::extOf(text)) &&
            !LivePackagePaths::isWithinAny(text, ownFolders_))
            return;
        ++cleared;
        value = std::string();
    }

    // Accepts 1 to 18 decimal digits and nothing else. Eighteen digits fit in 64 bits, so the
    // conversion cannot overflow, and signs or spaces that toLongLong would take are refused.
    // Leading zeros do no harm: "007" finds file 7.
    QString reference(const QString& tail) const
    {
        if (tail.isEmpty() || tail.size() > 18)
            return QString();
        for (const QChar c : tail)
            if (c < u'0' || c > u'9')
                return QString();
        const auto found = paths_.find(tail.toLongLong());
        return found == paths_.end() ? QString() : found->second;
    }

    // These refer to the caller's objects, which have to outlive the restorer; unpack keeps them
    // all until it returns.
    const std::map<std::int64_t, QString>& paths_;
    const QStringList& ownFolders_;
    const QString& folder_;
};

// Fixed part of the file: magic, version, kind, header length.
struct LivePackageFixed {
    bool magic = false;
    std::uint16_t version = 0;
    std::uint16_t kind = 0;
    std::uint32_t headerBytes = 0;
};

// Gives nothing only when fewer than 12 bytes can be read. A wrong magic is reported through the
// flag, and the other fields are then meaningless.
std::optional<LivePackageFixed> livePackageFixed(QFile& file)
{
    unsigned char fixed[12];
    if (file.read(reinterpret_cast<char*>(fixed), 12) != 12)
        return std::nullopt;
    LivePackageFixed out;
    out.magic = std::memcmp(fixed, "MBVK", 4) == 0;
    out.version = livePackageU16(fixed + 4);
    out.kind = livePackageU16(fixed + 6);
    out.headerBytes = livePackageU32(fixed + 8);
    return out;
}

// Has three states: without `fixed` the file is foreign, with `fixed` and a refusal it is a
// damaged package, and with `fixed` alone it is usable. unpack stays silent on the first and
// reports the second.
struct LivePackageHead {
    std::optional<LivePackageFixed> fixed;
    QString name;
    // Why a file with the magic has no usable header; empty when it has one, or when the
    // file is plainly not a package.
    QString refusal;
    bool ok() const { return fixed && refusal.isEmpty(); }
};

// The fixed part and the plain header, the same for `peek` and `unpack`: refused for a
// short or foreign file, a header length of 0 or over the cap, or a header that is not
// a JSON object. The file is left at the first counter block.
LivePackageHead livePackageHead(QFile& file)
{
    LivePackageHead out;
    const std::optional<LivePackageFixed> fixed = livePackageFixed(file);
    if (!fixed || !fixed->magic)
        return out;
    out.fixed = fixed;
    if (fixed->headerBytes == 0)
        out.refusal = QStringLiteral("header missing");
    else if (fixed->headerBytes > LivePackageReader::kMaxHeaderBytes)
        out.refusal = QStringLiteral("header too large");
    else if (std::int64_t(fixed->headerBytes) > file.size() - 12)
        out.refusal = QStringLiteral("short file");
    if (!out.refusal.isEmpty())
        return out;
    // The length was checked against the cap and the file size above, so this allocates at most 1
    // MiB.
    const QByteArray header = file.read(qint64(fixed->headerBytes));
    if (header.size() != qsizetype(fixed->headerBytes)) {
        out.refusal = QStringLiteral("short file");
        return out;
    }
    JsonReadFailure failure;
    const std::optional<Json> json = readJson(header, LivePackageReader::kMaxHeaderBytes, &failure);
    if (!json || !json->is_object()) {
        out.refusal = QStringLiteral("header: ") + (json ? QStringLiteral("not an object") : failure.reason);
        return out;
    }
    // A missing name, or one that is not a string, leaves the name empty and does not refuse the
    // package.
    const auto name = json->find("name");
    if (name != json->end() && name->is_string())
        out.name = QString::fromStdString(name->get<std::string>());
    return out;
}

} // namespace

// Does not look at the version, so a package with a higher version still yields its kind and name
// here while unpack declines it.
std::optional<LivePackagePeek> LivePackageReader::peek(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const LivePackageHead head = livePackageHead(file);
    if (!head.ok())
        return std::nullopt;
    return LivePackagePeek{head.fixed->kind, head.name};
}

// Leaves by one of three ways: a plain return with neither result nor error, a throw that fills
// the error, or the end of the try block, where the result is set last.
LivePackageReader::Outcome LivePackageReader::unpack(const QString& path, const QString& folder, const QByteArray& key,
                                                     const QStringList& ownFolders)
{
    Outcome outcome;
    try {
        if (key.size() != LivePackageCipher::kKeyBytes)
            throw LivePackageFailure{QStringLiteral("bad key")};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw LivePackageFailure{QStringLiteral("cannot open: ") + file.errorString()};
        const std::int64_t size = file.size();
        const LivePackageHead head = livePackageHead(file);
        // Tested before the refusal, so a higher version whose header cannot be read is passed
        // over silently too.
        if (!head.fixed || head.fixed->version > 1)
            return outcome; // not a package this version reads
        if (!head.refusal.isEmpty())
            throw LivePackageFailure{head.refusal};
        // Counts the bytes not yet consumed, and later lengths are checked against it. A file of
        // 1000 bytes with an 88-byte header starts at 900, and 880 remain after the counter and
        // the manifest length.
        std::int64_t left = size - 12 - std::int64_t(head.fixed->headerBytes);
        if (LivePackageCipher::kCounterBytes + 4 > left)
            throw LivePackageFailure{QStringLiteral("short file")};
        LivePackageUnpacked result;
        result.kind = head.fixed->kind;
        result.name = head.name;

        unsigned char counter[LivePackageCipher::kCounterBytes];
        livePackageReadExact(file, counter, sizeof counter);
        left -= std::int64_t(sizeof counter);
        unsigned char keyBytes[LivePackageCipher::kKeyBytes];
        std::memcpy(keyBytes, key.constData(), sizeof keyBytes);
        LivePackageCipher cipher(keyBytes, counter);
        if (!cipher.ok())
            throw LivePackageFailure{QStringLiteral("cipher unavailable")};

        unsigned char lengthBytes[4];
        livePackageReadExact(file, lengthBytes, 4);
        left -= 4;
        cipher.apply(lengthBytes, 4);
        const std::uint32_t manifestBytes = livePackageU32(lengthBytes);
        // The length is enciphered itself, so a wrong key yields an arbitrary number that is
        // mostly over the cap and ends here.
        if (manifestBytes > kMaxManifestBytes)
            throw LivePackageFailure{QStringLiteral("manifest too large")};
        if (std::int64_t(manifestBytes) > left)
            throw LivePackageFailure{QStringLiteral("short file")};
        JsonReadFailure failure;
        std::optional<Json> manifest;
        {
            LivePackageManifestStream pieces(file, cipher, manifestBytes);
            std::istream text(&pieces);
            manifest = readJson(text, manifestBytes, kMaxManifestBytes, kManifestBound, &failure);
        }
        left -= manifestBytes;
        if (!manifest)
            throw LivePackageFailure{QStringLiteral("manifest: ") + failure.reason};
        if (!manifest->is_object())
            return outcome;
        auto data = manifest->find("data");
        if (data == manifest->end() || !data->is_object())
            return outcome;

        // Every entry is checked before the first byte is written.
        std::vector<LivePackageEntry> entries;
        const auto files = manifest->find("files");
        if (files != manifest->end() && !files->is_null()) {
            if (!files->is_array())
                throw LivePackageFailure{QStringLiteral("file list is not a list")};
            // Counts all list elements, including the non-objects skipped below, so the numbers
            // may have gaps: a list of file 0, a stray 7 and file 2 passes with a count of 3.
            const auto count = std::int64_t(files->size());
            std::set<std::int64_t> seen;
            std::int64_t total = 0;
            for (const Json& element : *files) {
                if (!element.is_object())
                    continue;
                const auto n = element.find("n");
                const auto len = element.find("len");
                const std::optional<std::int64_t> number =
                    n == element.end() ? std::nullopt : livePackageInteger(*n);
                // A missing or unreadable length reads as negative, which is refused below.
                const std::int64_t length = len == element.end() ? -1 : livePackageInteger(*len).value_or(-1);
                if (!number || *number < 0 || *number >= count)
                    throw LivePackageFailure{QStringLiteral("file number out of range")};
                if (!seen.insert(*number).second)
                    throw LivePackageFailure{QStringLiteral("file number repeated")};
                if (length < 0)
                    throw LivePackageFailure{QStringLiteral("bad file length")};
                // Written as a subtraction because `total` never exceeds `left`, so nothing can
                // overflow, as a sum with a huge length could. With 880 bytes left and 500 taken,
                // a length of 400 is refused.
                if (length > left - total)
                    throw LivePackageFailure{QStringLiteral("short file")};
                total += length;
                const auto ext = element.find("ext");
                entries.push_back({*number, length, ext == element.end() ? QString() : livePackageSafeExt(*ext)});
            }
        }

        std::map<std::int64_t, QString> paths;
        if (!entries.empty() && !QDir().mkpath(folder))
            throw LivePackageFailure{QStringLiteral("cannot create ") + folder};
        std::vector<unsigned char> piece;
        // Follows the list order, not the numbers, because the bytes lie in that order: if file 1
        // is listed before file 0, f1 receives the first bytes.
        for (const LivePackageEntry& entry : entries) {
            QString name = QStringLiteral("f") + QString::number(entry.n);
            if (!entry.ext.isEmpty())
                name += QLatin1Char('.') + entry.ext;
            const QString target = folder + QLatin1Char('/') + name;
            QFile out(target);
            // NewOnly fails when the name already exists, so unpacking never overwrites a file; a
            // folder that still holds an f0 of the same extension makes it fail.
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                throw LivePackageFailure{QStringLiteral("cannot write ") + target + QStringLiteral(": ") +
                                         out.errorString()};
            // An entry of length 0 skips the loop and still leaves an empty file, so its reference
            // resolves.
            piece.resize(std::size_t(std::min(entry.len, kPieceBytes)));
            for (std::int64_t remaining = entry.len; remaining > 0;) {
                const std::int64_t step = std::min(remaining, kPieceBytes);
                livePackageReadExact(file, piece.data(), step);
                cipher.apply(piece.data(), std::size_t(step));
                if (out.write(reinterpret_cast<const char*>(piece.data()), step) != step)
                    throw LivePackageFailure{QStringLiteral("cannot write ") + target + QStringLiteral(": ") +
                                             out.errorString()};
                remaining -= step;
            }
            // Brings out errors of buffered writes before the path is recorded as unpacked.
            if (!out.flush())
                throw LivePackageFailure{QStringLiteral("cannot write ") + target};
            out.close();
            paths[entry.n] = target;
        }

        LivePackageRestorer restorer(paths, ownFolders, folder);
        // Moves the data out of the manifest tree, which must not be read for it afterwards;
        // `data` points into that tree.
        result.data = std::move(*data);
        restorer.restore(result.data);
        result.files = int(entries.size());
        result.clearedPaths = restorer.cleared;
        outcome.result = std::move(result);
    } catch (const LivePackageFailure& failure) {
        outcome.error = failure.reason;
    } catch (const std::exception& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    return outcome;
}
