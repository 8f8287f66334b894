#pragma once

#include <QObject>
#include <QString>

class QDBusConnection;
class QDBusVariant;

namespace platform {

// The desktop's light or dark preference, read from the desktop portal
// (org.freedesktop.appearance "color-scheme" on the session bus) and followed while the
// process runs. One source per process: the first instance() call asks the portal, the
// answer and every later change come through changed(). Without a session bus or a
// portal the scheme stays unknown; nothing here ever blocks.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    enum class Scheme { unknown, dark, light };

    static DesktopColorScheme& instance();
    // A source of its own on the bus at `busAddress` (tests; the app uses instance()).
    explicit DesktopColorScheme(const QString& busAddress);
    ~DesktopColorScheme() override;

    Scheme scheme() const { return scheme_; }

    // The portal's value: 1 prefers dark, 2 prefers light, 0 (no preference) is light;
    // anything else says nothing.
    static Scheme fromPortalValue(quint32 value);

    // Stops following the bus and sets the scheme (tests).
    void overrideForTesting(Scheme scheme);

signals:
    void changed(platform::DesktopColorScheme::Scheme scheme);

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    DesktopColorScheme();
    void follow(const QDBusConnection& bus);
    void set(Scheme scheme);

    Scheme scheme_ = Scheme::unknown;
    bool overridden_ = false;
    QString privateConnection_;
};

} // namespace platform
