#include "app/services/recent_text_service.h"

#include <QDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

std::optional<QStringList> g_list; // loaded once per process

// Runs `change` on the list inside the file's write chain, loading the list first
// when this is the first use; the file is written when `change` answers true.
QCoro::Task<void> onChain(std::function<bool(QStringList&)> change)
{
    QDir().mkpath(AppDirs::files());
    auto task = AtomicJsonFile::update(RecentTextService::filePath(), [change](Json& document) {
        if (!g_list) {
            g_list = QStringList();
            if (document.is_array())
                for (const Json& element : document)
                    if (element.is_string())
                        g_list->append(QString::fromStdString(element.get<std::string>()));
        }
        if (!change(*g_list))
            return false;
        Json out = Json::array();
        for (const QString& text : *g_list)
            out.push_back(text.toStdString());
        document = std::move(out);
        return true;
    });
    co_await task;
}

} // namespace

QString RecentTextService::filePath()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_texts.json");
}

QCoro::Task<QStringList> RecentTextService::getRecents()
{
    if (!g_list) {
        auto task = onChain([](QStringList&) { return false; });
        co_await task;
    }
    QStringList copy = g_list.value_or(QStringList());
    co_return copy;
}

QCoro::Task<void> RecentTextService::addRecent(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        co_return;
    auto task = onChain([text](QStringList& list) {
        list.removeAll(text);
        list.prepend(text);
        while (list.size() > kCap)
            list.removeLast();
        return true;
    });
    co_await task;
}

QCoro::Task<void> RecentTextService::removeAt(int index)
{
    auto task = onChain([index](QStringList& list) {
        if (index < 0 || index >= list.size())
            return false;
        list.removeAt(index);
        return true;
    });
    co_await task;
}

QCoro::Task<void> RecentTextService::remove(QString text)
{
    auto task = onChain([text](QStringList& list) { return list.removeAll(text) > 0; });
    co_await task;
}

void RecentTextService::resetForTesting()
{
    g_list.reset();
}
