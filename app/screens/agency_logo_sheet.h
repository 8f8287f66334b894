#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>
#include <optional>

#include <QPointer>

#include "app/models/studio_data.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/bottom_sheet.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class CachedImage;

// The fixed logo of an agency, which the agency and all its reporters carry: upload
// (picked, then laid out in the studio editor in logo mode), removal and the smallest
// size they may set. The administrator's directory and a distributor's agency detail
// use it, differing only in the calls (`Member`). Operations finish after the sheet
// closes and show their message on the owner; the owner reloads when the sheet closes.
class AgencyLogoSheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    using Snack = std::function<void(const QString& text, bool error)>;
    using FilePicker = std::function<QString(QWidget* parent)>;

    struct Member {
        std::function<QCoro::Task<Json>(qint64 id, const AgencyLogo& logo)> upload;
        std::function<QCoro::Task<Json>(qint64 id)> remove;
        std::function<QCoro::Task<Json>(qint64 id, int minScale)> minScale;
    };
    static Member directoryMember();
    static Member subAgencyMember();

    AgencyLogoSheet(QWidget* owner, Json record, Member member, Snack snack);
    // Shows the sheet for `record` and completes once it has closed.
    static QCoro::Task<void> open(QWidget* owner, Json record, Member member, Snack snack);

    // A still picture by the file name's suffix: png, jpg, jpeg or webp in any case.
    static bool isImageExt(const QString& path);
    // The composite the studio editor starts from for a picked file.
    static StudioData seedComposite(const QString& path, bool still, int rotation, double durationSec);
    // Picks a file, reads a clip's rotation and length, and lays it out in the studio
    // editor; the saved composite, or nothing when any step is left or `owner` closed.
    static QCoro::Task<std::optional<StudioData>> pickStudio(QWidget* owner);
    // Replaces the platform's file picker (null restores it).
    static void setFilePicker(FilePicker picker);
    // The minimum size an upload sends: the field as a whole number, 0 when it is not
    // one, kept within 0..100.
    static int uploadMinScale(const QString& field);
    // The upload parts of a composite; throws when the logo or its thumbnail cannot be read.
    static AgencyLogo logoForm(const StudioData& composite, int minScale);

    QCoro::Task<void> pickUpload();
    QCoro::Task<void> remove();
    QCoro::Task<void> saveMinScale();

    bool isBusy() const { return busy_; }
    const Json& record() const { return record_; }
    std::optional<QString> workingPath() const { return working_; }
    // The preview's address; empty when the "no picture" icon shows.
    QString previewUrl() const;
    QLineEdit* minScaleField() const { return minScale_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* removeButton() const { return remove_; }

private:
    void redraw();
    void setBusy(bool on);

    QPointer<QWidget> owner_;
    Json record_;
    qint64 id_ = 0;
    Member member_;
    Snack snack_;
    bool busy_ = false;
    std::optional<QString> working_;
    // The preview's thumbnail: the record's at opening, dropped once the logo changed.
    QString thumb_;
    QStackedWidget* preview_ = nullptr;
    CachedImage* picture_ = nullptr;
    QLineEdit* minScale_ = nullptr;
    QPushButton* update_ = nullptr;
    QStackedWidget* actions_ = nullptr;
    QPushButton* upload_ = nullptr;
    QPushButton* remove_ = nullptr;
};
