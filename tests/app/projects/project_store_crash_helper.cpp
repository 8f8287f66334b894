// project_store_crash_helper <mode> [<crash point>]
// Saves the project "1000" of about 2 MB through the project store, alternating two
// versions: the name "A" with a ticker text of 'a's and "B" with 'b's.
//   seed            saves version A once and ends.
//   point <name>    saves B then A, ...; SIGKILLs itself when the second save reaches
//                   the writer's named point.
//   loop            saves forever, printing "writing" after the first save; the test
//                   kills it from outside.
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/models/project_model.h"
#include "app/services/project_service.h"
#include "app/utils/atomic_json_file.h"

namespace {

constexpr int kTextBytes = 2 * 1024 * 1024;

ProjectModel version(char which)
{
    const Json source = {{"id", "t1"}, {"name", "T"}, {"json", {{"width", 1280}, {"height", 720}}}};
    std::vector<StepData> steps;
    steps.emplace_back(source, TemplateModel::fromJson(source), QStringLiteral("t1"));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000);
    ProjectModel p(QStringLiteral("1000"), QString(QChar::fromLatin1(which - 'a' + 'A')), at, at, std::move(steps), 45,
                   false);
    p.scrollText = QString(kTextBytes, QChar::fromLatin1(which));
    return p;
}

void save(const ProjectModel& p)
{
    auto task = ProjectService::saveProject(p);
    QCoro::waitFor(task);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const ProjectModel a = version('a');
    const ProjectModel b = version('b');
    if (mode == "seed") {
        save(a);
        return 0;
    }
    if (mode == "point" && argc == 3) {
        const std::string point = argv[2];
        int writes = 0;
        AtomicJsonFile::setCrashHookForTesting([point, &writes](const char* name) {
            if (std::string(name) == "before_tmp")
                ++writes;
            if (writes == 2 && point == name)
                std::raise(SIGKILL);
        });
        for (int i = 0; i < 3; ++i)
            save(i % 2 ? a : b);
        return 0;
    }
    if (mode == "loop") {
        for (long n = 0;; ++n) {
            save(n % 2 ? a : b);
            if (n == 0) {
                std::printf("writing\n");
                std::fflush(stdout);
            }
        }
    }
    std::fprintf(stderr, "usage: %s seed | point <name> | loop\n", argv[0]);
    return 2;
}
