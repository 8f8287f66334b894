#pragma once

#include <QByteArray>
#include <QString>

// The compatibility scrambler of uploaded project documents ("project.jq"): "JQ1"
// followed by the UTF-8 JSON text XOR-ed with a keystream of SHA-256 blocks of
// "<seed>|<context>|" + counter. The seed is the edition's project secret, or the
// configured default seed (Env::projectScrambleSeed) when the secret is empty; the
// context is the agency id.
//
// This is obfuscation kept for the document format, not protection: the keystream is
// the same for every document of one agency, there is no integrity check, and anyone
// with the seed can read the documents.
class JqCipher {
public:
    static QByteArray encryptJson(const QString& jsonText, const QString& contextKey, const QString& secret);
    // A document without the "JQ1" prefix is read from its first byte. Throws
    // std::runtime_error when the result is not valid UTF-8 (another secret or context).
    static QString decryptJson(const QByteArray& document, const QString& contextKey, const QString& secret);
    static QByteArray keystream(const QString& secret, const QString& contextKey, qsizetype length);

    static constexpr char kMagic[] = "JQ1";
};
