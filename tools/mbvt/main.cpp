// Writes, inspects and opens live template packages from the command line:
//   mbvt pack MANIFEST.json VIDEO OUT   -> "written OUT"
//   mbvt peek FILE                      -> "header=<json>"
//   mbvt open FILE                      -> "header=<json>", "manifest=<json>", "video=<path>"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/services/live/mbvt_store.h"
#include "app/utils/json_reader.h"
#include "tools/coroutine_tool.h"

namespace {

using Json = nlohmann::ordered_json;

int mbvtUsage()
{
    std::fprintf(stderr, "usage: mbvt pack MANIFEST.json VIDEO OUT | peek FILE | open FILE\n");
    return 2;
}

int mbvtFailLine(const QString& line)
{
    return toolFail("mbvt", line);
}

// Builds a package from a manifest and a video. The arguments count from the program name, so 2 is
// the manifest, 3 the video and 4 the output.
int runPack(const QStringList& args)
{
    QFile file(args.at(2));
    if (!file.open(QIODevice::ReadOnly))
        return mbvtFailLine(args.at(2) + QStringLiteral(": cannot open: ") + file.errorString());
    JsonReadFailure failure;
    const QByteArray text = file.readAll();
    const auto manifest = readJson(text, std::size_t(MbvtStore::kMaxManifestBytes), &failure);
    // Two cases share this message: text that could not be read as JSON, where the reader gives
    // the reason, and valid JSON that is not an object. The header code below needs an object,
    // since value() throws on other types.
    if (!manifest || !manifest->is_object())
        return mbvtFailLine(args.at(2) + QStringLiteral(": ") +
                            (manifest ? QStringLiteral("not a JSON object") : failure.reason));
    const QString video = args.at(3);
    const QString out = args.at(4);
    // The ordered JSON type keeps the keys in the order written here. The name drops only the last
    // suffix, so "intro.v2.mbvt" gives "intro.v2". Canvas size and duration are copied from the
    // manifest, or are 0 where it lacks them.
    const Json header = {{"name", QFileInfo(out).completeBaseName().toStdString()},
                         {"createdMs", QDateTime::currentMSecsSinceEpoch()},
                         {"canvasW", manifest->value("canvasW", Json(0))},
                         {"canvasH", manifest->value("canvasH", Json(0))},
                         {"durationSec", manifest->value("durationSec", Json(0))},
                         {"videoExt", MbvtStore::cleanExt(QFileInfo(video).suffix()).toStdString()}};
    QString error;
    // The manifest is written out again from its parsed form, so the spacing of the original file
    // is not kept. A failure that leaves the error text empty is reported as a missing video.
    if (!MbvtStore::pack(out, header, {}, QByteArray::fromStdString(manifest->dump()), video, MbvtStore::key(),
                         &error))
        return mbvtFailLine(error.isEmpty() ? video + QStringLiteral(": no such video") : out + ": " + error);
    toolSay(QStringLiteral("written ") + out);
    return 0;
}

QString headerLine(const MbvtItem& item)
{
    Json json = item.toJson();
    // Drops the path so the printed header does not depend on where the file lies. Erasing a key
    // that is absent does nothing.
    json.erase("path");
    return QStringLiteral("header=") + QString::fromStdString(json.dump());
}

// Holds path by reference across a suspension, so the caller must keep the string alive until the
// task ends. runTool does so by awaiting it while its own argument list is in scope.
QCoro::Task<int> runOpen(const QString& path)
{
    const auto item = MbvtStore::readHeaderSync(path);
    auto opening = MbvtStore::open(path);
    const std::optional<MbvtTemplate> opened = co_await std::move(opening);
    // Both reads must succeed before anything is printed, so a failure never leaves a partial
    // result on the output.
    if (!item || !opened)
        co_return mbvtFailLine(path + QStringLiteral(": not a readable template package"));
    toolSay(headerLine(*item));
    toolSay(QStringLiteral("manifest=") + QString::fromStdString(opened->manifest.dump()));
    toolSay(QStringLiteral("video=") + opened->videoPath);
    co_return 0;
}

// Takes the list by value so that the coroutine frame owns it while runOpen is suspended.
QCoro::Task<int> runTool(QStringList args)
{
    // value() gives an empty string when no command was typed, where at() would be out of range;
    // the call then ends in the usage message. The sizes tested below include the program name, so
    // pack needs 5 and the others 3.
    const QString command = args.value(1);
    if (command == QLatin1String("pack") && args.size() == 5)
        co_return runPack(args);
    if (command == QLatin1String("peek") && args.size() == 3) {
        const auto item = MbvtStore::readHeaderSync(args.at(2));
        if (!item)
            co_return mbvtFailLine(args.at(2) + QStringLiteral(": not a template package"));
        toolSay(headerLine(*item));
        co_return 0;
    }
    if (command == QLatin1String("open") && args.size() == 3) {
        auto task = runOpen(args.at(2));
        co_return co_await std::move(task);
    }
    co_return mbvtUsage();
}

} // namespace

int main(int argc, char** argv)
{
    return runCoroutineTool(argc, argv, runTool);
}
