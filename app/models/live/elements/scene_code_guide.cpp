// The scene design guide: a Markdown text that teaches scene markup to an outside
// assistant. The fixed lines are kept as they are written (UTF-8); only the canvas
// numbers, the field tables and the election heading are computed.

#include "app/models/live/elements/scene_code.h"

#include "app/models/live/elements/icon_choices.h"
#include "app/models/live/live_variable.h"

#include <array>
#include <cmath>

namespace {

// "@W@", "@H@", "@ORIENT@", "@S@", "@FLOOR@", "@HLW@", "@LOGOX@" are filled in; a line
// that is one "@NAME@" stands for lines computed in its place.
constexpr const char* kGuideLines[] = {
    R"gd(# Live scene design guide)gd",
    R"gd()gd",
    R"gd(You design ONE scene (one screen) for a live news broadcast. The app reads your answer and builds the scene. Answer with SCENE CODE only: a single `<tk-scene>` block inside one code block, with no explanation before or after it.)gd",
    R"gd()gd",
    R"gd(## 1. The canvas)gd",
    R"gd()gd",
    R"gd(- Size: **@W@ × @H@ px** (@ORIENT@). Every position and size is in px on this canvas.)gd",
    R"gd(- (0, 0) is the top-left corner. x grows to the right, y grows down.)gd",
    R"gd(- Safe area: keep words and logos at least 48 px from every edge.)gd",
    R"gd(- Items are drawn in the order you write them: first = bottom layer, last = top layer.)gd",
    R"gd(- The app draws its own **logo** (top right), **clock**, **scroll / ticker** (bottom) and **ads** on top of your scene. Leave the top-right corner (about 240 × 140 px) and the bottom 90 px free unless asked otherwise.)gd",
    R"gd()gd",
    R"gd(## 2. The format)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@" background="#0a1220">)gd",
    R"gd(  <!-- items, bottom layer first -->)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(- `background` = the colour behind everything (seen where no source box, overlay or shape covers it).)gd",
    R"gd(- It looks like HTML but only the tags below work. Anything else is ignored.)gd",
    R"gd(- Every item needs `style="left: Xpx; top: Ypx; width: Wpx; height: Hpx; …"`.)gd",
    R"gd(- No `<script>`, no `<style>` blocks, no classes, no JavaScript, no external files.)gd",
    R"gd(- Colours: `#rrggbb`, `#rrggbbaa` (last two = opacity, e.g. `#00000080` = half black), `rgb()`, `rgba()` or plain names (`white`, `red` …).)gd",
    R"gd()gd",
    R"gd(## 3. Elements)gd",
    R"gd()gd",
    R"gd(### 3.1 Text — `<tk-text>`)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-text style="left: 120px; top: 860px; width: 900px; height: 90px; font-family: Poppins; font-size: 56px; color: #ffffff; text-align: left; background: #c62828; border-radius: 10px;">Words here</tk-text>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(| Property | Meaning |)gd",
    R"gd(|---|---|)gd",
    R"gd(| `font-family` | One of the fonts built into the app: `Poppins` (default, English), `Baloo2`, `Hind`, `Mukta` (English and Hindi), `Tiro Devanagari Hindi` (Hindi). Live text is always drawn in the bold cut. |)gd",
    R"gd(| `font-size` | px, 8–400. Readable on TV: at least 32 px for names, 48–72 px for headlines. |)gd",
    R"gd(| `color` | Colour of the words. |)gd",
    R"gd(| `text-align` | `left`, `center` or `right`. |)gd",
    R"gd(| `background` | A colour or `linear-gradient(90deg, #c62828, #6a1b9a)` for a box behind the words. Leave out for none. |)gd",
    R"gd(| `border-radius` | Rounded corners of that box, px. |)gd",
    R"gd()gd",
    R"gd(- Several `<p>…</p>` inside = lines shown **one after another** (the box cycles them).)gd",
    R"gd(- `<br>` = a new line inside one text. Add `multiline` to let long words wrap.)gd",
    R"gd(- `animation="…"` = how it enters: `fade`, `slideleft`, `slideright`, `slideup`, `slidedown`, `zoomin`, `zoomout`, `wipeleft`, `wiperight`, `wipeup`, `wipedown`.)gd",
    R"gd(- `data-variable="headline"` = the box shows that **data field** (section 4) instead of fixed words; the words you write are only a stand-in. `data-line="0"` = only that line of the field (0 = first).)gd",
    R"gd(- The words sit inside the box; a single line shrinks to fit the box. Make the box tall enough for the font.)gd",
    R"gd()gd",
    R"gd(### 3.2 Shape — `<tk-shape>`)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-shape kind="rect" style="left: 0px; top: 840px; width: 1920px; height: 120px; fill: linear-gradient(90deg, #b71c1c, #e53935); stroke: #ffffff; stroke-width: 4px; border-radius: 0px; shadow: 0px 6px 16px #00000099; glow: 20px #ff5252;"/>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(| Property / attribute | Meaning |)gd",
    R"gd(|---|---|)gd",
    R"gd(| `kind` | `rect`, `ellipse`, `line`, `arrow`, `triangle`, `polygon`, `star`. |)gd",
    R"gd(| `sides` | polygon / star: 3–12 corners. |)gd",
    R"gd(| `inner` | star: inner size 0.2–0.9. |)gd",
    R"gd(| `diagonal` | line / arrow: corner to corner (otherwise across the middle, left → right). |)gd",
    R"gd(| `fill` | A colour, `none`, or `linear-gradient(<angle>deg, #a, #b)` (90deg = left → right, 180deg = top → bottom). |)gd",
    R"gd(| `stroke`, `stroke-width` | Border colour and width (px). Lines and arrows are drawn with these. |)gd",
    R"gd(| `stroke-dasharray` | Dashes, e.g. `12 8`. |)gd",
    R"gd(| `border-radius` | rect only: rounded corners; a large value (999px) makes a pill. |)gd",
    R"gd(| `shadow` | `dx dy blur colour`, e.g. `6px 6px 12px #00000099`. |)gd",
    R"gd(| `glow` | `size colour`, e.g. `24px #fbc02d`. |)gd",
    R"gd()gd",
    R"gd(- A circle = `ellipse` with equal width and height. A square badge = `rect` with equal sides.)gd",
    R"gd(- Shapes are drawn once as a picture; they cost nothing on air. Use them for bands, plates, frames, dividers, badges.)gd",
    R"gd()gd",
    R"gd(### 3.3 Icon — `<tk-icon>`)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-icon name="Live" style="left: 80px; top: 60px; width: 48px; height: 48px; color: #ff1744; glow: 12px #ff1744;"/>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(@ICONS@)gd",
    R"gd(- `color` paints the icon; `shadow` and `glow` work as for shapes.)gd",
    R"gd()gd",
    R"gd(### 3.4 Vector — `<tk-vector>` (any drawing as SVG))gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-vector style="left: 1500px; top: 300px; width: 300px; height: 300px;">)gd",
    R"gd(  <svg viewBox="0 0 100 100"><path d="M50 5 L95 95 L5 95 Z" fill="#fbc02d"/></svg>)gd",
    R"gd(</tk-vector>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(- Inside the svg only: `path`, `rect`, `circle`, `ellipse`, `line`, `polyline`, `polygon`, `g`, with `fill`, `stroke`, `stroke-width`, `opacity`, `fill-opacity`, `transform`, `style`.)gd",
    R"gd(- Not read: text, images, gradients, masks, filters, scripts. Keep it under 50 KB.)gd",
    R"gd(- `color: #ffffff` in the outer style paints the whole drawing in one colour.)gd",
    R"gd(- Good for maps, emblems, cricket balls and stumps, decorative corners.)gd",
    R"gd()gd",
    R"gd(### 3.5 Picture from a data field — `<tk-image>`)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-image data-variable="reporter_photo" style="left: 120px; top: 700px; width: 140px; height: 140px;"/>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(- Shows the picture held by a **picture field** (section 4): a reporter photo, a party logo.)gd",
    R"gd()gd",
    R"gd(### 3.6 Source box — `<tk-box>` (live video: camera, clip, guest …))gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-box id="anchor" source="camera" reflection="strength: 0.45; fade: 0.6; softness: 0.2" style="left: 120px; top: 160px; width: 1040px; height: 585px; object-fit: cover; rotate: 0deg; opacity: 1;"/>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(| Attribute / property | Meaning |)gd",
    R"gd(|---|---|)gd",
    R"gd(| `source` | What plays in it: `camera` (filled at once with the camera), `video` / `image` with `data-variable` (filled at once from that field: `video_1`, `byte_2`, `image_gallery`, `reporter_photo` …), `web` with `url="https://…"` (a web page, PC only), or `guest`, `phone`, `screen`, `capture`, `network`, `empty` — a place the operator fills by hand. |)gd",
    R"gd(| `id` | Your name for the box, so a reflection can point at it. |)gd",
    R"gd(| `object-fit` | `cover` (fill the box, cut the overflow — default), `contain` (whole picture inside), `fill` (stretch). Add the attribute `fit-blur` to show a blurred copy behind a `contain` picture. |)gd",
    R"gd(| `rotate` | Turn the whole box, degrees (e.g. `-8deg` for a tilted screen on a studio wall). PC only. |)gd",
    R"gd(| `opacity` | 0–1. |)gd",
    R"gd(| `above-overlay` | Draw this box ABOVE the studio overlay (e.g. an anchor standing in front of the set). PC only. |)gd",
    R"gd(| `reflection` | A mirrored copy under the box, like a glossy studio floor: `strength` 0–1, `fade` 0–1 (how far down it fades), `softness` 0–1 (blur), `offset-x` / `offset-y` (‰ of the canvas). PC only. |)gd",
    R"gd(| `reflect-on` | Where the reflection shows: `overlay` (default, the studio set) or the `id` of another box (e.g. a floor). |)gd",
    R"gd()gd",
    R"gd(- A box the code cannot fill is added EMPTY with its whole look (fit, turn, reflection …). When the operator puts a source in it, the source takes that look.)gd",
    R"gd(- A reflection shows only while the scene has an OVERLAY (a studio-set video the operator adds). Design it anyway; it appears as soon as the set is in.)gd",
    R"gd(- Keep video boxes 16:9 (width = height × 16 / 9) unless asked otherwise.)gd",
    R"gd(- Source boxes are drawn UNDER texts and shapes, in the order you write them.)gd",
    R"gd()gd",
    R"gd(### 3.7 Things already in the scene)gd",
    R"gd()gd",
    R"gd(- `<tk-graphic name="logo|clock|scroll|scroll2">` — the project graphics (the channel logo, the clock, the two scroll strips). Writing one SHOWS it on this scene at that place (logo: width = its size; scroll: only top and height count). Leave one out and the scene keeps it as it is. You cannot draw them yourself — the app has them. `ads` cannot be placed.)gd",
    R"gd(- `<tk-overlay>`, `<tk-table>`, `<tk-sticker>`, `<tk-image>` (without data-variable) only tell you what is already there and where. They are kept as they are; do not add them.)gd",
    R"gd()gd",
    R"gd(## 4. Data fields)gd",
    R"gd()gd",
    R"gd(A data field is a value typed once on the app's Characters desk (or filled in by the election board) and shown by every box that points at it. Use `data-variable="<name>"` on `<tk-text>` (text fields), on `<tk-image>` (picture fields) or on `<tk-box source="video|image">` (clip and picture fields). A bound box changes on air the moment the field changes.)gd",
    R"gd()gd",
    R"gd(**Use ONLY the field names listed below — exactly as written.** The app never creates a field. A name that is not in these lists does not work: the box just shows the words you wrote. When you design a part that one of these fields is made for (a top band → `topband`, a breaking strip → `breaking_title`, a reporter strap → `reporter_name` …), bind it. When no field fits (e.g. a cricket score, a poll question), write fixed words — the operator edits them.)gd",
    R"gd()gd",
    R"gd(### 4.1 The standing fields)gd",
    R"gd()gd",
    R"gd(| Field | Kind | What it is for |)gd",
    R"gd(|---|---|---|)gd",
    R"gd(@FIELDS41@)gd",
    R"gd(@SECTION42@)gd",
    R"gd()gd",
    R"gd(@ELHEAD@)gd",
    R"gd()gd",
    R"gd(On counting day the election board fills these by itself. Rows are by POSITION, not by party: `el_p1_…` is whoever is first right now, `el_p2_…` second, and so on (up to at least 6 rows). When a party overtakes another, the rows re-sort and every bound box follows on its own.)gd",
    R"gd()gd",
    R"gd(Party row fields — `el_p<row>_<field>`, e.g. `el_p1_short`, `el_p3_total`:)gd",
    R"gd()gd",
    R"gd(| Field | Kind | What it holds |)gd",
    R"gd(|---|---|---|)gd",
    R"gd(@PARTYROWS@)gd",
    R"gd()gd",
    R"gd(Whole-board fields — `el_<field>`, e.g. `el_majority`:)gd",
    R"gd()gd",
    R"gd(| Field | Kind | What it holds |)gd",
    R"gd(|---|---|---|)gd",
    R"gd(@BOARDROWS@)gd",
    R"gd()gd",
    R"gd(- `total` = won + leading. `majority` = half the seats plus one. Party colours are not a field: pick fixed colours for the rows (e.g. row 1 saffron, row 2 blue, row 3 green, others grey).)gd",
    R"gd(- A logo is a picture: `<tk-image data-variable="el_p1_logo" …>`.)gd",
    R"gd()gd",
    R"gd(## 5. Design rules for broadcast)gd",
    R"gd()gd",
    R"gd(- Bold, simple, high contrast. White or yellow words on dark or red plates read best.)gd",
    R"gd(- One message per band. Short words. No paragraphs on screen (except a `script` box when asked).)gd",
    R"gd(- Never cover the faces in the source boxes. Lower thirds sit in the bottom third, above the scroll.)gd",
    R"gd(- Typical places (landscape): breaking band y ≈ 760–860; lower third (name + role) x ≈ 120, y ≈ 700–820; top band y ≈ 40–110; score bug top-left 48 px in.)gd",
    R"gd(- Use at most 3 main colours plus white and black. Keep one style for all plates.)gd",
    R"gd(- Text inside a plate: plate = `<tk-shape>` first, then `<tk-text>` on top with the same position (or 20–30 px inset), no background on the text.)gd",
    R"gd(- Words a listed field is made for must be bound to that field; everything else is fixed words.)gd",
    R"gd()gd",
    R"gd(## 6. Examples)gd",
    R"gd()gd",
    R"gd(### 6.1 Name lower third)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@">)gd",
    R"gd(  <tk-shape kind="rect" style="left: 100px; top: 760px; width: 760px; height: 96px; fill: #b71c1c; border-radius: 8px; shadow: 0px 6px 14px #00000099;"/>)gd",
    R"gd(  <tk-shape kind="rect" style="left: 100px; top: 856px; width: 560px; height: 54px; fill: #111111; border-radius: 0px;"/>)gd",
    R"gd(  <tk-text data-variable="reporter_name" animation="slideleft" style="left: 128px; top: 768px; width: 710px; height: 80px; font-family: Poppins; font-size: 52px; color: #ffffff; text-align: left;">Reporter Name</tk-text>)gd",
    R"gd(  <tk-text data-variable="location" style="left: 128px; top: 860px; width: 520px; height: 46px; font-family: Poppins; font-size: 32px; color: #ffd54f; text-align: left;">Location</tk-text>)gd",
    R"gd(  <tk-icon name="Location" style="left: 600px; top: 864px; width: 40px; height: 40px; color: #ffd54f;"/>)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(### 6.2 Breaking band)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@">)gd",
    R"gd(  <tk-shape kind="rect" style="left: 0px; top: 770px; width: 1920px; height: 110px; fill: linear-gradient(90deg, #7f0000, #e53935);"/>)gd",
    R"gd(  <tk-shape kind="rect" style="left: 48px; top: 785px; width: 330px; height: 80px; fill: #ffd600; border-radius: 6px;"/>)gd",
    R"gd(  <tk-text animation="wipeleft" style="left: 48px; top: 785px; width: 330px; height: 80px; font-family: Baloo2; font-size: 52px; color: #b71c1c; text-align: center;">BREAKING</tk-text>)gd",
    R"gd(  <tk-text data-variable="breaking_title" style="left: 400px; top: 780px; width: 1470px; height: 90px; font-family: Poppins; font-size: 58px; color: #ffffff; text-align: left;">Breaking title here</tk-text>)gd",
    R"gd(  <tk-icon name="Live" style="left: 1820px; top: 800px; width: 48px; height: 48px; color: #ffffff; glow: 14px #ffffff;"/>)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(### 6.3 Election result board (top 3 parties))gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@">)gd",
    R"gd(  <tk-shape kind="rect" style="left: 1180px; top: 150px; width: 640px; height: 560px; fill: #0d1b2acc; border-radius: 16px;"/>)gd",
    R"gd(  <tk-text data-variable="el_state_name" style="left: 1210px; top: 170px; width: 580px; height: 70px; font-family: Baloo2; font-size: 48px; color: #ffffff; text-align: center;">State</tk-text>)gd",
    R"gd(  <tk-text style="left: 1210px; top: 240px; width: 300px; height: 44px; font-family: Poppins; font-size: 28px; color: #ffd54f; text-align: left;">Majority</tk-text>)gd",
    R"gd(  <tk-text data-variable="el_majority" style="left: 1500px; top: 240px; width: 290px; height: 44px; font-family: Poppins; font-size: 28px; color: #ffd54f; text-align: right;">0</tk-text>)gd",
    R"gd(@ROWS63@)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(### 6.4 Phone-guest card)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@">)gd",
    R"gd(  <tk-shape kind="rect" style="left: 1260px; top: 620px; width: 600px; height: 200px; fill: #0b3d91ee; border-radius: 16px; shadow: 0px 6px 14px #00000099;"/>)gd",
    R"gd(  <tk-shape kind="ellipse" style="left: 1280px; top: 640px; width: 160px; height: 160px; fill: #ffffff;"/>)gd",
    R"gd(  <tk-image data-variable="phono_photo" style="left: 1288px; top: 648px; width: 144px; height: 144px;"/>)gd",
    R"gd(  <tk-icon name="Phone" style="left: 1460px; top: 650px; width: 48px; height: 48px; color: #ffd54f;"/>)gd",
    R"gd(  <tk-text style="left: 1515px; top: 650px; width: 330px; height: 48px; font-family: Poppins; font-size: 30px; color: #ffd54f; text-align: left;">ON THE LINE</tk-text>)gd",
    R"gd(  <tk-text data-variable="phono_name" style="left: 1460px; top: 705px; width: 385px; height: 60px; font-family: Baloo2; font-size: 42px; color: #ffffff; text-align: left;">Phone Guest Name</tk-text>)gd",
    R"gd(  <tk-text data-variable="location" style="left: 1460px; top: 765px; width: 385px; height: 44px; font-family: Poppins; font-size: 28px; color: #bbdefb; text-align: left;">Location</tk-text>)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(("ON THE LINE" is fixed words: no field is made for it.))gd",
    R"gd()gd",
    R"gd(### 6.5 News studio: anchor window with a glossy-floor reflection, a guest window, plates)gd",
    R"gd()gd",
    R"gd(```html)gd",
    R"gd(<tk-scene version="1" width="@W@" height="@H@" background="#07101f">)gd",
    R"gd(  <tk-shape kind="rect" style="left: 0px; top: 0px; width: @W@px; height: @S@px; fill: linear-gradient(180deg, #0d2347, #07101f);"/>)gd",
    R"gd(  <tk-shape kind="rect" style="left: 0px; top: @S@px; width: @W@px; height: @FLOOR@px; fill: linear-gradient(180deg, #0a1a33, #02060d);"/>)gd",
    R"gd(  <tk-vector style="left: 1180px; top: 120px; width: 620px; height: 360px; color: #1e88e566;">)gd",
    R"gd(    <svg viewBox="0 0 100 60"><path d="M0 60 L20 0 L100 0 L80 60 Z"/></svg>)gd",
    R"gd(  </tk-vector>)gd",
    R"gd(  <tk-box id="anchor" source="camera" reflection="strength: 0.35; fade: 0.55; softness: 0.25" style="left: 140px; top: 150px; width: 880px; height: 495px;"/>)gd",
    R"gd(  <tk-box id="guest" source="guest" style="left: 1100px; top: 190px; width: 680px; height: 383px; rotate: -4deg;"/>)gd",
    R"gd(  <tk-shape kind="rect" style="left: 1100px; top: 590px; width: 680px; height: 64px; fill: #e53935; border-radius: 6px;"/>)gd",
    R"gd(  <tk-text data-variable="panel_name" style="left: 1120px; top: 594px; width: 640px; height: 56px; font-family: Poppins; font-size: 34px; color: #ffffff; text-align: left;">Guest Name</tk-text>)gd",
    R"gd(  <tk-shape kind="rect" style="left: 0px; top: 760px; width: @W@px; height: 110px; fill: linear-gradient(90deg, #7f0000, #e53935);"/>)gd",
    R"gd(  <tk-text data-variable="headline" animation="wipeleft" style="left: 140px; top: 768px; width: @HLW@px; height: 94px; font-family: Poppins; font-size: 56px; color: #ffffff; text-align: left;">Headline goes here</tk-text>)gd",
    R"gd(  <tk-graphic name="logo" style="left: @LOGOX@px; top: 40px; width: 180px; height: 180px;"/>)gd",
    R"gd(</tk-scene>)gd",
    R"gd(```)gd",
    R"gd()gd",
    R"gd(The anchor camera is filled at once; the guest box waits for the operator to pick the guest and then takes its tilt. The reflection appears when the studio-set overlay is added.)gd",
    R"gd()gd",
    R"gd(## 7. Designing from a reference image)gd",
    R"gd()gd",
    R"gd(When the user gives a picture of a design or a studio:)gd",
    R"gd()gd",
    R"gd(1. Measure it on the @W@ × @H@ canvas: scale the picture to that size and read every block's left, top, width and height in px.)gd",
    R"gd(2. Every place that shows a PERSON or LIVE VIDEO (anchor, reporter, guest, a screen on the wall) → `<tk-box>` with the right `source` (`camera` for the main presenter, `guest` for remote people, `video` with a field for clips). Never draw a person with shapes.)gd",
    R"gd(3. Bands, plates, panels, frames, floor and wall colours → `<tk-shape>` (with gradients, corners, borders, shadow, glow). Complex decorations, emblems and logos-as-drawings → `<tk-vector>`. Simple symbols → `<tk-icon>`.)gd",
    R"gd(4. Every word → `<tk-text>`. Bind it only to a field from section 4 that is made for it; otherwise fixed words. Never invent a field name.)gd",
    R"gd(5. Copy the colours from the picture (hex). Keep the same order of layers: background first, boxes, then plates, then words on top.)gd",
    R"gd(6. A shiny floor under a presenter → `reflection` on that box. A screen at an angle → `rotate` on the box.)gd",
    R"gd(7. Do not copy brand logos or trademarks from the picture; leave the logo corner for the app's own logo (`<tk-graphic name="logo">`).)gd",
    R"gd()gd",
    R"gd(## 8. Your answer)gd",
    R"gd()gd",
    R"gd(1. One code block with one `<tk-scene version="1" width="@W@" height="@H@">` … `</tk-scene>`.)gd",
    R"gd(2. Only the tags in section 3. Every item with left, top, width and height in px.)gd",
    R"gd(3. Use only the field names in section 4, exactly; never make one up. Live video goes in `<tk-box>`.)gd",
    R"gd(4. Stay inside the canvas and the safe area. Leave the logo corner and the scroll strip free.)gd",
    R"gd(5. No text outside the code block.)gd",
};

// One line of advice on a standing field. Both strings are raw literals decoded at the point of
// use: the name is plain ASCII, while the description is UTF-8 and holds characters such as a long
// dash, so it has to go through fromUtf8.
struct GuideField {
    const char* name;
    const char* description;
};

// Serves two purposes: guideDescription looks up the text for a field of the scene book, and
// aiGuide prints the whole table when the book has no standing fields. The size is part of the
// type, so change it along with the entries: a number too small does not compile, and one too
// large leaves entries with null pointers at the end. Keep "|" out of the descriptions, because
// they go into Markdown table cells as they are and a bar would start a new cell.
constexpr std::array<GuideField, 29> kGuideFields = {{
    {"slug", "A few words naming the story. Use for a small story label or tag (e.g. above a headline)."},
    {"headline", "The main headline (may hold several lines, shown one after another). Use for the big headline strip or lower-third title."},
    {"breaking_title", "The words of a BREAKING NEWS alert. Use for any breaking band / flash strip."},
    {"topband", "The strip at the TOP of the screen (several lines, shown in turn). Use for any top band, top ticker or \"top stories\" line."},
    {"location", "The place of the story (city, area). Use next to a location icon, in a dateline or a reporter strap."},
    {"script", "The full story text, several lines. Use only for a large reading box (e.g. a script or explainer panel)."},
    {"counting", "One status line during vote counting (\"Counting in progress\", \"Round 5\"). Use on election screens."},
    {"ticker", "Short news lines for a ticker strip, shown one after another. Use for a lower ticker that is NOT the app's own scroll."},
    {"scroll", "The text of the scroll strip. Normally the app's own scroll shows it; use it only if asked for another scrolling line."},
    {"speed_news_text", "Very short news lines for a fast \"speed news\" box, shown one after another."},
    {"reporter_name", "The reporter on screen. Use in the reporter's name strap / lower third."},
    {"reporter_photo", "The reporter's photo (picture). Use in a reporter card next to reporter_name."},
    {"panel_name", "The guest in the studio / debate panel. Use in the guest's name strap."},
    {"phono_name", "The guest speaking on the PHONE. Use in a phone-guest card."},
    {"phono_photo", "The phone guest's photo (picture). Use in a phone-guest card next to phono_name."},
    {"voiceover", "Voice-over sound or video. For a source box only, never for words."},
    {"image_gallery", "Several pictures shown one after another. For a source box (source=\"image\")."},
    {"video_1", "Video clip 1. For a source box (source=\"video\")."},
    {"video_2", "Video clip 2. For a source box (source=\"video\")."},
    {"video_3", "Video clip 3. For a source box (source=\"video\")."},
    {"visual_name_1", "Caption for video clip 1 — put it on or under the box that plays video_1."},
    {"visual_name_2", "Caption for video clip 2 — on or under the box that plays video_2."},
    {"visual_name_3", "Caption for video clip 3 — on or under the box that plays video_3."},
    {"byte_1", "Interview clip 1 (a \"byte\"). For a source box (source=\"video\")."},
    {"byte_2", "Interview clip 2. For a source box (source=\"video\")."},
    {"byte_3", "Interview clip 3. For a source box (source=\"video\")."},
    {"byte_name_1", "Name of the person speaking in byte_1 — in a strap on or under that box."},
    {"byte_name_2", "Name of the person speaking in byte_2."},
    {"byte_name_3", "Name of the person speaking in byte_3."},
}};

// Describes one election value. The key is the last part of a field name, the label is the text of
// the "What it holds" column, and picture decides whether the party table calls the field a
// picture or text, which in turn tells the reader of the guide to bind it with tk-image or
// tk-text.
struct GuideElectionField {
    const char* key;
    const char* label;
    bool picture;
};

// The keys are listed bare because the full name also has a row number, as in el_p1_short or
// el_p3_total; the guide line above the table explains that pattern. The names el_p1_logo,
// el_p1_short and el_p1_total are also spelled out in guidePartyRow, and some in the fixed guide
// lines, so a key renamed here must be renamed there too, or the examples would bind a name that
// the table no longer lists.
constexpr std::array<GuideElectionField, 7> kGuidePartyFields = {{
    {"short", "Short name", false}, {"name", "Party name", false}, {"total", "Total seats", false},
    {"won", "Won", false}, {"lead", "Leading", false}, {"change", "Gain / loss", false}, {"logo", "Logo", true},
}};

// These values exist once for the whole board, so they have no row number: "majority" is printed
// as el_majority. The picture flag is false throughout, and the loop that prints this table writes
// "text" without looking at it; adding a picture here means changing that loop as well.
// el_state_name and el_majority also occur in the fixed lines of the election example.
constexpr std::array<GuideElectionField, 8> kGuideBoardFields = {{
    {"state_name", "State name", false}, {"seats", "Total seats", false}, {"majority", "Majority mark", false},
    {"declared", "Declared", false}, {"accounted", "On board", false}, {"awaited", "Awaited", false},
    {"declared_of_seats", "Declared / Total seats", false}, {"accounted_of_seats", "On board / Total seats", false},
}};

// Gives the words of the "Kind" column. They carry a rule besides the type: the two clip kinds say
// "source box only", which matches the guide's instruction that words go on tk-text, pictures on
// tk-image and clips on tk-box.
QString guideKindWords(LiveVarType type)
{
    switch (type) {
    case LiveVarType::singleLine: return QStringLiteral("text, one line");
    case LiveVarType::multiLine: return QStringLiteral("text, several lines");
    case LiveVarType::image: return QStringLiteral("picture");
    case LiveVarType::video: return QStringLiteral("video (source box only)");
    case LiveVarType::audioVideo: return QStringLiteral("sound / video (source box only)");
    }
    // Reached for a type value that the switch does not name. The empty string then gives a blank
    // "Kind" cell, and the row keeps its other cells. With no default label, a compiler that warns
    // about unhandled enum values can point here when a type is added.
    return QString();
}

// Joins the cells into one Markdown table row. An empty cell still gets its bars, so the columns
// stay aligned: a name followed by two empty cells gives "| name |  |  |". The cells are not
// escaped, so a caller with free text must take out "|" first, as the loop over the project's own
// fields does. The number of cells has to match the heading of the table being filled.
QString guideRow(const QStringList& cells)
{
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

// Backticks make the name a Markdown code span, so underscores in a name such as reporter_name are
// shown as typed and cannot be read as emphasis.
QString guideTick(const QString& name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// Finds the advice for a field by its exact name, including case. A name that is not in the table
// gives an empty string, so a standing field without advice is still listed, with a blank last
// cell. The scan is linear, which is fine for a table of this size and one call per standing
// field.
QString guideDescription(const QString& name)
{
    for (const GuideField& f : kGuideFields) {
        if (name == QLatin1String(f.name))
            return QString::fromUtf8(f.description);
    }
    return QString();
}

// The four lines of one party row of the election example.
QStringList guidePartyRow(int i)
{
    // One plate colour per row, indexed by i - 1. The row number must therefore be 1, 2 or 3; a
    // fourth row needs a fourth colour here before the loop in aiGuide may ask for it.
    static const char* const kRowColours[] = {"#ff9933", "#1e88e5", "#43a047"};
    // The top of the row's plate: 300, 430 and 560 for rows 1 to 3. A plate is 110 high, so 20px
    // stay free between rows. The last one ends at 670, inside the panel of the example, which
    // runs from 150 to 710, and the first starts 16px below the "Majority" line, which ends at
    // 284. Change the step or the start together with those fixed lines.
    const int t = 130 * i + 170;
    const QString row = QString::number(i);
    // The order matters, because items are drawn in the order they are written: the plate comes
    // first so that the logo, the short name and the total lie on top of it. The offsets keep them
    // inside the plate; in row 1, which spans 300 to 410, the logo and the total take 315 to 395
    // and the short name takes 320 to 390. Across, the logo ends at 1305, the name runs from 1320
    // to 1570 and the total from 1580 to 1770, so they do not overlap.
    return {
        QStringLiteral("  <tk-shape kind=\"rect\" style=\"left: 1210px; top: %1px; width: 580px; height: 110px; fill: %2; border-radius: 10px;\"/>")
            .arg(QString::number(t), QLatin1String(kRowColours[i - 1])),
        QStringLiteral("  <tk-image data-variable=\"el_p%1_logo\" style=\"left: 1225px; top: %2px; width: 80px; height: 80px;\"/>")
            .arg(row, QString::number(t + 15)),
        QStringLiteral("  <tk-text data-variable=\"el_p%1_short\" style=\"left: 1320px; top: %2px; width: 250px; height: 70px; font-family: Baloo2; font-size: 52px; color: #ffffff; text-align: left;\">P%1</tk-text>")
            .arg(row, QString::number(t + 20)),
        QStringLiteral("  <tk-text data-variable=\"el_p%1_total\" style=\"left: 1580px; top: %2px; width: 190px; height: 80px; font-family: Baloo2; font-size: 64px; color: #ffffff; text-align: right;\">0</tk-text>")
            .arg(row, QString::number(t + 15)),
    };
}

} // namespace

// Builds the guide by walking kGuideLines once from top to bottom. A line that is exactly one
// block marker is replaced by computed lines, possibly none; other lines are copied with their
// inline placeholders filled in. The fields of the scene book are sorted into groups before the
// walk, because both the tables and the number of a later heading depend on them. Nothing is
// stored between calls.
QString SceneCode::aiGuide(bool portrait, const LiveVariables& variables)
{
    // The same lookup as in exportCode, so the size the guide teaches is the size an exported
    // scene states in its own tag for that orientation.
    const CanvasSpace canvas = CanvasSpace::of(portrait);
    // The height of the wall in the studio example; the floor takes the rest. It is rounded before
    // the floor is worked out, so the two written numbers add up to the full height without a gap
    // or an overlap: for a height of 1080, 669.6 becomes 670 and the floor is 410.
    const double s = std::round(canvas.height * 0.62);

    std::vector<const LiveVariable*> standing;
    std::vector<const LiveVariable*> own;
    // Splits the book into standing fields, which the app marks as system, and the project's own
    // fields, keeping the book's order in both. The lists hold pointers into variables.items
    // instead of copies; v has to stay a reference, or they would point at a loop variable that is
    // gone. They are used within this call only, and nothing here changes the items.
    for (const LiveVariable& v : variables.items) {
        // Election fields go into neither list, since the board has its own section, printed from
        // the two fixed tables as name patterns. Without this test the fields of the rows would
        // also be listed one by one among the standing or own fields.
        if (LiveVariables::isElection(v.name))
            continue;
        (v.system ? standing : own).push_back(&v);
    }

    // Collects lines without their line ends; the join at the end adds those. A computed block can
    // thus push as many lines as it likes without caring about separators.
    QStringList out;
    for (const char* raw : kGuideLines) {
        // The fixed lines contain characters outside ASCII, such as the multiplication sign,
        // arrows and long dashes, so they must be decoded as UTF-8; reading them as Latin-1 would
        // garble them.
        const QString line = QString::fromUtf8(raw);
        // Block markers are compared with the whole line. A marker with a space or other text
        // beside it would match none of these tests, fall through to the last branch and end up in
        // the guide as it stands, so a marker must be alone on its line in kGuideLines.
        if (line == QLatin1String("@ICONS@")) {
            QStringList names;
            for (const IconChoice& icon : iconChoices())
                names << guideTick(QString::fromLatin1(icon.name));
            // The names are joined into one bullet instead of a list of lines, in the form
            // "`Live`, `Phone`." and so on. They come from iconChoices at the time of the call, so
            // an icon added there appears in the guide without a change here.
            out << QStringLiteral("- `name` — one of: ") + names.join(QStringLiteral(", ")) + QLatin1Char('.');
        } else if (line == QLatin1String("@FIELDS41@")) {
            // A book that has standing fields is described by its real contents, with the kind of
            // each field and advice where the table has some. A book without them falls back to
            // the fixed table, so that section 4.1 does not end as a heading with no rows.
            if (!standing.empty()) {
                for (const LiveVariable* v : standing)
                    out << guideRow({guideTick(v->name), guideKindWords(v->type), guideDescription(v->name)});
            } else {
                // The fixed table records no type, so the kind cell is left blank but kept,
                // because the heading above has three columns. Both values are filled in one pass,
                // so a percent sign in a description would not be taken for a placeholder.
                for (const GuideField& f : kGuideFields)
                    out << QStringLiteral("| `%1` | | %2 |").arg(QString::fromLatin1(f.name), QString::fromUtf8(f.description));
            }
        } else if (line == QLatin1String("@SECTION42@")) {
            // Without own fields the section is dropped completely, heading included. The blank
            // line that follows the marker in kGuideLines still separates table 4.1 from the
            // election heading. That heading uses the same test to choose its number, so the two
            // conditions must stay alike.
            if (own.empty())
                continue;
            // Starts with an empty line because the rows of table 4.1 come directly before it; the
            // empty line after the section is already in the fixed lines. The last two strings are
            // the heading and the rule of a table with three columns, which the rows below must
            // match.
            out << QString() << QStringLiteral("### 4.2 This project's own fields (they exist — use them where they fit)")
                << QString() << QStringLiteral("| Field | Kind | Words in it now |") << QStringLiteral("|---|---|---|");
            for (const LiveVariable* v : own) {
                QString words;
                // Current words are shown for the two text kinds only. A picture or clip field
                // leaves the cell blank, and its kind is then what tells the reader how to use it.
                if (v->type == LiveVarType::singleLine || v->type == LiveVarType::multiLine) {
                    QStringList first;
                    for (const QString& value : v->values) {
                        // Stops at three lines that hold something. Blank lines are not counted,
                        // because they are not added to the list: the values "A", "", "B", "C",
                        // "D" give A, B and C. This limits the number of lines, not their length.
                        if (first.size() == 3)
                            break;
                        // Trimming is used for the test alone; the line itself keeps its spaces. A
                        // bar becomes a slash because it would otherwise split the table cell, so
                        // "Win | Loss" is shown as "Win / Loss". The explicit copy is needed since
                        // replace works in place and the value belongs to the caller's constant
                        // book.
                        if (!value.trimmed().isEmpty())
                            first << QString(value).replace(QLatin1Char('|'), QLatin1Char('/'));
                    }
                    // The slash between lines shows that they are separate entries of one field,
                    // which a table cell could not show with line breaks. A field without any
                    // filled line gives an empty cell.
                    words = first.join(QStringLiteral(" / "));
                }
                out << guideRow({guideTick(v->name), guideKindWords(v->type), words});
            }
        } else if (line == QLatin1String("@ELHEAD@")) {
            // Keeps the section numbers without a gap: the election heading is 4.2 when the
            // own-fields section was dropped and 4.3 when it was written.
            out << QStringLiteral("### 4.%1 Election board fields").arg(own.empty() ? 2 : 3);
        } else if (line == QLatin1String("@PARTYROWS@")) {
            // Prints the last part of the name without the prefix, because the guide has just
            // explained the form el_p<row>_<field> and one table serves every row. Kind is
            // "picture" for the logo and "text" for the others.
            for (const GuideElectionField& f : kGuidePartyFields)
                out << guideRow({guideTick(QString::fromLatin1(f.key)),
                                 f.picture ? QStringLiteral("picture") : QStringLiteral("text"), QString::fromLatin1(f.label)});
        } else if (line == QLatin1String("@BOARDROWS@")) {
            // Unlike the party table, this one prints the full name, since there is no row number
            // to fill in: the key "seats" appears as el_seats and can be copied into data-variable
            // as it stands.
            for (const GuideElectionField& f : kGuideBoardFields)
                out << guideRow({guideTick(QStringLiteral("el_") + QLatin1String(f.key)), QStringLiteral("text"),
                                 QString::fromLatin1(f.label)});
        } else if (line == QLatin1String("@ROWS63@")) {
            // Rows count from 1, as the field names do, and stop at 3, the number of colours that
            // guidePartyRow has. Streaming a list into a list appends its entries one by one, so
            // this adds twelve separate lines. They hold finished numbers and do not pass through
            // the placeholder step below.
            for (int i = 1; i <= 3; ++i)
                out << guidePartyRow(i);
        } else {
            // The replacements below work in place, so they need a copy that can be changed. Lines
            // without placeholders, including the empty ones, come through unaltered.
            QString filled = line;
            // The order of the replacements does not matter. The signs on both sides belong to a
            // name, so "@W@" is not found inside "@HLW@", and no inserted text contains "@". The
            // last two are worked out from the canvas width. For 1920 the headline is 1640 wide
            // and, starting at 140, leaves 140px on the right as well; the logo starts at 1680,
            // and with its width of 180 ends 60px from the edge.
            filled.replace(QLatin1String("@W@"), n(canvas.width))
                .replace(QLatin1String("@H@"), n(canvas.height))
                .replace(QLatin1String("@ORIENT@"), portrait ? QStringLiteral("portrait, 9:16") : QStringLiteral("landscape, 16:9"))
                .replace(QLatin1String("@S@"), n(s))
                .replace(QLatin1String("@FLOOR@"), n(canvas.height - s))
                .replace(QLatin1String("@HLW@"), n(canvas.width - 280))
                .replace(QLatin1String("@LOGOX@"), n(canvas.width - 240));
            out << filled;
        }
    }
    // The join puts line ends between the lines only, so the last one is added by hand and the
    // text ends with a newline.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
