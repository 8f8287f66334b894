#pragma once

#include "app/screens/admin_content/content_edit_dialog.h"

class QLineEdit;

// Adds a tutorial video to an edition's list or edits one; the link is the backend's
// to judge.
class VideoEditDialog : public ContentEditDialog {
    Q_OBJECT
public:
    VideoEditDialog(QString editionKey, QString editionLabel, std::optional<nlohmann::ordered_json> existing,
                    QWidget* snackHost, QWidget* parent = nullptr);

    QCoro::Task<void> save() override;
    QLineEdit* titleField() const { return title_; }
    QLineEdit* linkField() const { return link_; }

private:
    QLineEdit* title_ = nullptr;
    QLineEdit* link_ = nullptr;
};
