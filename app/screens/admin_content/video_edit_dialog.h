#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>

#include <optional>

class QLineEdit;
class QPushButton;

// Adds a tutorial video to an edition's list or edits one; the link is the backend's
// to judge.
class VideoEditDialog : public QDialog {
    Q_OBJECT
public:
    VideoEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                    QWidget* snackHost, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    QLineEdit* titleField() const { return title_; }
    QLineEdit* linkField() const { return link_; }
    QPushButton* saveButton() const { return save_; }

private:
    void setSaving(bool saving);

    QString key_;
    QString label_;
    std::optional<nlohmann::ordered_json> existing_;
    QPointer<QWidget> snackHost_;
    QLineEdit* title_ = nullptr;
    QLineEdit* link_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
