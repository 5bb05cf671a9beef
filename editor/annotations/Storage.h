#pragma once
// How annotations are kept with their image: one marked, zlib-compressed
// trailer holding every object's record (DICOM images), or one row per
// object in PATBILDERDRAWLAYER (the journal's picture files).
//
// The trailer is built in memory and handed back whole, so a failed save
// leaves nothing half-written. The reader trusts nothing it reads: offsets,
// counts and lengths are checked, the inflated size, the number of records
// and the points are capped, and reading stops at the first record it cannot
// take, keeping the objects before it.

#include "editor/annotations/Objects.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace editor::annotations {

inline constexpr QByteArrayView kTrailerMarker = "RD@TervalenAB";
inline constexpr qsizetype kTrailerHeaderSize = 33;  // marker, count, four reserved
inline constexpr qsizetype kTrailerFooterSize = 17;  // start position, marker
inline constexpr qsizetype kMaxInflatedBytes = qsizetype(64) << 20;
inline constexpr int kMaxRecords = 10000;

QByteArray Compress(QByteArrayView data);
// Inflates at most `cap` bytes; what came out before an error or the cap is
// kept, and `complete` says whether the stream ended properly.
struct Inflated {
    QByteArray data;
    bool complete = false;
    QString problem;
};
Inflated InflateBounded(QByteArrayView compressed, qsizetype cap = kMaxInflatedBytes);

// The trailer for `objects` (in z-order), to be placed at `startPosition` of
// its stream (0 for a value of its own). Nothing, with the reason, when an
// object cannot be stored.
std::optional<QByteArray> BuildTrailer(const std::vector<const AnnotationObject*>& objects,
                                       qint64 startPosition = 0, QString* error = nullptr);

struct LoadedAnnotations {
    bool found = false;   // a trailer (or rows) was there
    int declared = 0;     // records it says it holds
    int read = 0;         // records read whole, before any damage
    std::vector<std::unique_ptr<AnnotationObject>> objects;
    LoadNotes notes;
    QString problem;      // empty when everything was read
    // "3 av 5 ritobjekt kunde läsas" when something was left.
    QString Summary() const;
};

// Reads the trailer at the end of `stream`; a stream without one gives
// nothing and no problem.
LoadedAnnotations ReadTrailer(QByteArrayView stream);
// The value of the image's annotation element: a trailing pad byte 0 is
// dropped first.
LoadedAnnotations ReadAnnotationElement(QByteArrayView value);

// One object of a picture file's PATBILDERDRAWLAYER rows.
struct DrawLayerRow {
    int lopnr = 0;
    QString namn;
    QString classTypeName;
    QByteArray komponentData; // the values without type byte, zlib level 9
};
DrawLayerRow MakeRow(const AnnotationObject& object, int lopnr, const QString& name);
// The rows of one picture in LOPNR order; nothing, with the reason, when the
// query fails.
std::optional<std::vector<DrawLayerRow>> ReadDrawLayerRows(const QSqlDatabase& journal, int patientnr,
                                                           int bildlopnr, QString* error);
// Objects of the rows, in order; rows of other classes are skipped, and a
// damaged row is left out and named in `problem`.
LoadedAnnotations LoadRows(const std::vector<DrawLayerRow>& rows);

} // namespace editor::annotations
