#pragma once
// The frame of a command-line tool whose work is a coroutine: its lines on standard output
// and standard error, and a main that runs the work on the event loop, where the services'
// awaitable calls need it.

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <utility>

// One line of the tool's answer.
inline void toolSay(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// One line "<tool>: <line>" on standard error; answers the exit code of bad input.
inline int toolFail(const char* tool, const QString& line)
{
    std::fprintf(stderr, "%s: %s\n", tool, line.toUtf8().constData());
    return 1;
}

inline QCoro::Task<void> runToolAndQuit(QCoro::Task<int> (*run)(QStringList), QStringList args, int* code)
{
    auto task = run(std::move(args));
    *code = co_await std::move(task);
    QCoreApplication::exit(*code);
}

// Runs `run` over the command line once the loop is up and answers its exit code, or the
// loop's own if the loop itself failed.
inline int runCoroutineTool(int argc, char** argv, QCoro::Task<int> (*run)(QStringList))
{
    QCoreApplication app(argc, argv);
    int code = 0;
    QTimer::singleShot(0, [&] { runToolAndQuit(run, QCoreApplication::arguments(), &code); });
    const int loop = QCoreApplication::exec();
    return loop != 0 ? loop : code;
}
