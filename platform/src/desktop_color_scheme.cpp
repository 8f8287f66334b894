#include "platform/desktop_color_scheme.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusError>
#include <QDebug>

namespace platform {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");
// A portal that is being started may take a moment; the answer arrives whenever it does.
constexpr int kPortalReadTimeoutMs = 5000;

// Settings.Read wraps the value in a second variant (SettingChanged does not); a
// portal may send either form, and the bus may hand the inner one over as an argument.
std::optional<quint32> portalUInt(QVariant value)
{
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
            continue;
        }
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = value.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType)
                return std::nullopt;
            QDBusVariant inner;
            arg >> inner;
            value = inner.variant();
            continue;
        }
        break;
    }
    switch (value.userType()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::ULongLong:
    case QMetaType::LongLong:
        return quint32(value.toULongLong());
    default:
        return std::nullopt;
    }
}

} // namespace

DesktopColorScheme& DesktopColorScheme::instance()
{
    static DesktopColorScheme* source = new DesktopColorScheme();
    return *source;
}

DesktopColorScheme::DesktopColorScheme()
{
    follow(QDBusConnection::sessionBus());
}

DesktopColorScheme::DesktopColorScheme(const QString& busAddress)
    : privateConnection_(QStringLiteral("desktopColorScheme-%1").arg(quintptr(this), 0, 16))
{
    follow(QDBusConnection::connectToBus(busAddress, privateConnection_));
}

DesktopColorScheme::~DesktopColorScheme()
{
    if (!privateConnection_.isEmpty())
        QDBusConnection::disconnectFromBus(privateConnection_);
}

DesktopColorScheme::Scheme DesktopColorScheme::fromPortalValue(quint32 value)
{
    switch (value) {
    case 1: return Scheme::dark;
    case 0:
    case 2: return Scheme::light;
    default: return Scheme::unknown;
    }
}

void DesktopColorScheme::overrideForTesting(Scheme scheme)
{
    overridden_ = false;
    set(scheme);
    overridden_ = true;
}

void DesktopColorScheme::follow(const QDBusConnection& constBus)
{
    QDBusConnection bus = constBus;
    if (!bus.isConnected())
        return;
    // The bus finds the slot by its argument types' names: QDBusVariant has to be a known
    // type by then, which nothing else in the process may have made it yet.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qWarning().noquote() << "[DesktopColorScheme] cannot follow the portal's changes:" << bus.lastError().message();
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    read << kAppearanceNamespace << kColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, kPortalReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // An error (no portal, no such setting) leaves the scheme unknown.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (const auto value = portalUInt(reply.arguments().constFirst()))
            set(fromPortalValue(*value));
    });
}

void DesktopColorScheme::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != kAppearanceNamespace || key != kColorSchemeKey)
        return;
    if (const auto v = portalUInt(value.variant()))
        set(fromPortalValue(*v));
}

void DesktopColorScheme::set(Scheme scheme)
{
    if (overridden_ || scheme == scheme_)
        return;
    scheme_ = scheme;
    emit changed(scheme_);
}

} // namespace platform
