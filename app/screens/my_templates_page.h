#pragma once

#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/utils/template_record.h"

class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;
class SizeClassifier;
class TemplateGrid;

struct MyTemplatesPageOptions {
    QString sizeLabel;             // not empty: the first selection, and no size row
    bool pickMode = false;
    std::optional<QSize> sizeLock; // only templates of exactly this size
};

// The account's own templates ("My Frames"): searchable by name, filtered by size. An
// agency also uploads frames up to its frame limit, edits and deletes them. The limit
// here only guides the user; the backend enforces it.
class MyTemplatesPage : public QWidget {
    Q_OBJECT
public:
    using Options = MyTemplatesPageOptions;
    enum class View { loading, failure, empty, list, noMatch };
    // Opens the template editor on a frame (none: a new frame); true after a save.
    using FrameEditor = std::function<QCoro::Task<bool>(QWidget* page, TemplateRecord frame)>;

    explicit MyTemplatesPage(Options options = {}, QWidget* parent = nullptr);
    ~MyTemplatesPage() override;

    View view() const { return view_; }
    QString message() const { return message_; }
    const TemplateRecords& templates() const { return templates_; }
    TemplateRecords shownTemplates() const;
    int frameCount() const { return int(unfiltered_.size()); }
    QPushButton* uploadButton() const { return upload_; }
    QLineEdit* searchField() const { return search_; }
    QWidget* sizeRow() const { return rowSlot_; }
    const SizeClassifier& sizes() const { return *sizes_; }
    TemplateGrid* grid() const { return grid_; }
    QString noMatchText() const;

    void reload();
    void refresh();
    QCoro::Task<void> uploadFrame();
    QCoro::Task<void> editFrame(TemplateRecord frame);
    QCoro::Task<void> deleteFrame(TemplateRecord frame);

    // Test seams.
    static void setFrameEditorForTesting(FrameEditor editor);
    static void setDeleteAnswerForTesting(std::optional<bool> answer);

signals:
    void loaded();

private:
    friend struct MyTemplatesLoad;
    bool canManage() const;
    void install(quint64 generation, TemplateRecords unfiltered);
    void showFailure(quint64 generation, const QString& message);
    void redraw();
    QWidget* buildCell(int index, QSize cell, const TemplateRecords& shown);
    QWidget* emptyState();
    void frameMenu(TemplateRecord frame);

    Options options_;
    std::unique_ptr<SizeClassifier> sizes_;
    TemplateRecords templates_;
    TemplateRecords unfiltered_; // the reply's list before the gate and the size lock
    View view_ = View::loading;
    QString message_;
    quint64 generation_ = 0;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QWidget* emptySlot_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* upload_ = nullptr;
    QWidget* rowSlot_ = nullptr;
    TemplateGrid* grid_ = nullptr;
    QWidget* noMatch_ = nullptr;
};
