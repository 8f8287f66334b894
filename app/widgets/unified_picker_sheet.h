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

    // The dialog's name filters for a mode.
    static QStringList nameFilters(PickerMode mode);

    // Direct pickers for tools and the reel editor, without the sheet. The chosen files'
    // absolute paths, in the order the dialog gives them; empty when the user cancelled.
    static QStringList pick(QWidget* parent, PickerMode mode, bool allowMultiple);
    // The chosen files as media items (path, name, size, whether it is a picture).
    // Throws std::system_error when a picked file can neither be used nor copied.
    static std::vector<VideoFileItem> pickMedia(QWidget* parent, PickerMode mode, bool allowMultiple);
    // The item of one picked file. A picture goes through the media picker's intake:
    // used in place, copied into the picked media folder, or (a HEIC, HEIF, AVIF or an
    // EXIF-turned JPEG) written upright there; `path` is the file to use, `name` the
    // picked file's name.
    static VideoFileItem itemFor(const QString& path);

    bool browseStarted() const { return browseStarted_; }
    bool overlayShown() const { return overlay_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Outcome;
    UnifiedPickerSheet(QWidget* context, PickerMode mode, bool allowMultiple, std::shared_ptr<Outcome> outcome);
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
