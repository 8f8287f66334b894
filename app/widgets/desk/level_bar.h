#pragma once
// A 46 × 6 px level bar of one audio source ("guest:<slot>" for a call guest): filled
// from the left to the source's level, green up to 0.6, amber up to 0.9, red above; empty
// while the source's audio is off. It holds the shared level poll while it is shown.

#include "app/widgets/desk/level_meter_hold.h"

#include <QColor>
#include <QString>
#include <QWidget>

class LevelBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 46;
    static constexpr int kHeight = 6;
    static constexpr QRgb kGreen = 0xFF35C759;

    LevelBar(QString tag, bool audioOn, QWidget* parent = nullptr);

    // The level drawn now: the source's level while its audio is on, else 0.
    double level() const;
    // The fill's colour for a level.
    static QColor colorFor(double level, const QWidget* at = nullptr);
    bool holdsPoll() const { return hold_.held(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString tag_;
    bool audioOn_;
    LevelMeterHold hold_;
};
