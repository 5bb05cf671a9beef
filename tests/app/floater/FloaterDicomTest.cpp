// The floater's DICOM row on a journal with a DICOM folder source and a
// server that is down: counts per modality with icons, one warning per
// lookup, the state snapshot, only the named patient's objects, opening an
// object in the editor and a lookup while it is open.

#include "app/database/JournalSchema.h"
#include "app/floater/CountTile.h"
#include "app/floater/FloaterDicom.h"
#include "app/floater/FloaterLookup.h"
#include "app/floater/PictureEditorOpener.h"
#include "app/floater/TQ7FloaterFrmOrvana.h"
#include "editor/window/BildEditorForm3.h"
#include "images/Placeholders.h"
#include "images/StretchDraw.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/SqlConnections.h"
#include "tools/demo-data/DemoDicom.h"
#include "tests/support/RecordingPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace floater;

namespace {

// Builds a scratch journal and settings store, then drives the floater's DICOM row through real
// lookups. SetUp fills the journal with two SOP classes, the IO and PX modalities, a folder source
// and a server source whose port has no listener, and two patients, and writes demo DICOM objects
// into the first patient's sub-folder. The floater window, the editor opener and FloaterDicom are
// wired so that a menu click reaches the opener and the window's lookup asks FloaterDicom. Each
// test calls LookupPatient and then reads tiles, menus, the state snapshot and the warnings the
// presenter recorded.
const QString kPatient = QStringLiteral("19121212-1212");
// This patient gets no sub-folder in the DICOM folder, so a lookup of it finds no objects there.
const QString kOther = QStringLiteral("20010101-0101");

using testsupport::RecordingPresenter;

class FloaterDicomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Both registry roots are files inside the temporary directory, and setRegistry makes them
        // the process-wide store until TearDown sets it back to null.
        registry_ = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir_.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir_.filePath("machine.reg").toStdString()}});
        toolkit::setRegistry(registry_.get());
        journal_ = QSqlDatabase::addDatabase("QSQLITE", "floater-dicom");
        journal_.setDatabaseName(dir_.filePath("journal.sqlite"));
        ASSERT_TRUE(journal_.open());
        QString error;
        // The schema statements are chosen for the connection's SQL dialect, so the same tables
        // are built on SQLite here.
        ASSERT_TRUE(app::CreateTables(journal_, app::JournalSchemaStatements(toolkit::DialectOf(journal_)), &error));
        // A port is taken by listening and then closed again, so nothing answers there and the
        // server source "Nere" is certain to fail to connect.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const int closedPort = probe.serverPort();
        probe.close();
        for (const QString& sql : {
                 // The server gets SORTIX 1 and the folder SORTIX 2, which gives the source order
                 // Nere then Mapp that the snapshot checks expect. The tables list only IO and PX,
                 // so any CR object is left out.
                 QStringLiteral("INSERT INTO DICOMSOPCLASSES (LOPNR, SOPCLASSUID) VALUES (1, '1.2.840.10008.5.1.4.1.1.1.3'),"
                                " (2, '1.2.840.10008.5.1.4.1.1.1.1')"),
                 QStringLiteral("INSERT INTO DICOMMODALITIES (LOPNR, MODALITY) VALUES (1, 'IO'), (2, 'PX')"),
                 QStringLiteral("INSERT INTO DICOMDIRS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE, INCLUDEINMOVE,"
                                " DOSTORE, DICOMDIR, SUBDIRSSTYLE) VALUES (1, 2, 'Mapp', 'T', 0, 'T', 'F', '%1', 1)")
                     .arg(dir_.filePath("dicom")),
                 QStringLiteral("INSERT INTO DICOMSERVERS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE,"
                                " INCLUDEINMOVE, DOSTORE, REMOTEAE, SERVERADDRESS, SERVERPORT, LOCALPORT)"
                                " VALUES (1, 1, 'Nere', 'T', 0, 'F', 'F', 'DOWN', 'localhost', %1, 0)")
                     .arg(closedPort),
                 QStringLiteral("INSERT INTO KUNDER (PATIENTNR, PERSONNR, F_RNAMN, EFTERNAMN, PATLOCKED) VALUES"
                                " (1, '%1', 'Tolvan', 'Tolvansson', 'F'), (2, '%2', 'Nolla', 'Nollsson', 'F')")
                     .arg(kPatient, kOther)}) {
            QSqlQuery q(journal_);
            ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        }
        // With SUBDIRSSTYLE 1 the folder source looks under a sub-folder named by the personal
        // number. The tests expect this study to give three IO objects and one PX object that the
        // tables accept.
        ASSERT_TRUE(demo::WriteDemoDicomObjects(dir_.filePath("dicom/" + kPatient),
                                                {3, kPatient, "Tolvansson^Tolvan", demo::DemoDicomStudy()}, &error));

        switches_.AllowFloaterReadPics = true;
        switches_.dicomEnabled = true;
        window_ = std::make_unique<TQ7FloaterFrmOrvana>(nullptr, QStringList{});
        opener_ = std::make_unique<PictureEditorOpener>(FloaterEditorFactory(journal_));
        // The open callback hands each image factory to the opener, so the test can find the
        // editor through opener_->openEditor().
        dicom_ = std::make_unique<FloaterDicom>(
            journal_, switches_, FloaterEditorFactory(journal_),
            [this](std::function<std::unique_ptr<images::KxImageData>()> make) { opener_->openImage(std::move(make)); });
        // The lookup must have the journal and the DICOM manager before any LookupPatient call, or
        // it has no source to count from.
        lookup().setJournal(journal_, switches_);
        lookup().setDicomManager(dicom_.get());
        window_->show();
    }

    void TearDown() override
    {
        // The window goes first because its lookup holds a raw pointer to dicom_. The database
        // handle is dropped before removeDatabase so that no connection is still in use when it is
        // removed.
        window_.reset();
        dicom_.reset();
        opener_.reset();
        journal_.close();
        journal_ = QSqlDatabase();
        QSqlDatabase::removeDatabase("floater-dicom");
        toolkit::setRegistry(nullptr);
    }

    FloaterLookup& lookup() { return window_->floaterLookup(); }
    int warnings() const
    {
        // Counts the recorded messages that carry the connection-failure text. presenter_ is
        // constructed before the window and destroyed after it.
        return int(presenter_.shown.filter(QStringLiteral("Det gick inte att ansluta till DICOM-servern")).size());
    }

    QTemporaryDir dir_;
    std::unique_ptr<toolkit::FileRegistry> registry_;
    RecordingPresenter presenter_;
    QSqlDatabase journal_;
    app::SiteSwitches switches_;
    std::unique_ptr<TQ7FloaterFrmOrvana> window_;
    std::unique_ptr<PictureEditorOpener> opener_;
    std::unique_ptr<FloaterDicom> dicom_;
};

TEST_F(FloaterDicomTest, ModalityRowCountsWithIconsAndTheDownServerIsToldOncePerLookup)
{
    lookup().LookupPatient(kPatient.toStdString(), true);
    // 4 is the folder's 3 IO plus 1 PX objects. The failed server adds nothing.
    EXPECT_EQ(window_->countLabel(), "Antal bilder: 4");
    EXPECT_EQ(window_->tile(5)->caption(), "4");
    ASSERT_TRUE(window_->modalityRowVisible());
    CountTile* io = window_->modalityTile("IO");
    CountTile* px = window_->modalityTile("PX");
    ASSERT_TRUE(io && px);
    EXPECT_EQ(window_->modalityTile("CR"), nullptr) << "the tables leave CR out";
    EXPECT_EQ(io->caption(), "3");
    EXPECT_EQ(px->caption(), "1");
    ASSERT_EQ(io->menu()->actions().size(), 3);
    for (const QAction* item : io->menu()->actions()) {
        EXPECT_FALSE(item->icon().isNull());
        EXPECT_EQ(item->icon().pixmap(16, 16).size(), QSize(16, 16));
        // Each tooltip is the object's instance UID, and the demo objects use the 2.25 root.
        EXPECT_TRUE(item->toolTip().startsWith("2.25.")) << item->toolTip().toStdString();
    }
    // One warning, although both the count and the list asked the server.
    EXPECT_EQ(warnings(), 1) << "count and list both asked the server";

    const QJsonObject state = window_->stateSnapshot()["dicom"].toObject();
    EXPECT_TRUE(state["enabled"].toBool());
    EXPECT_EQ(state["modalities"].toObject(), (QJsonObject{{"IO", 3}, {"PX", 1}}));
    const QJsonArray sources = state["sources"].toArray();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].toObject()["name"].toString(), "Nere");
    // -1 marks a source that could not be asked, which is different from 0 objects.
    EXPECT_EQ(sources[0].toObject()["count"].toInt(), -1);
    EXPECT_FALSE(sources[0].toObject()["error"].toString().isEmpty());
    EXPECT_EQ(sources[1].toObject()["name"].toString(), "Mapp");
    EXPECT_EQ(sources[1].toObject()["count"].toInt(), 4);
    const QJsonArray tiles = window_->stateSnapshot()["modalityTiles"].toArray();
    ASSERT_EQ(tiles.size(), 2);
    for (const QJsonValue& tile : tiles)
        EXPECT_EQ(tile.toObject()["menuIcons"].toInt(), tile.toObject()["title"] == "IO" ? 3 : 1);

    // The warning is suppressed only within a single lookup, so a second lookup adds a second one.
    lookup().LookupPatient(kPatient.toStdString(), true);
    EXPECT_EQ(warnings(), 2) << "the next lookup tells it again";
}

TEST_F(FloaterDicomTest, TheNextPatientNeverSeesTheFirstOnesObjects)
{
    lookup().LookupPatient(kPatient.toStdString(), true);
    ASSERT_NE(window_->modalityTile("IO"), nullptr);
    // The modality row and its tiles are rebuilt for the new patient and not kept from the last
    // one.
    lookup().LookupPatient(kOther.toStdString(), true);
    EXPECT_EQ(window_->patientLabel(), "Nolla Nollsson");
    EXPECT_EQ(window_->countLabel(), "Antal bilder: 0");
    EXPECT_FALSE(window_->modalityRowVisible());
    EXPECT_EQ(window_->modalityTile("IO"), nullptr);
    EXPECT_EQ(window_->modalityTile("PX"), nullptr);
    EXPECT_EQ(window_->stateSnapshot()["dicom"].toObject()["modalities"].toObject(), QJsonObject());
}

TEST_F(FloaterDicomTest, UseOnlyDicomSkipsStoredPicturesAndHidesTheCategoryRow)
{
    switches_.useOnlyDicom = true;
    // The switches are passed in again so that the lookup sees useOnlyDicom.
    lookup().setJournal(journal_, switches_);
    window_->hideCategoryRow();
    lookup().LookupPatient(kPatient.toStdString(), true);
    EXPECT_EQ(window_->countLabel(), "Antal bilder: 4");
    for (const QJsonValue& tile : window_->stateSnapshot()["tiles"].toArray())
        EXPECT_FALSE(tile.toObject()["visible"].toBool());
    ASSERT_TRUE(window_->modalityRowVisible());
    EXPECT_EQ(window_->modalityTile("IO")->caption(), "3");
    EXPECT_TRUE(window_->stateSnapshot()["dicom"].toObject()["useOnlyDicom"].toBool());
}

TEST_F(FloaterDicomTest, AClickOpensTheObjectAndALookupWhileItIsOpenFreesNothingItShows)
{
    lookup().LookupPatient(kPatient.toStdString(), true);
    CountTile* px = window_->modalityTile("PX");
    ASSERT_NE(px, nullptr);
    bool checked = false;
    // The poll runs from whichever event loop is active, including one the editor may run before
    // trigger() returns. The checked flag makes its body run only once.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<editor::TBildEditorForm3*>(opener_->openEditor());
        if (!editor || !editor->isVisible() || checked)
            return;
        checked = true;
        // The PX object is 241 wide and 120 high.
        EXPECT_EQ(editor->WorkingBitmap().size(), QSize(241, 120));
        // A deep copy, so that a change to the editor's bitmap during the rebuild would show in
        // the comparison.
        const QImage before = editor->WorkingBitmap().copy();
        // A hand-over looks up another patient, then the first again: the
        // modality row and its menus are rebuilt under the open editor.
        lookup().LookupPatient(kOther.toStdString(), false);
        lookup().LookupPatient(kPatient.toStdString(), false);
        QApplication::processEvents();
        // The same editor stays open: the rebuilt menus neither close nor replace it.
        EXPECT_EQ(opener_->openEditor(), editor);
        EXPECT_EQ(editor->WorkingBitmap(), before);
        // Closing the editor clears openEditor(), which ends the wait below.
        editor->reject();
    });
    poll.start(20);
    px->menu()->actions().at(0)->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return checked && !opener_->openEditor(); }, 20000));
    EXPECT_TRUE(checked);
    poll.stop();
    // After the editor closes, the last lookup of kPatient has left its PX tile in place.
    EXPECT_NE(window_->modalityTile("PX"), nullptr);
}

} // namespace

namespace {

TEST_F(FloaterDicomTest, AHostileObjectInTheFolderShowsItsPlaceholderInTheMenu)
{
    // An intra-oral object whose header claims 65535 x 65535 pixels that are
    // not there.
    const QString folder = dir_.filePath("dicom/" + kPatient);
    // The first object by name serves as the template, so the copy is a valid file before its
    // header is changed.
    const QString source = QDir(folder).entryList({"*.dcm"}, QDir::Files, QDir::Name).first();
    const QString hostile = QDir(folder).filePath("hostile.dcm");
    ASSERT_TRUE(QFile::copy(QDir(folder).filePath(source), hostile));
    // -nb writes no backup file. The copy gets a new instance UID, so it is a distinct fourth IO
    // object, and it keeps a SOP class and modality that the tables accept.
    ASSERT_EQ(QProcess::execute("dcmodify", {"-nb", "-m", "(0028,0010)=65535", "-m", "(0028,0011)=65535", "-m",
                                             "(0008,0018)=1.2.3.999", "-m", "(0008,0060)=IO",
                                             "-m", "(0008,0016)=1.2.840.10008.5.1.4.1.1.1.3", hostile}),
              0);
    lookup().LookupPatient(kPatient.toStdString(), true);
    ASSERT_NE(window_->modalityTile("IO"), nullptr);
    // 4 is the three original IO objects plus the hostile one, which is still listed even though
    // its pixels cannot be read.
    EXPECT_EQ(window_->modalityTile("IO")->caption(), "4");
    QAction* hostileItem = nullptr;
    for (QAction* item : window_->modalityTile("IO")->menu()->actions()) {
        EXPECT_FALSE(item->icon().isNull());
        if (item->toolTip() == "1.2.3.999")
            hostileItem = item;
    }
    ASSERT_NE(hostileItem, nullptr) << "the hostile object is listed";
    // Its icon is the no-preview picture, not a rendering.
    QImage placeholder;
    // The expected icon is built the same way a preview icon would be: the no-preview picture
    // stretched onto a black 16x16 image with the halftone draw. The comparison is made in RGB888
    // so that format differences do not count.
    images::DrawNoPreviewPlaceholder(placeholder, false);
    QImage expected(16, 16, QImage::Format_RGB888);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        images::StretchDrawHalftone(painter, expected.rect(), placeholder);
    }
    EXPECT_EQ(hostileItem->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB888), expected);
}

} // namespace
