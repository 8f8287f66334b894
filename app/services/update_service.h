#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The update check at start and the hand-off to the downloaded package.
//
// The check asks "<api base>/index.php/app_version?platform=linux" with only the
// X-Reseller-Id header (not through ApiService: no token, version or secret goes with
// it) and yields the reply object when it offers a newer version.
//
// Downloaded code is never run unchecked: the package comes over https with a 2xx
// status, is larger than 50,000 bytes, is written to "<name>.part" and renamed when
// complete, and is started only when its SHA-256 equals the offer's "sha256" (64 hex
// digits). A ".deb" is installed through pkexec apt-get; an AppImage is made executable
// and started itself. The application then exits with code 0.
class UpdateService {
public:
    using Json = nlohmann::ordered_json;
    using Offer = std::shared_ptr<const Json>;
    using Progress = std::function<void(double)>;
    // Starts a detached program; true once the start is confirmed.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    static constexpr int kCheckTimeoutMs = 10'000;
    static constexpr int kDownloadStartTimeoutMs = 900'000;
    // What the reply may hold before the network stops reading until the disk caught up.
    static constexpr qint64 kDownloadReadBufferBytes = 4 << 20;
    static constexpr qint64 kMinimumPackageBytes = 50'000;

    static inline const char* kDownloadFailed = "Download failed. Try again.";
    static inline const char* kUnsupportedPackage = "This update cannot be installed on this computer.";

    struct Download {
        std::optional<QString> path; // the complete package; empty on failure
        QString error;               // the sentence for the dialog when it failed
    };

    // The offer, or null when there is no newer version or the check fails. Never throws.
    static QCoro::Task<Offer> checkForUpdate();
    // True when `offered` is newer than the application version (first three numbers).
    static bool isNewer(const QString& offered);
    static bool isNewer(const QString& offered, const QString& current);
    // The only header of the check.
    static std::vector<std::pair<QByteArray, QByteArray>> headers();

    // "<cache>/<EditionAlnum>_Setup.deb" or "..._Setup.AppImage" after the suffix of the
    // address's path; none for any other kind of package.
    static std::optional<QString> packagePath(const QString& url);
    // The offer's "sha256" in lower case when it is 64 hex digits; none otherwise.
    static std::optional<QString> checksumOf(const Json& offer);

    // Downloads the package at `url`. With a checksum, a file that does not match is
    // deleted. Never throws.
    static QCoro::Task<Download> downloadPackage(QString url, std::optional<QString> sha256, Progress progress);

    // The program and arguments that install the package at `path`.
    static std::pair<QString, QStringList> installCommand(const QString& path);
    // Starts the installer detached and, once the start is confirmed, exits the
    // application with code 0. False when the start was refused (nothing exits).
    static bool launchInstallerAndExit(const QString& path);

    // ---- test seams ----
    static void setLauncherForTesting(Launcher launcher);
    static void setExitForTesting(std::function<void(int)> exit);
    // Lets plain http reach 127.0.0.1 (the fake backend); any other http stays refused.
    static void setAllowLoopbackHttpForTesting(bool allow);
    static void setCheckTimeoutForTesting(int ms);
    static void resetForTesting();
};
