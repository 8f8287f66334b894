#pragma once
// The clock panel: the master switch, the position per scene, what the clock shows, live
// or set time, the patterns, the style and the position. Every discrete change saves the
// clock and puts it on the program engine; slider drags apply and save at their end.
// Pickers are seams; a dismissed one, or one that answers after the panel is gone,
// changes nothing.

#include "app/widgets/font_picker_sheet.h"

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class LiveChannelGraphics;
class QVBoxLayout;

class LiveStampPanel : public QWidget {
    Q_OBJECT
public:
    using Patterns = QList<std::pair<QString, QString>>;
    static const QList<quint32>& textSwatches();
    static const QList<quint32>& boxSwatches();

    explicit LiveStampPanel(LiveChannelGraphics* graphics, QWidget* parent = nullptr);

    // ---- Seams ----
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* context, QColor initial)> pickColor;
    std::function<QCoro::Task<std::optional<FontPickResult>>(QWidget* context, QString family)> pickFont;
    // The date dialog offers first .. last; the time dialog starts at `initial`.
    std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first, QDate last)> pickDate;
    std::function<QCoro::Task<std::optional<QTime>>(QWidget* context, QTime initial)> pickTime;
    // The pattern sheet: the chosen pattern, nothing when closed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title, Patterns list, QString current)>
        pickPattern;

    void rebuild();

    // ---- What the controls do ----
    void setShown(bool shown);
    void setLiveTime(bool live);
    void setPerScene(bool perScene);
    void stampChanged();
    QCoro::Task<void> pickStampColor(bool box);
    QCoro::Task<void> pickStampFont();
    QCoro::Task<void> pickStampDateTime();
    QCoro::Task<void> pickFormat(bool date);

    // The sample of `current` in `list`, the first sample when it is not there.
    static QString sampleOf(const Patterns& list, const QString& current);

private:
    void addHeader(QVBoxLayout* col);
    void addShows(QVBoxLayout* col);
    void addClock(QVBoxLayout* col);
    void addStyle(QVBoxLayout* col);
    void addPosition(QVBoxLayout* col);
    QWidget* slider(QWidget* parent, const QString& label, double value, double min, double max,
                    std::function<void(double)> set, bool pct = false, const QString& unit = {});

    QPointer<LiveChannelGraphics> graphics_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
