#pragma once
// A fixed-size modal card of the desk kit on the panel colour (radius 16), centred over
// a window: the frame of dialogs wider than ZqDialog's 380 px.

#include <qcoro/qcorofwd.h>

#include <QVariant>
#include <QWidget>

#include <optional>

class ZqOverlay;

class ZqCard : public QWidget {
    Q_OBJECT
public:
    explicit ZqCard(QWidget* parent = nullptr);

    // Closes the shown card with `result`; nothing when it is not shown.
    void close(std::optional<QVariant> result);
    bool isOpen() const { return overlay_ != nullptr; }
    // Shows `card` at `size` (kept within the window) over the window of `at` and
    // completes with what closed it (nothing for Escape or a click outside).
    static QCoro::Task<std::optional<QVariant>> run(QWidget* at, ZqCard* card, std::function<QSize(QSize window)> size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ZqOverlay* overlay_ = nullptr;
};
