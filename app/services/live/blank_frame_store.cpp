#include "app/services/live/blank_frame_store.h"

#include <QDir>
#include <QSet>

#include <qcoro/qcorotask.h>

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"

using Json = nlohmann::ordered_json;

namespace {

Json blankFrameList(const QList<BlankFrame>& frames)
{
    Json out = Json::array();
    for (const auto& frame : frames)
        out.push_back(frame.toJson());
    return out;
}

} // namespace

QString BlankFrameStore::file()
{
    return AppDirs::files() + QStringLiteral("/live_blank_frames.json");
}

QList<BlankFrame> BlankFrameStore::parse(const Json& document)
{
    QList<BlankFrame> frames;
    if (!document.is_array())
        return frames;
    int skipped = 0;
    for (const auto& element : document) {
        if (auto frame = BlankFrame::fromJson(element))
            frames.append(std::move(*frame));
        else
            ++skipped;
    }
    if (skipped > 0)
        AppLogger::warn(QStringLiteral("BlankFrameStore"), QStringLiteral("skipped %1 unreadable frames").arg(skipped));
    return frames;
}

QCoro::Task<QList<BlankFrame>> BlankFrameStore::loadAll()
{
    const Json document = co_await AtomicJsonFile::read(file(), AtomicJsonFile::Shape::Array);
    co_return parse(document);
}

QCoro::Task<QList<BlankFrame>> BlankFrameStore::load(bool portrait)
{
    QList<BlankFrame> frames = co_await loadAll();
    frames.removeIf([portrait](const BlankFrame& f) { return f.portrait != portrait; });
    co_return frames;
}

QCoro::Task<bool> BlankFrameStore::put(BlankFrame frame)
{
    QDir().mkpath(AppDirs::files());
    // Named first: GCC destroys a temporary of a co_await operand twice.
    std::function<bool(Json&)> change = [frame](Json& document) {
        QList<BlankFrame> frames = parse(document);
        auto it = std::find_if(frames.begin(), frames.end(), [&](const BlankFrame& f) { return f.id == frame.id; });
        if (it != frames.end())
            *it = frame;
        else
            frames.append(frame);
        document = blankFrameList(frames);
        return true;
    };
    auto task = AtomicJsonFile::update(file(), std::move(change), AtomicJsonFile::Shape::Array);
    co_return co_await std::move(task);
}

QCoro::Task<bool> BlankFrameStore::putRects(QString id, std::vector<std::array<double, 4>> rects)
{
    QDir().mkpath(AppDirs::files());
    std::function<bool(Json&)> change = [id, rects](Json& document) {
        QList<BlankFrame> frames = parse(document);
        auto it = std::find_if(frames.begin(), frames.end(), [&](const BlankFrame& f) { return f.id == id; });
        if (it == frames.end())
            return false;
        it->rects = rects;
        document = blankFrameList(frames);
        return true;
    };
    auto task = AtomicJsonFile::update(file(), std::move(change), AtomicJsonFile::Shape::Array);
    co_return co_await std::move(task);
}

QCoro::Task<bool> BlankFrameStore::remove(QString id)
{
    QDir().mkpath(AppDirs::files());
    std::function<bool(Json&)> change = [id](Json& document) {
        QList<BlankFrame> frames = parse(document);
        frames.removeIf([&](const BlankFrame& f) { return f.id == id; });
        document = blankFrameList(frames);
        return true;
    };
    auto task = AtomicJsonFile::update(file(), std::move(change), AtomicJsonFile::Shape::Array);
    co_return co_await std::move(task);
}

QCoro::Task<QString> BlankFrameStore::nextName(bool portrait)
{
    const QList<BlankFrame> frames = co_await load(portrait);
    QSet<QString> taken;
    for (const auto& frame : frames)
        taken.insert(frame.name);
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Blank %1").arg(n);
        if (!taken.contains(name))
            co_return name;
    }
}
