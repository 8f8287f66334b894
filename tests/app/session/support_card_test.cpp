#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/reseller_config_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/reseller_support_card.h"
#include "session_test_support.h"
#include "support/fake_backend.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using Json = nlohmann::ordered_json;
using sessiontest::run;

namespace {

class SupportCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        ResellerSupportCard::setUrlLauncherForTesting([this](const QUrl& url) {
            launched << url;
            return launchWorks;
        });
        host.resize(520, 400);
        new QVBoxLayout(&host);
    }
    void TearDown() override
    {
        ResellerSupportCard::setUrlLauncherForTesting(nullptr);
        ResellerConfigService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    void publish(Json reseller)
    {
        backend.on("GET", "/v19/index.php/reseller/public_info",
                   FakeResponse::json({{"status", true}, {"reseller", std::move(reseller)}}));
        run(ResellerConfigService::instance().loadPublicInfo());
    }
    ResellerSupportCard* place(ResellerSupportCard::Options options = {})
    {
        auto* card = new ResellerSupportCard(options, &host);
        host.layout()->addWidget(card);
        host.show();
        QCoreApplication::processEvents();
        return card;
    }
    QString shot(const QString& name)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots" / "session").string());
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }

    sessiontest::IsolatedHome home;
    FakeBackend backend;
    QWidget host;
    QList<QUrl> launched;
    bool launchWorks = true;
};

TEST(SupportCardLinks, CallKeepsPlusAndDigitsWhatsAppOnlyDigits)
{
    EXPECT_EQ(ResellerSupportCard::callUri(QStringLiteral("+1 (555) 12-34")).toString(), QStringLiteral("tel:+15551234"));
    EXPECT_EQ(ResellerSupportCard::whatsAppUrl(QStringLiteral("+1 (555) 12-34")).toString(),
              QStringLiteral("https://wa.me/15551234"));
}

TEST_F(SupportCardTest, EmptyUntilAPublicFetchBringsNumbers)
{
    auto* card = place();
    EXPECT_TRUE(card->isEmpty());
    EXPECT_EQ(card->height(), 0);
    publish({{"reseller_mobile", "   "}});
    EXPECT_TRUE(card->isEmpty()) << "blanks count as no number";
    publish({{"reseller_mobile", " +91 98765-43210 "}, {"reseller_whatsapp", "+91 98765 43210"}});
    QCoreApplication::processEvents();
    EXPECT_EQ(card->phoneNumber(), QStringLiteral("+91 98765-43210"));
    ASSERT_TRUE(card->findChild<QAbstractButton*>(QStringLiteral("supportCall")));
    ASSERT_TRUE(card->findChild<QAbstractButton*>(QStringLiteral("supportWhatsApp")));
    EXPECT_GT(card->height(), 0);

    card->findChild<QAbstractButton*>(QStringLiteral("supportCall"))->click();
    card->findChild<QAbstractButton*>(QStringLiteral("supportWhatsApp"))->click();
    ASSERT_EQ(launched.size(), 2);
    EXPECT_EQ(launched[0].toString(), QStringLiteral("tel:+919876543210"));
    EXPECT_EQ(launched[1].toString(), QStringLiteral("https://wa.me/919876543210"));

    host.resize(560, 260);
    QCoreApplication::processEvents();
    EXPECT_LT(card->height(), 200) << "the card keeps its own height";
    ASSERT_TRUE(card->grab().save(shot(QStringLiteral("support_card.png"))));
}

TEST_F(SupportCardTest, ButtonsStackBelow360)
{
    publish({{"reseller_mobile", "+15550100"}, {"reseller_whatsapp", "+15550101"}});
    auto* card = place();
    auto* call = card->findChild<QAbstractButton*>(QStringLiteral("supportCall"));
    auto* chat = card->findChild<QAbstractButton*>(QStringLiteral("supportWhatsApp"));
    host.resize(520, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(call->y(), chat->y());
    host.resize(330, 400);
    QCoreApplication::processEvents();
    EXPECT_LT(call->y(), chat->y());
    EXPECT_EQ(call->width(), chat->width());
}

TEST_F(SupportCardTest, OnlyWhatsAppAndAFailedLaunch)
{
    publish({{"reseller_whatsapp", "+15550101"}});
    auto* compact = place({QStringLiteral("Need help?"), false, true});
    EXPECT_FALSE(compact->findChild<QToolButton*>(QStringLiteral("supportCallPill")));
    auto* pill = compact->findChild<QToolButton*>(QStringLiteral("supportWhatsAppPill"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(pill->toolTip(), QStringLiteral("WhatsApp +15550101"));
    launchWorks = false;
    pill->click();
    ASSERT_TRUE(Notice::current(compact));
    EXPECT_EQ(Notice::current(compact)->text(), QStringLiteral("Could not open WhatsApp for +15550101"));
}

TEST_F(SupportCardTest, FooterScreenshot)
{
    publish({{"reseller_mobile", "+91 98765-43210"}, {"reseller_whatsapp", "+91 98765 43210"}});
    host.setObjectName(QStringLiteral("darkHost"));
    host.setStyleSheet(QStringLiteral("QWidget#darkHost { background: #0D2A4A; }"));
    host.setAttribute(Qt::WA_StyledBackground);
    place({QStringLiteral("Need help?"), true, true});
    host.resize(560, 120);
    QCoreApplication::processEvents();
    ASSERT_TRUE(host.grab().save(shot(QStringLiteral("support_footer_dark.png"))));
}

} // namespace
