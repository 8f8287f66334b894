#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class Spinner;

// The friendly problem dialog for storage and network failures: the problem in plain
// words, its code ("LG-1" to "LG-4"), the technical details behind a toggle with a Copy
// action for support, and at most one automatic fix.
class AppProblemDialog : public QDialog {
    Q_OBJECT
public:
    using FixAction = std::function<QCoro::Task<bool>()>;

    struct Options {
        QString title;
        QString message;
        std::optional<QString> code;
        std::optional<QString> details;
        FixAction fix; // empty: no "Fix now"
    };

    // Opens the dialog over `context` and completes when it closes.
    static QCoro::Task<void> show(QWidget* context, Options options);
    using QDialog::show;

    explicit AppProblemDialog(Options options, QWidget* parent = nullptr);

    // What Copy puts on the clipboard: "<code> <title>\n<details>" (empty code allowed).
    QString copyText() const;
    bool isFixing() const { return fixing_; }
    bool detailsShown() const { return detailsShown_; }

    QPushButton* closeButton() const { return closeButton_; }
    QPushButton* fixButton() const { return fixButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QLabel* fixFailureLabel() const { return failureLabel_; }

    static QString fixFailureText();

private:
    void toggleDetails();
    void copyDetails();
    void startFix();
    void setFixing(bool fixing);
    void fitContent();

    Options options_;
    bool fixing_ = false;
    bool detailsShown_ = false;
    QLabel* failureLabel_ = nullptr;
    QPushButton* detailsButton_ = nullptr;
    QPlainTextEdit* detailsBox_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
    QPushButton* fixButton_ = nullptr;
    Spinner* fixSpinner_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
};
