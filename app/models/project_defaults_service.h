#pragma once
// What the user last chose, kept for the next project: per project size the last
// output size, the ticker and the advertisement settings; for all sizes the default
// text font and the application-wide station logo with a position per aspect ratio.
// One JSON file, "tarnwick_type_defaults.json", in the application data folder.
//
// Every saving operation reads the whole store, changes one entry and writes it back,
// all on the file's write chain, so operations started together never lose each
// other's change. A stored value of the wrong JSON type makes the operation fail with
// an error text and nothing is written.

#include "app/models/json_read.h"
#include "app/models/lband_item.h"
#include "app/models/studio_data.h"

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

struct DefaultsStatus {
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

template<class T>
struct DefaultsReply {
    std::optional<T> value;  // none: nothing stored
    QString error;           // empty on success
    bool ok() const { return error.isEmpty(); }
};

// The nine ticker values kept per project size.
struct ScrollDefaults {
    std::optional<QString> scrollText;
    double scrollFontSize = 20;
    std::uint32_t scrollTextColor = 0xFFFFFFFFu;
    std::uint32_t scrollBgColor = 0xFFF50000u;
    double scrollHeight = 45;
    double scrollSpeed = 100;
    QString scrollFontFamily = QStringLiteral("Poppins");
    std::optional<QString> scrollImagePath;
    QString scrollImagePosition = QStringLiteral("start");
};

class ProjectDefaultsService {
public:
    static QString fileName() { return QStringLiteral("tarnwick_type_defaults.json"); }
    // The store file in the application data folder.
    static QString storePath();
    // Test seam: a data folder in place of the application's (empty restores it).
    static void setDataFolderForTesting(const QString& folder);

    static QString typeKey(int width, int height);

    // The project size's map, or none.
    static QCoro::Task<DefaultsReply<Json>> getDefaults(QString typeKey);
    // The stored font map, or fontFamily "Poppins", isBold true, isItalic false, fontWeight 700.
    static QCoro::Task<DefaultsReply<Json>> getFont();
    static QCoro::Task<DefaultsStatus> saveFont(QString fontFamily, int fontWeight, bool isBold, bool isItalic);

    // The stored lastOutputW x lastOutputH when both are stored, else none.
    static QCoro::Task<DefaultsReply<QSize>> getLastOutputResolution(QString typeKey);
    // Both values given: stores them; otherwise removes both keys.
    static QCoro::Task<DefaultsStatus> saveLastOutputResolution(QString typeKey, std::optional<int> width,
                                                                std::optional<int> height);
    static QCoro::Task<DefaultsStatus> saveScroll(QString typeKey, ScrollDefaults scroll);
    static QCoro::Task<DefaultsStatus> saveLband(QString typeKey, std::vector<LBandItem> items, bool lbandAdvanced,
                                                 bool lbandAnimate, QString lbandType);

    // The globalLogo map, or none.
    static QCoro::Task<DefaultsReply<Json>> getGlobalLogo();
    // posX, posY, scale of the label's entry (0.5, 0.5, 0.15 for missing values); none
    // without a logo, positions or entry.
    static QCoro::Task<DefaultsReply<Json>> getGlobalLogoPosition(QString ratioLabel);
    static QCoro::Task<DefaultsStatus> saveGlobalLogoPosition(QString ratioLabel, double posX, double posY, double scale);
    // Replaces the logo, keeping the stored positions.
    static QCoro::Task<DefaultsStatus> saveGlobalLogoMeta(std::int64_t logoDurationMs, bool logoIsImage,
                                                          std::optional<QString> logoPath, std::optional<StudioData> studio,
                                                          std::optional<QString> logoThumbnailPath, double logoAspectRatio);
    static QCoro::Task<DefaultsStatus> clearGlobalLogoPositions();
    // Deletes the stored logo's files that lie inside the data folder and removes the logo.
    static QCoro::Task<DefaultsStatus> clearGlobalLogo();

    // True when `path` names an existing file inside `folder` (both resolved, links
    // followed); the station logo's files are deleted only then.
    static bool isInsideFolder(const QString& path, const QString& folder);
};
