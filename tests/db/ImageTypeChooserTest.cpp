#include "DbTestSupport.h"

#include "app/database/JournalSchema.h"
#include "editor/attributes/ChooseSopClass.h"
#include "editor/attributes/ChooserQueries.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/CounterValues.h"
#include "toolkit/db/JournalConnection.h"
#include "toolkit/db/SqlConnections.h"
#include "tools/demo-data/DemoData.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace dbtest;
using editor::TfrmChooseSOPClass;

namespace {

const QString kIoUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3");
const QString kPxUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.1.1");

class ImageTypeChooserTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<ScratchDatabase>(GetParam(), env.dir.path());
        if (!scratch->available())
            GTEST_SKIP() << "PostgreSQL is not running (TQ7_TEST_PG_PORT)";
        db = scratch->open(QStringLiteral("chooser"));
        QString error;
        ASSERT_TRUE(app::CreateTables(db, app::JournalSchemaStatements(toolkit::DialectOf(db)), &error))
            << error.toStdString();
        Exec(db, {"INSERT INTO PATBILDKATEGORI VALUES (1, 'Röntgen', 'F', 1)",
                  "INSERT INTO PATBILDKATEGORI VALUES (2, 'Foto', 'F', 2)",
                  "INSERT INTO PATBILDKATEGORI VALUES (3, 'Rabatt 100%', 'F', 3)",
                  "INSERT INTO PATBILDKATEGORI VALUES (4, 'a_b', 'F', 4)",
                  "INSERT INTO DICOMSOPCLASSES VALUES (1, 'IO Pres', '" + kIoUid + "', 'T', 'Intraoral')",
                  "INSERT INTO DICOMSOPCLASSES VALUES (2, 'PX Pres', '" + kPxUid + "', 'T', 'O''Brien 50%')",
                  "INSERT INTO DICOMSOPCLASSES VALUES (3, 'VL', '1.2.840.10008.5.1.4.1.1.77.1.4', 'T', 'Panorama 500')",
                  "INSERT INTO DICOMSOPCLASSES VALUES (4, 'SC', '1.2.840.10008.5.1.4.1.1.7', 'T', 'aXb bild')",
                  "INSERT INTO DICOMMODALITIES VALUES (1, 'IO', 'T')", "INSERT INTO DICOMMODALITIES VALUES (2, 'PX', 'T')",
                  "INSERT INTO DICOMMODALITIES VALUES (3, 'XC', 'T')", "INSERT INTO DICOMMODALITIES VALUES (4, 'OT', 'T')",
                  "INSERT INTO BILDSERIER VALUES (1, 'Standard', 1)", "INSERT INTO BILDSERIER VALUES (2, 'Ortodonti', 1)",
                  "INSERT INTO BILDSERIER VALUES (3, 'Gammal', 2)",
                  "INSERT INTO BILDSERIEHUVUDKAT VALUES (10, 1, 'IO Pres', 'IO', 0, 1, 'Bitewing', 1)",
                  "INSERT INTO BILDSERIEHUVUDKAT VALUES (11, 1, 'PX Pres', 'PX', 2, 1, 'Panorama', 2)",
                  "INSERT INTO BILDSERIEHUVUDKAT VALUES (12, 1, 'VL', 'XC', 0, 2, '', 3)",
                  "INSERT INTO BILDSERIEHUVUDKAT VALUES (13, 1, 'SC', 'OT', 0, 2, '', 4)",
                  "INSERT INTO BILDSERIEHUVUDKAT VALUES (20, 2, 'VL', 'XC', 0, 3, 'Ortho', 1)",
                  "INSERT INTO BILDSERIEUNDERKAT VALUES (10, 2)", "INSERT INTO BILDSERIEUNDERKAT VALUES (10, 3)"});
    }
    void TearDown() override
    {
        db = QSqlDatabase();
        toolkit::RemoveConnection(QStringLiteral("chooser"));
    }
    static QStringList Descriptions(const std::vector<editor::ImageTypeRow>& rows)
    {
        QStringList out;
        for (const auto& row : rows)
            out << row.beskrivning;
        return out;
    }
    static QStringList GridDescriptions(const TfrmChooseSOPClass& dialog)
    {
        QStringList out;
        for (int r = 0; r < dialog.Grid()->rowCount(); ++r)
            out << dialog.Grid()->item(r, 1)->text();
        return out;
    }

    Environment env;
    std::unique_ptr<ScratchDatabase> scratch;
    QSqlDatabase db;
};

} // namespace

TEST_P(ImageTypeChooserTest, SearchTextsAreMatchedLiterally)
{
    const QStringList all = {"Intraoral", "O'Brien 50%", "Panorama 500", "aXb bild"};
    const struct {
        QString search;
        QStringList expected;
    } cases[] = {
        {QString(), all},
        {QStringLiteral("   "), all},
        {QStringLiteral("intraoral"), {"Intraoral"}},
        {QStringLiteral("röntgen"), {"Intraoral", "O'Brien 50%"}},
        {QStringLiteral("O'Brien"), {"O'Brien 50%"}},
        {QStringLiteral("'"), {"O'Brien 50%"}},
        {QStringLiteral("50%"), {"O'Brien 50%"}},
        {QStringLiteral("%"), {"O'Brien 50%"}},
        {QStringLiteral("a_b"), {}},
        {QStringLiteral("_"), {}},
        {QStringLiteral("aXb"), {"aXb bild"}},
        {QStringLiteral("\\"), {}},
        {QStringLiteral("\\%"), {}},
        {QStringLiteral("!"), {}},
        {QStringLiteral("["), {}},
        {QStringLiteral("x' OR '1'='1"), {}},
        {QStringLiteral("'; DROP TABLE BILDSERIER; --"), {}},
        {QString(2000, u'a'), {}},
    };
    for (const auto& c : cases) {
        QString error;
        const auto rows = editor::QueryImageTypes(db, 1, c.search, {}, &error);
        ASSERT_TRUE(rows) << c.search.left(30).toStdString() << ": " << error.toStdString();
        EXPECT_EQ(Descriptions(*rows), c.expected) << c.search.left(30).toStdString();
    }
    QString error;
    const auto chosen = editor::QueryImageTypes(db, 1, {}, QStringLiteral("O'Brien 50%"), &error);
    ASSERT_TRUE(chosen) << error.toStdString();
    ASSERT_EQ(Descriptions(*chosen), QStringList{"O'Brien 50%"});
    EXPECT_EQ((*chosen)[0].sopClassUid, kPxUid);
    EXPECT_EQ((*chosen)[0].modality, QStringLiteral("PX"));
    EXPECT_EQ((*chosen)[0].antal, 2);
    EXPECT_EQ((*chosen)[0].huvudkat, 11);
    EXPECT_EQ(CountRows(db, "SELECT COUNT(*) FROM BILDSERIER"), 3);
}

TEST_P(ImageTypeChooserTest, TypingNarrowsTheGridAndOkGivesTheRowWithItsCategories)
{
    TfrmChooseSOPClass dialog(db);
    dialog.show();
    // No remembered series and no standard one: the first by name.
    EXPECT_EQ(dialog.SeriesCombo()->currentText(), QStringLiteral("Ortodonti"));
    dialog.SeriesCombo()->setCurrentIndex(dialog.SeriesCombo()->findText(QStringLiteral("Standard")));
    EXPECT_EQ(GridDescriptions(dialog), (QStringList{"Intraoral", "O'Brien 50%", "Panorama 500", "aXb bild"}));
    EXPECT_EQ(dialog.DescriptionCombo()->count(), 5);
    EXPECT_EQ(dialog.DescriptionCombo()->currentText(), QStringLiteral("(Välj bildtyp)"));

    QTest::keyClicks(dialog.SearchEdit(), QStringLiteral("'Brien 50%"));
    EXPECT_EQ(GridDescriptions(dialog), QStringList{"O'Brien 50%"});
    dialog.SearchEdit()->clear();
    EXPECT_EQ(GridDescriptions(dialog).size(), 4);
    dialog.DescriptionCombo()->setCurrentText(QStringLiteral("Panorama 500"));
    EXPECT_EQ(GridDescriptions(dialog), QStringList{"Panorama 500"});
    dialog.DescriptionCombo()->setCurrentIndex(0);

    // Arrow keys in "Sök:" move the grid.
    dialog.SearchEdit()->setFocus();
    QTest::keyClick(dialog.SearchEdit(), Qt::Key_Down);
    EXPECT_EQ(dialog.Grid()->currentRow(), 1);
    QTest::keyClick(dialog.SearchEdit(), Qt::Key_Up);
    QTest::keyClick(dialog.SearchEdit(), Qt::Key_Up);
    EXPECT_EQ(dialog.Grid()->currentRow(), 0);

    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const auto choice = dialog.Choice();
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->sopClassUid, kIoUid);
    EXPECT_EQ(choice->modality, QStringLiteral("IO"));
    EXPECT_EQ(choice->studyDescription, QStringLiteral("Bitewing"));
    EXPECT_EQ(choice->categories, (QStringList{"Röntgen", "Foto", "Rabatt 100%"}));
    EXPECT_TRUE(env.dialogs.shown.empty());
}

TEST_P(ImageTypeChooserTest, TheSeriesChosenIsRememberedAndResetsTheSearch)
{
    {
        TfrmChooseSOPClass dialog(db);
        EXPECT_EQ(dialog.SeriesCombo()->count(), 2); // only series of type 1
        EXPECT_EQ(GridDescriptions(dialog), QStringList{"Panorama 500"});
        dialog.SearchEdit()->setText(QStringLiteral("pano"));
        dialog.SeriesCombo()->setCurrentIndex(dialog.SeriesCombo()->findText(QStringLiteral("Standard")));
        EXPECT_TRUE(dialog.SearchEdit()->text().isEmpty());
        EXPECT_EQ(GridDescriptions(dialog).size(), 4);
        EXPECT_EQ(toolkit::ReadSetting("Bildeditor", "StdBildserie"), "1");
    }
    TfrmChooseSOPClass again(db);
    EXPECT_EQ(again.SeriesCombo()->currentText(), QStringLiteral("Standard"));
}

TEST_P(ImageTypeChooserTest, CancelNeedsAnImageTypeOrNothingToChoose)
{
    toolkit::WriteSetting("Bildeditor", "StdBildserie", "1");
    {
        TfrmChooseSOPClass dialog(db);
        dialog.show();
        QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "an image without an image type must get one";
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
    }
    TfrmChooseSOPClass dialog(db);
    dialog.SetOldSopClass(kPxUid);
    dialog.show();
    EXPECT_EQ(dialog.Grid()->currentRow(), 1);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Choice());
}

TEST_P(ImageTypeChooserTest, WithoutSeriesTheChooserClosesByItself)
{
    Exec(db, {"DELETE FROM BILDSERIER WHERE BILDSERIETYP = 1"});
    TfrmChooseSOPClass dialog(db);
    bool forced = false;
    QTimer::singleShot(5000, &dialog, [&] {
        forced = true;
        dialog.done(99);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(forced);
    EXPECT_GE(clock.elapsed(), 400);
    ASSERT_EQ(env.dialogs.shown.size(), 1u);
    EXPECT_TRUE(env.dialogs.shown[0].text.startsWith(QStringLiteral("Inga bildserier hittades!")));
    EXPECT_FALSE(dialog.Choice());
}

TEST_P(ImageTypeChooserTest, ABrokenTableIsReportedAndTheChooserCloses)
{
    Exec(db, {"DROP TABLE BILDSERIER"});
    TfrmChooseSOPClass dialog(db);
    ASSERT_EQ(env.dialogs.shown.size(), 1u);
    EXPECT_TRUE(env.dialogs.shown[0].text.startsWith(QStringLiteral("Det gick inte att öppna tabellen BILDSERIER!")));
    EXPECT_TRUE(dialog.ClosingByItself());
}

INSTANTIATE_TEST_SUITE_P(Engines, ImageTypeChooserTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

TEST(ImageTypeChooserDemo, TheDemoSiteHasASeriesWhoseRowsJoin)
{
    Environment env;
    QString error;
    ASSERT_TRUE(demo::MakeDemoData(env.path(QStringLiteral("site")), {}, &error)) << error.toStdString();
    const auto provider =
        toolkit::ReadDataProviderValue(env.path(QStringLiteral("site/Journal.udl")), &error);
    ASSERT_TRUE(provider) << error.toStdString();
    {
        QSqlDatabase db = toolkit::OpenConnection(QStringLiteral("demo-chooser"), QStringLiteral("Provider=") + *provider,
                                                  &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        const auto series = editor::QueryImageSeries(db, &error);
        ASSERT_TRUE(series) << error.toStdString();
        ASSERT_EQ(series->size(), 1u);
        const auto rows = editor::QueryImageTypes(db, series->front().lopnr, {}, {}, &error);
        ASSERT_TRUE(rows) << error.toStdString();
        ASSERT_EQ(rows->size(), 4u);
        EXPECT_EQ(rows->front().modality, QStringLiteral("IO"));
        EXPECT_EQ(rows->front().kategori, QStringLiteral("Röntgen"));
        EXPECT_EQ(toolkit::ReadCounter(db, QStringLiteral("BildSerie"), QStringLiteral("Standard")),
                  series->front().lopnr);
    }
    toolkit::RemoveConnection(QStringLiteral("demo-chooser"));
}
