#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

struct VideoFileItem;

// The technical facts of a media item: what the editor holds for it and, for a clip,
// what ffprobe says of its file (and of the picked source of a converted copy), with
// "Copy" putting the whole text on the clipboard.
class VideoInfoDialog : public QDialog {
    Q_OBJECT
public:
    using Row = std::pair<QString, QString>;
    struct Facts {
        std::vector<Row> editor;
        std::vector<Row> file;   // empty when the file could not be probed
        std::vector<Row> source; // the original of a converted copy
        bool converted = false;
    };

    // Gathers the facts (a spinner dialog while a clip is probed) and shows the dialog
    // over `card`; nothing opens when the card has gone meanwhile.
    static QCoro::Task<void> showFor(QWidget* card, VideoFileItem item);
    static QCoro::Task<Facts> gather(VideoFileItem item);

    static std::vector<Row> editorRows(const VideoFileItem& item);
    static QString copyText(const Facts& facts);

    VideoInfoDialog(const Facts& facts, bool isImage, QWidget* parent = nullptr);
    const QString& text() const { return copyText_; }
    // "Copy": the text to the clipboard and a short notice.
    void copyToClipboard();

private:
    QString copyText_;
};
