// Writes, inspects and unpacks live scene and project packages from the command line:
//   live_package write DATA.json KIND NAME OUT   -> "written OUT"
//   live_package peek FILE                       -> "kind=<k>" and "name=<name>"
//   live_package read FILE                       -> "name=<name>", "data=<json>", "folder=<dir>"
#include <QFile>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <iostream>

#include "app/services/live_package.h"
#include "app/utils/json_reader.h"
#include "tools/coroutine_tool.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: live_package write DATA.json KIND NAME OUT | peek FILE | read FILE\n");
    return 2;
}

int fail(const QString& line)
{
    return toolFail("live_package", line);
}

// The data line is written as the JSON is walked: a package's data may be tens of MB,
// and its text built whole (then widened to a QString and narrowed back) held several
// copies of it at once beside the parsed data.
void printData(const nlohmann::ordered_json& data)
{
    std::fputs("data=", stdout);
    std::fflush(stdout);
    std::cout << data << '\n';
    std::cout.flush();
}

QCoro::Task<int> runWrite(const QStringList& args)
{
    QFile file(args.at(2));
    if (!file.open(QIODevice::ReadOnly))
        co_return fail(args.at(2) + QStringLiteral(": cannot open: ") + file.errorString());
    JsonReadFailure failure;
    const auto data = readJson(file.readAll(), kJsonFileCap, &failure);
    if (!data || !data->is_object())
        co_return fail(args.at(2) + QStringLiteral(": ") +
                       (data ? QStringLiteral("not a JSON object") : failure.reason));
    bool ok = false;
    const int kind = args.at(3).toInt(&ok);
    if (!ok || kind < 0 || kind > 0xFFFF)
        co_return fail(QStringLiteral("kind must be a number from 0 to 65535"));
    auto writing = LivePackage::write(*data, kind, args.at(4), args.at(5));
    if (!co_await std::move(writing))
        co_return fail(args.at(5) + QStringLiteral(": not written"));
    toolSay(QStringLiteral("written ") + args.at(5));
    co_return 0;
}

QCoro::Task<int> runRead(const QString& path)
{
    auto reading = LivePackage::read(path);
    const std::optional<LivePackageData> package = co_await std::move(reading);
    if (!package)
        co_return fail(path + QStringLiteral(": not a readable live package"));
    toolSay(QStringLiteral("name=") + package->name);
    printData(package->data);
    toolSay(QStringLiteral("folder=") + package->folder);
    co_return 0;
}

QCoro::Task<int> runTool(QStringList args)
{
    const QString command = args.value(1);
    if (command == QLatin1String("write") && args.size() == 6) {
        auto task = runWrite(args);
        co_return co_await std::move(task);
    }
    if (command == QLatin1String("peek") && args.size() == 3) {
        const auto header = LivePackage::peek(args.at(2));
        if (!header)
            co_return fail(args.at(2) + QStringLiteral(": not a live package"));
        toolSay(QStringLiteral("kind=") + QString::number(header->kind));
        toolSay(QStringLiteral("name=") + header->name);
        co_return 0;
    }
    if (command == QLatin1String("read") && args.size() == 3) {
        auto task = runRead(args.at(2));
        co_return co_await std::move(task);
    }
    co_return usage();
}

} // namespace

int main(int argc, char** argv)
{
    return runCoroutineTool(argc, argv, runTool);
}
