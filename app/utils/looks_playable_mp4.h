#pragma once

class QString;

// A quick test that a file is a finished MP4: a walk over at most 64 top-level box
// headers (8 bytes each, 16 with a 64-bit size) looking for "moov". A file under 16
// bytes, one that cannot be read, a size of 0 or below 8, or a box reaching past the
// end stop the walk: not playable. Reads only the headers, however large the file.
bool looksPlayableMp4(const QString& path);
