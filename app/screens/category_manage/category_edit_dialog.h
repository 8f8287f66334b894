#pragma once

#include "app/widgets/tap_outside_overlay.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDate>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The dialog that adds or edits a category or a subcategory: its name, sort order and
// picture, and for a subcategory its keywords, event date and home-page flag. A tap
// outside closes it without saving. The screen runs the save; the dialog only holds
// what was typed and picked, and stays open on a refusal with all of it.
class CategoryEditDialog : public TapOutsideOverlay {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    enum class Kind { category, subcategory };
    struct Picked {
        QString fileName;
        QByteArray bytes;
    };
    using Picker = std::function<std::optional<Picked>(QWidget* parent)>;
    using DatePicker = std::function<std::optional<QDate>(QWidget* parent, QDate start)>;

    CategoryEditDialog(Kind kind, std::optional<Json> record, const QString& categoryName, QWidget* host);

    Kind kind() const { return kind_; }
    bool editing() const { return record_.has_value(); }
    const std::optional<Json>& record() const { return record_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* sortField() const { return sort_; }
    QPlainTextEdit* keywordsField() const { return keywords_; }
    QCheckBox* showOnHomeSwitch() const { return showOnHome_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* imageButton() const { return image_; }
    QLabel* dateField() const { return dateText_; }

    // The event date to send: the picked date, else a stored text that did not read as a
    // date (kept unless the user picked or cleared one), else empty.
    QString eventDateToSend() const;
    void pickDate();
    void clearDate();
    void setDate(const QDate& date);
    // Picks a picture; it is kept after a short pause, as a picked file settles.
    void pickImage();
    const std::optional<Picked>& picked() const { return picked_; }
    void setSaving(bool saving);
    bool saving() const { return saving_; }

    static void setPickerForTesting(Picker picker);
    static void setDatePickerForTesting(DatePicker picker);

signals:
    void saveRequested();

private:
    void showDate();
    void showPicked();

    Kind kind_;
    std::optional<Json> record_;
    std::optional<QDate> date_;
    QString unreadDate_;
    std::optional<Picked> picked_;
    bool saving_ = false;
    QLineEdit* name_ = nullptr;
    QLineEdit* sort_ = nullptr;
    QPlainTextEdit* keywords_ = nullptr;
    QCheckBox* showOnHome_ = nullptr;
    QLabel* dateText_ = nullptr;
    QToolButton* dateAction_ = nullptr;
    QPushButton* image_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
