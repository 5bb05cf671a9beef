// The DICOM server source against DCMTK's dcmqrscp, started by
// scripts/test.sh and filled with its test objects: counts and listings
// against findscu's, fetching by C-MOVE and C-GET, storing, and every way a
// request can fail.

#include "TestObjects.h"

#include "dicom/DicomHandler.h"
#include "dicom/Identifiers.h"
#include "dicom/MoveReceiver.h"
#include "images/KxVirtualTable.h"
#include "toolkit/Dialogs.h"
#include "tests/support/RecordingPresenter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Defined inside the Qt namespace so googletest finds this PrintTo by argument-dependent lookup; a
// failed EXPECT_EQ on QStrings then prints the quoted text.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using dicom::DicomHandler;

// The study, series and object constants name one object of kPatient; kOtherPatientObject is an
// object of a different patient, used to check that a move never hands it over.
const QString kPatient = QStringLiteral("19121212-1212");
const QString kStudy1 = QStringLiteral("1.2.826.0.1.3680043.9.7433.1");
const QString kSeries11 = QStringLiteral("1.2.826.0.1.3680043.9.7433.1.1");
const QString kObject111 = QStringLiteral("1.2.826.0.1.3680043.9.7433.1.1.1");
const QString kOtherPatientObject = QStringLiteral("1.2.826.0.1.3680043.9.7433.3.1.1");
const char* const kIoClass = "1.2.840.10008.5.1.4.1.1.1.3";

// The journal's tables as the demo site has them: IO, PX, DX objects; the
// archive's CR object stays hidden.
std::shared_ptr<const dicom::SopClassFilter> DemoFilter()
{
    // Builds a new filter on each call from a set of SOP Class UIDs and a set of modalities.
    // Expected() calls Passes on this same filter, so the expectations and the source under test
    // judge objects the same way.
    return std::make_shared<dicom::SopClassFilter>(
        QSet<QString>{kIoClass, "1.2.840.10008.5.1.4.1.1.1.1", "1.2.840.10008.5.1.4.1.1.7"},
        QSet<QString>{"IO", "PX", "DX", "XC", "OT"});
}

using testsupport::RecordingPresenter;

// A small IO object with the given identifying attributes.
QString MakeObject(dicomtest::ObjectFolder& folder, const QString& name, QStringList lines)
{
    // Appends the pixel description of a 4 x 4 image with 16 bits allocated. That makes 4 * 4 * 2
    // = 32 bytes, which is the size of the zeroed pixel buffer passed below.
    lines << QStringLiteral("(0028,0002) US 1") << QStringLiteral("(0028,0004) CS [MONOCHROME2]")
          << QStringLiteral("(0028,0010) US 4") << QStringLiteral("(0028,0011) US 4")
          << QStringLiteral("(0028,0100) US 16") << QStringLiteral("(0028,0101) US 12")
          << QStringLiteral("(0028,0102) US 11") << QStringLiteral("(0028,0103) US 0");
    return folder.makeFromDump(name, lines, QByteArray(32, '\0'));
}

// One image-level answer from findscu. A field stays empty when its tag is missing from the
// answer.
struct ArchiveAnswer {
    QString patientId;
    QString sopInstanceUid;
    QString sopClassUid;
    QString modality;
};

class DicomServerTest : public ::testing::Test {
protected:
    // GTEST_SKIP inside SetUp skips the test body, so a plain run without the archive reports
    // skipped tests rather than failures.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("TQ7_TEST_DICOM_PORT"))
            GTEST_SKIP() << "TQ7_TEST_DICOM_PORT is not set: run through scripts/test.sh, which starts dcmqrscp";
        port_ = qEnvironmentVariableIntValue("TQ7_TEST_DICOM_PORT");
    }

    // Returns a new handler on each call, so a test that changes fields changes only its own
    // handler. localAe and localport name the move destination the archive sends to. uniktnr 4 is
    // the value the listing test expects in the KX_DICOMHANDLER column.
    std::unique_ptr<DicomHandler> Handler(int querylevel = 0, int getAll = 0) const
    {
        auto h = std::make_unique<DicomHandler>(DemoFilter());
        h->localAe = qEnvironmentVariable("TQ7_TEST_DICOM_MOVE_AE");
        h->localport = qEnvironmentVariableIntValue("TQ7_TEST_DICOM_MOVE_PORT");
        h->remoteAe = qEnvironmentVariable("TQ7_TEST_DICOM_AE");
        h->peer = QStringLiteral("localhost");
        h->port = port_;
        h->querylevel = querylevel;
        h->getAllObjectsAtOnce = getAll;
        h->IncludeInMove = true;
        h->uniktnr = 4;
        return h;
    }

    // findscu's image-level answers for a Patient ID, as it prints them.
    std::vector<ArchiveAnswer> FindscuListing(const QString& patientId) const
    {
        // findscu with -v writes the received identifiers to standard error, and that stream is
        // what gets parsed below.
        QProcess findscu;
        findscu.start(QStringLiteral("findscu"),
                      {"-v", "-S", "-aec", qEnvironmentVariable("TQ7_TEST_DICOM_AE"), "-k", "QueryRetrieveLevel=IMAGE",
                       "-k", "PatientID=" + patientId, "-k", "StudyInstanceUID", "-k", "SeriesInstanceUID", "-k",
                       "SOPInstanceUID", "-k", "SOPClassUID", "-k", "Modality", "127.0.0.1", QString::number(port_)});
        // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
        // returns a value. After a timeout the output read so far is still parsed.
        EXPECT_TRUE(findscu.waitForFinished(30000));
        std::vector<ArchiveAnswer> answers;
        // Captures the tag and the bracketed value for only these four tags. Any other attribute
        // findscu prints is ignored.
        static const QRegularExpression line(QStringLiteral("\\((0008,0016|0008,0018|0008,0060|0010,0020)\\) \\w\\w \\[([^\\]]*)\\]"));
        for (const QString& block : QString::fromLocal8Bit(findscu.readAllStandardError()).split("Find Response")) {
            ArchiveAnswer a;
            for (auto it = line.globalMatch(block); it.hasNext();) {
                const auto m = it.next();
                // Strips NUL padding and surrounding spaces so the values compare equal to the
                // plain UIDs and IDs.
                const QString value = m.captured(2).remove(QChar(0)).trimmed();
                // The regex admits only four tags, so the final else can only be (0010,0020), the
                // Patient ID.
                if (m.captured(1) == "0008,0016")
                    a.sopClassUid = value;
                else if (m.captured(1) == "0008,0018")
                    a.sopInstanceUid = value;
                else if (m.captured(1) == "0008,0060")
                    a.modality = value;
                else
                    a.patientId = value;
            }
            // Keeps only blocks that carry a SOP Instance UID. A response block without one, such
            // as a final status, adds nothing.
            if (!a.sopInstanceUid.isEmpty())
                answers.push_back(a);
        }
        return answers;
    }

    // What the source should show for the patient: findscu's answers of
    // exactly that Patient ID that pass the journal's tables.
    QSet<QString> Expected(const QString& patientId) const
    {
        // Needs an exact Patient ID match because findscu's listing can include other patients'
        // objects, which the source must not show.
        QSet<QString> uids;
        const auto filter = DemoFilter();
        for (const ArchiveAnswer& a : FindscuListing(patientId))
            if (a.patientId == patientId && filter->Passes(a.sopClassUid, a.modality))
                uids.insert(a.sopInstanceUid);
        return uids;
    }

    // Counts "Association Received" lines in the archive's log. It returns -1 when the log cannot
    // be opened, and the refusal test asserts it is not negative before relying on it.
    static int AssociationsLogged()
    {
        QFile log(qEnvironmentVariable("TQ7_TEST_DICOM_LOG"));
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        return int(log.readAll().count("Association Received"));
    }

    int port_ = 0;
    RecordingPresenter presenter_; // a failed fetch warns; no test waits on a dialog
};

TEST_F(DicomServerTest, CountsAndListsEqualFindscuForEveryQueryShape)
{
    // The loop below runs all 3 x 2 = 6 combinations of query level and fetch mode against this
    // one expected set.
    const QSet<QString> expected = Expected(kPatient);
    // findscu also lists the CR object and other patients' objects, which
    // the source must not show.
    ASSERT_GT(FindscuListing(kPatient).size(), 4U);
    ASSERT_EQ(expected.size(), 3U);
    for (const int level : {0, 1, 2})
        for (const int getAll : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "querylevel " << level << ", getAllObjectsAtOnce " << getAll);
            auto handler = Handler(level, getAll);
            EXPECT_EQ(handler->GetImageCount(kPatient), expected.size());

            images::TKxVirtualTable table;
            table.SetSQL({"SELECT DICOMSERVER, Modality FROM DICOMLIST"});
            // No search items, so the rows follow the patient alone.
            handler->GetDataSet(kPatient, {}, table);
            QSet<QString> listed;
            for (int row = 0; row < table.RecordCount(); ++row) {
                listed.insert(table.Value(row, "SOPInstanceUID"));
                ASSERT_NE(table.Object(row, "KX_DICOMOBJECT"), nullptr);
                EXPECT_EQ(table.Object(row, "KX_DICOMOBJECT")->GetValue(0x0010, 0x0020), kPatient);
                EXPECT_EQ(table.Integer(row, "KX_DICOMHANDLER"), 4);
                // The server column joins AE title, host and port. For example, AE "ARCH" on port
                // 11112 gives "ARCH, localhost: 11112".
                EXPECT_EQ(table.Value(row, "DICOMSERVER"), handler->remoteAe + ", localhost: " + QString::number(port_));
                EXPECT_FALSE(table.Value(row, "Modality").isEmpty());
            }
            EXPECT_EQ(listed, expected);
        }
}

TEST_F(DicomServerTest, ListingByModalityAndByAttribute)
{
    // The per-modality counts 1 + 2 add up to the three expected objects. A CR request returns
    // nothing even though findscu lists a CR object.
    auto handler = Handler();
    handler->ThumbType = images::ttEndastInfo;
    EXPECT_EQ(handler->GetImages(nullptr, kPatient, "PX", false, 3).size(), 1U);
    EXPECT_EQ(handler->GetImages(nullptr, kPatient, "IO", false, 3).size(), 2U);
    EXPECT_EQ(handler->GetImages(nullptr, kPatient, "CR", false, 3).size(), 0U); // hidden by the tables
    // A search of the form "SOPInstanceUID - <uid>" picks out the single object by its attribute.
    const auto one = handler->GetImages(nullptr, kPatient, "SOPInstanceUID - " + kObject111, false, 1);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(dynamic_cast<dicom::DicomImageData&>(*one.front()).GetDcmValue(0x0008, 0x0018), kObject111);
}

TEST_F(DicomServerTest, TableRowsFollowTheSearchItemsOrTheTablesCondition)
{
    auto handler = Handler();
    // One table request: the SQL lines, the search items, and the number of rows expected.
    struct Case {
        QStringList sql;
        QStringList items;
        int rows;
    };
    // Field separator inside a search item.
    const QString sep(QChar(0x00A4));
    // The WHERE clause alone leaves the single PX object. Items whose third field is IO leave the
    // two IO objects. An empty third field leaves all three.
    const Case cases[] = {
        {{"SELECT Modality FROM DICOMLIST", "WHERE Modality = 'PX'"}, {}, 1},
        {{"SELECT Modality FROM DICOMLIST"}, {"8" + sep + "96" + sep + "IO" + sep}, 2},
        {{"SELECT Modality FROM DICOMLIST"}, {"8" + sep + "96" + sep + sep}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.join(' ').toStdString() + " " + c.items.join(',').toStdString());
        images::TKxVirtualTable table;
        table.SetSQL(c.sql);
        handler->GetDataSet(kPatient, c.items, table);
        EXPECT_EQ(table.RecordCount(), c.rows);
    }
}

TEST_F(DicomServerTest, ThumbnailQueryFindsTheObjectFlatAndHierarchically)
{
    // Query levels 0 and 2 both locate the object. The handler and file out-parameters stay
    // untouched, since the answer comes from the query and not from a file.
    for (const int level : {0, 2}) {
        SCOPED_TRACE(level);
        auto handler = Handler(level);
        images::ImageHandler* returned = nullptr;
        QString file;
        const auto found = handler->GetDicomThumbImage(kPatient, kObject111, kStudy1, kSeries11, returned, file);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetValue(0x0008, 0x0018), kObject111);
        EXPECT_EQ(found->GetValue(0x0008, 0x0060), "IO");
        EXPECT_EQ(returned, nullptr);
        EXPECT_TRUE(file.isEmpty());
    }
    // Querylevel 1 asks no unique keys, so no single object can be found.
    images::ImageHandler* returned = nullptr;
    QString file;
    EXPECT_EQ(Handler(1)->GetDicomThumbImage(kPatient, kObject111, kStudy1, kSeries11, returned, file), nullptr);
}

TEST_F(DicomServerTest, PatientIdsThatMatchOthersAreRefusedBeforeAnyRequest)
{
    // Baseline for the association count, so later traffic can be attributed to this test.
    const int before = AssociationsLogged();
    ASSERT_GE(before, 0);
    auto handler = Handler();
    images::TKxVirtualTable table;
    // Covers empty and blank IDs, the * and ? wildcards, and a backslash-separated pair of values.
    // Each of these could match more than one patient.
    for (const QString id : {"", "   ", "*", "1912*", "19121212-121?", "19121212-1212\\20010101-0101"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(handler->GetImageCount(id), dicom::DicomError);
        EXPECT_THROW(handler->GetImages(nullptr, id, "", false, 5), dicom::DicomError);
        EXPECT_THROW(handler->GetDataSet(id, {}, table), dicom::DicomError);
        EXPECT_THROW(handler->GetDicomImage(id, kObject111, kStudy1, kSeries11), dicom::DicomError);
    }
    // Positive control: a real request shows in the archive's log.
    handler->GetImageCount(kPatient);
    const int after = AssociationsLogged();
    EXPECT_GT(after, before);
    // Exactly two new associations across 6 IDs x 4 calls plus one real count. So the 24 refused
    // calls opened none.
    EXPECT_EQ(after - before, 2) << "the count's two queries, nothing for the refused IDs";
}

TEST_F(DicomServerTest, FetchByMoveReturnsTheRequestedObject)
{
    // Checks both the flat and the hierarchical move.
    for (const int level : {0, 2}) {
        SCOPED_TRACE(level);
        auto handler = Handler(level);
        const auto object = handler->GetDicomImage(kPatient, kObject111, kStudy1, kSeries11);
        // On failure the recorded warnings are printed, showing why the move did not deliver.
        ASSERT_NE(object, nullptr) << presenter_.shown.join(' ').toStdString();
        EXPECT_EQ(object->GetValue(0x0008, 0x0018), kObject111);
        EXPECT_EQ(object->GetValue(0x0010, 0x0020), kPatient);
        // A non-empty pixel data element shows the whole object arrived, not only the query
        // answer.
        EXPECT_FALSE(object->GetByteArray(0x7FE0, 0x0010).isEmpty());
    }
}

TEST_F(DicomServerTest, WholeObjectsOfAListComeByOneMoveOrOneEach)
{
    // getAll 0 and 1 both go through. With ThumbType ttHelaBilden each listed image carries its
    // complete data set, including pixel data.
    for (const int getAll : {0, 1}) {
        SCOPED_TRACE(getAll);
        auto handler = Handler(0, getAll);
        handler->ThumbType = images::ttHelaBilden;
        const auto list = handler->GetImages(nullptr, kPatient, "", false, 3);
        QSet<QString> uids;
        for (const auto& image : list) {
            auto& dicomImage = dynamic_cast<dicom::DicomImageData&>(*image);
            uids.insert(dicomImage.GetDcmValue(0x0008, 0x0018));
            EXPECT_FALSE(dicomImage.DataSet()->GetByteArray(0x7FE0, 0x0010).isEmpty());
        }
        EXPECT_EQ(uids, Expected(kPatient));
    }
}

TEST_F(DicomServerTest, CompleteObjectComesInTheAskedTransferSyntax)
{
    auto handler = Handler();
    const auto asArrived = handler->GetCompleteDicomDataSet(kPatient, kObject111, kStudy1, kSeries11);
    ASSERT_NE(asArrived, nullptr);
    // Asks for whichever of 0 or 3 the object did not arrive in, so a conversion really takes
    // place.
    const int other = asArrived->GetTransferSyntax() == 0 ? 3 : 0; // implicit or explicit big endian
    const auto converted = handler->GetCompleteDicomDataSet(kPatient, kObject111, kStudy1, kSeries11, other);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->GetTransferSyntax(), other);
    // Pixel bytes must survive the conversion unchanged.
    EXPECT_EQ(converted->GetByteArray(0x7FE0, 0x0010), asArrived->GetByteArray(0x7FE0, 0x0010));
}

TEST_F(DicomServerTest, FetchByGetReturnsTheRequestedObject)
{
    auto handler = Handler();
    // The same fetch as the move test, but through C-GET. No move destination is involved.
    handler->UseCGet = true;
    const auto object = handler->GetDicomImage(kPatient, kObject111, kStudy1, kSeries11);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetValue(0x0008, 0x0018), kObject111);
}

TEST_F(DicomServerTest, AnotherPatientsObjectIsNeverFetched)
{
    // dcmqrscp ignores the Patient ID of an image-level move and sends the
    // other patient's object; the receiver refuses it.
    RecordingPresenter& presenter = presenter_;
    auto handler = Handler();
    // Study and series are left empty, so the move is image level.
    EXPECT_THROW(handler->GetDicomImage(kPatient, kOtherPatientObject, {}, {}), dicom::DicomError);
    // Exactly one warning is shown for the refused object.
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown.front().contains("belongs to another patient")) << presenter.shown.front().toStdString();
}

TEST_F(DicomServerTest, UnknownMoveDestinationIsAnErrorWithItsStatus)
{
    RecordingPresenter& presenter = presenter_;
    auto handler = Handler();
    // The archive does not know this destination, so the move fails. The warning must carry the
    // status the archive returned.
    handler->localAe = QStringLiteral("NOSUCHAE");
    EXPECT_THROW(handler->GetDicomImage(kPatient, kObject111, kStudy1, kSeries11), dicom::DicomNetworkError);
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown.front().contains("A801")) << presenter.shown.front().toStdString();
}

TEST_F(DicomServerTest, FailureStatusesAndRefusalsAreErrorsNotEmptyLists)
{
    auto handler = Handler();
    // Talks to the archive directly through dicom::Find, bypassing the handler's own checks on the
    // identifier.
    dicom::DicomPeer peer;
    peer.callingAe = QStringLiteral("TQ7TEST");
    peer.calledAe = handler->remoteAe;
    peer.host = QStringLiteral("127.0.0.1");
    peer.port = port_;

    // dcmqrscp refuses an image-level query without the series key.
    IDicomDataSet identifier;
    // An image-level identifier with Patient ID and an empty SOP Instance UID, but no series key.
    identifier.SetValue(0x0008, 0x0052, "IMAGE", true);
    identifier.SetValue(0x0010, 0x0020, kPatient, true);
    identifier.SetValue(0x0008, 0x0018, "", true);
    try {
        // Reaching the next line means no exception was thrown. Any exception other than
        // DicomNetworkError escapes and fails the test.
        dicom::Find(peer, identifier);
        ADD_FAILURE() << "no error";
    } catch (const dicom::DicomNetworkError& e) {
        EXPECT_TRUE(QString(e.what()).contains("C-FIND refused")) << e.what();
    }

    // A called AE title the archive does not know: no association.
    handler->remoteAe = QStringLiteral("WRONGAE");
    try {
        handler->GetImageCount(kPatient);
        ADD_FAILURE() << "no error";
    } catch (const dicom::DicomNetworkError& e) {
        EXPECT_TRUE(QString(e.what()).contains("no association")) << e.what();
    }
}

TEST_F(DicomServerTest, ABusyLocalPortIsAWarningNotACrash)
{
    // Listening on an OS-chosen port keeps that port occupied for the rest of the test, so the
    // handler cannot open it for its move receiver.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::Any));
    auto handler = Handler();
    handler->localport = other.serverPort();
    EXPECT_THROW(handler->GetDicomImage(kPatient, kObject111, kStudy1, kSeries11), dicom::DicomNetworkError);
    ASSERT_EQ(presenter_.shown.size(), 1);
    EXPECT_TRUE(presenter_.shown.front().contains("cannot be opened")) << presenter_.shown.front().toStdString();
}

TEST_F(DicomServerTest, ASilentServerEndsInAnErrorWithinItsTimeouts)
{
    // A listening socket that accepts connections (the kernel does) and
    // never answers.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    // Port 0, so the kernel picks a free port at bind. getsockname then reads that port back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    auto handler = Handler();
    handler->port = ntohs(address.sin_port);
    // One-second timeouts for connect, association and message. A 4000 ms bound leaves room for
    // more than one of them to expire.
    handler->ConnectTimeout = 1;
    handler->AssociationTimeout = 1;
    handler->MessageTimeout = 1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(handler->GetImageCount(kPatient), dicom::DicomNetworkError);
    EXPECT_LT(timer.elapsed(), 4000);
    close(listener);
}

TEST_F(DicomServerTest, PathLikeUidsAreNeverRequested)
{
    // Patient 20020202-0202 is used for the case where an answer's UIDs are not valid. The call
    // must fail with "no valid UID" and create nothing at /tmp/tq7-evil.
    auto handler = Handler();
    handler->ThumbType = images::ttHelaBilden;
    try {
        handler->GetImages(nullptr, "20020202-0202", "", false, 1);
        ADD_FAILURE() << "no error";
    } catch (const dicom::DicomError& e) {
        EXPECT_TRUE(QString(e.what()).contains("no valid UID")) << e.what();
    }
    EXPECT_FALSE(QFile::exists("/tmp/tq7-evil"));
}

TEST_F(DicomServerTest, StoreSendsTheObjectAndDeleteIsRefused)
{
    // Builds a fresh object with a new UID. Its study and series UIDs are derived from it with
    // suffixes .1 and .2, so they cannot collide with the demo objects.
    dicomtest::ObjectFolder folder;
    const QString uid = dicom::NewUid();
    const QString file = MakeObject(folder, "new.dcm", {
        QStringLiteral("(0008,0016) UI [%1]").arg(kIoClass),
        QStringLiteral("(0008,0018) UI [%1]").arg(uid),
        QStringLiteral("(0008,0060) CS [IO]"),
        QStringLiteral("(0010,0020) LO [30030303-0303]"),
        QStringLiteral("(0020,000d) UI [%1.1]").arg(uid),
        QStringLiteral("(0020,000e) UI [%1.2]").arg(uid)});
    IDicomDataSet object;
    object.LoadFile(file);
    auto handler = Handler();
    handler->StoreDataSet(object, -1);
    // Confirms the store through findscu rather than the handler. The archive must list exactly
    // the new UID for that Patient ID.
    EXPECT_EQ(Expected("30030303-0303"), QSet<QString>{uid});

    QString error;
    // Deletion is refused, and it must be reported through the error text rather than silently.
    EXPECT_FALSE(handler->DeleteOnServer(error));
    EXPECT_FALSE(error.isEmpty());
}

// The receiver alone: while a move is outstanding it keeps only the
// requested object of the asked patient; a stray sender gets a refusal.
class MoveReceiverTest : public DicomServerTest {
protected:
    // Sends a file with calling AE TQ7ARCHIVE to the receiver's AE TQ7RECV and returns storescu's
    // exit code. The callers here do not check it; they read the receiver's refusals instead.
    int Send(const QString& file, int port) const
    {
        QProcess storescu;
        storescu.start("storescu", {"-aet", "TQ7ARCHIVE", "-aec", "TQ7RECV", "127.0.0.1", QString::number(port), file});
        EXPECT_TRUE(storescu.waitForFinished(30000));
        return storescu.exitCode();
    }

    // A minimal IO object carrying only class, instance UID and Patient ID, enough for the
    // receiver to judge it.
    QString Object(dicomtest::ObjectFolder& folder, const QString& name, const QString& uid, const QString& patient)
    {
        return MakeObject(folder, name, {
            QStringLiteral("(0008,0016) UI [%1]").arg(kIoClass), QStringLiteral("(0008,0018) UI [%1]").arg(uid),
            QStringLiteral("(0010,0020) LO [%1]").arg(patient)});
    }
};

// stray has a UID that was not requested, otherPatient has the wanted UID under another patient,
// and good matches both.
TEST_F(MoveReceiverTest, KeepsOnlyRequestedObjectsOfTheAskedPatient)
{
    dicomtest::ObjectFolder folder;
    const QString wanted = dicom::NewUid();
    const QString stray = Object(folder, "stray.dcm", dicom::NewUid(), kPatient);
    const QString otherPatient = Object(folder, "other.dcm", wanted, "20010101-0101");
    const QString good = Object(folder, "good.dcm", wanted, kPatient);

    const int port = qEnvironmentVariableIntValue("TQ7_TEST_DICOM_MOVE_PORT");
    // Listens on the same port the handler uses as its move destination.
    dicom::MoveReceiver receiver("TQ7RECV", port);
    // Opens the outstanding move: the peer host, the wanted UIDs and the patient they must belong
    // to.
    receiver.Begin("127.0.0.1", {{wanted}, kPatient});
    Send(stray, port);
    Send(otherPatient, port);
    // The stray and the other-patient object are both refused before the good one is sent.
    EXPECT_EQ(receiver.Refusals().size(), 2);
    Send(good, port); // positive control
    // End closes the outstanding move and returns only what was kept.
    const dicom::DataSetList kept = receiver.End();
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept.front()->GetValue(0x0008, 0x0018), wanted);
    EXPECT_EQ(kept.front()->GetValue(0x0010, 0x0020), kPatient);

    // No move outstanding: even the requested object is refused.
    Send(good, port);
    EXPECT_EQ(receiver.Refusals().size(), 3);
    EXPECT_TRUE(receiver.Refusals().last().contains("no move was outstanding")) << receiver.Refusals().last().toStdString();
}

} // namespace
