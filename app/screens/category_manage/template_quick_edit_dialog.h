#pragma once

#include <nlohmann/json.hpp>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Changes a template's name, search keywords and publication in one step. It is closed
// only by "Cancel" or by a save that went through, never by a tap outside or Escape, so
// nothing typed is lost by a stray click. The screen runs the save.
class TemplateQuickEditDialog : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close go through here; see the class comment.
    void reject() override;
    using Json = nlohmann::ordered_json;

    TemplateQuickEditDialog(const Json& templ, QWidget* parent);

    bool publishedAtOpening() const { return publishedAtOpening_; }
    bool live() const;
    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* keywordsField() const { return keywords_; }
    QCheckBox* liveSwitch() const { return live_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    void setSaving(bool saving);
    bool saving() const { return saving_; }

signals:
    void saveRequested();

private:
    void showPublication();

    bool publishedAtOpening_ = true;
    bool saving_ = false;
    QLineEdit* name_ = nullptr;
    QPlainTextEdit* keywords_ = nullptr;
    QCheckBox* live_ = nullptr;
    QLabel* liveIcon_ = nullptr;
    QLabel* liveText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
};
