/*
 * Turns a project's JSON text into scrambled bytes and back by XOR with a keystream derived from
 * the secret and the context key. Both directions rebuild the same keystream for the payload's
 * byte length, so both must be given the same secret and context.
 */
#include "app/services/jq_cipher.h"

#include <QCryptographicHash>
#include <QStringDecoder>

#include <stdexcept>

#include "app/config/env.h"

namespace {

// Leaves out the terminating zero that the kMagic array also holds.
constexpr qsizetype kMagicSize = 3;
constexpr qsizetype kBlockSize = 32;

// The stream must be at least as long as the bytes; applying the same stream twice restores them.
QByteArray xorWith(QByteArray bytes, const QByteArray& stream)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ stream[i]);
    return bytes;
}

} // namespace

QByteArray JqCipher::keystream(const QString& secret, const QString& contextKey, qsizetype length)
{
    const QString seedText = (secret.isEmpty() ? Env::projectScrambleSeed() : secret) + QLatin1Char('|') + contextKey
                             + QLatin1Char('|');
    const QByteArray seed = seedText.toUtf8();
    QByteArray stream;
    stream.reserve(length);
    // The last block is cut to fit: length 70 takes counters 0, 1 and 2 for 32 + 32 + 6 bytes.
    for (qint64 counter = 0; stream.size() < length; ++counter) {
        const QByteArray block =
            QCryptographicHash::hash(seed + QByteArray::number(counter), QCryptographicHash::Sha256);
        stream.append(block.left(std::min(kBlockSize, length - stream.size())));
    }
    return stream;
}

QByteArray JqCipher::encryptJson(const QString& jsonText, const QString& contextKey, const QString& secret)
{
    const QByteArray payload = jsonText.toUtf8();
    return QByteArray(kMagic, kMagicSize) + xorWith(payload, keystream(secret, contextKey, payload.size()));
}

QString JqCipher::decryptJson(const QByteArray& document, const QString& contextKey, const QString& secret)
{
    const QByteArray payload = document.startsWith(QByteArray(kMagic, kMagicSize)) ? document.mid(kMagicSize) : document;
    const QByteArray plain = xorWith(payload, keystream(secret, contextKey, payload.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The conversion to QString does the decoding, so hasError means something only after it.
    QString text = decoder(plain);
    if (decoder.hasError())
        throw std::runtime_error("the project document is not valid UTF-8 (wrong secret or agency?)");
    return text;
}
