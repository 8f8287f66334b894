#pragma once
// The stand-in backend the journey walks against, started in this process on 127.0.0.1
// with its data folder in the test's home: one account per role, the catalogue whose
// graphics clips and pictures ffmpeg makes on its first start (kept for later tests in
// the build tree), reports and a Drive.

#include <QString>

#include <string>

#include "demo_server.h"
#include "support/demo_media_seed.h"

namespace journey {

// Catalogue names the journey looks for (both 1280 x 720 templates).
inline const QString kReporterTemplate = QStringLiteral("Weather 1");
inline const QString kAgencyTemplate = QStringLiteral("Breaking News 2");
constexpr long long kWeatherSubcategory = 12;

class JourneyBackend {
public:
    bool start(const QString& dataFolder) { return testsupport::DemoMediaSeed::start(server, dataFolder.toStdString()) > 0; }
    std::string baseUrl() const { return server.baseUrl(); }
    const demobackend::DemoAccount account(const std::string& role) const { return server.account(role); }
    // Reports the upload queue logged, of either kind.
    int reportsCreated() const { return server.newsReportCount() + server.rawReportCount(); }

    demobackend::DemoServer server;
};

} // namespace journey
