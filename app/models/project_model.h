#pragma once
// One news-video project: identity and dates, its ordered steps, the overlays that run
// over the whole video (ticker, exclusive band, timestamp, L-band and banner
// advertisements), the output size override, saved video parts, the reporter's script
// and the export thumbnail. project.json holds the map of toJson().

#include "app/models/json_read.h"
#include "app/models/lband_item.h"
#include "app/models/saved_video_part.h"
#include "app/models/step_data.h"
#include "app/models/studio_data.h"
#include "app/models/video_file_item.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct MissingMediaEntry;

class ProjectModel {
public:
    // Identity, steps and live frame.
    QString id;
    QString name;
    QDateTime createdAt;
    QDateTime modifiedAt;
    std::vector<StepData> steps;
    bool liveFrame = false;
    std::optional<QString> frameExportPath;
    std::optional<Json> frameStudioJson;

    // Ticker.
    std::optional<QString> scrollText;
    double scrollFontSize = 20;
    std::uint32_t scrollTextColor = 0xFFFFFFFFu;
    std::uint32_t scrollBgColor = 0xFFF50000u;
    double scrollHeight = 45;
    double scrollPosY = 0;
    double scrollSpeed = 100;
    QString scrollFontFamily = QStringLiteral("Poppins");
    bool scrollBold = true;        // a file without the key reads false
    bool scrollItalic = false;
    bool scrollStrokeEnabled = false;
    std::uint32_t scrollStrokeColor = 0xFF000000u;
    double scrollStrokeWidth = 2;
    bool scrollShadowEnabled = false;
    std::uint32_t scrollShadowColor = 0x80000000u;
    double scrollShadowBlur = 4;
    double scrollShadowDx = 2;
    double scrollShadowDy = 2;
    std::optional<QString> scrollImagePath;
    QString scrollImagePosition = QStringLiteral("start");
    QString scrollDirection = QStringLiteral("auto");

    // Exclusive band.
    std::optional<QString> exclusiveText;
    double exclusiveFontSize = 20;
    std::uint32_t exclusiveTextColor = 0xFFFFFFFFu;
    std::uint32_t exclusiveBgColor = 0x00000000u;
    double exclusivePosY = -1;     // negative: centred
    double exclusiveSpeed = 100;
    QString exclusiveFontFamily = QStringLiteral("Poppins");
    bool exclusiveBold = true;
    bool exclusiveItalic = false;
    double exclusiveOpacity = 1;
    std::optional<QString> exclusiveImagePath;
    QString exclusiveImagePosition = QStringLiteral("start");
    QString exclusiveDirection = QStringLiteral("auto");

    // Timestamp.
    bool timestampEnabled = false;
    QString timestampType = QStringLiteral("both");
    QString timestampCustomText;
    QString timestampDateFormat = QStringLiteral("dd/MM/yyyy");
    QString timestampTimeFormat = QStringLiteral("hh:mm a");
    QString timestampSource = QStringLiteral("current");
    std::optional<std::int64_t> timestampCustomEpochMs;
    std::uint32_t timestampRectColor = 0xCC000000u;
    std::uint32_t timestampTextColor = 0xFFFFFFFFu;
    QString timestampFontFamily = QStringLiteral("Poppins");
    double timestampFontSize = 28;
    bool timestampBold = true;
    double timestampPosX = 0.15;
    double timestampPosY = 0.9;
    double timestampAlternateSec = 3;

    // L-band and banner advertisements.
    std::vector<LBandItem> lbandItems;
    QString lbandType = QStringLiteral("lband");
    QString lbandBannerPos = QStringLiteral("bottom");
    bool lbandAdvanced = false;
    bool lbandAnimate = true;
    bool lbandShrinkLogo = true;   // a file without the key reads false

    // Output size, saved parts, script and thumbnail.
    std::optional<int> overrideWidth;
    std::optional<int> overrideHeight;
    bool sizeLocked = true;
    std::vector<SavedVideoPart> savedParts;
    std::optional<QString> reporterScript;
    std::optional<VideoFileItem> exportThumbnail;
    std::int64_t exportThumbnailMs = 100;

    ProjectModel(QString id, QString name, QDateTime createdAt, QDateTime modifiedAt, std::vector<StepData> steps,
                 double scrollHeight, bool sizeLocked);

    // Reads the steps form or the older single-template form. Throws JsonReadError;
    // no partial project is produced.
    static ProjectModel fromJson(const Json& map);
    // Always the steps form.
    Json toJson() const;

    // Compact JSON text of a document; a JSON text back to a project. parse() throws
    // JsonReadError for text that is not JSON as well.
    static ProjectModel parse(const std::string& text);

    // A deep copy through the JSON form.
    ProjectModel copy() const;

    // ---- derived values ----
    // Output size: the override when set, else the first step's template size; 0 for a
    // project without steps.
    int effectiveWidth() const;
    int effectiveHeight() const;
    static QString ratioLabel(int width, int height);
    QString currentRatioLabel() const;

    // Station logo (application-wide; forwards to GlobalLogoState).
    std::optional<QString> logoPath() const;
    bool logoIsImage() const;
    std::int64_t logoDurationMs() const;
    void setLogoDurationMs(std::int64_t ms);
    std::optional<StudioData> logoStudio() const;
    bool logoIsStudio() const;
    double logoPosX() const;
    double logoPosY() const;
    double logoScale() const;
    // Replaces the in-memory position of the current ratio; values not given are kept.
    void writeCurrentPos(std::optional<double> posX = std::nullopt, std::optional<double> posY = std::nullopt,
                         std::optional<double> scale = std::nullopt);
    // Starts storing the current ratio's position (when a logo is set); does not wait.
    void saveLogoPositionForCurrentRatio();
    // Keeps the logo inside the canvas; the brand edition keeps the whole logo inside.
    void clampLogoInsideCanvas();
    void clampLogoInsideCanvas(bool brandEdition);
    // Who answers "is this the brand edition" for clampLogoInsideCanvas().
    static void setBrandEditionCheck(std::function<bool()> check);
    // Its answer now (the editor's logo drag keeps to the same rule).
    static bool isBrandEdition();

    // Bands (positions are distances of the band's bottom above the canvas bottom).
    double exclusiveMaxPosY(double canvasHeight) const;
    double exclusivePosYFor(double canvasHeight) const;
    bool scrollMovesLeftToRight() const;
    bool exclusiveMovesLeftToRight() const;
    static bool containsRtl(const QString& text);

    // ---- media checks ----
    // The entries' actions point into this project: use them before steps, boxes or
    // items are added or removed.
    std::vector<MissingMediaEntry> findMissingEntries();
    void cleanMissingFiles();
    QSet<QString> allVideoFileIds() const;
};

// True for a "content://" path, else whether a file exists at the path.
bool mediaSourcePresent(const QString& path);
