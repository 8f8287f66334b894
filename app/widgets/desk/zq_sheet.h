#pragma once

#include <qcoro/qcorofwd.h>

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class ZqOverlay;

// The kit's bottom sheet: a card on the panel colour rising from the bottom edge, top
// corners 18 px, at most 92 % of the window high: a handle bar, the title with a close
// button, then the body. The body closes it with close(value); the close button,
// Escape and a click on the dim outside it close it with nothing.
class ZqSheet : public QWidget {
    Q_OBJECT
public:
    explicit ZqSheet(const QString& title, QWidget* parent = nullptr);

    void setBody(QWidget* body);
    QWidget* body() const { return body_; }
    QWidget* closeButton() const { return close_; }
    // Closes the shown sheet with `result`; nothing when it is not shown.
    void close(std::optional<QVariant> result);

    static constexpr double kMaxHeightShare = 0.92;

    // Opens a sheet titled `title` over the window of `at`, its body made by `builder`,
    // and completes with the value the body closed it with, or nothing. Nothing arrives
    // when `at` is gone by then.
    static QCoro::Task<std::optional<QVariant>> show(QWidget* at, const QString& title,
                                                     const std::function<QWidget*(ZqSheet* sheet)>& builder);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* close_;
    QWidget* body_ = nullptr;
    ZqOverlay* overlay_ = nullptr;
};

// The kit's name for ZqSheet::show.
QCoro::Task<std::optional<QVariant>> showZqSheet(QWidget* at, const QString& title,
                                                 const std::function<QWidget*(ZqSheet* sheet)>& builder);
