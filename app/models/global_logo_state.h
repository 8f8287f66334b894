#pragma once
// The application-wide station logo: one logo, shared by every project and the live
// studio, with one in-memory position per aspect-ratio label. Changes are announced
// through changed(); the logo and its positions are stored in the defaults store.

#include "app/models/studio_data.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <optional>

// A stored logo position; a value may be missing (readers then take 0.5, 0.5, 0.15).
struct LogoPosition {
    std::optional<double> posX;
    std::optional<double> posY;
    std::optional<double> scale;
    bool operator==(const LogoPosition&) const = default;
};

class GlobalLogoState : public QObject {
    Q_OBJECT
public:
    static GlobalLogoState& instance();

    std::optional<QString> logoPath;
    bool logoIsImage = true;
    std::int64_t logoDurationMs = 0;
    std::optional<QString> logoThumbnailPath;
    double logoAspectRatio = 1;       // the logo's shape: its width divided by its height
    std::optional<StudioData> studio;
    std::map<QString, LogoPosition> positions;

    // A copy of the label's entry, or posX 0.9, posY 0.1, scale 0.15 without one.
    LogoPosition positionFor(const QString& ratioLabel) const;
    // Stores the label's entry (missing values as 0.5, 0.5, 0.15); nothing without one.
    QCoro::Task<bool> persistPosition(QString ratioLabel);
    bool isStudio() const { return studio && !studio->fgPath.isEmpty(); }
    // The logo's height for a width of 1 (1 for a shape that is not a positive number).
    double heightPerWidth() const
    {
        return logoAspectRatio > 0 && logoAspectRatio < 1e6 ? 1.0 / logoAspectRatio : 1.0;
    }

    // Sets the logo, empties the positions, notifies, and stores the logo with empty positions.
    QCoro::Task<bool> setMeta(std::optional<QString> path, bool isImage, std::int64_t durationMs,
                              std::optional<QString> thumbnailPath, double aspectRatio,
                              std::optional<StudioData> studio);
    // Resets the logo, notifies and removes the stored logo (its files only when they lie
    // inside the data folder).
    QCoro::Task<bool> clear();
    // Reads the stored logo and positions (0.5, 0.5, 0.15 for missing values). A logo
    // whose file is gone is dropped from memory; the store keeps it. Never fails: a
    // store that cannot be read leaves what was read so far and is logged.
    QCoro::Task<void> load();
    // Loads once per process: calls made while the load runs wait for that one load, later
    // calls return at once; after setMeta() or clear() there is nothing left to load.
    static QCoro::Task<void> init();
    // The stored logo has been read, or replaced or removed since start.
    bool loaded() const { return loaded_; }

    // Resets the in-memory state without touching the store (tests, sign-out).
    void resetInMemory();
    // Forgets the logo and that it was loaded, so the next init() reads the store (tests).
    void resetForTesting();
    void notifyChanged() { emit changed(); }

signals:
    void changed();
    void initFinished();

private:
    GlobalLogoState() = default;
    // A load finishing after setMeta() or clear() keeps its older stored logo to itself.
    void markReplaced();

    bool loaded_ = false;
    bool loading_ = false;
    int generation_ = 0;
};
