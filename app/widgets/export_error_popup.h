#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Export Failed": what went wrong in plain words, a request to send a screenshot to
// the administrator, the technical detail behind "Show details", and "OK". A click
// outside the popup closes it.
class ExportErrorPopup : public QDialog {
    Q_OBJECT
public:
    explicit ExportErrorPopup(QString detail, QWidget* parent = nullptr);

    static QString message();

    bool detailsShown() const { return detailsShown_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QPushButton* okButton() const { return okButton_; }

    void toggleDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshToggle();

    QString detail_;
    bool detailsShown_ = false;
    QPushButton* detailsButton_ = nullptr;
    QPlainTextEdit* detailsBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
