#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <functional>
#include <set>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Copies templates of the old application into the catalogue: an old id, a preview
// of what the backend found under it, the import, and the counts that came back. One
// dialog for both targets: a subcategory takes every template of an old subcategory, a
// user takes the picked templates of an old user. While a request runs the dialog shows
// only its progress and cannot be closed; "Close" after a result has the caller reload.
class ImportOldTemplatesDialog : public QDialog {
    Q_OBJECT
public:
    // Escape and the window's close go through here; see the class comment.
    void reject() override;
    using Json = nlohmann::ordered_json;
    enum class Variant { user, subcategory };
    enum class Step { enterId, preview, result };

    struct Target {
        Variant variant = Variant::subcategory;
        qint64 id = 0;   // the target user or subcategory
        QString name;    // shown in the target box
    };
    // The calling screen's failure snack, and what it reloads after "Close".
    using Snack = std::function<void(const QString& text)>;
    using Reload = std::function<void()>;

    ImportOldTemplatesDialog(Target target, Snack failureSnack, Reload reload, QWidget* parent);

    // Opens the dialog modally and returns at once; the dialog deletes itself when closed.
    static ImportOldTemplatesDialog* open(QWidget* parent, Target target, Snack failureSnack, Reload reload);

    // The id field read as the dialog reads it: trimmed decimal, none below 1.
    static std::optional<qint64> readOldId(const QString& text);

    QCoro::Task<void> fetchPreview();
    QCoro::Task<void> runImport();
    void changeId();
    void toggleRow(int position);
    void toggleAll();
    void closeWithReload();

    Step step() const { return step_; }
    bool busy() const { return busy_; }
    QString busyText() const { return busyText_; }
    const std::vector<Json>& rows() const { return rows_; }
    std::vector<int> pickedPositions() const;
    QLineEdit* idField() const { return idField_; }
    QString headingText() const;
    QString toggleAllText() const;
    QPushButton* importButton() const { return importButton_; }
    // The lines of the result view, top to bottom, each with its colour.
    std::vector<std::pair<QString, QString>> resultLines() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void render();
    QWidget* targetBox();
    QWidget* previewList();
    QWidget* previewRow(int position);
    QWidget* resultView();
    QString successColour() const;
    QString failureColour() const;

    Target target_;
    Snack snack_;
    Reload reload_;
    Step step_ = Step::enterId;
    bool busy_ = false;
    QString busyText_;
    QString idText_;
    std::vector<Json> rows_;
    std::set<int> picked_;
    Json importReply_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QLineEdit* idField_ = nullptr;
    QPushButton* importButton_ = nullptr;
};
