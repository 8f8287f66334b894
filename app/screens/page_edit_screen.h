#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QToolButton;

// Writes one information or legal page of one edition: a title bar with "Save" and one
// plain-text field. Leaving without saving drops the text.
class PageEditScreen : public QWidget {
    Q_OBJECT
public:
    struct Page {
        QString editionKey;
        QString editionLabel;
        QString slug;
        QString title; // always the catalogue's title, whatever the stored page says
        QString content;
    };
    PageEditScreen(Page page, std::function<void()> afterSave, QWidget* snackHost, QWidget* parent = nullptr);

    QCoro::Task<void> save();
    const Page& page() const { return page_; }
    QPlainTextEdit* editor() const { return editor_; }
    QToolButton* saveButton() const { return save_; }
    bool saving() const { return saving_; }

private:
    void setSaving(bool saving);
    void leave();

    Page page_;
    std::function<void()> afterSave_;
    QPointer<QWidget> snackHost_;
    QPlainTextEdit* editor_ = nullptr;
    QToolButton* save_ = nullptr;
    bool saving_ = false;
};
