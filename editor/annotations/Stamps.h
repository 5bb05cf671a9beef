#pragma once
// The journal's predefined stamps and text proposals, and the values the
// stamp and info tools derive from the tool window's fields.

#include <QImage>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace editor::annotations {

struct StampDefinition {
    QString name;
    QImage bitmap;
    QString standardText; // the user text a new stamp starts with
    QString staticText;   // the fixed text
    bool showDialog = false; // ask for the user text when placed
};

struct LoadedStamps {
    std::vector<StampDefinition> stamps;
    // Names of rows whose bitmap could not be read; the others still load.
    QStringList unreadable;
};

// A stamp's stored bitmap: compressed picture bytes. Null when they are not one.
QImage ReadStampBitmap(const QByteArray& stored);

// Every BITMAPOBJECTS row, by name. Nothing, with the reason, on a database error.
std::optional<LoadedStamps> LoadStamps(const QSqlDatabase& journal, QString* error = nullptr);

// The 16 x 16 menu icon: the bitmap stretched into it inside a grey frame.
QImage StampIcon(const QImage& bitmap);

// The object input box's proposals: OBJEKTTMALL texts of one template type,
// in order. Empty on a database error: proposals are only a help.
QStringList TemplateTexts(const QSqlDatabase& journal, int templateType);
inline constexpr int kStampTemplates = 0;
inline constexpr int kMeasurementTemplates = 1;

// The editor's stamp size from the slider's position (−300 … 300): positive
// positions as they are, negative ones shrink no further than 30 % at the
// current zoom (`scalingFactor` 1 = 100 %).
int StampSizeFromSlider(int position, double scalingFactor);

struct AcquisitionInfo {
    QString unit, mA, kV, mS;
};
// The text of the info box.
QString InfoBoxText(const AcquisitionInfo& info);

} // namespace editor::annotations
