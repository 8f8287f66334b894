#pragma once
// The advertisement size guide the L-band panel opens: per project size, how an L-shape
// or bottom-banner ad sits on the video and which picture size to design for.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct ProjectTypeConfig;

class AdSizeGuideSheet : public QDialog {
    Q_OBJECT
public:
    // Starts on the project size of `width` × `height`, or the square row for another size.
    AdSizeGuideSheet(int width, int height, QWidget* parent = nullptr);
    // Shows the guide as a modal dialog for a project of that canvas size.
    static void open(QWidget* parent, int width, int height);

    // "Square · 1:1" ... for the four rows, "<w>×<h>" for any other size.
    static QString ratioLabel(const ProjectTypeConfig& row);

    const ProjectTypeConfig& row() const { return *row_; }
    bool lShape() const { return lShape_; }
    // Picks the drop-down entry of this key ("1280x720").
    void chooseVideoShape(const QString& key);
    void chooseLShape(bool on);
    bool chipsShown() const;
    QString recommendedText() const;
    QString description() const;

private:
    void setRow(const ProjectTypeConfig& row);
    void refresh();
    QWidget* typeChips();
    QWidget* diagram();
    QWidget* recoCard();

    const ProjectTypeConfig* row_;
    bool lShape_ = false;
    QComboBox* shapes_ = nullptr;
    QVBoxLayout* dynamic_ = nullptr;
    QWidget* chips_ = nullptr;
    QLabel* recommended_ = nullptr;
    QLabel* description_ = nullptr;
};
