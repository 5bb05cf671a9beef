/*
 * Turns annotation objects into stored bytes and back, in two layouts. The first is a trailer. It
 * holds the marker, the record count, four zero words, one zlib stream of records (each a type
 * byte plus SaveProps), the header's start position and the marker again. The second is one
 * compressed row per object. Both readers inflate under the 64 MiB cap and record only the first
 * problem. The trailer reader stops at the first bad record. The row reader skips a bad row and
 * goes on.
 */
#include "editor/annotations/Storage.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>

#include <zlib.h>

namespace editor::annotations {

namespace {

// Writes exactly four bytes, least significant first, whatever the host's byte order.
void AppendLe32(QByteArray& out, qint32 v)
{
    const qint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&le), 4);
}

// Signed 32-bit widened to qint64, so a negative stored value stays negative in the size
// comparisons. The caller must ensure four bytes exist at `at`.
qint64 Le32At(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<qint32>(data.data() + at);
}

// The message literals contain non-ASCII Swedish letters, hence UTF-8 decoding.
QString T(const char* text)
{
    return QString::fromUtf8(text);
}

// Reads records from inflated bytes until `count` are read or one fails.
void ReadRecords(QByteArrayView rest, qint64 count, LoadedAnnotations& out)
{
    // At most kMaxRecords are read even when `count` is larger. The excess is reported after the
    // loop.
    const qint64 wanted = std::min<qint64>(count, kMaxRecords);
    for (qint64 i = 0; i < wanted; ++i) {
        if (rest.isEmpty()) {
            out.problem = T("ritlagret tar slut efter %1 objekt").arg(out.read);
            return;
        }
        const auto type = quint8(rest[0]);
        // Type 0 is refused like an unknown code, since a bare base object cannot be created.
        auto object = type == quint8(ObjectType::Base) ? nullptr : CreateObject(ObjectType(type));
        if (!object) {
            out.problem = T("okänd objekttyp %1").arg(type);
            return;
        }
        // The reader sees everything after the type byte. Its Position afterwards tells how long
        // this record was, since records carry no length.
        FilerReader record(rest.sliced(1));
        try {
            object->LoadProps(record, out.notes);
        } catch (const FormatError& e) {
            out.problem = T("objekt %1 är skadat (%2)").arg(out.read + 1).arg(QString::fromUtf8(e.what()));
            return;
        }
        rest = rest.sliced(1 + record.Position());
        ++out.read;
        // A Rect-type record is still parsed, so the following records are found, but it is not
        // kept.
        if (object->Type() != ObjectType::Rect)
            out.objects.push_back(std::move(object));
    }
    // Example: a declared count of 12000 reads 10000 records and then notes the excess. The note
    // is reached only when no earlier record failed.
    if (count > kMaxRecords)
        out.problem = T("fler objekt än %1").arg(kMaxRecords);
}

} // namespace

QByteArray Compress(QByteArrayView data)
{
    // compressBound gives zlib's worst-case output size, so one compress2 call always has room.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

Inflated InflateBounded(QByteArrayView compressed, qsizetype cap)
{
    Inflated result;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        result.problem = T("zlib kunde inte starta");
        return result;
    }
    // zlib's input pointer is non-const, but inflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = uInt(compressed.size());
    char chunk[65536];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - z.avail_out);
        // Output past the cap is cut so that `data` holds exactly `cap` bytes. `complete` stays
        // false.
        if (result.data.size() + produced > cap) {
            result.data.append(chunk, cap - result.data.size());
            result.problem = T("uppackat ritlager större än %1 byte").arg(cap);
            break;
        }
        result.data.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            result.complete = true;
            break;
        }
        // Z_BUF_ERROR only means no progress was possible this round. The check below decides
        // whether the input simply ran out.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result.problem = T("skadad zlib-ström: %1").arg(QString::fromUtf8(z.msg ? z.msg : "?"));
            break;
        }
        // All input is used, nothing more comes out, and no stream end was seen, so the stream was
        // cut short.
        if (z.avail_in == 0 && produced == 0) {
            result.problem = T("zlib-strömmen är avhuggen");
            break;
        }
    }
    inflateEnd(&z);
    return result;
}

std::optional<QByteArray> BuildTrailer(const std::vector<const AnnotationObject*>& objects, qint64 startPosition,
                                       QString* error)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // The start position is stored as a signed 32-bit value, so larger offsets cannot be written.
    if (startPosition < 0 || startPosition > INT32_MAX)
        return fail(T("ritlagret kan inte placeras efter 2 GB"));
    if (objects.size() > std::size_t(kMaxRecords))
        return fail(T("fler än %1 ritobjekt").arg(kMaxRecords));
    QByteArray records;
    for (const AnnotationObject* object : objects) {
        records.append(char(object->Type()));
        records.append(object->SaveProps());
        // Checked after each record, which keeps the uncompressed records within the cap that
        // ReadTrailer inflates to, so a saved trailer can be read back whole.
        if (records.size() > kMaxInflatedBytes)
            return fail(T("ritlagret blir större än %1 byte").arg(kMaxInflatedBytes));
    }
    const QByteArray packed = Compress(records);
    if (packed.isEmpty())
        return fail(T("zlib kunde inte packa ritlagret"));
    QByteArray out;
    out.append(kTrailerMarker.data(), kTrailerMarker.size());
    AppendLe32(out, qint32(objects.size()));
    for (int i = 0; i < 4; ++i)
        AppendLe32(out, 0);
    out.append(packed);
    // The footer's start position lets ReadTrailer, which finds the trailer by its end marker,
    // jump back to the header.
    AppendLe32(out, qint32(startPosition));
    out.append(kTrailerMarker.data(), kTrailerMarker.size());
    return out;
}

QString LoadedAnnotations::Summary() const
{
    // No problem means nothing was left unread, so there is nothing to say.
    if (problem.isEmpty())
        return {};
    return T("%1 av %2 ritobjekt kunde läsas: %3").arg(read).arg(declared).arg(problem);
}

LoadedAnnotations ReadTrailer(QByteArrayView stream)
{
    LoadedAnnotations out;
    const qsizetype size = stream.size();
    const qsizetype smallest = kTrailerHeaderSize + kTrailerFooterSize;
    // A stream that is too short or lacks the end marker has no trailer: found stays false and no
    // problem is set.
    if (size < smallest || stream.sliced(size - kTrailerMarker.size()) != kTrailerMarker)
        return out;
    out.found = true;
    const qint64 start = Le32At(stream, size - kTrailerFooterSize);
    // The header and footer must both fit between the start position and the end, so the slices
    // below stay in range.
    if (start < 0 || start > size - smallest) {
        out.problem = T("ritlagrets början %1 ligger utanför data").arg(start);
        return out;
    }
    if (stream.sliced(qsizetype(start), kTrailerMarker.size()) != kTrailerMarker) {
        out.problem = T("ritlagrets början %1 pekar inte på ett ritlager").arg(start);
        return out;
    }
    const qint64 count = Le32At(stream, qsizetype(start) + kTrailerMarker.size());
    if (count < 0) {
        out.problem = T("negativt antal objekt");
        return out;
    }
    out.declared = int(count);
    // An empty trailer is found, with nothing to inflate.
    if (count == 0)
        return out;
    const qsizetype from = qsizetype(start) + kTrailerHeaderSize;
    // The compressed records run from the end of the header to the start of the footer.
    const Inflated records = InflateBounded(stream.sliced(from, size - kTrailerFooterSize - from));
    ReadRecords(records.data, count, out);
    // An inflate error is reported only when the records did not already explain the shortfall. A
    // stream cut after its last declared record is not a problem.
    if (!records.complete && out.problem.isEmpty() && out.read < count)
        out.problem = records.problem;
    return out;
}

LoadedAnnotations ReadAnnotationElement(QByteArrayView value)
{
    // DICOM pads odd-length values with one byte to even length. Dropping a trailing zero puts the
    // end marker back at the end.
    if (!value.isEmpty() && value.back() == 0)
        value.chop(1);
    return ReadTrailer(value);
}

DrawLayerRow MakeRow(const AnnotationObject& object, int lopnr, const QString& name)
{
    // A row stores the class name in place of the type byte.
    return {lopnr, name, object.ClassName(), Compress(object.SaveProps())};
}

std::optional<std::vector<DrawLayerRow>> ReadDrawLayerRows(const QSqlDatabase& journal, int patientnr,
                                                           int bildlopnr, QString* error)
{
    QSqlQuery query(journal);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT LOPNR, NAMN, CLASSTYPENAME, KOMPONENTDATA FROM PATBILDERDRAWLAYER "
                                 "WHERE PATIENTNR = :patientnr AND BILDLOPNR = :bildlopnr ORDER BY LOPNR"));
    query.bindValue(QStringLiteral(":patientnr"), patientnr);
    query.bindValue(QStringLiteral(":bildlopnr"), bildlopnr);
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    std::vector<DrawLayerRow> rows;
    // Rows beyond kMaxRecords are dropped without any report.
    while (query.next() && rows.size() < std::size_t(kMaxRecords))
        rows.push_back({query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toByteArray()});
    return rows;
}

LoadedAnnotations LoadRows(const std::vector<DrawLayerRow>& rows)
{
    LoadedAnnotations out;
    out.found = !rows.empty();
    out.declared = int(rows.size());
    // One budget is shared by all rows: each row may inflate only what the earlier complete rows
    // left. For example, after a 40 MiB row the next row is capped at 24 MiB.
    qsizetype budget = kMaxInflatedBytes;
    for (const DrawLayerRow& row : rows) {
        auto object = CreateObject(row.classTypeName);
        if (!object)
            continue; // a class this program does not draw
        const Inflated values = InflateBounded(row.komponentData, budget);
        // A row that ran into the remaining budget counts as damaged, like a broken stream.
        QString damage = values.complete ? QString() : values.problem;
        if (damage.isEmpty()) {
            budget -= values.data.size();
            FilerReader reader(values.data);
            try {
                object->LoadProps(reader, out.notes);
            } catch (const FormatError& e) {
                damage = QString::fromUtf8(e.what());
            }
        }
        if (!damage.isEmpty()) {
            // Only the first damaged row is named. The later rows are still read.
            if (out.problem.isEmpty())
                out.problem = T("rad %1 (%2) är skadad: %3").arg(row.lopnr).arg(row.namn, damage);
            continue;
        }
        ++out.read;
        out.objects.push_back(std::move(object));
    }
    return out;
}

} // namespace editor::annotations
