// On X11: the floater on the demo site with its DICOM folder source and an
// archive of the test's own (DCMTK's dcmqrscp). q7sim shows the patient; the
// "Dicom" tile and the modality tiles count what findscu lists plus the
// folder, with icons; a menu click opens the object in the editor; a
// hand-over while it is open does not bring the floater down; with the
// archive stopped its warning comes within the time limit and the folder
// still counts.

#include "FloaterSite.h"
#include "tools/demo-data/DemoDicom.h"
#include "tools/q7sim/Q7SimProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

using floater_test::FloaterSite;

namespace {

int FreePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A dcmqrscp of this test alone, so that stopping it disturbs no other test.
class Archive {
public:
    static constexpr const char* kAe = "TQ7X11ARCHIVE";

    Archive(const QString& moveAe, int movePort) : port_(FreePort())
    {
        QDir().mkpath(dir_.filePath("db"));
        QFile cfg(dir_.filePath("dcmqrscp.cfg"));
        if (!cfg.open(QIODevice::WriteOnly))
            return;
        cfg.write(QStringLiteral("NetworkTCPPort = %1\nMaxPDUSize = 16384\nMaxAssociations = 16\n"
                                 "HostTable BEGIN\nfloater = (%2, localhost, %3)\nHostTable END\n"
                                 "VendorTable BEGIN\nVendorTable END\n"
                                 "AETable BEGIN\n%4 %5 RW (200, 64mb) ANY\nAETable END\n")
                      .arg(port_)
                      .arg(moveAe)
                      .arg(movePort)
                      .arg(QLatin1String(kAe), dir_.filePath("db"))
                      .toUtf8());
        cfg.close();
        QStringList command = {"dcmqrscp", "-c", dir_.filePath("dcmqrscp.cfg")};
        if (::getuid() == 0) {
            // As the test script runs it: never as root.
            QProcess::execute("chown", {"-R", "nobody:nogroup", dir_.path()});
            command = QStringList{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"} + command;
        }
        process_.start(command.takeFirst(), command);
        for (int i = 0; i < 100; ++i) {
            if (QProcess::execute("echoscu", {"-aec", kAe, "127.0.0.1", QString::number(port_)}) == 0) {
                running_ = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    ~Archive() { Stop(); }

    bool Running() const { return running_; }
    int Port() const { return port_; }
    bool Send(const QString& folder) const
    {
        return QProcess::execute("dcmsend", {"-aec", kAe, "-nuc", "+sd", "127.0.0.1", QString::number(port_), folder}) ==
               0;
    }
    void Stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(2000);
            }
        }
        running_ = false;
    }
    // SOP class (dcmqrscp leaves it out) and modality of each object of the
    // patient, as findscu lists them.
    std::vector<std::pair<QString, QString>> Findscu(const QString& patientId) const
    {
        QProcess findscu;
        findscu.start("findscu", {"-v", "-S", "-aec", kAe, "-k", "QueryRetrieveLevel=IMAGE", "-k", "PatientID=" + patientId,
                                  "-k", "StudyInstanceUID", "-k", "SeriesInstanceUID", "-k", "SOPInstanceUID", "-k",
                                  "SOPClassUID", "-k", "Modality", "127.0.0.1", QString::number(port_)});
        findscu.waitForFinished(30000);
        std::vector<std::pair<QString, QString>> objects;
        static const QRegularExpression line(QStringLiteral("\\((0008,0016|0008,0060|0010,0020)\\) \\w\\w \\[([^\\]]*)\\]"));
        for (const QString& block : QString::fromLocal8Bit(findscu.readAllStandardError()).split("Find Response")) {
            QString cls, modality, id;
            for (auto it = line.globalMatch(block); it.hasNext();) {
                const auto m = it.next();
                const QString value = m.captured(2).remove(QChar(0)).trimmed();
                (m.captured(1) == "0008,0016" ? cls : m.captured(1) == "0008,0060" ? modality : id) = value;
            }
            if (id == patientId && !modality.isEmpty())
                objects.emplace_back(cls, modality);
        }
        return objects;
    }

private:
    QTemporaryDir dir_;
    int port_;
    QProcess process_;
    bool running_ = false;
};

struct SiteTables {
    QString personnr, name;
    QSet<QString> sopClasses, modalities;
};

SiteTables ReadSite(const QString& journal, const QString& archiveRow)
{
    SiteTables t;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "dicom-x11");
        db.setDatabaseName(journal);
        if (db.open()) {
            QSqlQuery q(db);
            // The patient with a sub-folder in the site's DICOM folder.
            q.exec("SELECT DICOMDIR FROM DICOMDIRS");
            const QStringList folders =
                q.next() ? QDir(q.value(0).toString()).entryList(QDir::Dirs | QDir::NoDotAndDotDot) : QStringList();
            q.prepare("SELECT PERSONNR, F_RNAMN || ' ' || EFTERNAMN FROM KUNDER WHERE PERSONNR = ?");
            q.addBindValue(folders.value(0));
            if (q.exec() && q.next())
                t = {q.value(0).toString(), q.value(1).toString(), {}, {}};
            q.exec("SELECT SOPCLASSUID FROM DICOMSOPCLASSES");
            while (q.next())
                t.sopClasses.insert(q.value(0).toString());
            q.exec("SELECT MODALITY FROM DICOMMODALITIES");
            while (q.next())
                t.modalities.insert(q.value(0).toString());
            if (!q.exec(archiveRow))
                t.personnr.clear();
        }
    }
    QSqlDatabase::removeDatabase("dicom-x11");
    return t;
}

QJsonObject TileNamed(const QJsonObject& state, const QString& title)
{
    for (const QJsonValue& t : state["modalityTiles"].toArray())
        if (t.toObject()["title"].toString() == title)
            return t.toObject();
    return {};
}

bool WaitForWindow(FloaterSite& site, const QString& name, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (site.run("xdotool", {"search", "--name", name}) == 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

TEST(DicomX11Test, ModalityRowFromFolderAndArchiveOpensObjectsAndSurvivesTheArchiveStopping)
{
    FloaterSite site(qEnvironmentVariable("TQ7_TEST_DISPLAY"));
    if (!site.ok())
        GTEST_SKIP() << "TQ7_TEST_DISPLAY is not set (scripts/test.sh starts Xvfb)";
    if (QProcess::execute("sh", {"-c", "command -v dcmqrscp >/dev/null"}) != 0)
        GTEST_SKIP() << "dcmqrscp is not installed";
    ASSERT_TRUE(site.makeDemoSite());

    const QString moveAe = QStringLiteral("TQ7X11FLOATER");
    const int movePort = FreePort();
    Archive archive(moveAe, movePort);
    ASSERT_TRUE(archive.Running());
    const SiteTables tables = ReadSite(
        site.path("site/journal.sqlite"),
        QStringLiteral("INSERT INTO DICOMSERVERS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE, INCLUDEINMOVE,"
                       " DOSTORE, REMOTEAE, SERVERADDRESS, SERVERPORT, LOCALPORT, TAG_QUERYLEVEL, GETOBJEKTAS)"
                       " VALUES (1, 0, 'Arkiv', 'T', 0, 'T', 'F', '%1', 'localhost', %2, %3, 0, 0)")
            .arg(QLatin1String(Archive::kAe))
            .arg(archive.Port())
            .arg(movePort));
    ASSERT_FALSE(tables.personnr.isEmpty());
    site.writeSetting("DICOMSettings", "DICOMLocalAE", moveAe.toStdString());

    // The archive holds the patient's own study (other UIDs than the folder's).
    QTemporaryDir outgoing;
    QString error;
    ASSERT_TRUE(demo::WriteDemoDicomObjects(outgoing.path(), {77, tables.personnr, "X11^Test", demo::DemoDicomStudy()},
                                            &error));
    ASSERT_TRUE(archive.Send(outgoing.path()));

    // What must show: findscu's answers plus the folder's objects, both
    // through the site's tables.
    QMap<QString, int> expected, folderOnly;
    for (const auto& [cls, modality] : archive.Findscu(tables.personnr))
        // An answer without its class is judged by its modality, as the sources do.
        if ((cls.isEmpty() || tables.sopClasses.contains(cls)) && tables.modalities.contains(modality))
            ++expected[modality];
    ASSERT_FALSE(expected.isEmpty());
    for (const demo::DemoDicomObject& o : demo::DemoDicomStudy())
        if (tables.sopClasses.contains(o.sopClassUid) && tables.modalities.contains(o.modality)) {
            ++expected[o.modality];
            ++folderOnly[o.modality];
        }
    ASSERT_FALSE(expected.contains("CR"));
    int total = 0;
    QJsonObject expectedJson, folderJson;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        expectedJson[it.key()] = it.value();
        total += it.value();
    }
    for (auto it = folderOnly.cbegin(); it != folderOnly.cend(); ++it)
        folderJson[it.key()] = it.value();

    const std::string tag = std::to_string(::getpid());
    const std::string title = "Q7 dicom " + tag;
    site.writeSetting("Q7-Floater", "Q7WindowTitle", title);
    site.writeSetting("Q7-Floater", "AskIfNotPatFound", "0");
    for (const char* key : {"TidBokSearchString", "EkonomiSearchString", "RemissSearchString"})
        site.writeSetting("Q7-Floater", key, "no dialog " + tag);
    site.writeSetting("DicomBildEditor", "WindowStateMaximized", "0");
    q7sim::Q7SimProcess q7(FloaterSite::binary("tools/q7sim/q7sim").toStdString(),
                           qEnvironmentVariable("TQ7_TEST_DISPLAY").toStdString());
    ASSERT_TRUE(q7.running());
    ASSERT_TRUE(q7.send("q7 " + title + "\nchild doc mdi Q7Doc Patient\nchild pnr doc Edit " +
                        tables.personnr.toStdString() + "\n"));
    ASSERT_TRUE(q7.sync());

    ASSERT_TRUE(site.startFloater());
    ASSERT_TRUE(site.waitForState(
        [&](const QJsonObject& s) { return s["dicom"].toObject()["modalities"].toObject() == expectedJson; }, 30000))
        << QJsonDocument(site.state()).toJson().constData();
    QJsonObject state = site.state();
    EXPECT_EQ(state["patientLabel"].toString(), tables.name);
    EXPECT_EQ(state["tiles"].toArray()[5].toObject()["caption"].toString(), QString::number(total));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(TileNamed(state, it.key())["menuIcons"].toInt(), it.value()) << it.key().toStdString();

    // The first item of the PX tile's menu opens in the editor.
    const QJsonObject px = TileNamed(state, "PX");
    ASSERT_FALSE(px.isEmpty());
    ASSERT_TRUE(site.chooseFirstMenuItem(px["x"].toInt() + 20, 64 + 35 + 20));
    ASSERT_TRUE(WaitForWindow(site, "^Redigera bild$", 20000)) << "no editor opened";
    QThread::msleep(1500); // let it paint
    EXPECT_EQ(site.run("import", {"-window", "root", QStringLiteral(TQ7_BINARY_DIR "/tests/app/floater/dicom-x11.png")}),
              0);

    // A hand-over while it is open: looked up, and everything stays.
    EXPECT_EQ(site.run(FloaterSite::binary("app/q7floater"), {tables.personnr}), 0);
    QThread::msleep(2500);
    EXPECT_EQ(site.floaterProcess().state(), QProcess::Running);
    EXPECT_EQ(site.run("xdotool", {"search", "--name", "^Redigera bild$"}), 0);
    EXPECT_EQ(site.run("xdotool", {"search", "--name", "^Redigera bild$", "windowfocus", "key", "Escape"}), 0);
    QElapsedTimer closing;
    closing.start();
    while (site.run("xdotool", {"search", "--name", "^Redigera bild$"}) == 0 && closing.elapsed() < 5000)
        QThread::msleep(100);
    EXPECT_NE(site.run("xdotool", {"search", "--name", "^Redigera bild$"}), 0) << "Esc did not close the editor";

    // The archive stops; the next lookup tells it within the time limit and
    // the folder still counts.
    archive.Stop();
    QElapsedTimer warned;
    warned.start();
    EXPECT_EQ(site.run(FloaterSite::binary("app/q7floater"), {tables.personnr}), 0);
    // The toolkit shows warnings in a box titled "Information".
    ASSERT_TRUE(WaitForWindow(site, "^Information$", 15000)) << "no warning for the stopped archive";
    const qint64 warningMs = warned.elapsed();
    std::cout << "warning after " << warningMs << " ms" << std::endl;
    EXPECT_LT(warningMs, 10000);
    // Return on the box answers it. The box may close on the key press, so
    // xdotool can fail on the release: the box being gone is the answer.
    bool answered = false;
    for (int i = 0; i < 20 && !answered; ++i) {
        QProcess search;
        search.setProcessEnvironment(site.environment());
        search.start("xdotool", {"search", "--onlyvisible", "--name", "^Information$"});
        search.waitForFinished(5000);
        const QStringList ids = QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        answered = search.exitCode() != 0 || ids.isEmpty();
        if (!answered) {
            site.run("xdotool", {"windowfocus", "--sync", ids.first(), "key", "--window", ids.first(), "Return"});
            QThread::msleep(300);
        }
    }
    EXPECT_TRUE(answered);
    ASSERT_TRUE(site.waitForState(
        [&](const QJsonObject& s) { return s["dicom"].toObject()["modalities"].toObject() == folderJson; }, 15000))
        << QJsonDocument(site.state()).toJson().constData();
    state = site.state();
    const QJsonArray sources = state["dicom"].toObject()["sources"].toArray();
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].toObject()["name"].toString(), "Arkiv");
    EXPECT_FALSE(sources[0].toObject()["error"].toString().isEmpty());
    EXPECT_EQ(sources[1].toObject()["count"].toInt(), folderOnly.value("IO") + folderOnly.value("PX"));
    // Told once in this lookup, even though both the count and the list asked.
    QThread::msleep(1000);
    EXPECT_NE(site.run("xdotool", {"search", "--name", "^Information$"}), 0);
    EXPECT_EQ(site.floaterProcess().state(), QProcess::Running);

    site.floaterProcess().terminate();
    site.floaterProcess().waitForFinished(5000);
    q7.quit();
}
