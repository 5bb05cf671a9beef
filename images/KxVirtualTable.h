#pragma once
// The in-memory table image sources fill with one row per DICOM object. Its
// SQL text is never run; it only declares the table's text columns. Sources
// add typed columns of their own: an integer, and the DICOM object itself,
// kept in memory.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class IDicomDataSet;

namespace images {

enum class TFieldType { Text, Integer, DicomObject };

struct TFieldDef {
    QString name;
    int size = 0; // characters of a text, bytes of an object
    TFieldType type = TFieldType::Text;
};

class TKxVirtualTable {
public:
    // Setting a changed text closes the table (its rows are dropped) and
    // rebuilds the field definitions from the column list between SELECT and
    // FROM: columns no longer listed go, new ones come as text fields of 64
    // characters ("SOPInstanceUID": 255). Names compare without case.
    void SetSQL(const QStringList& sql);
    const QStringList& SQL() const { return FSQL; }

    const std::vector<TFieldDef>& FieldDefs() const { return m_fieldDefs; }
    // Index of the field definition, -1 when there is none.
    int FieldIndex(const QString& name) const;
    // Adds a field unless one of that name exists; existing rows get it empty.
    void AddField(const QString& name, TFieldType type, int size);

    void Open();
    void Close();
    bool Active() const { return m_active; }

    // A new empty row at the end of an open table; its index.
    int Append();
    int RecordCount() const { return int(m_rows.size()); }
    // Values are cut to the field's size. An unknown field or row, or a
    // closed table, is ignored by SetValue and gives an empty text from Value.
    void SetValue(int row, const QString& field, const QString& value);
    QString Value(int row, const QString& field) const;
    // Integer fields; 0 for an empty one.
    void SetInteger(int row, const QString& field, qint64 value);
    qint64 Integer(int row, const QString& field) const;
    // Object fields hold the dataset itself, shared with the caller.
    void SetObject(int row, const QString& field, std::shared_ptr<IDicomDataSet> object);
    std::shared_ptr<IDicomDataSet> Object(int row, const QString& field) const;

private:
    struct Cell {
        QVariant value;
        std::shared_ptr<IDicomDataSet> object;
    };
    void RebuildFieldDefs();
    // The cell of a row and a field of `type`; null when there is none.
    const Cell* Find(int row, const QString& field, TFieldType type) const;
    Cell* Find(int row, const QString& field, TFieldType type);

    QStringList FSQL;
    std::vector<TFieldDef> m_fieldDefs;
    std::vector<std::vector<Cell>> m_rows;
    bool m_active = false;
};

// The column names the text declares, by the rule above: at most 50, trimmed,
// up to the first empty one. None when there is no SELECT ... FROM, which
// leaves the field definitions as they are.
std::optional<QStringList> DeclaredColumns(const QString& sql);

} // namespace images
