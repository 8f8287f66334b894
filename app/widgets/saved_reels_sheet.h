#pragma once
// The saved reels dialog: start a new reel, use or edit a saved one, rename, delete and
// clean up the library.

#include <QDialog>

#include <memory>
#include <optional>

#include "app/models/saved_reel_entry.h"

// At most one of the three is set.
struct SavedReelsSheetResult {
    bool newReel = false;
    std::optional<SavedReelEntry> useReel;
    std::optional<SavedReelEntry> editReel;
};

class SavedReelsSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kBannerFrom = 10;

    explicit SavedReelsSheet(QWidget* parent = nullptr);
    ~SavedReelsSheet() override;

    // "9.5s" below a minute, else "1m 15s".
    static QString formatDuration(double seconds);

    std::optional<SavedReelsSheetResult> result() const;
    // Lists the library again (the body shows the spinner meanwhile).
    void refresh();
    bool isLoading() const;
    bool showsBanner() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Shows the dialog modally and gives the user's choice, or nothing when it was closed.
std::optional<SavedReelsSheetResult> showSavedReelsSheet(QWidget* parent);
