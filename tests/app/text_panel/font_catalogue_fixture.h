#pragma once
// A fresh home, a fake backend on 127.0.0.1 serving packaged font files, and a font
// service reset around each test; `writeCatalogue` installs a catalogue of items.
#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/font_service.h"
#include "app/utils/atomic_json_file.h"

#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

inline std::string fontFileBytes(const char* path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class FontCatalogueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        FontService::resetForTesting();
        FontService::setHttpTimeoutForTesting(5000);
    }
    void TearDown() override
    {
        testsupport::waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 5000);
        FontService::resetForTesting();
    }

    std::string url(const std::string& path) const { return backend.baseUrl() + path; }

    // Writes {"items": items} as the catalogue asset and loads it.
    void writeCatalogue(const nlohmann::ordered_json& items)
    {
        const QString path = home.path("fonts.json");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(nlohmann::ordered_json{{"items", items}}.dump()));
        f.close();
        FontService::setCatalogueAssetForTesting(path);
        testsupport::run(FontService::init());
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
};
