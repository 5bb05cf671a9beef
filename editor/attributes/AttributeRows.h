#pragma once
// The rules behind the rows of the attribute window: default texts and their
// markers, the value a row stores, how "View All" shows a value, and the
// category lines of Image Comments. No widgets here.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace editor {

enum class DicomInputType { Unknown, String, Numeric, Float, Memo };

// A row's default with its marker replaced: "%CURRENTDATE%" by the short date
// without "-", "%CURRENTTIME%" by the time without ":", "%KLINIK%" by the
// clinic name. A marker, found in any case, replaces the whole default.
QString ExpandDefault(const QString& text, const QDateTime& now, const QLocale& locale, const QString& clinic);

// The value a row writes: a proposal "name -|- UID" stores the UID alone.
QString StoredValue(const QString& shown);

// The drop-down group a default like "{12:...}" names; none without one.
std::optional<int> DropdownGroupOfDefault(const QString& text);

// Text that "View All" shows for a stored value. Binary values arrive as hex
// pairs joined by "\"; they are shown one character per pair.
QString HexDecoded(const QString& value);
inline constexpr quint32 kLongestShownValue = 64;
QString ViewAllText(const QString& value, quint32 length);

// The editor a value representation (DCMTK's DcmEVR) gets: the long text
// kinds (LT, ST, UT) get the memo.
DicomInputType InputTypeForVr(int vr);

struct TagRow {
    int group = 0;
    int element = 0;
    QString defaultValue;
    bool editable = true;
};
// The rows shown when the journal configures none for the modality.
std::vector<TagRow> FallbackRows();

// Category names of Image Comments, one a line (CR, LF or both).
QStringList CategoryLines(const QString& imageComments);
// Ticked categories as Image Comments stores them, each ended by CR.
QString JoinCategories(const QStringList& names);

} // namespace editor
