// The subset table and the language mapping, and the "Select Language" dialog with
// pictures of its rows (every script shaped, right-to-left rows at the right edge).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRawFont>
#include <QTextLayout>

#include <set>

#include "app/models/font_subsets.h"
#include "app/widgets/subset_picker_dialog.h"
#include "support/test_paths.h"

namespace {

// A set drops duplicates, so a set of 24 keys from a table of 24 rows proves that every key is
// distinct. The size is asserted first, because the later reads at index 0 and 14 need the rows to
// exist.
TEST(FontSubsets, TableHoldsTwentyFourDistinctKeys)
{
    const auto subsets = fontSubsets();
    ASSERT_EQ(subsets.size(), 24u);
    EXPECT_STREQ(subsets[0].key, "devanagari");
    std::set<std::string> keys;
    int menu = 0;
    for (const SubsetDef& s : subsets) {
        keys.insert(s.key);
        menu += s.useMenuPreview;
    }
    EXPECT_EQ(keys.size(), 24u);
    EXPECT_EQ(menu, 7) << "latin, cyrillic and greek with their extended rows, and vietnamese";
    EXPECT_FALSE(QString::fromUtf8(subsets[14].sampleText).contains(QStringLiteral("longest")));
}

// Matching ignores case and surrounding blanks but takes the name as a whole: " Hindi " gives
// devanagari, while "Hindi (India)" matches no entry and falls back to latin. No language, an
// empty one and an unknown one end at the same fallback.
TEST(FontSubsets, LanguageToSubset)
{
    struct Case {
        std::optional<QString> language;
        const char* key;
    };
    const Case cases[] = {
        {std::nullopt, "latin"},
        {QString(), "latin"},
        {QStringLiteral("   "), "latin"},
        {QStringLiteral(" Hindi "), "devanagari"},
        {QStringLiteral("Hindi (India)"), "latin"},
        {QStringLiteral("PERSIAN (FARSI)"), "arabic"},
        {QStringLiteral("Odia"), "oriya"},
        {QStringLiteral("oriya"), "oriya"},
        {QStringLiteral("Burmese"), "latin"},
        {QStringLiteral("Swahili"), "latin"},
        {QStringLiteral("Punjabi"), "gurmukhi"},
        {QStringLiteral("Mandarin Chinese"), "chinese-simplified"},
        {QStringLiteral("Ukrainian"), "cyrillic"},
        {QStringLiteral("Klingon"), "latin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(subsetForLanguage(c.language), QString::fromLatin1(c.key)) << c.language.value_or("<none>").toStdString();
}

// Keeps the order in which matchingSubsets returns the rows, so the comparisons below check order
// as well as content.
QStringList keysFor(const QString& query)
{
    QStringList keys;
    for (const SubsetDef* s : matchingSubsets(query))
        keys << QString::fromLatin1(s->key);
    return keys;
}

TEST(FontSubsets, SearchOverLabelAndKey)
{
    // An empty query filters nothing and returns the whole table.
    EXPECT_EQ(keysFor(QString()).size(), 24);
    EXPECT_EQ(keysFor(QStringLiteral(" CYR ")), (QStringList{"cyrillic", "cyrillic-ext"}));
    EXPECT_EQ(keysFor(QStringLiteral("ext")), (QStringList{"latin-ext", "cyrillic-ext", "greek-ext"}));
    // The key "gurmukhi" does not contain the query, so this hit can only come from the label.
    EXPECT_EQ(keysFor(QStringLiteral("punjabi")), QStringList{"gurmukhi"});
    EXPECT_TRUE(keysFor(QStringLiteral("zzz")).isEmpty());
}

// Every sample is drawn with real glyphs: no character of it falls to the empty box.
TEST(FontSubsets, EverySampleHasGlyphs)
{
    for (const SubsetDef& s : fontSubsets()) {
        QTextLayout layout(QString::fromUtf8(s.sampleText), QApplication::font());
        // A QTextLayout has glyph runs only for lines that were laid out, so one line is created
        // before they are read.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // Qt may take glyphs from several fallback fonts for one sample, with a run for each; the
        // failure message therefore names the run's own font and not the application font.
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << s.key << " in " << run.rawFont().familyName().toStdString();
    }
}

void save(QWidget* w, const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    // Pending layout and paint events are handled before the grab, so that the picture shows the
    // state the test has just set.
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

TEST(SubsetPicker, FiltersAndPicks)
{
    SubsetPickerDialog dialog;
    // The dialog is shown without exec(), so the test keeps control; the size and isVisible()
    // checks below need a shown window.
    dialog.show();
    EXPECT_EQ(dialog.shownKeys().size(), 24);
    EXPECT_LE(dialog.width(), 460);
    EXPECT_LE(dialog.height(), 560);
    save(&dialog, QStringLiteral("language_dialog_all"));
    dialog.list()->scrollToItem(dialog.list()->item(16), QAbstractItemView::PositionAtBottom);
    save(&dialog, QStringLiteral("language_dialog_all_middle"));
    dialog.list()->scrollToBottom();
    save(&dialog, QStringLiteral("language_dialog_all_end"));

    // Setting the text is enough to filter; no key press or button follows.
    dialog.searchField()->setText(QStringLiteral(" CYR "));
    EXPECT_EQ(dialog.shownKeys(), (QStringList{"cyrillic", "cyrillic-ext"}));
    save(&dialog, QStringLiteral("language_dialog_cyr"));

    dialog.searchField()->setText(QStringLiteral("nothing like it"));
    EXPECT_TRUE(dialog.noMatches()->isVisible());
    EXPECT_FALSE(dialog.list()->isVisible());
    save(&dialog, QStringLiteral("language_dialog_no_matches"));

    dialog.searchField()->setText(QStringLiteral("hindi"));
    QListWidgetItem* row = dialog.list()->item(0);
    // item(0) is null for an empty list, so a search without a hit stops here instead of emitting
    // a null row.
    ASSERT_TRUE(row);
    // Emitting the signal stands in for a mouse click, and the result and the chosen key are read
    // straight after it.
    emit dialog.list()->itemClicked(row);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenKey(), QStringLiteral("devanagari"));
}

} // namespace
