// The in-memory table's column declarations from its SQL text.

#include "images/KxVirtualTable.h"

#include <gtest/gtest.h>

namespace images {
namespace {

// Collects the field names in declaration order, so one comparison checks both which fields exist
// and how they are ordered.
QStringList Names(const TKxVirtualTable& table)
{
    QStringList names;
    for (const TFieldDef& def : table.FieldDefs())
        names.append(def.name);
    return names;
}

// Each case pairs SQL text with the expected columns, or nullopt when SELECT or FROM is missing.
// The cases show the parsing rules: items are split on commas and trimmed of spaces and CR/LF,
// keywords match in any case, parsing stops at the first empty item, an empty list gives an empty
// result rather than nullopt, and "SELECTa" still yields "a".
TEST(DeclaredColumnsTest, ColumnListBetweenSelectAndFrom)
{
    struct Case {
        QString sql;
        std::optional<QStringList> columns;
    } cases[] = {
        {"SELECT PatientID, SOPInstanceUID ,StudyDate FROM x",
         QStringList{"PatientID", "SOPInstanceUID", "StudyDate"}},
        {"select a,b from t where c = 1", QStringList{"a", "b"}},
        {"SELECT a,\r\n  b\r\nFROM t", QStringList{"a", "b"}},
        {"SELECT a,,b FROM t", QStringList{"a"}},          // stops at an empty item
        {"SELECT  FROM t", QStringList{}},
        {"SELECTa FROM t", QStringList{"a"}},
        {"SELECT a, b", std::nullopt},                      // no FROM
        {"a, b FROM t", std::nullopt},                      // no SELECT
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeclaredColumns(c.sql), c.columns) << c.sql.toStdString();
}

// Sixty columns, C0 to C59, are declared, but only the first fifty, C0 to C49, come back.
TEST(DeclaredColumnsTest, AtMostFiftyColumns)
{
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many.append(QString("C%1").arg(i));
    const auto columns = DeclaredColumns("SELECT " + many.join(", ") + " FROM t");
    ASSERT_TRUE(columns);
    EXPECT_EQ(*columns, many.mid(0, 50));
}

// SetSQL takes the text as a list of lines, so the column list may end on one line while FROM
// starts the next. "sopinstanceuid" matches in any case and gets size 255, while the other text
// fields get 64.
TEST(KxVirtualTableTest, TextFieldsWithTheirSizes)
{
    TKxVirtualTable table;
    table.SetSQL({"SELECT PatientID, sopinstanceuid, StudyDate", "FROM dicom"});
    EXPECT_EQ(Names(table), QStringList({"PatientID", "sopinstanceuid", "StudyDate"}));
    EXPECT_EQ(table.FieldDefs()[0].size, 64);
    EXPECT_EQ(table.FieldDefs()[1].size, 255);
    EXPECT_EQ(table.FieldDefs()[2].size, 64);
}

// A new column list keeps a field only when a whole name matches, ignoring case. Unmatched fields
// are dropped, and new names are appended. The result follows the new text's order.
TEST(KxVirtualTableTest, NewTextKeepsListedFieldsDropsTheRestAndAddsNewOnes)
{
    TKxVirtualTable table;
    table.SetSQL({"SELECT ID, PatientName, StudyDate FROM t"});
    table.SetSQL({"SELECT studydate, PatientID, Modality FROM t"});
    // "ID" goes although "PatientID" contains it; "StudyDate" stays under its
    // old spelling.
    EXPECT_EQ(Names(table), QStringList({"StudyDate", "PatientID", "Modality"}));
}

// Text with no column list is still stored but leaves the fields alone. "SELECT FROM" is a column
// list that happens to be empty, so it clears every field.
TEST(KxVirtualTableTest, TextWithoutAColumnListKeepsTheFields)
{
    TKxVirtualTable table;
    table.SetSQL({"SELECT a, b FROM t"});
    table.SetSQL({"DELETE FROM t"});
    EXPECT_EQ(Names(table), QStringList({"a", "b"}));
    EXPECT_EQ(table.SQL(), QStringList({"DELETE FROM t"}));
    table.SetSQL({"SELECT FROM t"});
    EXPECT_TRUE(table.FieldDefs().empty());
}

// Field names are looked up ignoring case. A 300-character value is cut to the field's 255, and a
// write to an unknown field is ignored. Setting identical text keeps the table open with its row.
// Different text closes the table and drops its rows: Append then returns -1, and Value on a
// missing row returns an empty string.
TEST(KxVirtualTableTest, ChangingTheTextClosesTheTable)
{
    TKxVirtualTable table;
    table.SetSQL({"SELECT SOPInstanceUID, Modality FROM t"});
    table.Open();
    const int row = table.Append();
    table.SetValue(row, "modality", "IO");
    table.SetValue(row, "SOPInstanceUID", QString(300, '1'));
    table.SetValue(row, "Missing", "x");
    EXPECT_EQ(table.Value(row, "Modality"), "IO");
    EXPECT_EQ(table.Value(row, "SOPInstanceUID").size(), 255);

    table.SetSQL({"SELECT SOPInstanceUID, Modality FROM t"}); // the same text
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 1);

    table.SetSQL({"SELECT Modality FROM t"});
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.Append(), -1);
    EXPECT_EQ(table.Value(0, "Modality"), "");
}

TEST(KxVirtualTableTest, TypedFieldsHoldTheirOwnKindOnly)
{
    TKxVirtualTable table;
    table.SetSQL({"SELECT SOPInstanceUID FROM t"});
    table.Open();
    const int first = table.Append();
    // Fields added after Open come after the declared ones. A name that already exists, in any
    // case, leaves the earlier definition in place, so the count stays at three.
    table.AddField("KX_DICOMHANDLER", TFieldType::Integer, 0);
    table.AddField("KX_DICOMOBJECT", TFieldType::DicomObject, 100000000);
    table.AddField("kx_dicomhandler", TFieldType::Text, 10); // exists already: kept as it is
    ASSERT_EQ(table.FieldDefs().size(), 3U);
    EXPECT_EQ(table.FieldDefs()[1].type, TFieldType::Integer);

    // The row made before the fields came gets them too.
    table.SetInteger(first, "KX_DICOMHANDLER", 7);
    EXPECT_EQ(table.Integer(first, "kx_dicomhandler"), 7);
    // Wraps a plain int as an IDicomDataSet, with a deleter that frees it as an int. The test only
    // compares pointers and counts owners, and never uses it as a data set.
    const auto object = std::shared_ptr<IDicomDataSet>(reinterpret_cast<IDicomDataSet*>(new int(1)),
                                                       [](IDicomDataSet* p) { delete reinterpret_cast<int*>(p); });
    table.SetObject(first, "KX_DICOMOBJECT", object);
    EXPECT_EQ(table.Object(first, "KX_DICOMOBJECT"), object);

    // A value of the wrong kind is ignored, as an unknown field is.
    table.SetValue(first, "KX_DICOMHANDLER", "9");
    table.SetObject(first, "SOPInstanceUID", object);
    EXPECT_EQ(table.Integer(first, "KX_DICOMHANDLER"), 7);
    EXPECT_EQ(table.Value(first, "KX_DICOMHANDLER"), "");
    EXPECT_EQ(table.Object(first, "SOPInstanceUID"), nullptr);

    table.Close();
    // A count of one means Close released every copy the rows held.
    EXPECT_EQ(object.use_count(), 1); // the closed table lets the object go
}

} // namespace
} // namespace images
