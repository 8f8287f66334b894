#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QNetworkReply;

// A picture fetched straight from its address each time it is shown, with no cache of
// its own, so a picture replaced on the backend shows at once. Without an address, or
// when the fetch or the decoding fails, a tinted tile with an icon stands in.
class NetworkPicture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain };
    enum class State { none, loading, shown, failed };

    NetworkPicture(const QString& url, Fit fit, const QString& placeholderIcon, QWidget* parent = nullptr);
    ~NetworkPicture() override;

    State state() const { return state_; }
    QString url() const { return url_; }
    void setRadius(int radius) { radius_ = radius; }
    // Colours chosen for the light theme; the dark one shows them in its own tones.
    void setPlaceholderColours(const QString& tile, const QString& icon);
    // The icon of a picture that could not be fetched, when it differs from the one of no picture.
    void setFailedIcon(const QString& icon) { failedIcon_ = icon; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fetch();
    void finished();

    QString url_;
    Fit fit_;
    QString icon_;
    QString failedIcon_;
    QString tileColour_ = QStringLiteral("#eceff1");
    QString iconColour_ = QStringLiteral("#9e9e9e");
    int radius_ = 6;
    State state_ = State::none;
    QPixmap picture_;
    QPointer<QNetworkReply> reply_;
};
