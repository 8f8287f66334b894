#pragma once
// The demo backend's problem reports: the crash reports the application sends (with
// the attached file kept as sent) over 35 seeded ones, and the users' debug reports,
// as the administration panel lists, opens, deletes and cleans them up.

#include <memory>

namespace testsupport {
class FakeBackend;
}

namespace demobackend {

class DemoProblemReports {
public:
    DemoProblemReports();
    ~DemoProblemReports();
    DemoProblemReports(const DemoProblemReports&) = delete;
    DemoProblemReports& operator=(const DemoProblemReports&) = delete;

    void install(testsupport::FakeBackend& backend);
    int crashReportCount() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace demobackend
