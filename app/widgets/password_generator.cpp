#include "app/widgets/password_generator.h"

#include <openssl/rand.h>

#include <stdexcept>

const QString& PasswordGenerator::alphabet()
{
    static const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789");
    return letters;
}

QString PasswordGenerator::generate()
{
    // 224 = 4 × 56: a byte at or above it is drawn again, so every index is equally likely.
    constexpr unsigned kUnbiasedBelow = 224;
    QString out;
    out.reserve(kLength);
    while (out.size() < kLength) {
        unsigned char byte = 0;
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("secure random source failed");
        if (byte >= kUnbiasedBelow)
            continue;
        out.append(alphabet().at(byte % alphabet().size()));
    }
    return out;
}
