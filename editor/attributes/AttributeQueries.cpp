/*
 * Reads the attribute window's configuration from the journal database through four queries. Each
 * query goes through the shared helper Run, which prepares the SQL, binds the named parameters and
 * executes it forward-only. On failure a query returns nullopt and puts the driver's error text in
 * *error. On success it returns the rows converted to plain values.
 */
#include "editor/attributes/AttributeQueries.h"

#include "toolkit/db/SqlConnections.h"

#include <QSqlQuery>
#include <QVariant>

namespace editor {

namespace {

// Each map key is bound as ":key", so callers give parameter names without the colon. error must
// point to a string because it is written on either failure. Forward-only suffices since every
// caller reads the result once with next().
bool Run(QSqlQuery& q, const char* sql, const QVariantMap& parameters, QString* error)
{
    q.setForwardOnly(true);
    if (!q.prepare(QString::fromLatin1(sql))) {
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

// A row applies when its MODALITY is null or 0, which means every modality, or when it equals the
// LOPNR of the named modality in DICOMMODALITIES.
std::optional<std::vector<TagRow>> QueryTagRows(QSqlDatabase db, const QString& modality, QString* error)
{
    QSqlQuery q(db);
    if (!Run(q,
             "SELECT GROUPID, ITEMID, EDITABLE, DEFVALUE FROM DICOMTAGS\n"
             "WHERE STANDARDTAG = 'T' AND (MODALITY IS NULL OR MODALITY = 0 OR MODALITY IN\n"
             "(SELECT LOPNR FROM DICOMMODALITIES WHERE MODALITY = :MODALITY))\n"
             "ORDER BY LOPNR",
             {{QStringLiteral("MODALITY"), modality}}, error))
        return std::nullopt;
    std::vector<TagRow> rows;
    // The SELECT order is GROUPID, ITEMID, EDITABLE, DEFVALUE, so value(3) is the default and
    // value(2) the flag. A row is editable only when EDITABLE, trimmed, is exactly "T".
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(3).toString(),
                        q.value(2).toString().trimmed() == u'T'});
    return rows;
}

std::optional<QStringList> QueryModalities(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    if (!Run(q, "SELECT MODALITY FROM DICOMMODALITIES ORDER BY LOPNR", {}, error))
        return std::nullopt;
    QStringList out;
    while (q.next())
        out << q.value(0).toString().trimmed();
    return out;
}

std::optional<QStringList> QuerySopClassProposals(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    if (!Run(q, "SELECT SOPCLASSNAME, SOPCLASSUID FROM DICOMSOPCLASSES WHERE ALWAYSVISIBLE = 'T' ORDER BY LOPNR", {},
             error))
        return std::nullopt;
    QStringList out;
    // Name and UID are joined by " -|- ", the separator StoredValue splits on so that a chosen
    // proposal stores only its UID.
    while (q.next())
        out << q.value(0).toString().trimmed() + QStringLiteral(" -|- ") + q.value(1).toString().trimmed();
    return out;
}

std::optional<std::vector<Category>> QueryCategories(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    // Categories marked DELETED 'F' are listed, in SORTNR order, with their KATNR kept for the
    // list items.
    if (!Run(q, "SELECT KATNR, KATEGORI FROM PATBILDKATEGORI WHERE DELETED = 'F' ORDER BY SORTNR", {}, error))
        return std::nullopt;
    std::vector<Category> out;
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

} // namespace editor
