#pragma once

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QUrl;
class TutorialCard;

// The training videos the administrators list on the backend, as a grid of cards
// (1 to 4 columns, at most 1400 wide). A tap opens the video's address in the system's
// browser; only http and https addresses are handed over. Pulling down past the top
// (or F5) loads the list again.
class HowToUseScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxGridWidth = 1400;
    static constexpr int kMargin = 16;
    static constexpr int kGap = 14;

    // Opens an address outside the application; false when nothing could open it.
    using UrlLauncher = std::function<bool(const QUrl& url)>;

    explicit HowToUseScreen(QWidget* parent = nullptr);

    // Columns for a page `width` wide (the grid takes at most 1400 of it).
    static int columnsFor(int width);
    // Card width for a page `width` wide.
    static int cardWidthFor(int width);

    bool isLoading() const { return loading_; }
    QString message() const { return message_; }
    int columns() const { return columns_; }
    const QList<TutorialCard*>& cards() const { return cards_; }
    QLabel* emptyMessage() const { return emptyText_; }
    bool showsEmptyView() const;

    // Loads the list again (the spinner replaces the grid meanwhile).
    void reload();
    // Opens a video's address: trimmed; empty does nothing; anything but an http or
    // https address, or a launcher that fails, shows "Could not open YouTube".
    void openVideo(const QString& address);

    // Test seam: replaces the desktop's launcher (null restores it).
    static void setUrlLauncherForTesting(UrlLauncher launcher);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Video {
        QString title;
        QString thumbnailUrl;
        QString youtubeUrl;
    };

    QWidget* buildListPage();
    static QCoro::Task<void> fetch(QPointer<HowToUseScreen> self);
    void showVideos(QList<Video> videos, QString message);
    void layoutGrid();
    void showOpenFailure();

    bool loading_ = true;
    QString message_;
    int columns_ = 1;
    QStackedLayout* states_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    QWidget* emptyView_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QList<TutorialCard*> cards_;
    int generation_ = 0;
};
