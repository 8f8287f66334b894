#pragma once
// "3D studios": the studio library as cards, newest first, and the import of a model as
// a new studio. It closes with the folder of the chosen (or just imported) studio, or
// with nothing from its close button.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;
class ZqOverlay;

class StudioPicker : public QWidget {
    Q_OBJECT
public:
    using Import = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr int kWidth = 640;
    static constexpr int kHeight = 460;

    StudioPicker(Import onImport, QWidget* parent = nullptr);

    // Shows the picker over the window of `at` and completes with a studio folder or none.
    static QCoro::Task<std::optional<QString>> open(QWidget* at, Import onImport);

    QAbstractButton* importButton() const { return import_; }
    bool importing() const { return importing_; }
    // Runs the import; a folder that came back closes the picker with it.
    QCoro::Task<void> runImport();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill();
    void finish(std::optional<QString> folder);

    Import onImport_;
    bool importing_ = false;
    QAbstractButton* import_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QWidget* grid_ = nullptr;
};
