/*
 * Draws ten thousand passwords and checks that each is ten characters long and built from a
 * 56-character alphabet without look-alikes.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/widgets/password_generator.h"

TEST(PasswordGeneratorDraws, TenThousandPasswordsUseTheWholeAlphabetAndNoLookAlikes)
{
    ASSERT_EQ(PasswordGenerator::alphabet().size(), 56);
    QSet<QChar> seen;
    QSet<QString> distinct;
    for (int i = 0; i < 10000; ++i) {
        const QString p = PasswordGenerator::generate();
        ASSERT_EQ(p.size(), 10) << p.toStdString();
        for (const QChar c : p) {
            ASSERT_FALSE(QStringLiteral("IOlo01").contains(c)) << p.toStdString();
            ASSERT_TRUE(PasswordGenerator::alphabet().contains(c)) << p.toStdString();
            seen.insert(c);
        }
        distinct.insert(p);
    }
    // Over 100,000 characters drawn, one still unseen almost certainly means the generator cannot
    // reach it.
    EXPECT_EQ(seen.size(), 56);
    EXPECT_EQ(distinct.size(), 10000);
}
