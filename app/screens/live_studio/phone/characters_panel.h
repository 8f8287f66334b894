#pragma once
// The data desk's first panel: the live project's variables ("characters") — add one of
// a chosen type, find by name, open one, type or pick its values and put them on
// screen, remove values and variables. Opening it points phone uploads at the folder
// for received files and starts the characters server.

#include "app/screens/live_studio/phone/data_desk_hooks.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class CharactersServer;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class CharactersPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 700;

    CharactersPanel(LiveVariables& variables, DataDeskHooks hooks, CharactersServer* server = nullptr,
                    QWidget* parent = nullptr);
    ~CharactersPanel() override;

    // One value row: its text as shown and the stored value it last took.
    struct Row {
        QString text;
        QString synced;
    };

    std::optional<QString> openName() const { return _openName; }
    LiveVariable* _current();
    const std::vector<Row>& rows() const { return _rows; }
    bool _waiting(int position) const;
    LiveVarType newType() const { return _newType; }
    void setNewType(LiveVarType type);
    QString uploadPath() const { return _uploadPath; }
    bool wide() const { return _wide; }

    void _add();
    void _openVar(const QString& name, bool rebuild = true);
    void _commit(int position);
    void _removeValue(int position);
    void _addValueRow();
    void _setRowText(int position, const QString& text);
    QCoro::Task<void> _pick(int position);
    QCoro::Task<void> _delete();
    void _closeVar();

    // "goal.final" for "D:\clips\goal.final.mp4".
    static QString fileLabel(const QString& path);
    static QString typeLabel(LiveVarType type);
    static QString typeIcon(LiveVarType type);
    static QString footerText(int count);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> _opening();
    void _followServer();
    void _rebuild();
    QWidget* _addBar();
    QWidget* _list();
    void _fillList();
    QWidget* _values(LiveVariable& variable);
    QWidget* _valueRow(LiveVariable& variable, int position);
    void _refreshTick(int position);

    LiveVariables& _variables;
    DataDeskHooks _hooks;
    CharactersServer* _server;
    std::optional<QString> _openName;
    LiveVarType _newType = LiveVarType::singleLine;
    QString _nameText;
    QString _findText;
    std::vector<Row> _rows;
    QString _uploadPath;
    bool _wide = true;
    QVBoxLayout* _root = nullptr;
    QPointer<QWidget> _listRowsBox;
    QWidget* _body = nullptr;
    std::vector<QPointer<QPushButton>> _ticks;
    std::vector<QPointer<QWidget>> _editors;
};
