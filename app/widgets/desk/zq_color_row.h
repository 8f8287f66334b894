#pragma once

#include <QList>
#include <QWidget>

#include <optional>

class FlowLayout;

// A row of 18 px colour swatches that wrap (4 px apart), with an optional label in a
// 92 px box before them. A swatch is selected when its ARGB equals the value exactly.
// A tap on a swatch reports picked(); with a custom swatch (an eyedropper on the panel
// colour) a tap on it reports customRequested().
class ZqColorRow : public QWidget {
    Q_OBJECT
public:
    explicit ZqColorRow(const QList<quint32>& colors, QWidget* parent = nullptr);

    void setValue(std::optional<quint32> argb);
    void setLabel(const QString& label);
    void setCustomSwatch(bool shown);

    std::optional<quint32> value() const { return value_; }
    // Swatch i (the custom one last) in the row's coordinates; for tests and hit maps.
    QList<QWidget*> swatches() const;

signals:
    void picked(quint32 argb);
    void customRequested();

private:
    QList<quint32> colors_;
    std::optional<quint32> value_;
    QWidget* label_ = nullptr;
    QWidget* swatchArea_;
    FlowLayout* flow_;
    QWidget* custom_ = nullptr;
};
