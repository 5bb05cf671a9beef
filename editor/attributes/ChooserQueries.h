#pragma once
// The image-type chooser's reading of the journal: the image series, the
// image types of a series narrowed by a search text and a description, and
// the further categories of a type. User text only ever goes to the database
// as a bound parameter, with % and _ matched literally.

#include "toolkit/db/SqlConnections.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace editor {

struct ImageSeries {
    int lopnr = 0;
    QString namn;
};

// One row of the chooser's grid.
struct ImageTypeRow {
    int huvudkat = 0; // LOPNR of the BILDSERIEHUVUDKAT row, the key of its further categories
    QString sopClassUid, beskrivning, modality;
    int antal = 0;
    int bildkat = 0;
    QString kategori, studyDescription;
};

// A LIKE pattern that finds `text` anywhere, with the escape character,
// % and _ (and [ for SQL Server) escaped by `kLikeEscape`.
inline constexpr char16_t kLikeEscape = u'!';
QString ContainsPattern(const QString& text, toolkit::SqlDialect dialect);

// The grid query's SQL and its parameters: LOPNR always, SOK when the search
// text is not blank, URVAL when a description is chosen. Text columns are
// compared under the engine's default collation (SQL Server needs it said;
// SQLite and PostgreSQL know no such name).
struct GridQuery {
    QStringList sql;
    QVariantMap parameters; // names without ':'
};
GridQuery BuildGridQuery(toolkit::SqlDialect dialect, int series, const QString& search, const QString& description);

// Each returns nothing, with the driver's error in *error, when it fails.
std::optional<std::vector<ImageSeries>> QueryImageSeries(QSqlDatabase db, QString* error);
std::optional<std::vector<ImageTypeRow>> QueryImageTypes(QSqlDatabase db, int series, const QString& search,
                                                         const QString& description, QString* error);
std::optional<QStringList> QueryFurtherCategories(QSqlDatabase db, int huvudkat, QString* error);

} // namespace editor
