#pragma once
// The tagged values the annotation records are made of: one tag byte and a
// payload per value, values simply following each other. The reader checks
// every length against what is left, so damaged input throws FormatError
// instead of reading past the end.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace editor::annotations {

struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum FilerTag : quint8 {
    kTagInt8 = 2,
    kTagInt16 = 3,
    kTagInt32 = 4,
    kTagShortString = 6,
    kTagFalse = 8,
    kTagTrue = 9,
    kTagLongString = 12,
    kTagUtf16String = 18,
    kTagInt64 = 19,
    kTagUtf8String = 20,
};

class FilerWriter {
public:
    // The smallest of tags 2, 3, 4 (19 only when 32 bits do not hold it).
    void WriteInteger(qint64 value);
    void WriteBoolean(bool value);
    // Tag 20 for non-ASCII text that UTF-8 keeps shorter than UTF-16, 6 or
    // 12 for ASCII, else 18 (which includes the empty text).
    void WriteString(const QString& text);
    const QByteArray& Data() const { return m_data; }

private:
    void Raw(const void* bytes, int size) { m_data.append(static_cast<const char*>(bytes), size); }
    QByteArray m_data;
};

class FilerReader {
public:
    explicit FilerReader(QByteArrayView data) : m_data(data) {}
    // Tags 2, 3, 4.
    qint32 ReadInteger();
    // Tags 2, 3, 4 and 19.
    qint64 ReadInt64();
    bool ReadBoolean();
    QString ReadString();
    qsizetype Position() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

private:
    quint8 Tag();
    QByteArrayView Take(qint64 size);
    quint32 ReadLength();

    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

} // namespace editor::annotations
