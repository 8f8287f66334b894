#pragma once

#include <optional>

class QByteArray;
class QString;

// Secrets at rest: values are sealed with AES-256-GCM under a per-user key kept in
// "<XDG_CONFIG_HOME>/<EDITION>/secret.key" (mode 0600, created on first use, folder
// 0700). A sealed value is the Base64 text of "TWS1" + 12-byte nonce + cipher text +
// 16-byte tag. Secrets and the key never reach a log line.
class SecretStore {
public:
    // Base64 text of the sealed UTF-8 bytes; nothing when no key could be made.
    static std::optional<QString> seal(const QString& plain);
    // The plain text of a sealed value; nothing when `stored` is not one of ours or
    // does not open with this user's key (e.g. a plain value of an older version).
    static std::optional<QString> unseal(const QString& stored);

    // True when `stored` has the form of a sealed value (whether or not this user's key
    // opens it). Such a value is never taken for a plain one.
    static bool looksSealed(const QString& stored);

    // The same on raw bytes (token files and other sealed files).
    static std::optional<QByteArray> sealBytes(const QByteArray& plain);
    static std::optional<QByteArray> unsealBytes(const QByteArray& sealed);

    // Where the key lives for the current environment.
    static QString keyFilePath();
};
