#pragma once
// The frame studio's pick ring: samples the live preview's colour under the ring at
// most once per 120 ms (a forced sample always goes). Answers can arrive out of order:
// each request is numbered and an answer older than the one applied is dropped.

#include <QObject>
#include <QPointF>

#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <functional>
#include <optional>

class ChromaSampler : public QObject {
    Q_OBJECT
public:
    using Picker = std::function<QCoro::Task<std::optional<std::uint32_t>>(double x, double y)>;
    using Clock = std::function<qint64()>;
    static constexpr int kMinGapMs = 120;

    // Without a picker the live preview session answers.
    explicit ChromaSampler(Picker picker = {}, Clock clock = {}, QObject* parent = nullptr);

    // Samples at `pos` (fractions of the picture); false when skipped as too soon.
    bool sample(QPointF pos, bool force);
    int sent() const { return sent_; }

signals:
    void picked(std::uint32_t colour);

private:
    QCoro::Task<void> ask(int number, QPointF pos);

    Picker picker_;
    Clock clock_;
    qint64 lastSampleMs_ = 0;
    bool sampledOnce_ = false;
    int sent_ = 0;
    int applied_ = 0;
};
