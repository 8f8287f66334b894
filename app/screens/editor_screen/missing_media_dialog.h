#pragma once
// "Missing Files": lists the files of a project that can no longer be opened, in English
// and Hindi, and lets the user choose each one again, drop them all, or go back.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>

#include <vector>

#include "app/widgets/editor_dialog.h"
#include "app/models/missing_media_entry.h"

class EditorScreen;
class QLabel;
class QVBoxLayout;

class MissingMediaDialog : public EditorDialog {
    Q_OBJECT
public:
    enum Result { goBack = 1, removeAll = 2, allFixed = 3 };

    MissingMediaDialog(EditorScreen* screen, std::vector<MissingMediaEntry> entries);

    // The check the editor runs after its first frame: shows the dialog when files are
    // missing and completes when it has closed (and the page acted on its answer).
    static QCoro::Task<void> verify(QPointer<EditorScreen> screen);

    static QString englishNotice(int count);
    static QString hindiNotice(int count);
    int rowCount() const { return int(entries_.size()); }
    // The "Add again" flow of one row (what its button runs).
    QCoro::Task<void> repick(int row);

private:
    void fillRows();

    QPointer<EditorScreen> screen_;
    std::vector<MissingMediaEntry> entries_;
    QLabel* english_ = nullptr;
    QLabel* hindi_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
};
