/*
 * Pure helpers behind the attribute window's rows. They expand default markers, cut a shown
 * proposal down to the value it stores, read a drop-down group from a default, and decode hex-pair
 * values for display. They also choose an editor per VR, supply the fallback rows, and turn Image
 * Comments into category lines and back.
 */
#include "editor/attributes/AttributeRows.h"

#include <dcmtk/dcmdata/dcvr.h>

#include <QRegularExpression>

namespace editor {

QString ExpandDefault(const QString& text, const QDateTime& now, const QLocale& locale, const QString& clinic)
{
    // Markers are tried in the order date, time, clinic, and the first one found wins. The result
    // is the replacement alone, so "ID %CURRENTDATE%" becomes just the date. A time of 14:05:09
    // gives "140509".
    if (text.contains(QLatin1String("%CURRENTDATE%"), Qt::CaseInsensitive))
        return locale.toString(now.date(), QLocale::ShortFormat).remove(u'-');
    if (text.contains(QLatin1String("%CURRENTTIME%"), Qt::CaseInsensitive))
        return now.time().toString(QStringLiteral("HH:mm:ss")).remove(u':');
    if (text.contains(QLatin1String("%KLINIK%"), Qt::CaseInsensitive))
        return clinic;
    return text;
}

QString StoredValue(const QString& shown)
{
    // at + 3 skips the three separator characters, so "CT -|- 1.2.3" gives "1.2.3". Text without
    // the separator is returned as it is.
    const qsizetype at = shown.indexOf(QLatin1String("-|-"));
    return at < 0 ? shown : shown.mid(at + 3).trimmed();
}

std::optional<int> DropdownGroupOfDefault(const QString& text)
{
    if (!text.startsWith(u'{'))
        return std::nullopt;
    // Only the digits right after "{" are collected: "{12:x}" gives 12. "{}" and "{x" leave an
    // empty number, toInt fails and nullopt results.
    qsizetype end = 1;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    bool ok = false;
    const int group = text.mid(1, end - 1).toInt(&ok);
    return ok ? std::optional<int>(group) : std::nullopt;
}

QString HexDecoded(const QString& value)
{
    // At least two pairs are required, so a lone "41" is shown as typed. Each pair becomes the
    // character of that code: "41\42" gives "AB".
    static const QRegularExpression pairs(QStringLiteral("^[0-9A-Fa-f]{2}(\\\\[0-9A-Fa-f]{2})+$"));
    if (!pairs.match(value).hasMatch())
        return value;
    QString out;
    for (const QString& pair : value.split(u'\\'))
        out += QChar(pair.toUShort(nullptr, 16));
    return out;
}

QString ViewAllText(const QString& value, quint32 length)
{
    // Values longer than 64 bytes show a prompt instead of their text.
    if (length > kLongestShownValue)
        return QStringLiteral("Value not retrieved - rightclick to get");
    return HexDecoded(value);
}

DicomInputType InputTypeForVr(int vr)
{
    switch (static_cast<DcmEVR>(vr)) {
    case EVR_LT:
    case EVR_ST:
    case EVR_UT:
        return DicomInputType::Memo;
    default:
        return DicomInputType::Unknown;
    }
}

std::vector<TagRow> FallbackRows()
{
    // SOP Class UID, Modality, Patient's Name and Patient ID, all editable and with no default.
    return {{0x0008, 0x0016, {}, true}, {0x0008, 0x0060, {}, true}, {0x0010, 0x0010, {}, true},
            {0x0010, 0x0020, {}, true}};
}

QStringList CategoryLines(const QString& imageComments)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    QStringList out;
    // Runs of CR and LF split lines, and whitespace-only lines are dropped: "A\r\n\r\n B \r" gives
    // "A" and "B".
    for (const QString& line : imageComments.split(breaks, Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

QString JoinCategories(const QStringList& names)
{
    QString out;
    // Every name, the last included, ends with CR: "A" and "B" give "A\rB\r". UpdateTagProperty
    // ticks a category only when its name is followed by CR.
    for (const QString& name : names)
        out += name + u'\r';
    return out;
}

} // namespace editor
