#pragma once
// The editor's message dialogs: a title, paragraphs or rows, and a row of buttons that
// each close the dialog with their own result. Outside clicks never close them.

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QPushButton;

class EditorDialog : public QDialog {
    Q_OBJECT
public:
    EditorDialog(QWidget* context, const QString& objectName, const QString& title);

    QVBoxLayout* content() const { return content_; }
    QLabel* addText(const QString& text);
    // A button that closes the dialog with `result` (a filled button when `primary`).
    QPushButton* addButton(const QString& text, int result, bool primary = false);
    // A button that runs `action` and leaves closing to it.
    QPushButton* addActionButton(const QString& text, std::function<void()> action, bool primary = false);
    void setIcon(const QPixmap& icon);
    // A dialog that is not dismissible ignores Escape; only its buttons close it.
    void setDismissible(bool on) { dismissible_ = on; }
    void reject() override;
    // The widget that opened the dialog (the dialog itself sits on its window).
    QWidget* context() const { return context_; }
    // Closes, as "gone" (-1), every open dialog that `page` or a widget inside it opened.
    static void closeOpenedIn(QWidget* page);

    // Opens the dialog and completes with its result (-1 when it is gone); the dialog
    // is deleted afterwards.
    static QCoro::Task<int> run(QPointer<EditorDialog> dialog);

    // A red notice with the reason of a failure, and a green one for a success (3 s).
    static void errorSnack(QWidget* host, const QString& text);
    static void successSnack(QWidget* host, const QString& text);

private:
    QPointer<QWidget> context_;
    QLabel* title_;
    QLabel* icon_ = nullptr;
    QVBoxLayout* content_;
    QHBoxLayout* buttons_;
    bool dismissible_ = true;
};
