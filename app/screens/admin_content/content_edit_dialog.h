#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>

#include <optional>

class QBoxLayout;
class QPushButton;

// What the add/edit dialogs of an edition's list share: the edition and the entry being
// edited, "Cancel" and "Add"/"Save", and how a save ends: the list's snack and the
// dialog closed on success; the backend's words (or "Failed to save") and the dialog
// kept open otherwise.
class ContentEditDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton* saveButton() const { return save_; }

protected:
    ContentEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                      QWidget* snackHost, QWidget* parent);

    void addButtons(QBoxLayout* column);
    // Sends the started request and ends the save as above.
    QCoro::Task<void> finishSave(QCoro::Task<nlohmann::ordered_json> request, QString successText);
    virtual QCoro::Task<void> save() = 0;

    QString key_;
    QString label_;
    std::optional<nlohmann::ordered_json> existing_;

private:
    void setSaving(bool saving);

    QPointer<QWidget> snackHost_;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
