#pragma once
// What every whole-export test stands on: its own home (and Downloads), the real export
// plug-in on the in-process embedding, the fake backend answering the summary and the
// device check, a guard that sees plenty of room, and the three-step news project.

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/services/export_resource_guard.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "held_replies.h"
#include "news_export_fixture.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

class ExportTestBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("HOME", home.path("home").toLocal8Bit().constData(), 1);
        FrameForgePluginRegisterWithRegistrar(frameForgeReplies.wrap(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin")));
        backend.on("POST", "/v19/index.php/diagnostic/export_log", exportfixture::jsonReply(R"({"status":true})"));
        backend.on("GET", "/v19/index.php/auth/device_check", exportfixture::jsonReply(R"({"status":true,"active":true})"));
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ExportResourceGuard::measureForTesting = []() -> QCoro::Task<ExportResourceGuard::Figures> {
            co_return ExportResourceGuard::Figures{100000, 8000, 16000};
        };
        testsupport::run(SettingsService::setExportPath(home.path("saved")));
        ASSERT_TRUE(exportfixture::makeNewsProject(home.path("work"), &project));
    }
    void TearDown() override
    {
        ExportResourceGuard::measureForTesting = {};
        Env::clearOverrides();
    }

    testsupport::IsolatedHome home;
    // Before the embedding: the export plug-in's channel goes through it until the end.
    HeldReplies frameForgeReplies;
    engine_qt::Embedding embedding;
    testsupport::FakeBackend backend;
    exportfixture::NewsProject project;
};
