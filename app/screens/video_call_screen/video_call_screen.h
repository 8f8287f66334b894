#pragma once
// The host's page for the remote guests of a live show: starts or joins the one call,
// shows a tile per guest slot with the guest's picture or connection progress and the
// host's controls, and a header with the call-wide switches. Leaving the page leaves the
// call running; only "End call" ends it.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedLayout;
class VcGuest;
class VideoCallService;

class VideoCallScreen : public QWidget {
    Q_OBJECT
public:
    // `service` is the one call unless a test gives its own.
    explicit VideoCallScreen(VideoCallService* service = nullptr, QWidget* parent = nullptr);
    ~VideoCallScreen() override;

    bool busy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    int columns() const { return columns_; }
    // Columns of the tile grid for a window of this size (landscape: one per 240, 3..5).
    static int columnsFor(QSize window);

    QCoro::Task<void> _start();
    QCoro::Task<void> _endCall();
    QCoro::Task<void> _addBox();
    QCoro::Task<void> _openCallSettings();
    QCoro::Task<void> _makeLink(QString slot, bool relink = false);
    // Removing a guest or a link acts at once; only a failure is shown.
    enum class Removal { guest, link };
    QCoro::Task<void> _remove(QString slot, Removal what);
    QCoro::Task<bool> _showProblemDialog(QString message);
    QCoro::Task<bool> _showLinkProblemDialog(QString message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void _onChanged();
    void render();
    void renderHeader();
    void renderGrid();
    QWidget* tile(const VcGuest& guest);
    QWidget* statusDot(const VcGuest& guest);
    QWidget* controlRow(const VcGuest& guest);
    QPushButton* control(const QString& icon, const QString& tip, quint32 color, std::function<void()> onTap);
    void leave();
    void run(QCoro::Task<void>&& task);
    bool shown() const { return !disposed_; }

    VideoCallService* service_;
    bool busy_ = true;
    std::optional<QString> error_;
    bool disposed_ = false;
    int columns_ = 3;
    QStringList shownLook_;
    QWidget* headerButtons_ = nullptr;
    QStackedLayout* states_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QPushButton* addBox_ = nullptr;
};
