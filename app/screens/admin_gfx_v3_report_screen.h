#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The administrator panel's "GFX MP4 Link" page: a page at a time (100 templates) of
// what the backend knows about the templates' graphics files. Mode "chroma" lists
// templates with a colour clip and links them to their converted MP4 (a page or one
// at a time) or clears a link; mode "luma_video" is a read-only list of video graphics
// without a colour clip whose server paths can be copied. Only the reply of the latest
// scan is shown; a late reply of an earlier scan is dropped. The backend decides
// whether the signed-in user may scan, link or clear.
class AdminGfxV3ReportScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;

    struct Row {
        qint64 id = 0;
        QString name, categoryName, subcategoryName, imagePath;
        std::optional<qint64> userId;
        QString gfxMp4;
        bool linkedOk = false;
        bool candidateFound = false;
        qint64 candidateSize = 0;
        QString gfxPath, gfxExt;
        bool gfxFound = false;
        qint64 gfxSize = 0;

        static Row fromJson(const nlohmann::ordered_json& map);
        bool isLinked() const { return !gfxMp4.isEmpty(); }
    };

    explicit AdminGfxV3ReportScreen(QWidget* parent = nullptr);
    ~AdminGfxV3ReportScreen() override;

    // Lenient readers: whole numbers from numbers or decimal text; true, 1 or "1".
    static qint64 asInt(const nlohmann::ordered_json& value, qint64 fallback);
    static bool asBool(const nlohmann::ordered_json& value);
    // "0 B", "<n> KB" (no decimals) below 1 MiB, "<n.n> MB" from 1 MiB on.
    static QString fmtSize(qint64 bytes);
    static QString title(const Row& row);
    static QString where(const Row& row);
    static QString subtitleFor(const Row& row);
    static QString lumaInfo(const Row& row);

    const std::vector<Row>& rows() const { return rows_; }
    bool loading() const { return loading_; }
    bool busy() const { return busy_; }
    int page() const { return page_; }
    int pages() const { return pages_; }
    QString mode() const { return mode_; }
    QString filter() const { return filter_; }
    QString errorText() const { return error_.value_or(QString()); }

    void load();
    void setMode(const QString& mode);
    void setFilter(const QString& filter);
    void goToPage(int page);
    std::vector<qint64> linkableOnPage() const;
    void linkPage();
    void link(std::vector<qint64> ids);
    void unlink(qint64 id);
    void copyPagePaths();
    void copy(const QString& text, const QString& label);

    QPushButton* linkPageButton() const { return linkPage_; }
    QPushButton* copyPathsButton() const { return copyPaths_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* refreshButton() const { return refresh_; }
    QLabel* pagerLabel() const { return pagerLabel_; }

private:
    void build();
    void refresh();
    QCoro::Task<void> scanPage();
    void takeReply(const nlohmann::ordered_json& reply);
    void rebuildRows();
    QWidget* chromaRow(const Row& row);
    QWidget* lumaRow(const Row& row);
    QWidget* thumb(const Row& row);
    void notify(const QString& text);
    // A link or clear request: busy meanwhile, its outcome as a notice, the page
    // loaded again after a good reply.
    using Request = std::function<QCoro::Task<nlohmann::ordered_json>()>;
    using Done = std::function<QString(const nlohmann::ordered_json& reply)>;
    void change(Request request, QString refused, Done done);

    std::vector<Row> rows_;
    bool loading_ = true;
    bool busy_ = false;
    std::optional<QString> error_;
    int page_ = 1;
    int pages_ = 1;
    qint64 totalInFilter_ = 0;
    QString filter_;
    QString mode_ = QStringLiteral("chroma");
    qint64 withColourClip_ = 0, linked_ = 0, pending_ = 0, modeTotal_ = 0;
    quint64 scan_ = 0;

    QStackedWidget* stack_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* chromaMode_ = nullptr;
    QPushButton* lumaMode_ = nullptr;
    QWidget* pills_ = nullptr;
    QWidget* chromaBar_ = nullptr;
    QWidget* lumaBar_ = nullptr;
    std::vector<std::pair<QString, QPushButton*>> filterButtons_;
    QPushButton* linkPage_ = nullptr;
    QPushButton* copyPaths_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QWidget* rowsHost_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* pagerLabel_ = nullptr;
    std::vector<QPushButton*> rowControls_;
};
