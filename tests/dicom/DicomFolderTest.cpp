// The DICOM folder source on generated trees: counts per sub-folder style,
// pictures and garbage beside the objects, a symbolic-link loop, a missing
// folder, and folder names made from hostile Patient IDs.

#include "TestObjects.h"

#include "dicom/DicomDirHandler.h"
#include "dicom/Identifiers.h"
#include "images/KxVirtualTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const char* const kIoClass = "1.2.840.10008.5.1.4.1.1.1.3";

std::shared_ptr<const dicom::SopClassFilter> DemoFilter()
{
    return std::make_shared<dicom::SopClassFilter>(QSet<QString>{kIoClass}, QSet<QString>{"IO", "PX"});
}

class DicomFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(root_.path())); }

    // One object for `patient` at `relative` under the root.
    void Object(const QString& relative, const QString& patient, const QString& modality = "IO",
                const QString& sopClass = kIoClass)
    {
        const QString name = QString::number(++count_);
        const QString made = objects_.makeFromDump(
            name, {QStringLiteral("(0008,0016) UI [%1]").arg(sopClass),
                   QStringLiteral("(0008,0018) UI [%1]").arg(dicom::NewUid()),
                   QStringLiteral("(0008,0060) CS [%1]").arg(modality), QStringLiteral("(0010,0020) LO [%1]").arg(patient),
                   "(0028,0002) US 1", "(0028,0004) CS [MONOCHROME2]", "(0028,0010) US 4", "(0028,0011) US 4",
                   "(0028,0100) US 16", "(0028,0101) US 12", "(0028,0102) US 11", "(0028,0103) US 0"},
            QByteArray(32, '\0'));
        const QString target = root_.filePath(relative);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(made, target));
    }

    std::unique_ptr<dicom::DicomDirHandler> Handler(int style) const
    {
        auto h = std::make_unique<dicom::DicomDirHandler>(DemoFilter());
        h->dicomdirkatalog = root_.path() + '/';
        h->Subdirsstyle = style;
        h->IncludeInMove = true;
        return h;
    }

    // The source is a folder inside a private one, so "../" from it stays
    // private too.
    QTemporaryDir rootDir_;
    QDir root_{rootDir_.filePath("root")};
    dicomtest::ObjectFolder objects_;
    int count_ = 0;
};

TEST_F(DicomFolderTest, CountsThePatientsObjectsPerSubFolderStyle)
{
    Object("19121212-1212/a.dcm", "19121212-1212");
    Object("19121212-1212/deep/er/b", "191212121212"); // the form without separators
    Object("19121212-1212/c.dcm", "19121212-1212", "CR");                       // hidden modality
    Object("19121212-1212/d.dcm", "19121212-1212", "IO", "1.2.840.10008.5.1.4.1.1.1"); // hidden class
    Object("19121212-1212/e.JPG", "19121212-1212");                             // a picture by its name
    Object("19121212-1212/f.dcm", "20010101-0101");                             // another patient
    Object("20010101-0101/g.dcm", "20010101-0101");
    QFile garbage(root_.filePath("19121212-1212/garbage.dcm"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(128, 'x') + "DICM" + QByteArray(300, '\xff'));
    garbage.close();

    EXPECT_EQ(Handler(1)->GetImageCount("19121212-1212"), 2);
    EXPECT_EQ(Handler(1)->GetImageCount("20010101-0101"), 1);
    // Style 0: the whole tree is the patient's folder.
    EXPECT_EQ(Handler(0)->GetImageCount("20010101-0101"), 2);
    // No sub-folder: no images, no error.
    EXPECT_EQ(Handler(1)->GetImageCount("30030303-0303"), 0);

    auto handler = Handler(1);
    const auto images = handler->GetImages(nullptr, "19121212-1212", "", false, 2);
    EXPECT_EQ(images.size(), 2U);
    EXPECT_EQ(handler->FileList().size(), 2);
    images::TKxVirtualTable table;
    table.SetSQL({"SELECT Modality FROM DICOMLIST"});
    handler->GetDataSet("19121212-1212", {}, table);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.Value(0, "Modality"), "IO");
}

TEST_F(DicomFolderTest, DeflatedObjectsAreReadAndBrokenOnesRefused)
{
    Object("plain.dcm", "19121212-1212");
    ASSERT_TRUE(QFile::rename(root_.filePath("plain.dcm"), objects_.path("plain.dcm")));
    objects_.convert("dcmconv", {"+td"}, objects_.path("plain.dcm"), "deflated.dcm");
    QDir().mkpath(root_.filePath("19121212-1212"));
    ASSERT_TRUE(QFile::copy(objects_.path("deflated.dcm"), root_.filePath("19121212-1212/deflated.dcm")));
    EXPECT_EQ(Handler(1)->GetImageCount("19121212-1212"), 1);

    // A fuzz find: a deflated stream declaring a 3.7 GB element. Read
    // through the capped inflate, it is no object.
    const QDir finds(QStringLiteral(TQ7_SOURCE_DIR "/fuzz/regressions/dicomfacts"));
    for (const QString& name : finds.entryList(QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(dicom::ReadDicomFileFacts(finds.filePath(name)).dicom);
    }
}

TEST_F(DicomFolderTest, AMissingFolderIsAnErrorNotZeroImages)
{
    auto handler = Handler(1);
    handler->dicomdirkatalog = root_.filePath("offline/");
    EXPECT_THROW(handler->GetImageCount("19121212-1212"), dicom::DicomError);
}

TEST_F(DicomFolderTest, SymbolicLinksAreNeverFollowed)
{
    Object("19121212-1212/a.dcm", "19121212-1212");
    Object("../outside.dcm", "19121212-1212"); // beside the root, never inside it
    ASSERT_TRUE(QFile::link(root_.path(), root_.filePath("19121212-1212/loop")));
    ASSERT_TRUE(QFile::link(root_.filePath("../outside.dcm"), root_.filePath("19121212-1212/out.dcm")));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Handler(1)->GetImageCount("19121212-1212"), 1);
    EXPECT_EQ(Handler(0)->GetImageCount("19121212-1212"), 1);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(DicomFolderTest, PatientIdsNeverNameAFolderOutsideTheSource)
{
    auto handler = Handler(1);
    EXPECT_EQ(handler->PatientFolder("../../etc"), QDir::cleanPath(root_.filePath("etc")));
    EXPECT_EQ(handler->PatientFolder("a/../../b"), QDir::cleanPath(root_.filePath("a.b")));
    EXPECT_THROW(handler->PatientFolder(".."), dicom::DicomError);
    EXPECT_THROW(handler->PatientFolder("  "), dicom::DicomError);
    EXPECT_EQ(dicom::CleanFolderPart(QStringLiteral("..\\..\\x\n")), "x");
}

TEST_F(DicomFolderTest, AChangedFileIsReadAgain)
{
    Object("19121212-1212/a.dcm", "19121212-1212");
    auto handler = Handler(1);
    EXPECT_EQ(handler->GetImageCount("19121212-1212"), 1);
    // The same name now holds another patient's object (other size or time).
    QFile::remove(root_.filePath("19121212-1212/a.dcm"));
    Object("19121212-1212/a.dcm", "20010101-0101-with-a-longer-id");
    QFile file(root_.filePath("19121212-1212/a.dcm"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    EXPECT_EQ(handler->GetImageCount("19121212-1212"), 0);
}

TEST_F(DicomFolderTest, DeletesOnlyListedFilesInsideTheSource)
{
    Object("19121212-1212/a.dcm", "19121212-1212");
    Object("../outside.dcm", "19121212-1212");
    auto handler = Handler(1);
    auto images = handler->GetImages(nullptr, "19121212-1212", "", false, 1);
    ASSERT_EQ(images.size(), 1U);

    // An image of this source whose file lies outside it: never deleted.
    dicom::DicomImageData stranger(handler.get(), nullptr, root_.filePath("19121212-1212/../../outside.dcm"));
    EXPECT_FALSE(stranger.Delete());
    EXPECT_TRUE(QFile::exists(root_.filePath("../outside.dcm")));

    auto& listed = dynamic_cast<dicom::DicomImageData&>(*images.front());
    EXPECT_TRUE(listed.Delete());
    EXPECT_FALSE(QFile::exists(root_.filePath("19121212-1212/a.dcm")));
    EXPECT_TRUE(handler->FileList().isEmpty());
}

TEST_F(DicomFolderTest, NamedSubFoldersComeFromTheJournalCleaned)
{
    QSqlDatabase journal = QSqlDatabase::addDatabase("QSQLITE", "folder-names");
    journal.setDatabaseName(":memory:");
    ASSERT_TRUE(journal.open());
    QSqlQuery sql(journal);
    ASSERT_TRUE(sql.exec("CREATE TABLE KUNDER (PERSONNR TEXT, FOREIGN_ID TEXT, EFTERNAMN TEXT, F_RNAMN TEXT)"));
    ASSERT_TRUE(sql.exec("INSERT INTO KUNDER VALUES ('19121212-1212', NULL, 'Van der Bergström', 'Anna Karin')"));
    ASSERT_TRUE(sql.exec("INSERT INTO KUNDER VALUES ('20010101-0101', NULL, '../../..', 'x/y')"));
    {
        auto handler = Handler(2);
        handler->AdoConnection = journal;
        // Cut to 8 characters, blanks and separators gone; the form without
        // a hyphen finds the same row.
        const QString expected = QDir::cleanPath(root_.filePath("VanderBe/AnnaKari/19121212"));
        EXPECT_EQ(handler->PatientFolder("19121212-1212"), expected);
        EXPECT_EQ(handler->PatientFolder("191212121212"), expected);
        // Names that would climb out of the source leave nothing to name a
        // folder by.
        EXPECT_THROW(handler->PatientFolder("20010101-0101"), dicom::DicomError);
        // Not in the journal: the ID itself.
        EXPECT_EQ(handler->PatientFolder("30030303-0303"), QDir::cleanPath(root_.filePath("30030303-0303")));
    }
    journal.close();
    journal = QSqlDatabase();
    QSqlDatabase::removeDatabase("folder-names");
}

} // namespace
