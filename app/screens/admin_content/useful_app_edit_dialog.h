#pragma once

#include "app/screens/admin_content/content_edit_dialog.h"
#include "app/services/multipart_file_data.h"

#include <functional>

class CachedImage;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Adds a useful app (name, store link, icon) to an edition's list or edits one, hiding
// it from users when asked. The icon's bytes go as picked, unexamined.
class UsefulAppEditDialog : public ContentEditDialog {
    Q_OBJECT
public:
    // The open-file dialog; the chosen path or empty.
    using IconPicker = std::function<QString(QWidget* parent)>;
    static void setIconPickerForTesting(IconPicker picker);

    UsefulAppEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                        QWidget* snackHost, QWidget* parent = nullptr);

    QCoro::Task<void> pickIcon();
    QCoro::Task<void> save() override;
    QLineEdit* nameField() const { return name_; }
    QLineEdit* linkField() const { return link_; }
    QCheckBox* hiddenSwitch() const { return hidden_; }
    QPushButton* iconButton() const { return pick_; }
    const std::optional<MultipartFileData>& pickedIcon() const { return icon_; }

private:
    std::optional<MultipartFileData> icon_;
    QLineEdit* name_ = nullptr;
    QLineEdit* link_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* pick_ = nullptr;
    QCheckBox* hidden_ = nullptr;
};
