/*
 * Edits the source boxes and texts kept as JSON maps in the studio model and builds the frames
 * drawn over the picture. Adding, deleting and rewording record an undo step first; moves, locks
 * and delays only announce the change. A drag goes through beginDrag, then dragMove or dragEdge,
 * then endDrag; these steps return rectangles without storing them, and writeBox or writeText puts
 * one into the model. The static functions at the end convert between the model's maps and a
 * second map form with hex colours and no ids, filling in defaults for missing fields.
 */
#include "app/screens/studio_editor/frame_box_editor.h"


#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/screens/studio_editor/studio_editor_controller.h"

namespace {

// A value of another type counts as missing, so a number stored as a string gives the fallback.
double boxNumber(const Json& map, const char* key, double fallback)
{
    const Json* v = jsonread::find(map, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

// A stored text value, or the fallback when it is missing or of another type.
std::string boxString(const Json& map, const char* key, const std::string& fallback)
{
    const Json* v = jsonread::find(map, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

// Whole milliseconds of a stored number (out-of-range values held to a sane span).
qint64 boxMillis(const Json& map, const char* key, double fallback)
{
    // The clamp comes before the cast because converting a double outside the qint64 range is
    // undefined. The cast drops fractions: 1500.9 becomes 1500.
    return qint64(std::clamp(boxNumber(map, key, fallback), -1e12, 1e12));
}

// Gives an empty string when there is no item or the first is not a string; frames() then uses a
// numbered label instead.
QString firstLine(const Json& text)
{
    const Json* items = jsonread::find(text, "items");
    if (!items || !items->is_array() || items->empty() || !(*items)[0].is_string())
        return {};
    return QString::fromStdString((*items)[0].get<std::string>());
}

QString itemText(const Json& v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Other types become their JSON text, so the number 5 turns into "5".
    return QString::fromStdString(v.dump());
}

// Reads a hex string with or without '#'. A missing, unreadable or non-string colour becomes
// opaque white.
std::uint32_t textColourOf(const Json& map)
{
    const Json* v = jsonread::find(map, "textColor");
    if (!v || !v->is_string())
        return 0xFFFFFFFFu;
    QString hex = QString::fromStdString(v->get<std::string>()).remove(QLatin1Char('#')).trimmed();
    bool ok = false;
    const quint64 n = hex.toULongLong(&ok, 16);
    if (hex.isEmpty() || !ok)
        return 0xFFFFFFFFu;
    // More than six digits means the string carries its own alpha: "80FF8000" stays 0x80FF8000,
    // while "#FF8000" becomes 0xFFFF8000.
    return hex.size() > 6 ? std::uint32_t(n) : std::uint32_t(n) | 0xFF000000u;
}

} // namespace

const QColor& FrameBoxEditor::boxColor()
{
    static const QColor c(0x4F, 0xC3, 0xF7);
    return c;
}

const QColor& FrameBoxEditor::textColor()
{
    static const QColor c(0xFF, 0xB3, 0x00);
    return c;
}

FrameBoxEditor::FrameBoxEditor(StudioEditorController& controller)
    : c_(controller)
{
}

// ---- boxes ----

void FrameBoxEditor::addSourceBox()
{
    StudioEditorModel& m = c_.model();
    c_.pushUndo();
    const int n = int(m.boxes.size());
    // New boxes are staggered so that they don't hide one another: 0.25, 0.29, 0.33, 0.37, 0.41,
    // then 0.25 again for the sixth.
    const double at = std::clamp(0.25 + 0.04 * (n % 5), 0.0, 0.55);
    m.boxes.push_back({{"x", at}, {"y", at}, {"w", 0.4}, {"h", 0.4}, {"kind", "video"}, {"userAdded", true}, {"pinned", false}});
    // n was taken before the push, so it is the new box's index. focusBox also emits changed.
    focusBox(n);
}

void FrameBoxEditor::deleteSourceBox()
{
    StudioEditorModel& m = c_.model();
    if (!m.focusedBox || *m.focusedBox < 0 || *m.focusedBox >= int(m.boxes.size()))
        return;
    const int i = *m.focusedBox;
    c_.pushUndo();
    m.boxes.erase(m.boxes.begin() + i);
    std::set<int> locks;
    // Box locks are stored by index, so those above the deleted box move down by one. Deleting box
    // 2 with locks {0, 2, 3} leaves {0, 2}.
    for (const int k : m.lockedBoxes)
        if (k != i)
            locks.insert(k > i ? k - 1 : k);
    m.lockedBoxes = std::move(locks);
    m.focusedBox.reset();
    c_.edited();
}

void FrameBoxEditor::toggleBoxLock(int index)
{
    StudioEditorModel& m = c_.model();
    // erase returns how many entries it removed; zero means the box was not locked, so it gets
    // locked now.
    if (!m.lockedBoxes.erase(index))
        m.lockedBoxes.insert(index);
    emit c_.changed();
}

bool FrameBoxEditor::boxLocked(int index) const
{
    return c_.model().lockedBoxes.count(index) > 0;
}

void FrameBoxEditor::writeBox(int index, const QRectF& r)
{
    StudioEditorModel& m = c_.model();
    if (index < 0 || index >= int(m.boxes.size()))
        return;
    const std::string kind = m.boxes[size_t(index)].value("kind", std::string("video"));
    // The map is rebuilt, not updated: only kind survives from the old box, and any other key is
    // lost. No undo step is recorded here.
    m.boxes[size_t(index)] = {{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}, {"kind", kind},
                              {"userAdded", true}, {"pinned", false}};
    emit c_.changed();
}

// ---- texts ----

void FrameBoxEditor::addTextSource()
{
    StudioEditorModel& m = c_.model();
    c_.pushUndo();
    const int n = int(m.texts.size());
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The id comes from the clock in microseconds. Text locks are keyed by it, so two texts must
    // not share one.
    const QString id = QStringLiteral("ftx_%1").arg(qint64(micros));
    // New texts step down the picture and start over after four: y is 0.35, 0.45, 0.55, 0.65, then
    // 0.35. The colour is held as a number here, unlike the hex string in the form textMaps
    // writes.
    Json t = {{"id", id.toStdString()},
              {"items", Json::array({QStringLiteral("Text %1").arg(n + 1).toStdString()})},
              {"fontFamily", "Poppins"},
              {"sizeFrac", 0.06},
              {"textColor", 0xFFFFFFFFu},
              {"textAlign", "center"},
              {"x", 0.15},
              {"y", std::clamp(0.35 + 0.1 * (n % 4), 0.0, 0.8)},
              {"boxW", 0.7},
              {"boxH", 0.14},
              {"textType", "single"},
              {"inTimeMs", 0},
              {"staySec", 3.0},
              {"animation", "slideleft"}};
    m.texts.push_back(std::move(t));
    focusText(n);
}

void FrameBoxEditor::setTextWords(const QString& words)
{
    StudioEditorModel& m = c_.model();
    if (!m.focusedText || *m.focusedText < 0 || *m.focusedText >= int(m.texts.size()))
        return;
    c_.pushUndo();
    // Replaces the whole list, so a text with several items is left with one.
    m.texts[size_t(*m.focusedText)]["items"] = Json::array({words.toStdString()});
    c_.edited();
}

void FrameBoxEditor::deleteTextSource()
{
    StudioEditorModel& m = c_.model();
    if (!m.focusedText || *m.focusedText < 0 || *m.focusedText >= int(m.texts.size()))
        return;
    c_.pushUndo();
    const int i = *m.focusedText;
    // The id has to be read before the entry is erased. Locks on texts go by id, so the others
    // need no renumbering as box locks do.
    m.lockedTexts.erase(QString::fromStdString(m.texts[size_t(i)].value("id", std::string())));
    m.texts.erase(m.texts.begin() + i);
    m.focusedText.reset();
    c_.edited();
}

void FrameBoxEditor::toggleTextLock(int index)
{
    StudioEditorModel& m = c_.model();
    if (index < 0 || index >= int(m.texts.size()))
        return;
    const QString id = QString::fromStdString(m.texts[size_t(index)].value("id", std::string()));
    // Locking also closes the delay tool, in line with setTextDelay, which refuses locked texts.
    // Unlocking leaves the tool alone.
    if (!m.lockedTexts.erase(id)) {
        m.lockedTexts.insert(id);
        if (m.tool == QLatin1String("text_delay"))
            m.tool.clear();
    }
    emit c_.changed();
}

bool FrameBoxEditor::textLocked(int index) const
{
    const StudioEditorModel& m = c_.model();
    if (index < 0 || index >= int(m.texts.size()))
        return false;
    return m.lockedTexts.count(QString::fromStdString(m.texts[size_t(index)].value("id", std::string()))) > 0;
}

void FrameBoxEditor::writeText(int index, const QRectF& r)
{
    StudioEditorModel& m = c_.model();
    if (index < 0 || index >= int(m.texts.size()))
        return;
    Json& t = m.texts[size_t(index)];
    // Only the geometry keys are overwritten; words, style and timing stay, unlike in writeBox.
    t["x"] = r.x();
    t["y"] = r.y();
    t["boxW"] = r.width();
    t["boxH"] = r.height();
    emit c_.changed();
}

double FrameBoxEditor::delaySliderMax(double compositeSec)
{
    // The lower bound keeps the slider's range from collapsing: a 0.2 s composite gives 0.5, and a
    // 900 s one gives 600.
    return std::clamp(compositeSec, 0.5, 600.0);
}

// Returns true only if the stored delay changed; a missing or locked focused text gives false.
bool FrameBoxEditor::setTextDelay(double seconds)
{
    StudioEditorModel& m = c_.model();
    if (!m.focusedText || *m.focusedText < 0 || *m.focusedText >= int(m.texts.size()) || textLocked(*m.focusedText))
        return false;
    const qint64 ms = std::llround(seconds * 1000);
    Json& t = m.texts[size_t(*m.focusedText)];
    // The comparison is in whole milliseconds, so moving from 2.5 to 2.5001 s rounds to 2500 again
    // and emits nothing.
    if (t.value("inTimeMs", qint64(0)) == ms)
        return false;
    t["inTimeMs"] = ms;
    emit c_.changed();
    return true;
}

// ---- focus ----

void FrameBoxEditor::focusBox(int index)
{
    StudioEditorModel& m = c_.model();
    // Box, text and clip focus exclude one another, so each focus method clears the other two. The
    // index is not checked here; methods that use it check its range.
    m.focusedBox = index;
    m.focusedText.reset();
    m.clipFocused = false;
    emit c_.changed();
}

void FrameBoxEditor::focusText(int index)
{
    StudioEditorModel& m = c_.model();
    m.focusedText = index;
    m.focusedBox.reset();
    m.clipFocused = false;
    emit c_.changed();
}

void FrameBoxEditor::focusNothing()
{
    StudioEditorModel& m = c_.model();
    m.focusedText.reset();
    m.focusedBox.reset();
    m.clipFocused = false;
    emit c_.changed();
}

// ---- dragging ----

void FrameBoxEditor::beginDrag(const QRectF& r)
{
    drag_ = r;
    dragging_ = true;
    // An empty key makes the first guide of a new drag click even if the last drag ended on the
    // same one.
    guideKey_.clear();
    guides_.clear();
}

FrameSnapGeometry::Targets FrameBoxEditor::targets(int skipBox, int skipText) const
{
    const StudioEditorModel& m = c_.model();
    std::vector<QRectF> texts, boxes;
    for (const Json& t : m.texts)
        texts.push_back(textRect(t));
    for (const Json& b : m.boxes)
        boxes.push_back(boxRect(b));
    // A negative index means there is no item to skip and is passed on as nullopt.
    const auto given = [](int i) { return i >= 0 ? std::optional<int>(i) : std::nullopt; };
    return FrameSnapGeometry::snapTargets(texts, boxes, given(skipBox), given(skipText));
}

void FrameBoxEditor::applyGuides(std::vector<FrameGuide> guides)
{
    const QString key = FrameSnapGeometry::guideKey(guides);
    // The click sounds only when a different, non-empty set of guides appears. Staying on the same
    // guides is silent, and losing them resets the key, so meeting them again clicks again.
    if (key != guideKey_) {
        if (!guides.empty() && onGuideClick)
            onGuideClick();
        guideKey_ = key;
    }
    guides_ = std::move(guides);
}

QRectF FrameBoxEditor::dragMove(QSizeF canvas, double zoom, double dx, double dy, int skipBox, int skipText)
{
    FrameSnapGeometry::Step step = FrameSnapGeometry::dragMove(drag_, targets(skipBox, skipText), canvas, zoom, dx, dy);
    // The next step continues from raw, not from the returned result, so small movements add up
    // instead of being swallowed by a snap. It also means dx and dy are measured from the previous
    // call, not from the start of the drag.
    drag_ = step.raw;
    applyGuides(std::move(step.guides));
    return step.result;
}

QRectF FrameBoxEditor::dragEdge(int hEdge, int vEdge, QSizeF canvas, double zoom, double dx, double dy, int skipBox,
                                int skipText)
{
    FrameSnapGeometry::Step step =
        FrameSnapGeometry::dragEdge(drag_, targets(skipBox, skipText), hEdge, vEdge, canvas, zoom, dx, dy);
    // Resizing carries its raw rectangle forward just as dragMove does, so both need beginDrag
    // first.
    drag_ = step.raw;
    applyGuides(std::move(step.guides));
    return step.result;
}

void FrameBoxEditor::endDrag()
{
    // With no drag and no guides there is nothing to end, so a repeated call emits no signal.
    const bool had = dragging_ || !guides_.empty();
    if (!had)
        return;
    dragging_ = false;
    drag_ = QRectF();
    guides_.clear();
    guideKey_.clear();
    emit c_.changed();
}

// ---- the overlay ----

std::vector<FrameItemFrame> FrameBoxEditor::frames() const
{
    const StudioEditorModel& m = c_.model();
    std::vector<FrameItemFrame> out;
    for (int i = 0; i < int(m.texts.size()); ++i) {
        const Json& t = m.texts[size_t(i)];
        const double delaySec = t.value("inTimeMs", 0.0) / 1000.0;
        // The 1 ms tolerance absorbs rounding: with a delay of 1.2 s, a scrub position of 1.1995
        // already counts as started.
        const bool started = m.scrubSec + 0.001 >= delaySec;
        const bool focused = m.focusedText && *m.focusedText == i;
        const bool locked = textLocked(i);
        // A text that has not started yet is left out unless it is focused or locked; then it
        // stays in the list, labelled with its start, such as "from 1.2s".
        if (!started && !focused && !locked)
            continue;
        QString label;
        if (!started)
            label = QStringLiteral("from %1s").arg(delaySec, 0, 'f', 1);
        else if (const QString line = firstLine(t); !line.trimmed().isEmpty())
            label = line;
        else
            label = QStringLiteral("Text %1").arg(i + 1);
        // The fields are filled by position, so this order must match FrameItemFrame. Texts go
        // into the list before boxes, and each carries its index within its own kind.
        out.push_back({true, i, textRect(t), textColor(), !started, label, locked, focused});
    }
    for (int i = 0; i < int(m.boxes.size()); ++i) {
        const bool focused = m.focusedBox && *m.focusedBox == i;
        out.push_back({false, i, boxRect(m.boxes[size_t(i)]), boxColor(), false, QStringLiteral("Source %1").arg(i + 1),
                       boxLocked(i), focused});
    }
    return out;
}

// ---- stored maps ----

QRectF FrameBoxEditor::boxRect(const Json& box)
{
    return {boxNumber(box, "x", 0.25), boxNumber(box, "y", 0.25), boxNumber(box, "w", 0.4), boxNumber(box, "h", 0.4)};
}

QRectF FrameBoxEditor::textRect(const Json& text)
{
    // These fallbacks differ from the values addTextSource writes (0.7 by 0.14), so a map without
    // geometry does not look like a newly added text.
    return {boxNumber(text, "x", 0.15), boxNumber(text, "y", 0.4), boxNumber(text, "boxW", 0.6), boxNumber(text, "boxH", 0.16)};
}

Json FrameBoxEditor::boxesFromRects(const Json& rects)
{
    Json out = Json::array();
    if (!rects.is_array())
        return out;
    for (const Json& r : rects) {
        // Entries that are not objects are skipped, so positions in the result can differ from
        // those in the input.
        if (!r.is_object())
            continue;
        const QRectF q = boxRect(r);
        // A missing or non-string kind becomes "video", so writeBox and rectMaps can later read it
        // as a string.
        const Json* kind = jsonread::find(r, "kind");
        out.push_back({{"x", q.x()}, {"y", q.y()}, {"w", q.width()}, {"h", q.height()},
                       {"kind", kind && kind->is_string() ? kind->get<std::string>() : std::string("video")},
                       {"userAdded", true}, {"pinned", false}});
    }
    return out;
}

// Turns the maps with hex colours and stayMs into the model's form. Anything but an array gives an
// empty list.
Json FrameBoxEditor::textsFromMaps(const Json& maps, qint64 micros)
{
    Json out = Json::array();
    if (!maps.is_array())
        return out;
    int n = 0;
    for (const Json& t : maps) {
        if (!t.is_object())
            continue;
        // Every type other than "multiline" becomes "single". The type also picks the animation
        // below; one stored in the map is not read.
        const bool multiline = boxString(t, "textType", {}) == "multiline";
        Json items = Json::array();
        if (const Json* src = jsonread::find(t, "items"); src && src->is_array())
            for (const Json& v : *src)
                items.push_back(itemText(v).toStdString());
        const std::string align = boxString(t, "textAlign", {});
        const QRectF r = textRect(t);
        // All ids of one call share micros, so the counter n is what tells them apart. The stay
        // time changes unit, from 3000 ms to 3.0 s, while inTimeMs remains in milliseconds.
        out.push_back({{"id", QStringLiteral("ftx_%1_%2").arg(micros).arg(n).toStdString()},
                       {"items", items},
                       {"fontFamily", boxString(t, "fontFamily", "Poppins")},
                       {"sizeFrac", boxNumber(t, "sizeFrac", 0.06)},
                       {"textColor", textColourOf(t)},
                       {"textAlign", align == "left" || align == "right" ? align : std::string("center")},
                       {"x", r.x()},
                       {"y", r.y()},
                       {"boxW", r.width()},
                       {"boxH", r.height()},
                       {"textType", multiline ? "multiline" : "single"},
                       {"inTimeMs", boxMillis(t, "inTimeMs", 0)},
                       {"staySec", boxNumber(t, "stayMs", 3000) / 1000.0},
                       {"animation", multiline ? "zoomin" : "slideleft"}});
        ++n;
    }
    return out;
}

// Leaves out userAdded and pinned, which boxesFromRects sets again to the same fixed values.
Json FrameBoxEditor::rectMaps(const Json& boxes)
{
    Json out = Json::array();
    for (const Json& b : boxes) {
        const QRectF r = boxRect(b);
        out.push_back({{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()},
                       {"kind", b.value("kind", std::string("video"))}});
    }
    return out;
}

// The counterpart of textsFromMaps. The id and animation are not written, since that function
// creates both anew.
Json FrameBoxEditor::textMaps(const Json& texts)
{
    Json out = Json::array();
    for (const Json& t : texts) {
        const QRectF r = textRect(t);
        const std::uint32_t colour = t.value("textColor", 0xFFFFFFFFu);
        // The mask drops alpha and the padding keeps six digits: 0x80FF8000 becomes "#ff8000" and
        // reads back as opaque, and 0xFF00000A becomes "#00000a". A stay of 2.5 s is written as
        // 2500 ms.
        out.push_back({{"items", t.value("items", Json::array())},
                       {"fontFamily", t.value("fontFamily", std::string("Poppins"))},
                       {"sizeFrac", boxNumber(t, "sizeFrac", 0.06)},
                       {"textColor", QStringLiteral("#%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toStdString()},
                       {"textAlign", t.value("textAlign", std::string("center"))},
                       {"x", r.x()},
                       {"y", r.y()},
                       {"boxW", r.width()},
                       {"boxH", r.height()},
                       {"textType", t.value("textType", std::string("single"))},
                       {"inTimeMs", boxMillis(t, "inTimeMs", 0)},
                       {"stayMs", std::llround(boxNumber(t, "staySec", 3) * 1000)}});
    }
    return out;
}
