#pragma once
// The two marks of a guest whose connection is being set up: a progress ring with the
// connection stage, and a pulsing amber dot. Used on the call screen's tiles and on the
// live studio's guest cards.

#include <QString>
#include <QWidget>

class QVariantAnimation;

class GuestConnectingBadge : public QWidget {
    Q_OBJECT
public:
    explicit GuestConnectingBadge(bool compact = false, QWidget* parent = nullptr);

    // Progress is shown clamped to 0..100; a change moves the ring from where it stands.
    void setProgress(int progress);
    void setStage(const QString& stage);
    int progress() const { return progress_; }
    const QString& stage() const { return stage_; }
    bool compact() const { return compact_; }
    // The share of the ring drawn now, 0..1.
    double shownFraction() const { return shown_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void animateTo(double fraction);

    bool compact_;
    int progress_ = 0;
    QString stage_;
    double shown_ = 0;
    bool started_ = false;
    QVariantAnimation* ring_;
};

class GuestPulsingDot : public QWidget {
    Q_OBJECT
public:
    explicit GuestPulsingDot(int diameter = 8, QWidget* parent = nullptr);
    double alpha() const { return alpha_; }
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int diameter_;
    double alpha_ = 1.0;
    QVariantAnimation* pulse_;
};
