/*
 * Declares the publish dialog for mobile versions and the plain draft that carries its values in
 * and out. The caller passes a starting draft and a suggestion callback, then reads the edited
 * values back through draft().
 */
#pragma once

#include "app/widgets/edition_chips.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The defaults match the fallbacks in draft(): MASTER and Android, with an optional update.
struct MobileVersionDraft {
    QString editionKey = QStringLiteral("MASTER");
    QString platform = QStringLiteral("android");
    QString version;
    QString notes;
    bool mandatory = false;
};

// "Publish Mobile Version": edition, platform, version (suggested), notes and the
// mandatory switch. An empty version is refused here, with the form kept.
class MobileVersionDialog : public QDialog {
    Q_OBJECT
public:
    using Suggest = std::function<QString(const QString& platform, const QString& editionKey)>;

    MobileVersionDialog(const std::vector<EditionChips::Entry>& editions, Suggest suggest, const MobileVersionDraft& start,
                        QWidget* parent = nullptr);

    MobileVersionDraft draft() const;
    static QString editionLabel(const EditionChips::Entry& entry);
    // Overrides the virtual QDialog slot, so the confirming button lands here first.
    void accept() override;

    QComboBox* editionBox() const { return edition_; }
    QComboBox* platformBox() const { return platform_; }
    QLineEdit* versionField() const { return version_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QCheckBox* mandatorySwitch() const { return mandatory_; }

private:
    void refreshSuggestedVersion();

    // May be empty; the version field then keeps its text when the edition or platform changes.
    Suggest suggest_;
    QComboBox* edition_ = nullptr;
    QComboBox* platform_ = nullptr;
    QLineEdit* version_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    QCheckBox* mandatory_ = nullptr;
};
