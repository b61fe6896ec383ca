#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Sequence discovery on plain values: which listed names form the frame
// sequence, what part of their names they share, and in which order the
// frames play. The scanner (p3dGetCAEData) wraps these around a folder listing.
namespace frameseq {

// True when the name ends in "." and one of the accepted image extensions
// (jpg, jpeg, tif, tiff, bmp, png, gif), in any letter case.
bool IsAcceptedImageName(const QString& name);

// True for a folder entry's raw name that a listing shows as an image (not
// hidden, an accepted extension) although its listed text no longer names
// the file: its bytes are not valid in the file-name encoding.
bool IsUnreadableImageName(const QByteArray& rawName);

// Length of the name without its last "." and the extension behind it. The
// extension is measured in UTF-8 bytes, as the byte-string extension helper
// reports it; for the accepted (ASCII) extensions that is its length. Never
// negative.
int StemLength(const QString& name);

// The leading part after which the most names carry their number (a digit,
// or a sign and a digit): "frame_" of frame_1.png ... beside flower.png.
// Candidates are the leading parts of each name that its number follows;
// ties go to the candidate examined last (names in listing order, shorter
// parts first). When no two names carry a number after the same part: the
// leading part shared by the most names, with the same ties, or nothing when
// no leading part is shared by two names.
std::optional<QString> CommonLeadingPart(const QStringList& names);

// The mirror on the stems' ends: the trailing part before which the most
// stems carry their number (a digit), else the trailing part shared by the
// most stems (ties: the candidate examined last); empty for an empty list.
QString CommonTrailingPart(const QStringList& names);

// The name without its last "." and the extension behind it.
QString Stem(const QString& name);

// True when the stem is one or more ASCII digits and nothing else: "12.png",
// "007.jpg"; not ".png", "+1.png" or "1a.png".
bool IsDigitsOnlyStem(const QString& name);

// Natural order of two names: runs of ASCII digits compare by their value
// (leading zeros aside, of any length), every other character as the folder
// listing compares it (letter case folded). Names equal in that order keep
// the listing's order ("frame_01" before "frame_1"), then plain text order,
// so the order is total.
bool NaturalLess(const QString& a, const QString& b);

// The final arrangement that the classic exchange sort (for each i, for each
// j > i: swap when key[j] < key[i]) leaves behind: entry k is the original
// index of the key that ends at position k. Equal keys end in the order that
// procedure gives them, which is not their original order; computed in
// O(n log n) without performing the quadratic sort.
std::vector<int> ExchangeSortOrder(const std::vector<int>& keys);

struct Selection {
    QString commonName;     // the shared part in force after selection
    QStringList framePaths; // folder + "/" + name, in frame order
};

// Second stage of a scan: select the frames among the listed names (in
// listing order), read their numbers and order them. The names that share
// the part are the frames, except those without a number right next to it
// when others have one. Every frame appears once; names reading the same
// number keep their natural order. When at least half of the names are
// digits alone ("1.png"), those are the frames and the shared part is empty.
Selection SelectFrames(const QString& folder, const QStringList& names, const QString& commonName);

} // namespace frameseq
