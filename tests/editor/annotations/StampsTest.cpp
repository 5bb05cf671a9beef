// The journal's stamps and text proposals, and the values the stamp and info
// tools derive from the tool window.

#include "editor/annotations/Stamps.h"
#include "editor/annotations/Storage.h"

#include <QBuffer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace editor::annotations {
namespace {

// Encodes the image in the given format into a byte array through an in-memory QBuffer. The result
// is empty if saving fails.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage Filled(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Each test gets its own in-memory SQLite connection named "stamps". TearDown drops its handle
// before removeDatabase, because Qt keeps a connection in use while a QSqlDatabase still refers to
// it.
class StampsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stamps"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("stamps"));
    }
    // This is called only by the tests that need tables; AMissingTableIsAnErrorWithTheReason runs
    // without them.
    void CreateTables()
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE BITMAPOBJECTS (NAMN VARCHAR(60) NOT NULL PRIMARY KEY, "
                                          "BITMAPDATA BLOB, STANDARDTEXT VARCHAR(255), STATICTEXT VARCHAR(1), "
                                          "SHOWDIALOG VARCHAR(1))")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE OBJEKTTMALL (MALLTYP INTEGER, MALLTEXT VARCHAR(255))")));
    }
    void AddStamp(const QString& name, const QByteArray& data, const QString& standard, const QString& fixed,
                  const QString& dialog)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO BITMAPOBJECTS VALUES (:n, :d, :s, :f, :g)"));
        q.bindValue(QStringLiteral(":n"), name);
        q.bindValue(QStringLiteral(":d"), data);
        q.bindValue(QStringLiteral(":s"), standard);
        q.bindValue(QStringLiteral(":f"), fixed);
        q.bindValue(QStringLiteral(":g"), dialog);
        ASSERT_TRUE(q.exec());
    }
    QSqlDatabase db;
};

// Four rows are added: two good bitmaps compressed in BMP and PNG, one compressed block that is no
// image, and one valid BMP stored without Compress. Only the two compressed images load, so
// LoadStamps expects compressed data. Both the loaded stamps and the unreadable names come back
// sorted by name, not in the order they were inserted. A SHOWDIALOG of "T" reads as true and "F"
// as false.
TEST_F(StampsTest, RowsLoadByNameAndAnUnreadableBitmapLeavesTheOthers)
{
    CreateTables();
    AddStamp(QStringLiteral("Krona"), Compress(Encoded(Filled(12, 8, Qt::red), "BMP")), QStringLiteral("16"),
             QStringLiteral("K"), QStringLiteral("T"));
    AddStamp(QStringLiteral("Brygga"), Compress(Encoded(Filled(5, 5, Qt::blue), "PNG")), QString(),
             QStringLiteral("B"), QStringLiteral("F"));
    AddStamp(QStringLiteral("Trasig"), Compress("not a picture"), QString(), QString(), QStringLiteral("T"));
    AddStamp(QStringLiteral("Okomprimerad"), Encoded(Filled(5, 5, Qt::blue), "BMP"), QString(), QString(),
             QStringLiteral("F"));

    QString error;
    const auto loaded = LoadStamps(db, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    ASSERT_EQ(loaded->stamps.size(), 2u);
    const StampDefinition& first = loaded->stamps[0];
    const StampDefinition& second = loaded->stamps[1];
    EXPECT_EQ(first.name, QStringLiteral("Brygga"));
    EXPECT_FALSE(first.showDialog);
    EXPECT_EQ(first.bitmap.size(), QSize(5, 5));
    EXPECT_EQ(second.name, QStringLiteral("Krona"));
    EXPECT_TRUE(second.showDialog);
    EXPECT_EQ(second.standardText, QStringLiteral("16"));
    EXPECT_EQ(second.staticText, QStringLiteral("K"));
    EXPECT_EQ(second.bitmap.size(), QSize(12, 8));
    EXPECT_EQ(second.bitmap.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(loaded->unreadable, QStringList({QStringLiteral("Okomprimerad"), QStringLiteral("Trasig")}));
}

// LoadStamps fails with an error that names the missing table. TemplateTexts on the same database
// gives an empty list rather than an error.
TEST_F(StampsTest, AMissingTableIsAnErrorWithTheReason)
{
    QString error;
    EXPECT_FALSE(LoadStamps(db, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("BITMAPOBJECTS"))) << error.toStdString();
    EXPECT_TRUE(TemplateTexts(db, kStampTemplates).isEmpty());
}

// Rows of types 0 and 1 are interleaved. Each template kind gets only the texts of its own type,
// sorted alphabetically: "Implantat" comes before "Tand 16" although it was inserted later.
TEST_F(StampsTest, ProposalsAreTheTextsOfOneTemplateTypeInOrder)
{
    CreateTables();
    QSqlQuery q(db);
    for (const char* row : {"(0, 'Tand 16')", "(1, 'Rotkanal')", "(0, 'Implantat')", "(1, 'Bentopp')"})
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO OBJEKTTMALL VALUES ") + QLatin1String(row)));
    EXPECT_EQ(TemplateTexts(db, kStampTemplates), QStringList({QStringLiteral("Implantat"), QStringLiteral("Tand 16")}));
    EXPECT_EQ(TemplateTexts(db, kMeasurementTemplates),
              QStringList({QStringLiteral("Bentopp"), QStringLiteral("Rotkanal")}));
}

// The 40 × 20 red bitmap is fitted into a 16 × 16 RGB888 icon. The corners and edge pixels checked
// are all grey 0x808080, while the inside at (8,8) keeps the bitmap's red.
TEST(Stamps, IconIsTheBitmapInAGreyFrame)
{
    const QImage icon = StampIcon(Filled(40, 20, Qt::red));
    ASSERT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(icon.format(), QImage::Format_RGB888);
    for (const QPoint p : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15), QPoint(7, 0), QPoint(0, 8)})
        EXPECT_EQ(icon.pixel(p), qRgb(0x80, 0x80, 0x80)) << p.x() << "," << p.y();
    EXPECT_EQ(icon.pixel(8, 8), qRgb(255, 0, 0));
}

// Positive positions pass through unchanged. Negative positions shrink less than the slider says:
// at scaling 1.0, −300 gives −70 and −150 gives −35. At scaling 3.3, −300 is kept whole. At
// scaling 0.3 or below, the size is 0, so a negative position never makes the stamp grow.
TEST(Stamps, StampSizeFromTheSlider)
{
    struct Case {
        int position;
        double scaling;
        int size;
    } cases[] = {
        {0, 1.0, 0},       {150, 1.0, 150},    {300, 0.5, 300}, // positive positions as they are
        {-300, 1.0, -70},  {-150, 1.0, -35},                    // at most down to 30 %
        {-300, 3.3, -300}, {-100, 0.5, -7},                     // the floor follows the zoom
        {-300, 0.3, 0},    {-300, 0.1, 0},                      // nothing left to shrink: never grows
    };
    for (const Case& c : cases)
        EXPECT_EQ(StampSizeFromSlider(c.position, c.scaling), c.size) << c.position << " at " << c.scaling;
}

// The four values come out in order, each after its own label and one per line. Lines are joined
// by CR LF, with no line break after the last.
TEST(Stamps, InfoBoxText)
{
    EXPECT_EQ(InfoBoxText({QStringLiteral("Planmeca"), QStringLiteral("8"), QStringLiteral("66"), QStringLiteral("120")}),
              QStringLiteral("Bildtagningsenhet: Planmeca\r\nmA: 8\r\nkV: 66\r\nmS: 120"));
}

} // namespace
} // namespace editor::annotations
