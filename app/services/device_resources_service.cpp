#include "app/services/device_resources_service.h"

#include <QFile>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include "platform/graphics_adapters.h"

namespace {

int readMeminfoMB(const QString& key)
{
    QFile f(DeviceResourcesService::meminfoPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return DeviceResourcesService::meminfoMB(QString::fromUtf8(f.readAll()), key);
}

} // namespace

int DeviceResourcesService::meminfoMB(const QString& text, const QString& key)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s*(\\d+)").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    const auto m = line.match(text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong kb = m.captured(1).toLongLong(&ok);
    return ok ? int(kb / 1024) : 0;
}

std::optional<QString> DeviceResourcesService::oldGpuIn(const QStringList& names)
{
    for (const QString& name : names) {
        const QString n = name.toLower();
        if (n.contains(QLatin1String("microsoft basic render")))
            return name;
        if (n.contains(QLatin1String("intel")) && n.contains(QLatin1String("hd graphics"))
            && !n.contains(QLatin1String("uhd")) && !n.contains(QLatin1String("iris")))
            return name;
    }
    return std::nullopt;
}

QCoro::Task<int> DeviceResourcesService::totalRamMB()
{
    co_return readMeminfoMB(QStringLiteral("MemTotal"));
}

QCoro::Task<int> DeviceResourcesService::freeRamMB()
{
    co_return readMeminfoMB(QStringLiteral("MemAvailable"));
}

QCoro::Task<QStringList> DeviceResourcesService::gpuNames()
{
    QStringList names;
    for (const auto& adapter : platform::listGraphicsAdapters()) {
        const QString name = QString::fromStdString(adapter.name).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    co_return names;
}

QCoro::Task<std::optional<QString>> DeviceResourcesService::oldGpuNeedingSafeGraphics()
{
    auto names = gpuNames();
    const QStringList list = co_await names;
    co_return oldGpuIn(list);
}
