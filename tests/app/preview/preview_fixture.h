#pragma once
// What the job-map tests share: a home of their own, a folder of stand-in media files,
// the fixture projects with "@DIR@" pointing at that folder, a build request that needs
// no network, and the byte comparison with a golden map.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/models/template_model.h"
#include "app/services/preview_params_builder.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

namespace previewtest {

inline QString fixtureDir()
{
    return QString::fromStdString((testsupport::sourceDir() / "tests/app/preview/fixtures").string());
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreviewFixture : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }

    // Files whose bytes nothing reads (the builder only checks that they exist).
    void touch(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            QFile file(dir() + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    }

    ProjectModel loadFixture(const QString& name, const QList<std::pair<QByteArray, QByteArray>>& fills = {})
    {
        QByteArray text = readAll(fixtureDir() + QLatin1Char('/') + name);
        text.replace("@DIR@", dir().toUtf8());
        for (const auto& [key, value] : fills)
            text.replace(key, value);
        return ProjectModel::parse(text.toStdString());
    }

    PreviewBuildRequest request(int quality, QString gfx = {})
    {
        PreviewBuildRequest r;
        r.quality = quality;
        r.stepSec = 10;
        r.tempRoot = dir() + QStringLiteral("/tmp");
        r.resolveGfx = [gfx](TemplateModel) -> QCoro::Task<QString> { co_return gfx; };
        return r;
    }

    PreviewData build(const ProjectModel& project, const PreviewBuildRequest& r)
    {
        std::optional<PreviewData> data = testsupport::run(PreviewParamsBuilder::build(project, r));
        if (!data)
            ADD_FAILURE() << "no preview data";
        return data.value_or(PreviewData{});
    }

    // The map as text with the test's folders written as "@WORK@" and "@DIR@";
    // TARNWICK_UPDATE_GOLDEN=1 writes the golden instead.
    void expectGolden(const PreviewData& data, const QString& golden)
    {
        QString text = QString::fromStdString(data.params.dump(2));
        text.replace(data.workDir, QStringLiteral("@WORK@")).replace(dir(), QStringLiteral("@DIR@"));
        const QByteArray actual = text.toUtf8() + '\n';
        const QString path = fixtureDir() + QLatin1Char('/') + golden;
        if (qEnvironmentVariableIsSet("TARNWICK_UPDATE_GOLDEN")) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(actual);
        }
        EXPECT_EQ(actual.toStdString(), readAll(path).toStdString()) << "golden " << golden.toStdString();
    }
};

} // namespace previewtest
