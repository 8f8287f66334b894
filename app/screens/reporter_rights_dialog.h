#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>

#include "app/services/endpoint_forms.h"

class QCheckBox;
class QLabel;
class QPushButton;

// The four rights of one reporter. It saves them itself and accepts only once the
// backend confirmed; a refusal or a failure keeps it open with its values.
class ReporterRightsDialog : public QDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    ReporterRightsDialog(const Json& reporter, QWidget* parent);

    // The starting values: a missing right to make news or export counts as on.
    static ReporterRights startingRights(const Json& reporter);
    ReporterRights currentRights() const;
    ReporterRights savedRights() const { return saved_; }
    bool isBusy() const { return busy_; }
    QCheckBox* pcSwitch() const { return pc_; }
    QCheckBox* newsSwitch() const { return news_; }
    QCheckBox* exportSwitch() const { return export_; }
    QCheckBox* gallerySwitch() const { return gallery_; }
    QPushButton* saveButton() const { return save_; }
    QString galleryLine() const;

    QCoro::Task<void> save();

private:
    QCheckBox* addSwitch(const QString& title, const QString& line, const QString& name, QLabel** lineLabel = nullptr);
    void followExport();
    void setBusy(bool busy);

    qint64 reporterId_;
    ReporterRights saved_;
    bool busy_ = false;
    QCheckBox* pc_ = nullptr;
    QCheckBox* news_ = nullptr;
    QCheckBox* export_ = nullptr;
    QCheckBox* gallery_ = nullptr;
    QLabel* galleryLine_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
