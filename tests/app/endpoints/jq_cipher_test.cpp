// The project-document scrambler: format, block boundaries and a golden document made
// by fixtures/make_jq_golden.py (python3 with hashlib).
#include <gtest/gtest.h>

#include <QFile>

#include <cstdlib>
#include <stdexcept>

#include "app/config/env.h"
#include "app/services/jq_cipher.h"
#include "support/test_paths.h"

namespace {

QByteArray fixture(const char* name)
{
    QFile f(QString::fromStdString((testsupport::sourceDir() / "tests/app/endpoints/fixtures" / name).string()));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

TEST(JqCipher, RoundTripsAcrossBlockBoundaries)
{
    for (int n : {0, 31, 32, 33, 65}) {
        SCOPED_TRACE(n);
        const QString text(n, QLatin1Char('x'));
        const QByteArray doc = JqCipher::encryptJson(text, QStringLiteral("7"), QStringLiteral("sec"));
        EXPECT_EQ(doc.size(), n + 3);
        EXPECT_EQ(JqCipher::decryptJson(doc, QStringLiteral("7"), QStringLiteral("sec")), text);
    }
    EXPECT_EQ(JqCipher::encryptJson(QString(), QString(), QString()), QByteArray("JQ1"));
    EXPECT_EQ(JqCipher::decryptJson(QByteArray("JQ1"), QString(), QString()), QString());
    EXPECT_EQ(JqCipher::keystream(QStringLiteral("a"), QStringLiteral("b"), 0), QByteArray());
}

TEST(JqCipher, MatchesTheIndependentGoldenDocument)
{
    const QByteArray json = fixture("jq_golden.json");
    const QByteArray golden = fixture("jq_golden.bin");
    EXPECT_EQ(JqCipher::encryptJson(QString::fromUtf8(json), QStringLiteral("42"), QStringLiteral("s3cret")), golden);
    EXPECT_EQ(JqCipher::decryptJson(golden, QStringLiteral("42"), QStringLiteral("s3cret")), QString::fromUtf8(json));
}

TEST(JqCipher, InputsThatChangeTheBytes)
{
    const QString text = QStringLiteral("{\"a\":1}");
    const QByteArray withDefault = JqCipher::encryptJson(text, QStringLiteral("9"), QString());
    EXPECT_NE(withDefault, JqCipher::encryptJson(text, QStringLiteral("9"), QStringLiteral("s")));
    // The empty secret stands for the configured default seed.
    EXPECT_EQ(JqCipher::keystream(QString(), QStringLiteral("9"), 40),
              JqCipher::keystream(Env::projectScrambleSeed(), QStringLiteral("9"), 40));
    EXPECT_EQ(Env::projectScrambleSeed().size(), 61);

    // Without the magic the whole input is the payload.
    const QByteArray doc = JqCipher::encryptJson(text, QStringLiteral("9"), QStringLiteral("s"));
    EXPECT_EQ(JqCipher::decryptJson(doc.mid(3), QStringLiteral("9"), QStringLiteral("s")), text);

    // Another secret gives an error or text that is not the document.
    const QByteArray longer = JqCipher::encryptJson(QStringLiteral("{\"title\":\"Évacuation à 18 h, pont fermé\"}"),
                                                    QStringLiteral("9"), QStringLiteral("s"));
    try {
        EXPECT_NE(JqCipher::decryptJson(longer, QStringLiteral("9"), QStringLiteral("other")).left(9),
                  QStringLiteral("{\"title\":"));
    } catch (const std::runtime_error&) {
    }
}

} // namespace
