// atomic_json_crash_helper <file> <crash point> <json text>
// Writes the JSON document to <file> through AtomicJsonFile and raises SIGKILL on
// itself when the write reaches <crash point> ("none" runs the write to its end).
#include <QCoreApplication>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/utils/atomic_json_file.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <file> <crash point> <json>\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string point = argv[2];
    AtomicJsonFile::setCrashHookForTesting([point](const char* name) {
        if (point == name)
            std::raise(SIGKILL);
    });
    auto doc = nlohmann::ordered_json::parse(argv[3]);
    auto task = AtomicJsonFile::write(QString::fromLocal8Bit(argv[1]), doc);
    QCoro::waitFor(task);
    return 0;
}
