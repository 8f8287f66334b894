// atomic_json_crash_helper <file> <crash point> <json text>
// Writes the JSON document to <file> through AtomicJsonFile and raises SIGKILL on
// itself when the write reaches <crash point> ("none" runs the write to its end).
// With the point "loop" it writes {"n": 1, 2, 3, ...} until it is killed from outside,
// and prints "writing" once the first write has finished.
#include <QCoreApplication>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/utils/atomic_json_file.h"

namespace {

int writeForever(const QString& path, const nlohmann::ordered_json& base)
{
    for (long n = 1;; ++n) {
        auto doc = base;
        doc["n"] = n;
        auto task = AtomicJsonFile::write(path, doc);
        QCoro::waitFor(task);
        if (n == 1) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file> <crash point> <json>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string point = argv[2];
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto doc = nlohmann::ordered_json::parse(argv[3]);
    if (point == "loop")
        return writeForever(path, doc);
    AtomicJsonFile::setCrashHookForTesting([point](const char* name) {
        if (point == name)
            std::raise(SIGKILL);
    });
    auto task = AtomicJsonFile::write(path, doc);
    QCoro::waitFor(task);
    return 0;
}
