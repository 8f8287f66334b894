#pragma once

class QImage;
class QString;

namespace testsupport {

// Writes `image` as a PNG file at `path`, the pixels as they are (an alpha channel kept
// where the image has one), for people to look at: zlib's fastest level, and each row
// stored unfiltered instead of trying every filter on every row, which was most of a
// screenshot's encoding in the toolkit's writer. False when the file cannot be written.
bool writePng(const QImage& image, const QString& path);

} // namespace testsupport
