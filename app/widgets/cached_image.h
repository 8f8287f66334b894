#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

// A picture that lives on the backend, shown from the asset cache. A cached copy is
// drawn in the first frame; a missing one is downloaded by the cache while a pulsing
// placeholder (or the caller's loading view) shows. A failure shows the error face,
// which offers two retries ("Tap to retry") and then stays as a broken picture.
// Pictures are decoded once per path into the pixmap cache.
class CachedImage : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain, fill };
    enum class State { loading, shown, failed };
    static constexpr int kRetries = 2;
    // The error face's icon, and the retry offer's words and their gap below it.
    static constexpr int kErrorIconPx = 20;
    static constexpr int kRetryTextPx = 8;
    static constexpr int kRetryGapPx = 2;
    static constexpr int kPlaceholderRadius = 4;

    CachedImage(QString url, Fit fit, QWidget* parent = nullptr);

    void setUrl(const QString& url);
    QString url() const { return url_; }
    State state() const;
    // True while the error face offers a retry (refresh arrow, "Tap to retry").
    bool offersRetry() const { return state() == State::failed && !errorView_ && retryCount_ < kRetries; }
    int retriesLeft() const { return kRetries - retryCount_; }
    // Replaces the placeholder / the error face with the caller's views (owned here).
    void setLoadingView(QWidget* view);
    void setErrorView(QWidget* view);

    // The size the placeholder and the error face take in a box of at most `max`
    // (a negative value: unbounded).
    static QSize placeholderSize(int maxWidth, int maxHeight);
    // The decoded picture of a local file (cached by path); null when it cannot be read.
    static QPixmap decode(const QString& path);

    QSize sizeHint() const override { return {80, 80}; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void resolve();
    void download();
    void placeViews();

    QString url_;
    Fit fit_;
    std::optional<QString> localPath_;
    bool loading_ = true;
    int retryCount_ = 0;
    quint64 generation_ = 0;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QWidget* skeleton_ = nullptr;
};
