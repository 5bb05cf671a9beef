/*
 * Holds an in-memory table whose rows are vectors of cells, one per field definition. The SQL text
 * is parsed only for its SELECT column list, which replaces the text fields. AddField adds typed
 * columns and widens any existing rows. Every read and write goes through Find, which checks that
 * the table is open, the row exists and the field has the requested type. SetSQL closes the table,
 * so Open must follow it before Append adds rows.
 */
#include "images/KxVirtualTable.h"

#include <algorithm>
#include <utility>

namespace images {

namespace {

constexpr int kMaxColumns = 50;

int FieldSize(const QString& name)
{
    // UIDs get 255 characters, every other declared column 64.
    return name.compare(QStringLiteral("SOPInstanceUID"), Qt::CaseInsensitive) == 0 ? 255 : 64;
}

} // namespace

std::optional<QStringList> DeclaredColumns(const QString& sql)
{
    // Search is case-insensitive and takes the first "SELECT" anywhere, even inside a longer word.
    const qsizetype select = sql.toUpper().indexOf(QStringLiteral("SELECT"));
    if (select < 0)
        return std::nullopt;
    const QString rest = sql.mid(select + 6);
    const qsizetype from = rest.toUpper().indexOf(QStringLiteral("FROM"));
    if (from < 0)
        return std::nullopt;
    QStringList columns;
    for (const QString& item : rest.left(from).split(',')) {
        const QString name = item.trimmed();
        // Stops at the first empty item: "SELECT a,,b FROM t" gives only "a". "SELECT FROM t"
        // gives an empty list, not none.
        if (name.isEmpty() || columns.size() == kMaxColumns)
            break;
        columns.append(name);
    }
    return columns;
}

void TKxVirtualTable::SetSQL(const QStringList& sql)
{
    if (sql == FSQL)
        return;
    FSQL = sql;
    // Closing drops every row first, so no row keeps a cell count out of step with the rebuilt
    // definitions.
    Close();
    RebuildFieldDefs();
}

void TKxVirtualTable::RebuildFieldDefs()
{
    // A text list reads as its lines, each ended by a line break.
    const QString text = FSQL.isEmpty() ? QString() : FSQL.join(QStringLiteral("\r\n")) + "\r\n";
    const std::optional<QStringList> columns = DeclaredColumns(text);
    if (!columns)
        return;
    // Fields added by AddField are removed too unless the text lists them; an empty declared list
    // removes every field.
    std::erase_if(m_fieldDefs, [&](const TFieldDef& def) {
        return !columns->contains(def.name, Qt::CaseInsensitive);
    });
    for (const QString& name : *columns)
        if (FieldIndex(name) < 0)
            m_fieldDefs.push_back({name, FieldSize(name), TFieldType::Text});
}

void TKxVirtualTable::AddField(const QString& name, TFieldType type, int size)
{
    if (FieldIndex(name) >= 0)
        return;
    m_fieldDefs.push_back({name, size, type});
    for (auto& row : m_rows)
        row.resize(m_fieldDefs.size());
}

int TKxVirtualTable::FieldIndex(const QString& name) const
{
    const auto found = std::find_if(m_fieldDefs.begin(), m_fieldDefs.end(), [&](const TFieldDef& def) {
        return def.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    return found == m_fieldDefs.end() ? -1 : int(found - m_fieldDefs.begin());
}

void TKxVirtualTable::Open()
{
    m_active = true;
}

void TKxVirtualTable::Close()
{
    m_active = false;
    m_rows.clear();
}

int TKxVirtualTable::Append()
{
    if (!m_active)
        return -1;
    // The new row has one empty cell per field definition.
    m_rows.emplace_back(m_fieldDefs.size());
    return int(m_rows.size()) - 1;
}

const TKxVirtualTable::Cell* TKxVirtualTable::Find(int row, const QString& field, TFieldType type) const
{
    const int column = FieldIndex(field);
    // A type mismatch also gives null, so SetInteger on a text field does nothing.
    if (!m_active || column < 0 || row < 0 || row >= RecordCount() || m_fieldDefs[column].type != type)
        return nullptr;
    return &m_rows[row][column];
}

TKxVirtualTable::Cell* TKxVirtualTable::Find(int row, const QString& field, TFieldType type)
{
    // Reuses the const lookup; the cast is sound because this overload runs on a non-const table.
    return const_cast<Cell*>(std::as_const(*this).Find(row, field, type));
}

void TKxVirtualTable::SetValue(int row, const QString& field, const QString& value)
{
    if (Cell* cell = Find(row, field, TFieldType::Text))
        cell->value = value.left(m_fieldDefs[FieldIndex(field)].size);
}

QString TKxVirtualTable::Value(int row, const QString& field) const
{
    const Cell* cell = Find(row, field, TFieldType::Text);
    return cell ? cell->value.toString() : QString();
}

void TKxVirtualTable::SetInteger(int row, const QString& field, qint64 value)
{
    if (Cell* cell = Find(row, field, TFieldType::Integer))
        cell->value = value;
}

qint64 TKxVirtualTable::Integer(int row, const QString& field) const
{
    const Cell* cell = Find(row, field, TFieldType::Integer);
    // A cell that was never set holds an empty QVariant, which converts to 0.
    return cell ? cell->value.toLongLong() : 0;
}

void TKxVirtualTable::SetObject(int row, const QString& field, std::shared_ptr<IDicomDataSet> object)
{
    if (Cell* cell = Find(row, field, TFieldType::DicomObject))
        cell->object = std::move(object);
}

std::shared_ptr<IDicomDataSet> TKxVirtualTable::Object(int row, const QString& field) const
{
    const Cell* cell = Find(row, field, TFieldType::DicomObject);
    // Returns a shared pointer, so the dataset stays alive as long as the caller holds it, even
    // after the row is dropped.
    return cell ? cell->object : nullptr;
}

} // namespace images
