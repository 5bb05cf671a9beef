/*
 * Runs the picture editor over a temporary SQLite journal and checks how it treats DICOM images.
 * SetUp creates the journal tables and seeds one picture category, one SOP class, one modality,
 * one series and one series entry. It then installs a query on that database as the global
 * default, which TearDown deletes. Open builds a fresh form for an image and waits until it is on
 * screen. The tests check which menu actions and attribute rows appear, and what the editor writes
 * into a data set that lacks a SOP class.
 */
#include "../../dicom/TestObjects.h"
#include "../window/EditorTestSupport.h"

#include "app/database/JournalSchema.h"
#include "dicom/DicomImageData.h"
#include "editor/attributes/ChooseSopClass.h"
#include "editor/attributes/DicomProperties.h"
#include "editor/attributes/ValueCheck.h"
#include "editor/window/BildEditorForm3.h"
#include "images/PictureFileImageData.h"
#include "toolkit/db/KxAdoQuery.h"

#include <QAction>
#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace editor;

namespace {

class EditorDicomTest : public editortest::EditorEnvironment {
protected:
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        // A named connection keeps this database apart from any default connection, and TearDown
        // removes it by the same name.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("editor-journal"));
        db.setDatabaseName(path("journal.sqlite"));
        ASSERT_TRUE(db.open());
        QString error;
        // The seed rows below give the only choices the editor can offer. Their values ('IO',
        // 'Bitewing', 'Röntgen' and the UID) are what the second test expects to find written into
        // the data set.
        ASSERT_TRUE(app::CreateTables(db, app::JournalSchemaStatements(toolkit::SqlDialect::SQLite), &error))
            << error.toStdString();
        QSqlQuery q(db);
        for (const char* sql :
             {"INSERT INTO PATBILDKATEGORI VALUES (1, 'Röntgen', 'F', 1)",
              "INSERT INTO DICOMSOPCLASSES VALUES (1, 'IO Pres', '1.2.840.10008.5.1.4.1.1.1.3', 'T', 'Intraoral')",
              "INSERT INTO DICOMMODALITIES VALUES (1, 'IO', 'T')", "INSERT INTO BILDSERIER VALUES (1, 'Standard', 1)",
              "INSERT INTO BILDSERIEHUVUDKAT VALUES (10, 1, 'IO Pres', 'IO', 0, 1, 'Bitewing', 1)"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql << q.lastError().text().toStdString();
        // The fixture owns this query, and TearDown deletes it and clears the global.
        toolkit::DefaultQuery() = new toolkit::TKxAdoQuery(db);
    }
    void TearDown() override
    {
        // The form is destroyed first, while the default query and the database it reads still
        // exist.
        form.reset();
        delete toolkit::DefaultQuery();
        toolkit::DefaultQuery() = nullptr;
        // The handle is released before removeDatabase, because Qt warns when a connection that is
        // still referenced is removed.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("editor-journal"));
        EditorEnvironment::TearDown();
    }
    void Open(images::KxImageData* image)
    {
        form = std::make_unique<TBildEditorForm3>();
        form->SetImage(image);
        form->resize(900, 600);
        form->show();
        // The form must be exposed before tests read action states or look for modal dialogs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Looks the action up by its visible, translated text, so the text must match the menu
    // exactly.
    bool Enabled(const char* text) const { return form->Action(QString::fromUtf8(text))->isEnabled(); }

    QSqlDatabase db;
    dicomtest::ObjectFolder objects;
    std::unique_ptr<TBildEditorForm3> form;
};

} // namespace

TEST_F(EditorDicomTest, DicomCommandsAndTheAttributeWindowOnlyForDicomImages)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(path("7_1.png")));
    auto file = images::MakeJournalPictureImage(path("7_1.png"), 1);
    Open(file.get());
    EXPECT_FALSE(Enabled("Överföringstyp"));
    EXPECT_FALSE(Enabled("Bildtyp (SOPClass)..."));
    EXPECT_EQ(form->Properties(), nullptr);
    // The PNG form is closed before the DICOM form is opened, so only one editor window is alive.
    form.reset();

    const QString object = objects.make(QStringLiteral("io.dcm"), dicomtest::Spec(8, 8, 8, 8, {"(0008,0060) CS [IO]"}));
    auto data = std::make_shared<IDicomDataSet>();
    data->LoadFile(object);
    // The image and the test share the same data set, so the tests can read back what the editor
    // writes into it.
    dicom::DicomImageData image(nullptr, data, object);
    Open(&image);
    // An image with an image type opens no chooser (one would wait for an
    // answer inside this wait).
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(Enabled("Överföringstyp"));
    EXPECT_TRUE(Enabled("Bildtyp (SOPClass)..."));
    EXPECT_TRUE(Enabled("Opackad"));
    EXPECT_TRUE(Enabled("JPEG2000 (oförstörande)"));
    EXPECT_TRUE(Enabled("JPEG2000 (75% lite förstörande)"));
    ASSERT_NE(form->Properties(), nullptr);
    EXPECT_TRUE(form->Properties()->isVisibleTo(form.get()));
    // The attribute window shows a user row for the element set in the file, holding the file's
    // value 'IO'.
    ASSERT_NE(form->Properties()->UserRow(0x0008, 0x0060), nullptr);
    EXPECT_EQ(form->Properties()->UserRow(0x0008, 0x0060)->InputValue(), QStringLiteral("IO"));
}

TEST_F(EditorDicomTest, AnImageWithoutSopClassGetsAnImageTypeWithNewUids)
{
    const QString object = objects.make(QStringLiteral("io.dcm"),
                                        dicomtest::Spec(8, 8, 8, 8, {"(0010,0020) LO [19121212-1212]"}));
    auto data = std::make_shared<IDicomDataSet>();
    data->LoadFile(object);
    // The SOP class is cleared, so the editor has to ask for an image type when it opens.
    data->SetValue(0x0008, 0x0016, QString(), true);
    dicom::DicomImageData image(nullptr, data, object);
    bool chosen = false;
    // The timer fires while Open may be blocked inside the modal chooser. Row 0 is the only SOP
    // class seeded. If the cast fails, the ASSERT leaves only the lambda, and chosen stays false
    // until the wait below times out.
    QTimer::singleShot(200, [&] {
        auto* chooser = qobject_cast<TfrmChooseSOPClass*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        chooser->Grid()->selectRow(0);
        chooser->accept();
        chosen = true;
    });
    Open(&image);
    QTRY_VERIFY_WITH_TIMEOUT(chosen, 5000);
    // Lets the events queued after accept() finish before the data set is read.
    QTest::qWait(50);
    EXPECT_EQ(data->GetValue(0x0008, 0x0016), QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3"));
    EXPECT_EQ(data->GetValue(0x0008, 0x0060), QStringLiteral("IO"));
    EXPECT_EQ(data->GetValue(0x0008, 0x1030), QStringLiteral("Bitewing"));
    // The seeded category name is stored followed by a carriage return.
    EXPECT_EQ(data->GetValue(0x0020, 0x4000), QStringLiteral("Röntgen\r"));
    for (const int element : {0x000D, 0x000E}) {
        const QString uid = data->GetValue(0x0020, element);
        EXPECT_EQ(AttributeValueProblem(0x0020, element, uid, {}), QString());
        EXPECT_FALSE(uid.contains(QStringLiteral("19121212"))) << uid.toStdString();
        // Neither generated UID may contain the patient ID or any part of it.
        EXPECT_FALSE(uid.contains(QStringLiteral("1212"))) << uid.toStdString();
    }
    // The chooser's values count as an edit, so the form reports a modification.
    EXPECT_TRUE(form->Modified());
    ASSERT_NE(form->Properties()->UserRow(0x0008, 0x0016), nullptr);
    EXPECT_EQ(form->Properties()->UserRow(0x0008, 0x0016)->InputValue(), QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3"));
}
