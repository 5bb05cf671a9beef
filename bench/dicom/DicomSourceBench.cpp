// The folder source's header-only read of a file against a whole-file read
// of the same files, in one run. Objects are 1000×1300 16-bit, as an
// intra-oral picture is. Compare CPU time: the machine is shared.
//
// With the archive of scripts/services.sh running (TQ7_TEST_DICOM_PORT set),
// also counting and listing a patient on the server, beside findscu doing
// the same query as a process, and the same on a folder of the objects.
// Wall time matters there: most of it is waiting for the peer.

#include "dicom/DicomDataSet.h"
#include "dicom/DicomDirHandler.h"
#include "images/KxVirtualTable.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 20;

const QTemporaryDir& Folder()
{
    // Made once per run: the flag is set first, then the 20 objects are written, and the same
    // directory serves every benchmark in the run.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        QFile raw(dir.filePath("pixels.raw"));
        raw.open(QIODevice::WriteOnly);
        // One raw pixel buffer serves all objects: 1000 by 1300 samples of 2 bytes, 2,600,000
        // bytes, every byte 0x10.
        raw.write(QByteArray(1000 * 1300 * 2, '\x10'));
        raw.close();
        for (int i = 0; i < kFiles; ++i) {
            // The text dump is rewritten under one name for each object; dump2dcm turns it into
            // f<i>.dcm and takes the pixel data from the raw file named after '='.
            QFile dump(dir.filePath("o.txt"));
            dump.open(QIODevice::WriteOnly);
            // The objects differ only in the last part of the SOP instance UID; the SOP class and
            // the modality IO match Filter(), and each carries kPatient's ID, so all 20 belong to
            // that patient.
            dump.write(QStringLiteral("(0008,0016) UI [1.2.840.10008.5.1.4.1.1.1.3]\n(0008,0018) UI [1.2.3.%1]\n"
                                      "(0008,0060) CS [IO]\n(0010,0020) LO [19121212-1212]\n(0028,0002) US 1\n"
                                      "(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 1300\n(0028,0011) US 1000\n"
                                      "(0028,0100) US 16\n(0028,0101) US 12\n(0028,0102) US 11\n(0028,0103) US 0\n"
                                      "(7fe0,0010) OW =%2\n")
                           .arg(i)
                           .arg(raw.fileName())
                           .toUtf8());
            dump.close();
            QProcess::execute("dump2dcm", {"+te", dump.fileName(), dir.filePath(QString("f%1.dcm").arg(i))});
        }
        // Only the f<i>.dcm files stay, so the folder source finds nothing else in the directory.
        QFile::remove(dir.filePath("o.txt"));
        raw.remove();
    }
    return dir;
}

void HeaderOnly(benchmark::State& state)
{
    const QTemporaryDir& dir = Folder();
    for (auto _ : state)
        for (int i = 0; i < kFiles; ++i)
            benchmark::DoNotOptimize(dicom::ReadDicomFileFacts(dir.filePath(QString("f%1.dcm").arg(i))).patientId);
    // Items per second then reads as files per second, with 20 files per iteration.
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void WholeFile(benchmark::State& state)
{
    const QTemporaryDir& dir = Folder();
    for (auto _ : state)
        for (int i = 0; i < kFiles; ++i) {
            IDicomDataSet dataset;
            dataset.LoadFile(dir.filePath(QString("f%1.dcm").arg(i)));
            // Fetching the patient ID and the pixel data's size makes each iteration take both the
            // header and the 2,600,000 pixel bytes from every file.
            benchmark::DoNotOptimize(dataset.GetValue(0x0010, 0x0020));
            benchmark::DoNotOptimize(dataset.GetByteArray(0x7FE0, 0x0010).size());
        }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

std::shared_ptr<const dicom::SopClassFilter> Filter()
{
    return std::make_shared<dicom::SopClassFilter>(QSet<QString>{"1.2.840.10008.5.1.4.1.1.1.3"},
                                                   QSet<QString>{"IO", "PX"});
}

std::unique_ptr<dicom::DicomHandler> Server(benchmark::State& state)
{
    // After a skip the state loop must not run, so callers check for null and return at once.
    if (!qEnvironmentVariableIsSet("TQ7_TEST_DICOM_PORT")) {
        state.SkipWithError("TQ7_TEST_DICOM_PORT is not set: start the archive of scripts/services.sh");
        return nullptr;
    }
    auto h = std::make_unique<dicom::DicomHandler>(Filter());
    h->localAe = QStringLiteral("TQ7BENCH");
    h->remoteAe = qEnvironmentVariable("TQ7_TEST_DICOM_AE");
    h->peer = QStringLiteral("127.0.0.1");
    h->port = qEnvironmentVariableIntValue("TQ7_TEST_DICOM_PORT");
    return h;
}

const QString kPatient = QStringLiteral("19121212-1212");

void ServerCount(benchmark::State& state)
{
    auto server = Server(state);
    if (!server)
        return;
    // One count query per iteration; the handler and its settings are made once, outside the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(server->GetImageCount(kPatient));
}

void ServerList(benchmark::State& state)
{
    auto server = Server(state);
    if (!server)
        return;
    for (auto _ : state) {
        // A new table for each iteration, so every fill starts empty and RecordCount gives only
        // this listing's rows.
        images::TKxVirtualTable table;
        table.SetSQL({"SELECT Modality FROM DICOMLIST"});
        server->GetDataSet(kPatient, {}, table);
        benchmark::DoNotOptimize(table.RecordCount());
    }
}

// The same image-level query as findscu, a process per run.
void FindscuList(benchmark::State& state)
{
    // Server is called here only to skip when the port is unset; the handler it returns is
    // dropped.
    if (!Server(state))
        return;
    const QStringList args = {"-S", "-aec", qEnvironmentVariable("TQ7_TEST_DICOM_AE"), "-k", "QueryRetrieveLevel=IMAGE",
                              "-k", "PatientID=" + kPatient, "-k", "StudyInstanceUID", "-k", "SeriesInstanceUID",
                              "-k", "SOPInstanceUID", "-k", "Modality", "127.0.0.1",
                              qEnvironmentVariable("TQ7_TEST_DICOM_PORT")};
    // execute blocks until findscu exits, so each iteration includes starting the process as well
    // as the query.
    for (auto _ : state)
        benchmark::DoNotOptimize(QProcess::execute("findscu", args));
}

std::unique_ptr<dicom::DicomDirHandler> Folder20()
{
    auto h = std::make_unique<dicom::DicomDirHandler>(Filter());
    // The directory Folder() made, ending in '/', so the folder runs count and list the same 20
    // files.
    h->dicomdirkatalog = Folder().path() + '/';
    h->Subdirsstyle = 0;
    return h;
}

void FolderCount(benchmark::State& state)
{
    auto folder = Folder20();
    for (auto _ : state)
        benchmark::DoNotOptimize(folder->GetImageCount(kPatient));
    // One item per file, so the rate compares directly with HeaderOnly and WholeFile.
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void FolderList(benchmark::State& state)
{
    auto folder = Folder20();
    for (auto _ : state) {
        images::TKxVirtualTable table;
        table.SetSQL({"SELECT Modality FROM DICOMLIST"});
        folder->GetDataSet(kPatient, {}, table);
        benchmark::DoNotOptimize(table.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

} // namespace

BENCHMARK(HeaderOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ServerList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FindscuList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FolderCount)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderList)->Unit(benchmark::kMillisecond);

// Listing shows the progress window, which needs an application.
int main(int argc, char** argv)
{
    // A QT_QPA_PLATFORM that is already set is kept; otherwise offscreen lets the progress window
    // exist without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication is built first, so benchmark's flags are read from whatever the application
    // leaves in argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
