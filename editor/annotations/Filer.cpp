/*
 * Writes and reads a tagged binary value stream. Each value starts with a one-byte tag giving its
 * type and form, followed by a little-endian payload. FilerWriter picks the narrowest integer form
 * that fits, and chooses a text form from the text's content. FilerReader reads values in the
 * order they were written and advances m_pos. It throws FormatError when a tag is not the kind
 * expected or a length runs past the end, so reads must follow the writer's sequence.
 */
#include "editor/annotations/Filer.h"

#include <algorithm>

#include <QStringDecoder>
#include <QtEndian>

namespace editor::annotations {

void FilerWriter::WriteInteger(qint64 value)
{
    // Uses the narrowest tag whose range holds the value: 100 takes 2 bytes, 1000 takes 3, 100000
    // takes 5, and anything outside int32 takes 9.
    if (value >= -128 && value <= 127) {
        const quint8 bytes[2] = {kTagInt8, quint8(qint8(value))};
        Raw(bytes, 2);
    } else if (value >= -32768 && value <= 32767) {
        const quint8 tag = kTagInt16;
        const qint16 v = qToLittleEndian(qint16(value));
        Raw(&tag, 1);
        Raw(&v, 2);
    } else if (value >= INT32_MIN && value <= INT32_MAX) {
        const quint8 tag = kTagInt32;
        const qint32 v = qToLittleEndian(qint32(value));
        Raw(&tag, 1);
        Raw(&v, 4);
    } else {
        const quint8 tag = kTagInt64;
        const qint64 v = qToLittleEndian(value);
        Raw(&tag, 1);
        Raw(&v, 8);
    }
}

void FilerWriter::WriteBoolean(bool value)
{
    const quint8 tag = value ? kTagTrue : kTagFalse;
    Raw(&tag, 1);
}

void FilerWriter::WriteString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // If the UTF-8 is shorter than twice the character count, the 8-bit or UTF-8 forms are used.
    // For example, "abc" is 3 bytes, which is less than 6, so it becomes a short string. An empty
    // string fails this test (0 < 0) and is written as UTF-16 with a count of 0.
    if (utf8.size() < 2 * text.size()) {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) < 0x80; });
        // ASCII-only text uses the short form (up to 255 bytes, one length byte) or the long form.
        // The reader decodes both as windows-1252, which matches ASCII for these bytes.
        if (!ascii) {
            const quint8 tag = kTagUtf8String;
            const quint32 n = qToLittleEndian(quint32(utf8.size()));
            Raw(&tag, 1);
            Raw(&n, 4);
        } else if (utf8.size() <= 255) {
            const quint8 head[2] = {kTagShortString, quint8(utf8.size())};
            Raw(head, 2);
        } else {
            const quint8 tag = kTagLongString;
            const quint32 n = qToLittleEndian(quint32(utf8.size()));
            Raw(&tag, 1);
            Raw(&n, 4);
        }
        m_data.append(utf8);
        return;
    }
    const quint8 tag = kTagUtf16String;
    const quint32 n = qToLittleEndian(quint32(text.size()));
    Raw(&tag, 1);
    Raw(&n, 4);
    // The count stored is in UTF-16 code units, and each unit takes two little-endian bytes.
    for (const QChar c : text) {
        const quint16 u = qToLittleEndian(c.unicode());
        Raw(&u, 2);
    }
}

quint8 FilerReader::Tag()
{
    return quint8(Take(1)[0]);
}

// Checks bounds before slicing, so a negative or over-long size throws instead of reading past the
// data.
QByteArrayView FilerReader::Take(qint64 size)
{
    if (size < 0 || size > m_data.size() - m_pos)
        throw FormatError("value runs past the end of the record");
    const QByteArrayView part = m_data.sliced(m_pos, qsizetype(size));
    m_pos += qsizetype(size);
    return part;
}

quint32 FilerReader::ReadLength()
{
    return qFromLittleEndian<quint32>(Take(4).data());
}

// Accepts only the 8-, 16- and 32-bit tags. A 64-bit tag throws here; only ReadInt64 takes it.
qint32 FilerReader::ReadInteger()
{
    switch (Tag()) {
    case kTagInt8:
        return qint8(Take(1)[0]);
    case kTagInt16:
        return qFromLittleEndian<qint16>(Take(2).data());
    case kTagInt32:
        return qFromLittleEndian<qint32>(Take(4).data());
    default:
        throw FormatError("integer expected");
    }
}

qint64 FilerReader::ReadInt64()
{
    // Peeks at the tag without consuming it, so that other tags fall through to ReadInteger, which
    // reads the tag itself. At the end of the data, Tag throws there.
    if (m_pos < m_data.size() && quint8(m_data[m_pos]) == kTagInt64) {
        ++m_pos;
        return qFromLittleEndian<qint64>(Take(8).data());
    }
    return ReadInteger();
}

bool FilerReader::ReadBoolean()
{
    switch (Tag()) {
    case kTagFalse:
        return false;
    case kTagTrue:
        return true;
    default:
        throw FormatError("boolean expected");
    }
}

QString FilerReader::ReadString()
{
    switch (Tag()) {
    case kTagShortString:
    case kTagLongString: {
        // Tag has already advanced m_pos, so m_data[m_pos - 1] is the tag just read. The short
        // form has a one-byte length and the long form a four-byte length.
        const qint64 n = quint8(m_data[m_pos - 1]) == kTagShortString ? quint8(Take(1)[0]) : qint64(ReadLength());
        // The 8-bit code page of the workstations that wrote them.
        QStringDecoder decode("windows-1252");
        return decode(Take(n));
    }
    case kTagUtf16String: {
        const qint64 units = ReadLength();
        // Checks the whole payload first, so an oversized count throws before the QString is
        // allocated.
        const QByteArrayView bytes = Take(units * 2);
        QString text(qsizetype(units), Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i)
            text[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(bytes.data() + 2 * i));
        return text;
    }
    case kTagUtf8String:
        // Here the length counts bytes, not characters.
        return QString::fromUtf8(Take(ReadLength()));
    default:
        throw FormatError("text expected");
    }
}

} // namespace editor::annotations
