#pragma once

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/startup/app_fixture.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "support/test_files.h"

namespace reportstest {

using namespace startuptest;
using testsupport::readFile;
using testsupport::writeFile;

inline constexpr char kNewsLogPath[] = "/v19/index.php/report/upload_log";
inline constexpr char kRawLogPath[] = "/v19/index.php/rawreport/log";

// Every debug line and app log entry while it lives; on leaving, checks that a secret
// (a drive token) reached none of them. Lines still go to the earlier handler.
class SecretLogWatch {
public:
    explicit SecretLogWatch(std::string secret) : secret_(QString::fromStdString(std::move(secret)))
    {
        lines().clear();
        previous() = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            lines().push_back(text);
            if (previous())
                previous()(type, context, text);
        });
    }
    ~SecretLogWatch()
    {
        qInstallMessageHandler(previous());
        for (const QString& line : lines())
            EXPECT_FALSE(line.contains(secret_)) << line.toStdString();
        for (const LogEntry& entry : AppLogger::instance().entries())
            EXPECT_FALSE(entry.message.contains(secret_)) << entry.toString().toStdString();
    }

private:
    static std::vector<QString>& lines()
    {
        static std::vector<QString> seen;
        return seen;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    QString secret_;
};

// A fresh home and fake backend with both report stores forgotten, and the writer's
// seams restored afterwards.
class ReportsFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        NewsExportStore::instance().resetForTesting();
        QDir().mkpath(AppDirs::files());
    }
    void TearDown() override
    {
        AtomicJsonFile::setRenameFunctionForTesting(nullptr);
        AtomicJsonFile::setCrashHookForTesting(nullptr);
        AtomicJsonFile::setRetryDelayScaleForTesting(1.0);
        NewsExportStore::instance().resetForTesting();
        AppFixture::TearDown();
    }
    static NewsExportStore& store() { return NewsExportStore::instance(); }
    // A small file standing for an exported video.
    static QString video(const QString& name, const QByteArray& bytes = "mp4data")
    {
        const QString path = AppDirs::files() + QStringLiteral("/exports/") + name;
        QDir().mkpath(AppDirs::files() + QStringLiteral("/exports"));
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    static Json stored(const QString& path)
    {
        run(AtomicJsonFile::flush(path));
        return Json::parse(readFile(path).toStdString(), nullptr, false);
    }
};

} // namespace reportstest
