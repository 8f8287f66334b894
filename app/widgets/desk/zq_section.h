#pragma once

#include <QWidget>

class QAbstractScrollArea;
class QVBoxLayout;
class ZqSectionHeader;

// A foldable section of a desk panel: a 24 px header (chevron, title in capitals, an
// optional trailing view) over its children. Folding is kept by title for the whole
// run: two sections of one title fold together, wherever they are. Titled sections in
// one scroll area form an accordion: only the first open one starts open, and opening
// one folds the others. Inside a bare ZqSectionScope a section has no header and never
// folds.
class ZqSection : public QWidget {
    Q_OBJECT
public:
    explicit ZqSection(const QString& title = {}, QWidget* parent = nullptr);
    ~ZqSection() override;

    void setTrailing(QWidget* trailing);
    void addChild(QWidget* child);

    QString title() const { return title_; }
    bool isFolded() const { return folded_; }
    bool isBare() const { return bare_; }
    bool hasHeader() const;
    QWidget* header() const;
    QWidget* body() const { return body_; }

    // What a click on the header does (headers without a title do nothing).
    void tapHeader();

    static bool isTitleFolded(const QString& title);
    // Forgets every folded title (tests).
    static void resetForTesting();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Works out bare, accordion and folded again; the first-show rule may fold it.
    void refresh(bool firstShowRule = true);
    QAbstractScrollArea* scrollArea() const;
    QList<ZqSection*> siblings() const;

    QString title_;
    QWidget* trailing_ = nullptr;
    ZqSectionHeader* header_;
    QWidget* body_;
    QVBoxLayout* bodyColumn_;
    int children_ = 0;
    bool joined_ = false;
    bool bare_ = false;
    bool accordion_ = false;
    bool folded_ = false;
};
