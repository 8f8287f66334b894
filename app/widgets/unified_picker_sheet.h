#pragma once
// The picker through which screens let the user pick files from the computer: a small
// sheet that opens the file dialog once it is drawn, covers the window with a spinner
// while the media service examines, copies and probes the chosen files, closes itself,
// and then hands the result to the caller's callback.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "app/widgets/bottom_sheet.h"

class QWidget;
struct VideoFileItem;

// What the sheet lets the user pick.
enum class PickerMode { media, imageOnly, videoOnly, audioOnly };

class UnifiedPickerSheet : public BottomSheet {
    Q_OBJECT
public:
    using MediaCallback = std::function<void(std::vector<VideoFileItem>)>;
    using AudioCallback = std::function<void(QString)>;

    // Shows the sheet over the context's window and completes once it has closed and the
    // callback (if any, and only with a non-empty result) has run. Audio picks one file
    // whatever `allowMultiple` says. A failed pick shows its reason and closes the sheet.
    static QCoro::Task<void> open(QWidget* context, PickerMode mode, bool allowMultiple = true,
                                  MediaCallback onMediaSelected = {}, AudioCallback onAudioSelected = {});

    // The same sheet held in a small dialog (at most kDialogMaxWidth wide) over the
    // context's window, in place of the window-wide sheet: the sheet fills the dialog, its
    // spinner covers the dialog while the pick is examined, and the dialog closes with the
    // sheet before the callback (only with a non-empty pick) runs.
    static QCoro::Task<void> openInDialog(QWidget* context, PickerMode mode, bool allowMultiple,
                                          MediaCallback onMediaSelected);
    static constexpr int kDialogMaxWidth = 320;

    // The dialog's name filters for a mode.
    static QStringList nameFilters(PickerMode mode);

    // The direct picker for tools (the live audio desk's), without the sheet. The chosen
    // files' absolute paths, in the order the user picked them; empty when the user
    // cancelled.
    static QStringList pick(QWidget* parent, PickerMode mode, bool allowMultiple);

    bool browseStarted() const { return browseStarted_; }
    bool overlayShown() const { return overlay_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Outcome;
    UnifiedPickerSheet(QWidget* context, PickerMode mode, bool allowMultiple, std::shared_ptr<Outcome> outcome,
                       Heights heights);
    QCoro::Task<void> browseFiles();
    void showLoaderOverlay();
    void hideLoaderOverlay();
    bool isAudio() const { return mode_ == PickerMode::audioOnly; }

    PickerMode mode_;
    bool allowMultiple_;
    std::shared_ptr<Outcome> outcome_;
    QPointer<QWidget> host_;
    QPointer<QWidget> overlay_;
    bool browseStarted_ = false;
    bool firstFrameSeen_ = false;
};
