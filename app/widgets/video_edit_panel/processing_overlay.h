#pragma once
// The media panel's busy cover: a modal dialog over the whole window (54 % black) with a
// spinner, which neither a click outside nor Escape closes. Only its owner closes it,
// through its own handle.

#include <QDialog>

class ProcessingOverlay : public QDialog {
    Q_OBJECT
public:
    explicit ProcessingOverlay(QWidget* context);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend class VideoEditPanel;
    void release(); // closes for good
    bool releasing_ = false;
};
