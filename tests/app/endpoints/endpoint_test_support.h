#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <string>
#include <vector>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace endpointtest {

using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::run;

constexpr const char* kPrefix = "/v19/index.php/";

// One operation and what the backend must see of it.
struct Row {
    const char* operation;
    std::function<QCoro::Task<Json>()> call;
    const char* method;
    const char* target; // path and query after the prefix, exactly as sent
    // JSON body as text in key order ("" for none), or the multipart request as
    // "name=value|name@filename|..." in the order the parts were sent.
    const char* body;
};

// The fake backend answering {"status": true} to everything, the client pointed at it.
class EndpointFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        ApiService::instance().setLogSinkForTesting([this](const QString& line) { console << line; });
        AuthService::instance().resetForTesting();
        for (const char* method : {"GET", "POST", "PUT", "DELETE"})
            backend.on(method, "*", FakeResponse::json({{"status", true}}));
    }
    void TearDown() override
    {
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    static AuthService& auth() { return AuthService::instance(); }

    // "name=value|name@filename" of a multipart request; file parts must be binary.
    static std::string partsOf(const RecordedRequest& r)
    {
        std::string out;
        for (const auto& part : r.parts) {
            if (!out.empty())
                out += '|';
            if (part.filename.empty()) {
                out += part.name + "=" + part.content;
            } else {
                out += part.name + "@" + part.filename;
                EXPECT_EQ(part.contentType, "application/octet-stream") << part.name;
            }
        }
        return out;
    }

    // Runs each row alone and compares what the backend saw.
    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.operation);
            backend.clearRequests();
            const Json reply = run(row.call());
            EXPECT_EQ(reply.value("status", false), true);
            const auto seen = backend.requests();
            ASSERT_EQ(seen.size(), 1u);
            const RecordedRequest& r = seen[0];
            EXPECT_EQ(r.method, row.method);
            EXPECT_EQ(r.target, std::string(kPrefix) + row.target);
            if (!r.parts.empty() || r.header("content-type").find("multipart/") == 0)
                EXPECT_EQ(partsOf(r), row.body);
            else if (r.body.empty())
                EXPECT_STREQ("", row.body);
            else
                EXPECT_EQ(r.json().dump(), row.body);
        }
    }

    testsupport::IsolatedHome home;
    FakeBackend backend;
    QStringList console;
};

inline MultipartFileData file(const char* name, const char* bytes = "bytes")
{
    return MultipartFileData{QString::fromLatin1(name), QByteArray(bytes)};
}

} // namespace endpointtest
