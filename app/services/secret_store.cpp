/*
 * Seals and opens small values with AES-256-GCM under a key file that belongs to the current user.
 * sealBytes and unsealBytes do the work on raw bytes, and seal and unseal wrap them in UTF-8 and
 * Base64. Both directions get the key from userKey(), which reads the key file, creates it when
 * there is none, and remembers it per path. Failures come back as an empty optional, not as an
 * exception of this code's own.
 */
#include "app/services/secret_store.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/utils/app_logger.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'T', 'W', 'S', '1'};
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

// Empty when there is no configuration folder; userKey() then gives no key, so nothing can be
// sealed or opened.
fs::path keyPath()
{
    fs::path home = platform::configHome();
    if (home.empty())
        return {};
    return home / platform::editionKey() / "secret.key";
}

// `present` tells a missing file from an unusable one: userKey() moves only the latter aside
// before it makes a new key. `key` is written only on success.
bool readKey(const fs::path& path, QByteArray* key, bool* present)
{
    *present = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    *present = true;
    // lstat does not follow links, so a link fails the regular-file test here, and O_NOFOLLOW
    // refuses one again at the open.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0)
        ::chmod(path.c_str(), 0600);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // One byte more than a key, so that a longer file shows itself: 33 bytes or more read as 33
    // and are refused, as is a short file.
    QByteArray buf(kKeyBytes + 1, '\0');
    ssize_t n = ::read(fd, buf.data(), buf.size());
    ::close(fd);
    if (n != kKeyBytes)
        return false;
    buf.truncate(kKeyBytes);
    *key = buf;
    return true;
}

bool createKey(const fs::path& path)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    unsigned char raw[kKeyBytes];
    if (RAND_bytes(raw, kKeyBytes) != 1)
        return false;
    const std::string tmp = path.string() + ".new." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The key is on disk under the temporary name before link() gives it the real one, so a reader
    // never meets a half-written key file.
    bool ok = ::write(fd, raw, kKeyBytes) == kKeyBytes && ::fsync(fd) == 0;
    ::close(fd);
    OPENSSL_cleanse(raw, kKeyBytes);
    // link() never replaces a key that another process made meanwhile.
    ok = ok && ::link(tmp.c_str(), path.c_str()) == 0;
    ::unlink(tmp.c_str());
    return ok;
}

// The user's key, created on first use. Cached per key path (tests switch homes).
std::optional<QByteArray> userKey()
{
    static std::map<std::string, QByteArray> cache;
    const fs::path path = keyPath();
    if (path.empty())
        return std::nullopt;
    if (auto it = cache.find(path.string()); it != cache.end())
        return it->second;
    QByteArray key;
    bool present = false;
    if (!readKey(path, &key, &present)) {
        if (present) {
            // Unusable key file: keep it aside, values sealed with it cannot be opened.
            const fs::path aside = path.string() + ".broken-" + std::to_string(std::time(nullptr));
            std::error_code ec;
            fs::rename(path, aside, ec);
            AppLogger::warn(QStringLiteral("Secrets"), QStringLiteral("unusable key file moved aside"));
        }
        // The result is not checked on purpose: when another process made the key first, link()
        // fails here, and the read below picks up that process's key.
        createKey(path);
        if (!readKey(path, &key, &present)) {
            AppLogger::error(QStringLiteral("Secrets"), QStringLiteral("no key for stored secrets"));
            return std::nullopt;
        }
    }
    // Only a key that was read back is remembered, so after a failure the next call tries again.
    cache[path.string()] = key;
    return key;
}

// Lets unique_ptr free the context on every early return of the two functions below.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

} // namespace

// The result is 4 bytes of magic, 12 of nonce, the cipher text and 16 of tag. GCM keeps the
// length, so 5 plain bytes give 4 + 12 + 5 + 16 = 37, and an empty value gives 32.
std::optional<QByteArray> SecretStore::sealBytes(const QByteArray& plain)
{
    auto key = userKey();
    if (!key)
        return std::nullopt;
    QByteArray out;
    out.append(kMagic, sizeof kMagic);
    // A fresh nonce for each call, because GCM must not use one twice under the same key. Sealing
    // the same text again therefore gives a different result.
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceBytes) != 1)
        return std::nullopt;
    out.append(nonce);

    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    int len = 0;
    QByteArray cipher(plain.size() + 16, '\0');
    QByteArray tag(kTagBytes, '\0');
    const auto* k = reinterpret_cast<const unsigned char*>(key->constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The order matters: first the cipher, then the nonce length, then key and nonce. The update
    // without an output buffer feeds the magic in as authenticated data, so the tag covers it too.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic) != 1)
        return std::nullopt;
    int total = 0;
    if (!plain.isEmpty()) {
        if (EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                              reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) != 1)
            return std::nullopt;
        total = len;
    }
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) != 1)
        return std::nullopt;
    total += len;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
        return std::nullopt;
    cipher.truncate(total);
    out.append(cipher);
    out.append(tag);
    return out;
}

std::optional<QByteArray> SecretStore::unsealBytes(const QByteArray& sealed)
{
    // This test also guarantees that cipherLen below is not negative; 32 bytes is the sealed form
    // of an empty value.
    if (sealed.size() < int(sizeof kMagic) + kNonceBytes + kTagBytes || !sealed.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return std::nullopt;
    auto key = userKey();
    if (!key)
        return std::nullopt;
    const QByteArray nonce = sealed.mid(sizeof kMagic, kNonceBytes);
    const int cipherLen = sealed.size() - int(sizeof kMagic) - kNonceBytes - kTagBytes;
    const QByteArray cipher = sealed.mid(sizeof kMagic + kNonceBytes, cipherLen);
    QByteArray tag = sealed.right(kTagBytes);

    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return std::nullopt;
    int len = 0;
    QByteArray plain(cipherLen + 16, '\0');
    const auto* k = reinterpret_cast<const unsigned char*>(key->constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, iv) != 1
        || EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kMagic), sizeof kMagic) != 1)
        return std::nullopt;
    int total = 0;
    if (cipherLen > 0) {
        if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                              reinterpret_cast<const unsigned char*>(cipher.constData()), cipherLen) != 1)
            return std::nullopt;
        total = len;
    }
    // The tag has to be set before the final step, which compares it. The decrypted bytes are
    // returned only after that step succeeds.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) != 1)
        return std::nullopt; // wrong key or altered value
    total += len;
    plain.truncate(total);
    return plain;
}

std::optional<QString> SecretStore::seal(const QString& plain)
{
    auto sealed = sealBytes(plain.toUtf8());
    if (!sealed)
        return std::nullopt;
    return QString::fromLatin1(sealed->toBase64());
}

std::optional<QString> SecretStore::unseal(const QString& stored)
{
    // A character outside Latin-1 turns into "?", which is not in the Base64 alphabet, so the
    // strict decoding below refuses such text.
    const QByteArray text = stored.trimmed().toLatin1();
    if (stored.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    auto plain = unsealBytes(*decoded);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

bool SecretStore::looksSealed(const QString& stored)
{
    // Needs no key: it looks only at strict Base64, the minimum length and the magic.
    auto decoded = QByteArray::fromBase64Encoding(stored.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() >= int(sizeof kMagic) + kNonceBytes + kTagBytes
        && decoded.decoded.startsWith(QByteArray(kMagic, sizeof kMagic));
}

QString SecretStore::keyFilePath()
{
    return QString::fromStdString(keyPath().string());
}
