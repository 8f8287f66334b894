#pragma once
// Records one key combination: modifiers alone change nothing, Escape cancels, any other
// key makes the combo ("Ctrl+Alt+F5"), and a later key replaces it.

#include <QDialog>

class QLabel;
class QPushButton;

class TpHotkeyCaptureDialog : public QDialog {
public:
    explicit TpHotkeyCaptureDialog(const QString& title, QWidget* parent = nullptr);

    QString combo() const { return _combo; }
    // The name a key press gives: "Space", "Plus", "Minus", "Comma", "Period", or its label in capitals.
    static QString keyName(int key, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString _combo;
    QLabel* _shown = nullptr;
    QLabel* _warning = nullptr;
    QPushButton* _use = nullptr;
};
