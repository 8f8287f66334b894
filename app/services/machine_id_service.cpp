#include "app/services/machine_id_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

#include <openssl/rand.h>

#include <optional>

#include "platform/paths.h"

namespace {

// Never change: every PC would get a new identity.
constexpr char kPrefix[] = "TARNWICKID|";

QString& systemRoot()
{
    static QString root;
    return root;
}

QString& seedFileOverride()
{
    static QString path;
    return path;
}

std::optional<QString>& memo()
{
    static std::optional<QString> value;
    return value;
}

int& computeCount()
{
    static int n = 0;
    return n;
}

QString sysPath(const QString& absolute)
{
    return systemRoot().isEmpty() ? absolute : systemRoot() + absolute;
}

QString readSmall(const QString& absolute)
{
    QFile f(sysPath(absolute));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// Vendor placeholders and empty values are no facts.
QString cleanFact(QString value)
{
    value = value.trimmed();
    if (value.isEmpty())
        return {};
    const QString lower = value.toLower();
    static const char* const junk[] = {"to be filled by o.e.m.", "default string", "not specified", "none",
                                       "system serial number", "not applicable", "n/a", "unknown", "0",
                                       "123456789", "0123456789", "base board serial number"};
    for (const char* j : junk)
        if (lower == QLatin1String(j))
            return {};
    static const QRegularExpression sameChar(QStringLiteral("^([0f])\\1*$"));
    QString compact = lower;
    compact.remove(QLatin1Char('-'));
    compact.remove(QLatin1Char(' '));
    if (sameChar.match(compact).hasMatch())
        return {};
    return value;
}

QString readMachineId()
{
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    for (const char* p : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        const QString id = readSmall(QString::fromLatin1(p)).toLower();
        if (hex32.match(id).hasMatch() && cleanFact(id).size() == 32)
            return id;
    }
    return {};
}

QString udevSerial(const QString& devNumbers)
{
    if (devNumbers.isEmpty())
        return {};
    QFile f(sysPath(QStringLiteral("/run/udev/data/b") + devNumbers));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString shortSerial, serial;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1String("E:ID_SERIAL_SHORT=")))
            shortSerial = line.mid(18);
        else if (line.startsWith(QLatin1String("E:ID_SERIAL=")))
            serial = line.mid(12);
    }
    return cleanFact(shortSerial.isEmpty() ? serial : shortSerial);
}

QString readDiskSerial()
{
    QDir block(sysPath(QStringLiteral("/sys/block")));
    const QStringList names = block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    static const QRegularExpression virtualName(QStringLiteral("^(loop|ram|zram|dm-|md|sr|fd|nbd)"));
    for (const QString& name : names) {
        if (virtualName.match(name).hasMatch())
            continue;
        const QString base = QStringLiteral("/sys/block/") + name;
        // Virtual block devices have no backing device.
        if (!QFileInfo::exists(sysPath(base + QStringLiteral("/device"))))
            continue;
        if (readSmall(base + QStringLiteral("/removable")) == QLatin1String("1"))
            continue;
        QString serial = cleanFact(readSmall(base + QStringLiteral("/device/serial")));
        if (serial.isEmpty())
            serial = udevSerial(readSmall(base + QStringLiteral("/dev")));
        if (serial.isEmpty())
            serial = cleanFact(readSmall(base + QStringLiteral("/device/wwid")));
        if (!serial.isEmpty())
            return serial;
    }
    return {};
}

QString seedFile()
{
    if (!seedFileOverride().isEmpty())
        return seedFileOverride();
    const auto dir = platform::filesDir();
    if (dir.empty())
        return {};
    return QString::fromStdString((dir / "tarnwick_device_seed").string());
}

// A random id made once for a machine without readable facts, kept for later runs.
QString storedSeed()
{
    const QString path = seedFile();
    if (path.isEmpty())
        return {};
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            const QString seed = QString::fromLatin1(f.read(128)).trimmed();
            if (hex64.match(seed).hasMatch())
                return seed;
        }
    }
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    const QString seed = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        out.write(seed.toLatin1());
        if (!out.commit())
            qWarning().noquote() << "[DeviceId] could not store the device seed";
    }
    // Even when it could not be stored, this run uses its own random identity rather
    // than one shared with other machines.
    return seed;
}

} // namespace

bool MachineIdService::Facts::anyMachineUnique() const
{
    return !machineId.isEmpty() || !productUuid.isEmpty() || !boardSerial.isEmpty() || !diskSerial.isEmpty();
}

MachineIdService::Facts MachineIdService::readFacts()
{
    Facts f;
    f.machineId = readMachineId();
    f.productUuid = cleanFact(readSmall(QStringLiteral("/sys/class/dmi/id/product_uuid"))).toLower();
    f.boardSerial = cleanFact(readSmall(QStringLiteral("/sys/class/dmi/id/board_serial")));
    f.diskSerial = readDiskSerial();
    return f;
}

QString MachineIdService::computeFingerprint()
{
    ++computeCount();
    const Facts f = readFacts();
    QString text = QString::fromLatin1(kPrefix);
    if (f.anyMachineUnique()) {
        text += f.machineId + QLatin1Char('|') + f.productUuid + QLatin1Char('|') + f.boardSerial
                + QLatin1Char('|') + f.diskSerial;
    } else {
        const QString seed = storedSeed();
        if (seed.isEmpty())
            return {};
        text += QStringLiteral("seed:") + seed;
    }
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<QString> MachineIdService::getMachineId()
{
    if (!memo())
        memo() = computeFingerprint();
    // A copy: QCoro moves from a non-const lvalue handed to co_return.
    QString id = *memo();
    co_return id;
}

void MachineIdService::setSystemRootForTesting(const QString& root) { systemRoot() = root; }
void MachineIdService::setSeedFileForTesting(const QString& path) { seedFileOverride() = path; }
void MachineIdService::resetForTesting()
{
    memo().reset();
    computeCount() = 0;
}
int MachineIdService::computeCountForTesting() { return computeCount(); }
