#pragma once
// What the attribute window reads from the journal: the configured rows of a
// modality, the proposals for Modality and SOP Class UID, and the categories.

#include "editor/attributes/AttributeRows.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace editor {

struct Category {
    int katnr = 0;
    QString name;
};

// Each returns nothing, with the driver's error in *error, when it fails.
// Rows with STANDARDTAG 'T' of the modality and of no modality, in LOPNR order.
std::optional<std::vector<TagRow>> QueryTagRows(QSqlDatabase db, const QString& modality, QString* error);
std::optional<QStringList> QueryModalities(QSqlDatabase db, QString* error);
// "SOPCLASSNAME -|- SOPCLASSUID" of the classes always shown.
std::optional<QStringList> QuerySopClassProposals(QSqlDatabase db, QString* error);
std::optional<std::vector<Category>> QueryCategories(QSqlDatabase db, QString* error);

} // namespace editor
