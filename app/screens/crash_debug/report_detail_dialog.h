#pragma once

#include "app/screens/crash_debug/report_kind.h"

#include <nlohmann/json.hpp>

#include <QDialog>

#include <functional>

class QPlainTextEdit;
class QToolButton;

// One report opened whole: who sent it and from where, the error band of a crash, and
// the report or log text in a read-only monospace panel that can be copied. A crash
// with an attached file offers to download it.
class ReportDetailDialog : public QDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Called with the report's id and the name the sender gave the file.
    using Download = std::function<void(qint64 id, const QString& filename)>;

    ReportDetailDialog(const ReportKind& kind, Json report, Download download, QWidget* parent);
    QString shownText() const;
    // The text "Copy" puts on the clipboard.
    QString copyText() const;
    QToolButton* downloadButton() const { return download_; }
    QToolButton* copyButton() const { return copy_; }
    QPlainTextEdit* textView() const { return text_; }

private:
    QWidget* buildHeader(const Download& download);
    const ReportKind& kind_;
    Json report_;
    QPlainTextEdit* text_ = nullptr;
    QToolButton* download_ = nullptr;
    QToolButton* copy_ = nullptr;
};
