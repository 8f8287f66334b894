#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QProgressBar;

// "Updating your project": a modal dialog without buttons that neither Escape nor the
// window's close button dismisses; the repair that opened it closes it.
class ProjectRepairDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProjectRepairDialog(QWidget* parent);

    void setStatus(const QString& text, std::optional<double> progress);
    QString statusText() const;
    // Closes it for good.
    void finish();
    // Ignored: only the repair closes it.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* bar_;
    QLabel* status_;
    QString fullStatus_;
    bool finishing_ = false;
};
