// One floater lookup of a patient with DICOM objects: with DICOM off, with a
// folder source of 20 objects, and with that folder plus an archive holding
// 20 more (when TQ7_TEST_DICOM_PORT names a running dcmqrscp; run through
// bench/lookup/run-dicom.sh). Then the thumbnails of the folder's 20-object
// study (1000 x 1300, 16-bit, uncompressed), in process CPU time.

#include "app/database/JournalSchema.h"
#include "app/floater/FloaterDicom.h"
#include "app/floater/FloaterLookup.h"
#include "app/floater/TQ7FloaterFrmOrvana.h"
#include "dicom/ImageManager.h"
#include "images/ThumbDicom.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"
#include "toolkit/db/SqlConnections.h"
#include "tools/demo-data/DemoDicom.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

// The same number is the patient's personal number in the journal, the folder name under dicom/
// and the key every lookup passes.
const QString kPatient = QStringLiteral("19300101-2020");

// No dialog may wait for a click during a measurement; one that is shown
// ends the run.
class FailingPresenter : public toolkit::DialogPresenter {
public:
    // Prints the dialog's text to stderr and aborts, so a dialog that would otherwise wait for a
    // click fails the run at once.
    int show(toolkit::DialogKind, const QString&, const QString& text, const QStringList&) override
    {
        std::fprintf(stderr, "dialog: %s\n", qPrintable(text));
        std::abort();
    }
    // Balloons don't wait for input, so they are ignored and the measurement goes on.
    void balloon(const QString&, const QString&, QWidget*, const QPoint&) override {}
};

// Twenty objects in four groups of five: i / 5 picks the group (first field 1 to 4, string suffix
// 10 to 13), i % 5 the place in it (1 to 5); for example, i = 7 gives group 2, place 3, suffix 11.
std::vector<demo::DemoDicomObject> Study20()
{
    std::vector<demo::DemoDicomObject> objects;
    for (int i = 0; i < 20; ++i)
        objects.push_back({1 + i / 5, 1, 1 + i % 5, QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3"), QStringLiteral("IO"),
                           QStringLiteral("202401%1").arg(10 + i / 5), QStringLiteral("Status"), 1300, 1000, 12});
    return objects;
}

// Shared set-up for both benchmarks; any failing step returns early, so ok is true only when every
// step succeeded, and archive only when the archive copy was also sent.
struct Site {
    QTemporaryDir dir;
    std::unique_ptr<toolkit::FileRegistry> registry;
    FailingPresenter presenter;
    QSqlDatabase journal;
    bool archive = false;
    bool ok = false;

    Site()
    {
        registry = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir.filePath("machine.reg").toStdString()}});
        // The registry is installed before anything below reads or writes a setting, such as the
        // local AE title.
        toolkit::setRegistry(registry.get());
        toolkit::setDialogPresenter(&presenter);
        // The connection name is fixed, so only one Site can exist per process; TheSite's static
        // gives exactly that.
        journal = QSqlDatabase::addDatabase("QSQLITE", "bench-journal");
        journal.setDatabaseName(dir.filePath("journal.sqlite"));
        QString error;
        // Tables come from the schema statements for this connection's SQL dialect; on failure ok
        // stays false.
        if (!journal.open() ||
            !app::CreateTables(journal, app::JournalSchemaStatements(toolkit::DialectOf(journal)), &error))
            return;
        // Rows for the SOP class, the modality, a folder source rooted at dir/dicom, the patient
        // and a picture catalog.
        QStringList sql = {
            "INSERT INTO DICOMSOPCLASSES (LOPNR, SOPCLASSUID) VALUES (1, '1.2.840.10008.5.1.4.1.1.1.3')",
            "INSERT INTO DICOMMODALITIES (LOPNR, MODALITY) VALUES (1, 'IO')",
            QStringLiteral("INSERT INTO DICOMDIRS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE, INCLUDEINMOVE,"
                           " DOSTORE, DICOMDIR, SUBDIRSSTYLE) VALUES (1, 2, 'Mapp', 'T', 0, 'T', 'F', '%1', 1)")
                .arg(dir.filePath("dicom")),
            QStringLiteral("INSERT INTO KUNDER (PATIENTNR, PERSONNR, F_RNAMN, EFTERNAMN, PATLOCKED)"
                           " VALUES (1, '%1', 'Bench', 'Patient', 'F')")
                .arg(kPatient),
            "INSERT INTO PATBILDKATALOG (BILDKATALOG, BESKRIVNING) VALUES (1, 'Bilder')"};
        // Objects go under dicom/<patient number>, inside the folder source's root.
        if (!demo::WriteDemoDicomObjects(dir.filePath("dicom/" + kPatient), {11, kPatient, "Bench^Patient", Study20()},
                                         &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return;
        }
        // Without TQ7_TEST_DICOM_PORT no archive is used and the archive mode is skipped.
        if (qEnvironmentVariableIsSet("TQ7_TEST_DICOM_PORT")) {
            // 20 objects of the same patient with other UIDs, sent to the archive.
            const QString outgoing = dir.filePath("outgoing");
            if (!demo::WriteDemoDicomObjects(outgoing, {12, kPatient, "Bench^Patient", Study20()}, &error))
                return;
            QProcess send;
            send.start("dcmsend", {"-aec", qEnvironmentVariable("TQ7_TEST_DICOM_AE"), "-nuc", "+sd", "127.0.0.1",
                                   qEnvironmentVariable("TQ7_TEST_DICOM_PORT"), outgoing});
            // The archive counts as present only if dcmsend finishes within 60 seconds with exit
            // code 0.
            archive = send.waitForFinished(60000) && send.exitCode() == 0;
            if (archive) {
                // The archive row starts with AUTOCONNECT 'F'; BM_Lookup sets it for each mode.
                sql << QStringLiteral("INSERT INTO DICOMSERVERS (LOPNR, SORTIX, SERVERNAMN, AUTOCONNECT, PATIENTIDTYPE,"
                                      " INCLUDEINMOVE, DOSTORE, REMOTEAE, SERVERADDRESS, SERVERPORT, LOCALPORT)"
                                      " VALUES (1, 1, 'Arkiv', 'F', 0, 'T', 'F', '%1', 'localhost', %2, %3)")
                           .arg(qEnvironmentVariable("TQ7_TEST_DICOM_AE"), qEnvironmentVariable("TQ7_TEST_DICOM_PORT"),
                                qEnvironmentVariable("TQ7_TEST_DICOM_MOVE_PORT"));
                // The local AE title is set only together with the archive row.
                toolkit::WriteSetting("DICOMSettings", "DICOMLocalAE",
                                      qEnvironmentVariable("TQ7_TEST_DICOM_MOVE_AE").toStdString());
            }
        }
        // Statements run in order; the first failure prints the statement and its error and leaves
        // ok false.
        for (const QString& s : sql) {
            QSqlQuery q(journal);
            if (!q.exec(s)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(s), qPrintable(q.lastError().text()));
                return;
            }
        }
        ok = true;
    }
};

Site& TheSite()
{
    // Built on first use by whichever benchmark runs first, then shared by both.
    static Site site;
    return site;
}

// Values 0, 1 and 2 match the Args registered for BM_Lookup.
enum Mode { kOff, kFolder, kFolderAndArchive };

void BM_Lookup(benchmark::State& state)
{
    Site& site = TheSite();
    const Mode mode = Mode(state.range(0));
    if (!site.ok || (mode == kFolderAndArchive && !site.archive)) {
        state.SkipWithError(site.ok ? "no archive: run through bench/lookup/run-dicom.sh" : "site set-up failed");
        return;
    }
    // The archive row is switched on only for its mode.
    QSqlQuery(site.journal)
        .exec(QStringLiteral("UPDATE DICOMSERVERS SET AUTOCONNECT = '%1'")
                  .arg(mode == kFolderAndArchive ? QStringLiteral("T") : QStringLiteral("F")));
    app::SiteSwitches switches;
    switches.AllowFloaterReadPics = true;
    switches.dicomEnabled = mode != kOff;
    // The window and DICOM source are built for each mode outside the timed loop, so only the
    // lookup is measured.
    floater::TQ7FloaterFrmOrvana window(nullptr, {});
    floater::FloaterDicom dicom(site.journal, switches, nullptr, nullptr);
    window.floaterLookup().setJournal(site.journal, switches);
    window.floaterLookup().setDicomManager(&dicom);
    // Folder mode expects the folder's 20 objects; archive mode adds the archive's 20, giving 40.
    const int expected = mode == kOff ? 0 : mode == kFolder ? 20 : 40;
    for (auto _ : state) {
        window.floaterLookup().LookupPatient(kPatient.toStdString(), false);
        // Every iteration checks the shown count, so a wrong result ends the mode with an error
        // instead of a timing.
        if (window.countLabel() != QStringLiteral("Antal bilder: %1").arg(expected)) {
            state.SkipWithError(qPrintable("unexpected count: " + window.countLabel()));
            break;
        }
    }
}
// Wall time chooses the iteration count, since archive lookups spend time waiting outside this
// process's CPU.
BENCHMARK(BM_Lookup)->ArgName("off0_folder1_archive2")->Arg(kOff)->Arg(kFolder)->Arg(kFolderAndArchive)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Listing, sorting and placing the study's thumbnails in a box, as a strip
// of them is filled.
void BM_Thumbnails20(benchmark::State& state)
{
    Site& site = TheSite();
    if (!site.ok) {
        state.SkipWithError("site set-up failed");
        return;
    }
    auto set = std::make_unique<dicom::ImageMultiHandler>();
    // Captures the site by reference; the site is a function static, so it outlives the manager.
    set->setUp = [&site](dicom::ImageMultiHandler& handlers) {
        dicom::SetUpDicomSources(handlers, site.journal, {true, false, false});
    };
    dicom::TDicomImageManager manager(std::move(set), nullptr);
    QWidget box;
    box.resize(800, 600);
    for (auto _ : state) {
        images::ImageDataList list = manager.GetDICOMObjectsforThumbnails(nullptr, kPatient, "IO", 20);
        // Fewer or more than 20 objects ends the benchmark with an error.
        if (list.size() != 20) {
            state.SkipWithError("the study does not list 20 objects");
            break;
        }
        for (auto& item : list)
            manager.CreateDicomThumbNail2(&box, dynamic_cast<images::KxImageData*>(item.release()),
                                          QColor(80, 80, 80), nullptr);
        // Clearing is left out of the timing, and each iteration starts with an empty box.
        state.PauseTiming();
        manager.ClearAllThumbnails(&box);
        state.ResumeTiming();
    }
}
// No fixed iteration count: the library picks it from the measured time.
BENCHMARK(BM_Thumbnails20)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
