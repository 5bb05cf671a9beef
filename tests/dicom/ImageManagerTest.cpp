// The image manager: set-up from the journal's DICOM tables, counting and
// listing over a folder source and the archive started by scripts/test.sh, a
// failing source that is told while the others still count, thumbnail order
// and placement, the local AE title and new UIDs.

#include "app/database/JournalSchema.h"
#include "dicom/DicomDirHandler.h"
#include "dicom/DicomHandler.h"
#include "dicom/DicomImageData.h"
#include "dicom/ImageManager.h"
#include "images/KxVirtualTable.h"
#include "images/ThumbDicom.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/SqlConnections.h"
#include "tools/demo-data/DemoDicom.h"
#include "tests/support/RecordingPresenter.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The patient id every test asks for. SetUp writes the demo study under this id, and the archive
// tests expect the archive to hold objects for it as well.
const QString kPatient = QStringLiteral("19121212-1212");

using testsupport::RecordingPresenter;

// A port nothing listens on.
int ClosedPort()
{
    // The server is destroyed when the function returns, which closes the listener. The port
    // number it was given is then one where connections fail, unless something else takes the port
    // in between.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Each test gets a file-backed registry in its own temporary directory, so settings written by
// tests stay there. It also gets a SQLite journal with the schema created and the SOP class and
// modality tables filled, and the demo study on disk. Tests then add DICOMDIRS and DICOMSERVERS
// rows and build handlers from them.
class ImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Both registry roots point to files inside dir_, so every toolkit::WriteSetting in a test
        // lands there and disappears with the directory.
        registry_ = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir_.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir_.filePath("machine.reg").toStdString()}});
        // The registry is installed globally. TearDown resets it to nullptr before registry_ is
        // destroyed, so nothing is left pointing at a freed registry.
        toolkit::setRegistry(registry_.get());
        // The connection has its own name so TearDown can remove exactly this connection again.
        journal_ = QSqlDatabase::addDatabase("QSQLITE", "manager-journal");
        journal_.setDatabaseName(dir_.filePath("journal.sqlite"));
        ASSERT_TRUE(journal_.open());
        QString error;
        ASSERT_TRUE(app::CreateTables(journal_, app::JournalSchemaStatements(toolkit::DialectOf(journal_)), &error))
            << error.toStdString();
        // Only the modalities IO, PX and DX and these three SOP classes are listed. The tests
        // expect objects outside the tables, such as the demo CR object, to be left out of counts
        // and lists.
        Exec("INSERT INTO DICOMSOPCLASSES (LOPNR, SOPCLASSUID) VALUES (1, '1.2.840.10008.5.1.4.1.1.1.3'),"
             " (2, '1.2.840.10008.5.1.4.1.1.1.1'), (3, '1.2.840.10008.5.1.4.1.1.7')");
        Exec("INSERT INTO DICOMMODALITIES (LOPNR, MODALITY) VALUES (1, 'IO'), (2, 'PX'), (3, 'DX')");
        // The folder holds the demo study of the archive's patient: IO x3,
        // PX x1, and a CR object the tables leave out.
        folder_ = dir_.filePath("dicom");
        // The objects go into a subfolder of folder_ named by the patient id. That is the layout
        // the folder rows are given here with SUBDIRSSTYLE 1.
        ASSERT_TRUE(demo::WriteDemoDicomObjects(QDir(folder_).filePath(kPatient),
                                                {7, kPatient, "Test^Patient", demo::DemoDicomStudy()}, &error))
            << error.toStdString();
    }

    void TearDown() override
    {
        journal_.close();
        // The handle is replaced by an empty QSqlDatabase before removeDatabase, because Qt
        // expects no live handle to a connection that is being removed.
        journal_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("manager-journal");
        toolkit::setRegistry(nullptr);
    }

    // Runs one statement on the journal and fails the test with the driver's error and the SQL
    // text. Because the ASSERT is inside a void helper, it only returns from Exec, and the calling
    // test carries on.
    void Exec(const QString& sql)
    {
        QSqlQuery q(journal_);
        ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    }

    // LOPNR doubles as SORTIX. Passing autoconnect "F" makes a row that SetUpDicomSources turns
    // into no handler.
    void AddFolderRow(int lopnr, const QString& name, const QString& path, const char* autoconnect = "T")
    {
        Exec(QStringLiteral("INSERT INTO DICOMDIRS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE, INCLUDEINMOVE,"
                            " DOSTORE, INCLUDEINBILDRAPPORT, DICOMDIR, SUBDIRSSTYLE) VALUES (%1, %1, '%2', '%3', 0, 'T',"
                            " 'F', 'T', '%4', 1)")
                 .arg(lopnr)
                 .arg(name, QLatin1String(autoconnect), path));
    }

    // The remote AE comes from TQ7_TEST_DICOM_AE, or NOSUCHAE when that is unset. LOCALPORT comes
    // from TQ7_TEST_DICOM_MOVE_PORT, which qEnvironmentVariableIntValue reads as 0 when unset. The
    // host is always localhost.
    void AddServerRow(int lopnr, const QString& name, int port, int patientIdType = 0)
    {
        Exec(QStringLiteral("INSERT INTO DICOMSERVERS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE, INCLUDEINMOVE,"
                            " DOSTORE, REMOTEAE, SERVERADDRESS, SERVERPORT, LOCALPORT, TAG_QUERYLEVEL, GETOBJEKTAS)"
                            " VALUES (%1, %1, '%2', 'T', %3, 'T', 'F', '%4', 'localhost', %5, %6, 0, 0)")
                 .arg(lopnr)
                 .arg(name)
                 .arg(patientIdType)
                 .arg(qEnvironmentVariable("TQ7_TEST_DICOM_AE", "NOSUCHAE"))
                 .arg(port)
                 .arg(qEnvironmentVariableIntValue("TQ7_TEST_DICOM_MOVE_PORT")));
    }

    // A manager on a set that sets itself up from the journal and records
    // the warnings it gives.
    std::unique_ptr<dicom::TDicomImageManager> Manager(dicom::DicomSiteOptions options = {})
    {
        // The set gets a set-up callback instead of ready handlers, so handlers are built from the
        // journal rows as they stand when the set runs it. A manager built after an UPDATE
        // therefore sees the new values.
        auto set = std::make_unique<dicom::ImageMultiHandler>();
        set->setUp = [this, options](dicom::ImageMultiHandler& handlers) {
            dicom::SetUpDicomSources(handlers, journal_, options, session_);
        };
        // Every warning text is collected in warnings_, which the tests count: one per failing
        // source per request.
        set->warn = [this](const images::ImageHandler&, const QString& text) { warnings_ << text; };
        return std::make_unique<dicom::TDicomImageManager>(std::move(set), nullptr);
    }

    // The values are sorted so that comparisons do not depend on the order in which sources return
    // rows.
    static QStringList Column(images::TKxVirtualTable& table, const QString& field)
    {
        QStringList values;
        for (int row = 0; row < table.RecordCount(); ++row)
            values << table.Value(row, field);
        values.sort();
        return values;
    }

    // An opened table holding the columns the tests read. FillDataset adds one row per shown
    // object, with the KX_ fields the tests check.
    static images::TKxVirtualTable FloaterList()
    {
        images::TKxVirtualTable table;
        table.SetSQL({"SELECT Modality, StudyDate, SOPInstanceUID, DICOMSERVER FROM DICOM", "WHERE Modality = '"});
        table.Open();
        return table;
    }

    QTemporaryDir dir_;
    std::unique_ptr<toolkit::FileRegistry> registry_;
    QSqlDatabase journal_;
    QString folder_;
    // The fields are, in order: whether the session is remote, this computer and the client. Both
    // names are WS-LOCAL here, which is the local AE the first test expects on its server handler.
    dicom::AeTitleSession session_{false, QStringLiteral("WS-LOCAL"), QStringLiteral("WS-LOCAL")};
    QStringList warnings_;
    RecordingPresenter presenter_;
};

TEST_F(ImageManagerTest, SetUpMakesOneHandlerPerActiveRowAndUpdatesInPlace)
{
    AddFolderRow(1, "Mapp", folder_);
    // AUTOCONNECT 'F': this folder row must make no handler.
    AddFolderRow(2, "Avstängd", folder_, "F");
    Exec("UPDATE DICOMDIRS SET INCLUDEINMOVE = 'F', INCLUDEINBILDRAPPORT = 'F' WHERE LOPNR = 2");
    AddServerRow(1, "Arkiv", 104);
    AddServerRow(2, "Av", 104);
    // The second server row is switched off by its AUTOCONNECT 'F', among its other flags.
    Exec("UPDATE DICOMSERVERS SET AUTOCONNECT = 'F', INCLUDEINMOVE = 'F', DOSTORE = 'F' WHERE LOPNR = 2");
    // The per-server key is "DICOMLocalPort-" followed by the server name. Its value is expected
    // to override the row's LOCALPORT.
    toolkit::WriteSetting("DICOMSettings", "DICOMLocalPort-Arkiv", "11113");

    dicom::ImageMultiHandler set;
    dicom::SetUpDicomSources(set, journal_, {}, session_);
    // Server handlers come before folder handlers in m_handlers, which the indices below rely on.
    ASSERT_EQ(set.m_handlers.size(), 2U) << "rows switched off make no handler";
    auto* server = dynamic_cast<dicom::DicomHandler*>(set.m_handlers[0].get());
    auto* folder = dynamic_cast<dicom::DicomDirHandler*>(set.m_handlers[1].get());
    ASSERT_NE(server, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(server->servernamn, "Arkiv");
    EXPECT_EQ(server->peer, "localhost");
    EXPECT_EQ(server->port, 104);
    EXPECT_EQ(server->localport, 11113) << "the setting wins over LOCALPORT";
    EXPECT_EQ(server->localAe, "WS-LOCAL");
    // The folder path is stored with a trailing slash.
    EXPECT_EQ(folder->dicomdirkatalog, folder_ + '/');
    EXPECT_EQ(folder->Subdirsstyle, 1);

    // A second set-up finds the same rows (names compared without case) and
    // takes their new values into the same handlers.
    Exec("UPDATE DICOMSERVERS SET SERVERNAMN = 'ARKIV', SERVERPORT = 4242 WHERE LOPNR = 1");
    // Once SUBDIRSSTYLE is cleared, the style comes from PATIENTIDSUBDIRS, and 'T' gives style 0.
    Exec("UPDATE DICOMDIRS SET SUBDIRSSTYLE = NULL, PATIENTIDSUBDIRS = 'T' WHERE LOPNR = 1");
    dicom::SetUpDicomSources(set, journal_, {}, session_);
    ASSERT_EQ(set.m_handlers.size(), 2U);
    // Pointer equality shows that the existing handler was updated rather than replaced.
    EXPECT_EQ(set.m_handlers[0].get(), server);
    EXPECT_EQ(server->port, 4242);
    EXPECT_EQ(server->servernamn, "ARKIV");
    EXPECT_EQ(folder->Subdirsstyle, 0) << "no style and PATIENTIDSUBDIRS T: files lie in the root";
}

TEST_F(ImageManagerTest, AUserWithoutServerRightsGetsTheFoldersOnly)
{
    AddServerRow(1, "Arkiv", 104);
    AddFolderRow(1, "Mapp", folder_);
    dicom::ImageMultiHandler set;
    // The first DicomSiteOptions flag is set and the other two are clear. The server row then
    // makes no handler, while the folder row still does.
    dicom::SetUpDicomSources(set, journal_, {true, false, false}, session_);
    ASSERT_EQ(set.m_handlers.size(), 1U);
    EXPECT_NE(dynamic_cast<dicom::DicomDirHandler*>(set.m_handlers[0].get()), nullptr);
}

TEST_F(ImageManagerTest, ASetUpErrorIsShownOnceAndKeepsWhatWasMade)
{
    AddFolderRow(1, "Mapp", folder_);
    // With DICOMDIRS dropped, the folder part of the set-up fails. The server handler made before
    // that failure is kept, and the RecordingPresenter member records the one message shown.
    QSqlQuery(journal_).exec("DROP TABLE DICOMDIRS");
    AddServerRow(1, "Arkiv", 104);
    dicom::ImageMultiHandler set;
    dicom::SetUpDicomSources(set, journal_, {}, session_);
    EXPECT_EQ(set.m_handlers.size(), 1U);
    ASSERT_EQ(presenter_.shown.size(), 1);
    // The message must begin with this exact text, including its two carriage returns.
    EXPECT_TRUE(presenter_.shown[0].startsWith("An error occurred while connecting to DICOM-server !\r\r"))
        << presenter_.shown[0].toStdString();
}

TEST_F(ImageManagerTest, TheFolderSourceCountsAndListsThePatientsShownObjects)
{
    AddFolderRow(1, "Mapp", folder_);
    auto manager = Manager();
    // The count is 4: three IO objects and one PX. An id with no subfolder and no objects counts
    // 0.
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 4) << "IO x3 and PX; the CR object is left out";
    EXPECT_EQ(manager->GetDicomDataSetCount("20010101-0101"), 0);

    images::TKxVirtualTable table = FloaterList();
    manager->FillDataset(kPatient, {}, table);
    EXPECT_EQ(Column(table, "Modality"), QStringList({"IO", "IO", "IO", "PX"}));
    for (int row = 0; row < table.RecordCount(); ++row) {
        // Each row names the handler it came from. In these tests the value matches that source
        // row's LOPNR.
        EXPECT_EQ(table.Integer(row, "KX_DICOMHANDLER"), 1);
        ASSERT_NE(table.Object(row, "KX_DICOMOBJECT"), nullptr);
        // (0010,0020) is the DICOM Patient ID.
        EXPECT_EQ(table.Object(row, "KX_DICOMOBJECT")->GetValue(0x0010, 0x0020), kPatient);
    }
    // The handler of a listed row opens the object itself.
    auto image = manager->Handler().GetImage(kPatient, table.Value(0, "SOPInstanceUID"), {}, {}, true);
    auto* dicomImage = dynamic_cast<dicom::DicomImageData*>(image.get());
    ASSERT_NE(dicomImage, nullptr);
    // (0008,0018) is the SOP Instance UID, so the object opened is the one listed.
    EXPECT_EQ(dicomImage->GetDcmValue(0x0008, 0x0018), table.Value(0, "SOPInstanceUID"));
    EXPECT_TRUE(warnings_.isEmpty());
    const auto states = manager->Handler().SourceStates();
    ASSERT_EQ(states.size(), 1U);
    // SourceStates keeps the result of the latest count. The last count asked was for
    // 20010101-0101, so the state shows 0, not 4.
    EXPECT_EQ(states[0].count, 0) << "the last count was of the other patient";
}

TEST_F(ImageManagerTest, AServerThatIsDownIsToldOnceAndTheFolderStillCounts)
{
    const int port = ClosedPort();
    AddServerRow(1, "Nere", port);
    AddFolderRow(2, "Mapp", folder_);
    auto manager = Manager();
    // The server on the closed port fails, yet the total still holds the folder's 4 objects.
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 4);
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(warnings_[0].startsWith("Det gick inte att ansluta till DICOM-servern: localhost - "))
        << warnings_[0].toStdString();
    EXPECT_TRUE(warnings_[0].endsWith("\r\rDetta innebär att patienten kan ha fler bilder som inte syns just nu"));

    const auto states = manager->Handler().SourceStates();
    ASSERT_EQ(states.size(), 2U);
    EXPECT_EQ(states[0].name, "Nere");
    // -1 marks a source that failed, which is different from a source that counted 0.
    EXPECT_EQ(states[0].count, -1);
    EXPECT_FALSE(states[0].error.isEmpty());
    EXPECT_EQ(states[1].count, 4);
    EXPECT_TRUE(states[1].error.isEmpty());

    images::TKxVirtualTable table = FloaterList();
    manager->FillDataset(kPatient, {}, table);
    EXPECT_EQ(table.RecordCount(), 4);
    // FillDataset tries the server again and warns again, so warnings are not merged across
    // requests.
    EXPECT_EQ(warnings_.size(), 2) << "every request tells its own failure";
}

TEST_F(ImageManagerTest, AServerThatNeverAnswersIsToldAndTheFolderStillCounts)
{
    // Connections are taken (by the listen queue) and never answered.
    QTcpServer silent;
    // The listener takes TCP connections through its queue but never answers DICOM. For the count
    // to finish, the handler has to give up and report a source error.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    AddServerRow(1, "Tyst", silent.serverPort());
    AddFolderRow(2, "Mapp", folder_);
    auto manager = Manager();
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 4);
    ASSERT_EQ(warnings_.size(), 1);
    const auto states = manager->Handler().SourceStates();
    ASSERT_EQ(states.size(), 2U);
    EXPECT_FALSE(states[0].error.isEmpty());
    EXPECT_EQ(states[1].count, 4);
}

TEST_F(ImageManagerTest, AMissingFolderIsASourceErrorNotZero)
{
    // A folder that does not exist gives a warning naming its path with a trailing slash and " -
    // ", while the other folder still counts 4.
    AddFolderRow(1, "Borta", dir_.filePath("no-such-folder"));
    AddFolderRow(2, "Mapp", folder_);
    auto manager = Manager();
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 4);
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(warnings_[0].contains(dir_.filePath("no-such-folder/ - "))) << warnings_[0].toStdString();
}

// These tests need the archive started by scripts/test.sh. GTEST_SKIP in SetUp skips the test
// body, and the base SetUp is not run in that case.
class ArchiveManagerTest : public ImageManagerTest {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("TQ7_TEST_DICOM_PORT"))
            GTEST_SKIP() << "TQ7_TEST_DICOM_PORT is not set: run through scripts/test.sh, which starts dcmqrscp";
        ImageManagerTest::SetUp();
        // The handlers take their local AE title from the session, so they present the move AE
        // named by TQ7_TEST_DICOM_MOVE_AE.
        session_.localComputer = qEnvironmentVariable("TQ7_TEST_DICOM_MOVE_AE");
    }
};

// The archive holds for 19121212-1212 two IO and one PX object that the
// tables show, a CR object they hide, and one IO object filed under
// 191212121212 (see scripts/services.sh).
TEST_F(ArchiveManagerTest, TheArchiveAndTheFolderCountTogether)
{
    AddServerRow(1, "Arkiv", qEnvironmentVariableIntValue("TQ7_TEST_DICOM_PORT"));
    AddFolderRow(2, "Mapp", folder_);
    auto manager = Manager();
    // The total is 3 + 4. The archive gives two IO and one PX: its CR object is hidden by the
    // tables, and with PATIENTIDTYPE 0 the object under 191212121212 is not asked for. The folder
    // adds its four.
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 3 + 4);
    EXPECT_TRUE(warnings_.isEmpty()) << warnings_.join("; ").toStdString();

    images::TKxVirtualTable table = FloaterList();
    manager->FillDataset(kPatient, {}, table);
    ASSERT_EQ(table.RecordCount(), 7);
    QMap<qint64, QStringList> bySource;
    for (int row = 0; row < table.RecordCount(); ++row)
        bySource[table.Integer(row, "KX_DICOMHANDLER")] << table.Value(row, "Modality");
    bySource[1].sort();
    bySource[2].sort();
    EXPECT_EQ(bySource[1], QStringList({"IO", "IO", "PX"}));
    EXPECT_EQ(bySource[2], QStringList({"IO", "IO", "IO", "PX"}));

    // An archive object opens through the set (fetched by C-MOVE).
    QString archived;
    // The last archive row wins, but any archive row would do. Opening it needs a C-MOVE from the
    // archive.
    for (int row = 0; row < table.RecordCount(); ++row)
        if (table.Integer(row, "KX_DICOMHANDLER") == 1)
            archived = table.Value(row, "SOPInstanceUID");
    auto image = manager->Handler().GetImage(kPatient, archived, {}, {}, true);
    ASSERT_NE(dynamic_cast<dicom::DicomImageData*>(image.get()), nullptr);
    EXPECT_EQ(static_cast<dicom::DicomImageData*>(image.get())->GetDcmValue(0x0008, 0x0018), archived);
}

TEST_F(ArchiveManagerTest, ASourceAskedWithBothIdFormsCountsBoth)
{
    // pidBoth asks under both id forms: 3 objects under the hyphenated id plus 1 under
    // 191212121212 gives 4.
    AddServerRow(1, "Arkiv", qEnvironmentVariableIntValue("TQ7_TEST_DICOM_PORT"), images::pidBoth);
    auto manager = Manager();
    EXPECT_EQ(manager->GetDicomDataSetCount(kPatient), 3 + 1);
    // PATIENTIDTYPE 1 asks only under the unhyphenated form, which finds the single object filed
    // under it. A new manager is built so the changed row is read.
    Exec("UPDATE DICOMSERVERS SET PATIENTIDTYPE = 1");
    auto plain = Manager();
    EXPECT_EQ(plain->GetDicomDataSetCount(kPatient), 1);
}

// --- pure rules ----------------------------------------------------------------

std::unique_ptr<dicom::DicomImageData> Object(const QString& uid, const QString& studyDate,
                                              const QString& acquisitionDate = {})
{
    // Only the UID, the Study Date (0008,0020) and the Acquisition Date (0008,0022) are set. An
    // empty argument leaves its tag out, so the sort sees a missing date.
    auto dataset = std::make_shared<IDicomDataSet>();
    dataset->SetValue(0x0008, 0x0018, uid, true);
    if (!studyDate.isEmpty())
        dataset->SetValue(0x0008, 0x0020, studyDate, true);
    if (!acquisitionDate.isEmpty())
        dataset->SetValue(0x0008, 0x0022, acquisitionDate, true);
    return std::make_unique<dicom::DicomImageData>(nullptr, dataset, QString());
}

QString UidOf(images::BasicImageData* item)
{
    auto* image = dynamic_cast<dicom::DicomImageData*>(item);
    // Items that are not DICOM images show as "other", which is how the expected lists spell them.
    return image ? image->GetDcmValue(0x0008, 0x0018) : QStringLiteral("other");
}

TEST(ThumbnailOrder, NewestFirstThenByUidDescendingOthersLast)
{
    struct Case {
        const char* name;
        std::vector<std::tuple<const char*, const char*, const char*>> objects; // uid, study, acquisition
        bool withOther;
        QStringList expected;
    };
    // The UIDs are compared as text, not by number: "1.9" > "1.2" > "1.10", because at the third
    // character '9' > '2' > '1'. With no study date, the acquisition date 20250101 ranks above
    // 20240101. The picture file is pushed first but ends last.
    const Case cases[] = {
        {"dates descending", {{"1.1", "20200101", ""}, {"1.2", "20240101", ""}, {"1.3", "20220101", ""}}, false,
         {"1.2", "1.3", "1.1"}},
        {"equal dates by UID descending", {{"1.10", "20200101", ""}, {"1.9", "20200101", ""}, {"1.2", "20200101", ""}},
         false, {"1.9", "1.2", "1.10"}},
        {"acquisition date when no study date", {{"1.1", "", "20250101"}, {"1.2", "20240101", ""}}, false,
         {"1.1", "1.2"}},
        {"a picture file goes last", {{"1.1", "20200101", ""}, {"1.2", "20210101", ""}}, true,
         {"1.2", "1.1", "other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        images::ImageDataList list;
        if (c.withOther)
            list.push_back(std::make_unique<images::KxImageData>());
        for (const auto& [uid, study, acquisition] : c.objects)
            list.push_back(Object(uid, study, acquisition));
        dicom::SortForThumbnails(list);
        QStringList order;
        for (const auto& item : list)
            order << UidOf(item.get());
        EXPECT_EQ(order, c.expected);
    }
}

TEST(ThumbnailPlacement, WrapsExactlyWhenTheNextOneWouldNotFitWithItsSpacing)
{
    // width 100, spacing 2: the second thumbnail needs 2 + 102 + 100 + 2 = 206.
    struct Case {
        int boxWidth;
        std::vector<QPoint> expected;
    };
    // The step is 102 across and 152 down. At width 205 the second thumbnail at x 104 needs 104 +
    // 100 + 2 = 206 and wraps. At 103 even the first, at x 2, needs 2 + 100 + 2 = 104, so it
    // starts on the second row.
    const Case cases[] = {
        {206, {{2, 2}, {104, 2}, {2, 154}}},
        {205, {{2, 2}, {2, 154}, {2, 306}}},
        {104, {{2, 2}, {2, 154}, {2, 306}}},
        {103, {{2, 154}, {2, 306}, {2, 458}}}, // not even the first fits its row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxWidth);
        // A fresh placement is made for each case, because Place advances its position with every
        // call.
        dicom::ThumbnailPlacement placement{150, 100, 2, 2, 2};
        std::vector<QPoint> placed;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            placed.push_back(placement.Place(c.boxWidth));
        EXPECT_EQ(placed, c.expected);
    }
}

class LocalAeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry_ = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir_.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir_.filePath("machine.reg").toStdString()}});
        toolkit::setRegistry(registry_.get());
    }
    void TearDown() override { toolkit::setRegistry(nullptr); }
    QTemporaryDir dir_;
    std::unique_ptr<toolkit::FileRegistry> registry_;
};

TEST_F(LocalAeTest, TheRulesInTheirOrder)
{
    toolkit::WriteSetting("DICOMSettings", "DICOMLocalAE", "GENERAL_AE");
    toolkit::WriteSetting("DICOMSettings", "DICOMLocalAE-Arkiv", "ARKIV_AE");
    // The fields are the remote flag, this computer and the client.
    const dicom::AeTitleSession remote{true, "THE-TERMINAL-SERVER-01", "CLIENT-PC"};
    const dicom::AeTitleSession local{false, "THE-WORKSTATION-02", "THE-WORKSTATION-02"};
    struct Case {
        const char* name;
        dicom::DicomSiteOptions options;
        dicom::AeTitleSession session;
        const char* server;
        QString expected;
    };
    // The rules apply in this order. A remote session with USECITRIXAE gives this computer cut to
    // 15 characters. USECPNAMEAE gives the session's name: cut to 16 characters in the local case,
    // the client in the remote one. Without flags the server's own DICOMLocalAE- setting applies,
    // and a server with no such setting ("Annan") gets the general setting.
    const Case cases[] = {
        {"remote with USECITRIXAE: this machine, 15 characters", {false, true, false}, remote, "Arkiv",
         "THE-TERMINAL-SE"},
        {"USECITRIXAE without a remote session falls through", {false, true, true}, local, "Arkiv",
         "THE-WORKSTATION-"},
        {"USECPNAMEAE in a remote session: the client", {false, false, true}, remote, "Arkiv", "CLIENT-PC"},
        {"the server's own setting", {}, remote, "Arkiv", "ARKIV_AE"},
        {"the general setting", {}, remote, "Annan", "GENERAL_AE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dicom::LocalAeTitle(c.server, c.options, c.session), c.expected);
    }
}

TEST(PatientIdForms, PerIdType)
{
    using dicom::PatientIdForms;
    // pidMedBindestreck keeps the hyphen and pidUtanBindestreck drops it. pidBoth gives the
    // hyphenated form first, then the plain one.
    EXPECT_EQ(PatientIdForms("19121212-1212", images::pidMedBindestreck, false), QStringList({"19121212-1212"}));
    EXPECT_EQ(PatientIdForms("19121212-1212", images::pidUtanBindestreck, false), QStringList({"191212121212"}));
    EXPECT_EQ(PatientIdForms("19121212-1212", images::pidBoth, false),
              QStringList({"19121212-1212", "191212121212"}));
    EXPECT_EQ(PatientIdForms("191212121212", images::pidBoth, false), QStringList({"191212121212"}))
        << "one form is asked once";
}

TEST(SiteUids, UnderTheRootAndSiteUniqueAndValid)
{
    QSet<QString> seen;
    // Each component is 0 or a number without leading zeros, and components are separated by
    // single dots.
    static const QRegularExpression valid(QStringLiteral("^(0|[1-9][0-9]*)(\\.(0|[1-9][0-9]*))*$"));
    for (int i = 0; i < 2000; ++i) {
        // 2000 UIDs must all start with the root and ".7.", stay within the 64 characters DICOM
        // allows, match the pattern, and never repeat.
        const QString uid = dicom::NewSiteUid("1.2.752.99999", 6);
        ASSERT_TRUE(uid.startsWith("1.2.752.99999.7.")) << uid.toStdString();
        ASSERT_LE(uid.size(), 64);
        ASSERT_TRUE(valid.match(uid).hasMatch()) << uid.toStdString();
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), 2000);
    // A root that is no UID is not used.
    const QString fallback = dicom::NewSiteUid("1.2.x..3", 0);
    // The root "1.2.x..3" is not a UID, so the result must not contain it and must still match the
    // pattern.
    EXPECT_FALSE(fallback.contains("x"));
    EXPECT_TRUE(valid.match(fallback).hasMatch()) << fallback.toStdString();
}

} // namespace

namespace {

TEST(ManagerThumbnails, PlacedInRowsOwnedByTheBoxAndClearedLastFirst)
{
    QWidget box;
    box.resize(250, 400);
    int made = 0;
    // The manager has no handler set. Its editor factory only counts its calls and returns
    // nullptr.
    dicom::TDicomImageManager manager(nullptr, [&made](QWidget*) -> images::TBildEditorForm* {
        ++made;
        return nullptr;
    });
    // With width 120 in a box 250 wide, the second thumbnail at x 124 needs 124 + 120 + 2 = 246
    // and fits. The third, at x 246, would need 368 and wraps to y 154.
    manager.Placement() = dicom::ThumbnailPlacement{150, 120, 2, 2, 2};
    std::vector<QPoint> placed;
    for (int i = 0; i < 3; ++i) {
        images::TThumbDicom* thumb = manager.CreateDicomThumbNail2(&box, nullptr, QColor(80, 80, 80), nullptr);
        ASSERT_EQ(thumb->parentWidget(), &box);
        EXPECT_EQ(thumb->size(), QSize(120, 150));
        placed.push_back(thumb->pos());
    }
    EXPECT_EQ(placed, (std::vector<QPoint>{{2, 2}, {124, 2}, {2, 154}}));
    // Thumbnails open the editor through the manager's own factory.
    box.findChildren<images::TThumbDicom*>().front()->ShowEditor(false);
    EXPECT_EQ(made, 1);

    manager.ClearAllThumbnails(&box);
    EXPECT_TRUE(box.findChildren<images::TThumbDicom*>().isEmpty());
    // After clearing, placement starts again at (2, 2).
    EXPECT_EQ(manager.CreateDicomThumbNail2(&box, nullptr, QColor(80, 80, 80), nullptr)->pos(), QPoint(2, 2));
}

} // namespace
