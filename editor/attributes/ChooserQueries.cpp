/*
 * Builds and runs the image-type chooser's SQL. Run joins a list of SQL lines with newlines, binds
 * the named parameters and executes. BuildGridQuery assembles the grid query and its parameter map
 * from the dialect and the filters, using ContainsPattern to turn user text into an escaped LIKE
 * pattern. QueryImageTypes ties the two together. Each query returns nullopt with the driver's
 * error on failure.
 */
#include "editor/attributes/ChooserQueries.h"

#include <QSqlQuery>
#include <QVariant>

namespace editor {

namespace {

// Parameter names come without ':' and are prefixed here. error must point to a string because it
// is written on either failure.
bool Run(QSqlQuery& q, const QStringList& sql, const QVariantMap& parameters, QString* error)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql.join(u'\n'))) {
        *error = toolkit::ErrorText(q);
        return false;
    }
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec()) {
        *error = toolkit::ErrorText(q);
        return false;
    }
    return true;
}

} // namespace

// Example: "50%_a" gives "%50!%!_a%", and "a!b" gives "%a!!b%". Under SQL Server "[x" gives
// "%![x%", while other dialects leave "[" unescaped.
QString ContainsPattern(const QString& text, toolkit::SqlDialect dialect)
{
    QString out;
    out.reserve(text.size() + 8);
    out += u'%';
    for (const QChar c : text) {
        // SQL Server's LIKE also reads [...] as a character class.
        if (c == kLikeEscape || c == u'%' || c == u'_' || (c == u'[' && dialect == toolkit::SqlDialect::SqlServer))
            out += kLikeEscape;
        out += c;
    }
    out += u'%';
    return out;
}

GridQuery BuildGridQuery(toolkit::SqlDialect dialect, int series, const QString& search, const QString& description)
{
    // Only SQL Server has (and, with mixed column collations, needs) the
    // database's default collation by this name.
    const QString collate =
        dialect == toolkit::SqlDialect::SqlServer ? QStringLiteral(" COLLATE DATABASE_DEFAULT") : QString();
    // Produces " ESCAPE '!'", appended after each LIKE so that the escaped characters match
    // literally.
    const QString escape = QStringLiteral(" ESCAPE '") + QChar(kLikeEscape) + u'\'';
    GridQuery q;
    q.sql << QStringLiteral("SELECT DICOMSOPCLASSES.SOPCLASSUID, DICOMSOPCLASSES.BESKRIVNING, DICOMMODALITIES.MODALITY,"
                            " BILDSERIEHUVUDKAT.ANTAL,")
          << QStringLiteral("BILDSERIEHUVUDKAT.BILDKAT, PATBILDKATEGORI.KATEGORI, BILDSERIEHUVUDKAT.STUDYDESCRIPTION,"
                            " BILDSERIEHUVUDKAT.LOPNR AS HUVUDKAT")
          << QStringLiteral("FROM DICOMSOPCLASSES, BILDSERIEHUVUDKAT, DICOMMODALITIES, PATBILDKATEGORI")
          << QStringLiteral("WHERE DICOMSOPCLASSES.SOPCLASSNAME%1 = BILDSERIEHUVUDKAT.SOPCLASS%1").arg(collate)
          << QStringLiteral("AND BILDSERIEHUVUDKAT.BILDSERIE =:LOPNR")
          << QStringLiteral("AND DICOMMODALITIES.MODALITY%1 = BILDSERIEHUVUDKAT.MODALITY%1").arg(collate)
          << QStringLiteral("AND PATBILDKATEGORI.KATNR = BILDSERIEHUVUDKAT.BILDKAT");
    // LOPNR is bound in every case; SOK1, SOK2 and URVAL only with their filters.
    q.parameters.insert(QStringLiteral("LOPNR"), series);
    // Matched without regard to case, as the journal's own engine does.
    if (!search.trimmed().isEmpty()) {
        // The search text may match either the category name or the SOP class description. Both
        // placeholders get the same pattern.
        q.sql << QStringLiteral("AND (UPPER(PATBILDKATEGORI.KATEGORI) LIKE UPPER(:SOK1)%1"
                                " OR UPPER(DICOMSOPCLASSES.BESKRIVNING) LIKE UPPER(:SOK2)%1)")
                     .arg(escape);
        const QString pattern = ContainsPattern(search, dialect);
        q.parameters.insert(QStringLiteral("SOK1"), pattern);
        q.parameters.insert(QStringLiteral("SOK2"), pattern);
    }
    // The description is not trimmed, and it is wrapped in % like the search, so it matches as a
    // substring, not exactly.
    if (!description.isEmpty()) {
        q.sql << QStringLiteral("AND (UPPER(DICOMSOPCLASSES.BESKRIVNING) LIKE UPPER(:URVAL)%1)").arg(escape);
        q.parameters.insert(QStringLiteral("URVAL"), ContainsPattern(description, dialect));
    }
    q.sql << QStringLiteral("ORDER BY INDEXNR");
    return q;
}

std::optional<std::vector<ImageSeries>> QueryImageSeries(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    // Only series with BILDSERIETYP 1 are listed, ordered by name.
    if (!Run(q, {QStringLiteral("SELECT LOPNR, NAMN FROM BILDSERIER"), QStringLiteral("WHERE BILDSERIETYP = 1"),
                 QStringLiteral("ORDER BY NAMN")},
             {}, error))
        return std::nullopt;
    std::vector<ImageSeries> out;
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

std::optional<std::vector<ImageTypeRow>> QueryImageTypes(QSqlDatabase db, int series, const QString& search,
                                                         const QString& description, QString* error)
{
    // The dialect is read from the connection itself, so the same call builds the right SQL for
    // each engine.
    const GridQuery grid = BuildGridQuery(toolkit::DialectOf(db), series, search, description);
    QSqlQuery q(db);
    if (!Run(q, grid.sql, grid.parameters, error))
        return std::nullopt;
    std::vector<ImageTypeRow> out;
    while (q.next()) {
        ImageTypeRow row;
        // UID and modality are trimmed; the chooser compares the UID with the image's trimmed one.
        // Description, category and study description are kept as read.
        row.sopClassUid = q.value(0).toString().trimmed();
        row.beskrivning = q.value(1).toString();
        row.modality = q.value(2).toString().trimmed();
        row.antal = q.value(3).toInt();
        row.bildkat = q.value(4).toInt();
        row.kategori = q.value(5).toString();
        row.studyDescription = q.value(6).toString();
        row.huvudkat = q.value(7).toInt();
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<QStringList> QueryFurtherCategories(QSqlDatabase db, int huvudkat, QString* error)
{
    QSqlQuery q(db);
    // The rows whose BILDHUVUDKAT is the grid row's huvudkat, named through PATBILDKATEGORI. With
    // no ORDER BY, their order is the engine's.
    if (!Run(q, {QStringLiteral("SELECT PATBILDKATEGORI.KATEGORI FROM BILDSERIEUNDERKAT, PATBILDKATEGORI"),
                 QStringLiteral("WHERE BILDHUVUDKAT =:LOPNR"),
                 QStringLiteral("AND PATBILDKATEGORI.KATNR = BILDSERIEUNDERKAT.BILDKAT")},
             {{QStringLiteral("LOPNR"), huvudkat}}, error))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace editor
