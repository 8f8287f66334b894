#pragma once

#include "app/widgets/edition_chips.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// What the "New Release" dialog hands to the publish.
struct ReleaseDraft {
    QString editionKey = QStringLiteral("MASTER");
    QString platform = QStringLiteral("windows");
    QString version;
    QString notes;
    bool mandatory = false;
    bool byFile = false;
    QString url;
    QString sha256; // as typed on the URL form
    QString filePath;
    QString fileName;
    qint64 fileSize = 0;
};

// The form of a new desktop release. Its checks run on "Save" / "Upload" and keep the
// dialog open with what was typed, so a slip never costs the whole form.
class ReleaseDialog : public QDialog {
    Q_OBJECT
public:
    using Suggest = std::function<QString(const QString& platform, const QString& editionKey)>;
    using FilePicker = std::function<QString(QWidget* parent)>;

    ReleaseDialog(const std::vector<EditionChips::Entry>& editions, Suggest suggest, const ReleaseDraft& start,
                  QWidget* parent = nullptr);

    ReleaseDraft draft() const;
    // The first check that fails, as the red message; empty when the draft can go.
    static QString problem(const ReleaseDraft& draft);
    // A typed SHA-256 is sent only when it is 64 hex digits (lower-cased).
    static QString sendableSha256(const QString& typed);
    static QString editionLabel(const EditionChips::Entry& entry);
    static void setFilePickerForTesting(FilePicker picker);

    void pickFile();
    void accept() override;

    QComboBox* editionBox() const { return edition_; }
    QComboBox* platformBox() const { return platform_; }
    QLineEdit* versionField() const { return version_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QCheckBox* mandatorySwitch() const { return mandatory_; }
    QRadioButton* urlSource() const { return byUrl_; }
    QRadioButton* fileSource() const { return byFile_; }
    QLineEdit* urlField() const { return url_; }
    QLineEdit* shaField() const { return sha_; }
    QPushButton* pickButton() const { return pick_; }
    QLabel* sizeLine() const { return size_; }
    QPushButton* saveButton() const { return save_; }
    QString lastProblem() const { return lastProblem_; }

private:
    void recalcVersion();
    void renderMandatory();
    void renderSource();

    Suggest suggest_;
    QString filePath_;
    QString fileName_;
    qint64 fileSize_ = 0;
    QString lastProblem_;
    QComboBox* edition_ = nullptr;
    QComboBox* platform_ = nullptr;
    QLineEdit* version_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QWidget* mandatoryBox_ = nullptr;
    QLabel* mandatoryIcon_ = nullptr;
    QLabel* mandatoryTitle_ = nullptr;
    QLabel* mandatoryText_ = nullptr;
    QCheckBox* mandatory_ = nullptr;
    QRadioButton* byUrl_ = nullptr;
    QRadioButton* byFile_ = nullptr;
    QStackedWidget* source_ = nullptr;
    QLineEdit* url_ = nullptr;
    QLineEdit* sha_ = nullptr;
    QPushButton* pick_ = nullptr;
    QLabel* size_ = nullptr;
    QPushButton* save_ = nullptr;
};
