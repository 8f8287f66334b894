/*
 * Adds extra certificate authorities to the TLS configuration that Qt uses by default. install()
 * loads them from an optional PEM file, then makes the VcTrust context, if there is one, the
 * default. The accepted anchors stay in one process-wide list, which configurationFor() merges
 * into the configurations it builds.
 */
#include "app/services/app_trust_overrides.h"

#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QString>

#include "app/services/vc_trust.h"
#include "app/utils/app_logger.h"

namespace {

bool g_installed = false;

QList<QSslCertificate>& extraAnchors()
{
    static QList<QSslCertificate> anchors;
    return anchors;
}

// Only an authority may anchor trust: a leaf pasted into the file would otherwise be
// trusted for whatever names it carries.
bool isAuthority(const QSslCertificate& cert)
{
    // A certificate without this extension is refused, even a self-signed root.
    for (const QSslCertificateExtension& ext : cert.extensions())
        if (ext.name() == QLatin1String("basicConstraints"))
            return ext.value().toMap().value(QStringLiteral("ca")).toBool();
    return false;
}

QSslConfiguration widened(QSslConfiguration config)
{
    if (extraAnchors().isEmpty())
        return config;
    QList<QSslCertificate> roots = config.caCertificates();
    // setCaCertificates() replaces the whole list, so starting from an empty one would leave only
    // the extras trusted. With 100 roots and 2 extras, one already among them, the result holds
    // 101.
    if (roots.isEmpty())
        roots = QSslConfiguration::systemCaCertificates();
    for (const QSslCertificate& cert : extraAnchors())
        if (!roots.contains(cert))
            roots << cert;
    config.setCaCertificates(roots);
    return config;
}

} // namespace

void AppTrustOverrides::install()
{
    if (g_installed)
        return;
    g_installed = true;
    // The extra anchors first: the video call's context is made once, from the default
    // configuration of that moment, and must trust them too.
    const QString extraFile = qEnvironmentVariable("TARNWICK_EXTRA_CA_FILE");
    if (!extraFile.isEmpty())
        addExtraAnchors(extraFile);
    if (const auto& ctx = VcTrust::context())
        QSslConfiguration::setDefaultConfiguration(*ctx);
}

bool AppTrustOverrides::installed()
{
    return g_installed;
}

int AppTrustOverrides::addExtraAnchors(const QString& pemPath)
{
    QFile file(pemPath);
    int added = 0;
    if (file.open(QIODevice::ReadOnly)) {
        for (const QSslCertificate& cert : QSslCertificate::fromData(file.readAll(), QSsl::Pem)) {
            // Checked against the list as it grows: a file holding one leaf and the same authority
            // twice adds 1.
            if (cert.isNull() || !isAuthority(cert) || extraAnchors().contains(cert))
                continue;
            extraAnchors() << cert;
            ++added;
        }
    }
    AppLogger::info(QStringLiteral("Trust"), QStringLiteral("extra trust anchors added: %1").arg(added));
    // Sockets that already exist keep their old configuration.
    QSslConfiguration::setDefaultConfiguration(widened(QSslConfiguration::defaultConfiguration()));
    return added;
}

QSslConfiguration AppTrustOverrides::configurationFor(const std::optional<QSslConfiguration>& own)
{
    // A caller's own configuration is returned as it is, without the extra anchors.
    if (own)
        return *own;
    if (const auto& ctx = VcTrust::context())
        return widened(*ctx);
    return widened(QSslConfiguration::defaultConfiguration());
}
