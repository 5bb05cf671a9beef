// The DICOM image in the image-data family: pictures against DCMTK's
// converter, the private frame caches and the pixel drop, dates, icons,
// storing to and deleting from a folder source.

#include "TestObjects.h"

#include "dicom/DicomImageData.h"
#include "dicom/Identifiers.h"
#include "images/ImageHandler.h"
#include "images/KxVirtualTable.h"
#include "toolkit/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using dicom::DicomImageData;
using dicomtest::ObjectFolder;
using dicomtest::PixelSpec;
using dicomtest::Spec;

namespace {

// Plays both an image handler and a folder source. Only FolderRoot and FileList carry data; every
// other override returns null, empty or 0.
class FakeFolderSource : public images::ImageHandler, public dicom::DicomFolderSource {
public:
    explicit FakeFolderSource(QString root) : root_(std::move(root)) {}
    QString FolderRoot() const override { return root_; }
    // Returns a reference to the public files list. Tests set the listed files through it and
    // watch Delete remove entries from it.
    QStringList& FileList() override { return files; }

    std::unique_ptr<images::BasicImageData> GetImage(const QString&, const QString&, const QString&,
                                                     const QString&, bool) override { return nullptr; }
    std::unique_ptr<images::BasicImageData> GetDicomObjectWithMOVE(const QString&, const QString&,
                                                                   const QString&, const QString&,
                                                                   bool) override { return nullptr; }
    std::shared_ptr<IDicomDataSet> GetDicomThumbImage(const QString&, const QString&, const QString&,
                                                      const QString&, images::ImageHandler*&,
                                                      QString&) override { return nullptr; }
    int GetImageCount(const QString&) override { return 0; }
    images::ImageDataList GetAllDataSets(const QStringList&, const QStringList&, bool, bool) override { return {}; }
    images::ImageDataList GetImages(void*, const QString&, const QString&, bool, int) override { return {}; }
    QStringList GetImageTypes(const QString&, const QStringList&, const QStringList&) override { return {}; }
    void GetDataSet(const QString&, const QStringList&, images::TKxVirtualTable&) override {}

    // The files the source counts as its own; Delete consults it.
    QStringList files;

private:
    // The folder that Store writes into and that Delete checks paths against.
    QString root_;
};

// DicomImageData takes a shared dataset, so each object is loaded into one here.
std::shared_ptr<IDicomDataSet> Load(const QString& path)
{
    auto ds = std::make_shared<IDicomDataSet>();
    ds->LoadFile(path);
    return ds;
}

// Lists the files in DicomImageData's cache folder, so tests can see frame caches appear and
// disappear.
QStringList CacheFiles()
{
    return QDir(DicomImageData::CacheFolder()).entryList(QDir::Files);
}

TEST(DicomImageData, PicturesMatchTheConverterOrArePlaceholders)
{
    ObjectFolder folder;
    // 13 rows by 11 columns, as the 11 by 13 picture below confirms, with 16 bits allocated, 12
    // stored and a window of centre 1000, width 500.
    const QString io = folder.make("io.dcm", Spec(13, 11, 16, 12, {"(0028,1050) DS [1000]", "(0028,1051) DS [500]"}));
    DicomImageData image(nullptr, Load(io), io);
    QImage picture;
    ASSERT_TRUE(image.GetGraphic(picture, 0, true));
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    // Compared with dcm2pnm using the object's first window (+Wi 1). A difference of 1 is allowed
    // for rounding.
    EXPECT_LE(dicomtest::MaxDifference(picture.convertToFormat(QImage::Format_Grayscale8),
                                       folder.reference("dcm2pnm", {"+Wi", "1"}, io)),
              1);
    // GetGraphic32 gives ARGB32 at the object's own size, with width 11 and height 13.
    ASSERT_TRUE(image.GetGraphic32(picture, 0, false));
    EXPECT_EQ(picture.format(), QImage::Format_ARGB32);
    EXPECT_EQ(picture.size(), QSize(11, 13));

    // No rows: the information placeholder. A hostile size: the error one.
    struct Row {
        const char* name;
        QStringList lines;
    };
    // The first object has no Rows element. The second declares 65535 by 65535 pixels while
    // holding only 512 bytes.
    const Row rows[] = {
        {"norows.dcm", {"(0008,0060) CS [IO]", "(0008,0018) UI [1.2.3]", "(0028,0011) US 4"}},
        {"huge.dcm",
         {"(0008,0018) UI [1.2.4]", "(0028,0002) US 1", "(0028,0004) CS [MONOCHROME2]", "(0028,0010) US 65535",
          "(0028,0011) US 65535", "(0028,0100) US 16", "(0028,0101) US 12", "(0028,0103) US 0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = folder.makeFromDump(row.name, row.lines, QByteArray(512, '\1'));
        DicomImageData bad(nullptr, Load(path), path);
        QImage placeholder;
        // Both calls fail but still fill in a placeholder. GetGraphic's is 110 by 92 and
        // GetGraphic32's is 105 by 92.
        EXPECT_FALSE(bad.GetGraphic(placeholder, 0, true));
        EXPECT_EQ(placeholder.size(), QSize(110, 92));
        EXPECT_FALSE(bad.GetGraphic32(placeholder, 0, true));
        EXPECT_EQ(placeholder.size(), QSize(105, 92));
    }
}

TEST(DicomImageData, EightBitFramesAreCachedPrivatelyAndTheirPixelsDropped)
{
    ObjectFolder folder;
    // 10 rows by 9 columns at 8 bits, with a fixed SOP Instance UID, so the cache files have known
    // names.
    PixelSpec spec = Spec(10, 9, 8, 8, {"(0008,0018) UI [1.2.826.0.1.77.1]"});
    spec.frames = 2;
    const QString px = folder.make("px.dcm", spec);
    const QString dir = DicomImageData::CacheFolder();
    ASSERT_FALSE(dir.isEmpty());
    // The cache folder must not be the shared temporary folder itself.
    EXPECT_NE(QDir(dir).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    struct stat info{};
    ASSERT_EQ(stat(dir.toLocal8Bit().constData(), &info), 0);
    // Only the owner may read, write or enter it: mode 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto first = std::make_unique<DicomImageData>(nullptr, Load(px), px);
    QImage rendered;
    // Rendering frame 1 writes the cache file named by the UID, a dot, the frame number and
    // ".bmp".
    ASSERT_TRUE(first->GetGraphic(rendered, 1, true));
    EXPECT_TRUE(CacheFiles().contains("1.2.826.0.1.77.1.1.bmp"));
    EXPECT_FALSE(first->DataSet()->PixelsDropped());
    // The second request is served by the cache; the pixels go once every
    // frame is cached, as frame 0 would be lost otherwise.
    QImage cached;
    ASSERT_TRUE(first->GetGraphic(cached, 1, true));
    EXPECT_EQ(dicomtest::MaxDifference(cached, rendered), 0);
    EXPECT_FALSE(first->DataSet()->PixelsDropped());
    QImage frame0;
    // Once frame 0 is cached as well, every frame is cached, so the pixels are dropped. Frame 1 is
    // still served unchanged from its cache.
    ASSERT_TRUE(first->GetGraphic(frame0, 0, true));
    ASSERT_TRUE(first->GetGraphic(cached, 1, true));
    EXPECT_EQ(dicomtest::MaxDifference(cached, rendered), 0);
    EXPECT_TRUE(first->DataSet()->PixelsDropped());
    EXPECT_TRUE(first->FImageIsThumbnail);

    // Another image of the same object keeps the caches alive.
    auto second = std::make_unique<DicomImageData>(nullptr, Load(px), px);
    // The cache files outlive the first image while the second still refers to the same object.
    // They go only when the last of them is destroyed.
    first.reset();
    EXPECT_TRUE(CacheFiles().contains("1.2.826.0.1.77.1.1.bmp"));
    QImage again;
    ASSERT_TRUE(second->GetGraphic(again, 1, true));
    EXPECT_EQ(dicomtest::MaxDifference(again, rendered), 0);
    second.reset();
    EXPECT_FALSE(CacheFiles().contains("1.2.826.0.1.77.1.1.bmp"));

    // More than 8 bits stored are not cached; a path-like UID names no file.
    const QString io = folder.make("io.dcm", Spec(4, 4, 16, 12, {"(0008,0018) UI [1.2.826.0.1.77.2]"}));
    // An 8-bit object, which would be cached, whose UID is a path climbing out of the cache
    // folder.
    const QString evil = folder.make("evil.dcm", Spec(4, 4, 8, 8, {"(0008,0018) UI [../../../../tmp/tq7-evil]"}));
    const QStringList before = CacheFiles();
    // Each object is rendered twice. Neither is cached or loses its pixels, the cache list stays
    // the same, and nothing appears where the UID points.
    for (const QString& path : {io, evil}) {
        DicomImageData image(nullptr, Load(path), path);
        QImage out;
        EXPECT_TRUE(image.GetGraphic(out, 0, true));
        EXPECT_TRUE(image.GetGraphic(out, 0, true));
        EXPECT_FALSE(image.DataSet()->PixelsDropped());
    }
    EXPECT_EQ(CacheFiles(), before);
    EXPECT_FALSE(QFile::exists("/tmp/tq7-evil.0.bmp"));
}

// Dump lines for one object, whether GetDate should include the time, and the exact string it must
// return.
struct DateRow {
    QStringList lines;
    bool withTime;
    const char* expected;
};

TEST(DicomImageData, DatesAreTheFirstOfTheDateAttributes)
{
    // (0008,0021) wins over (0008,0020) even though DCMTK keeps it later in tag order. A time with
    // no date attribute gives an empty result.
    const DateRow rows[] = {
        {{"(0008,0020) DA [20240102]", "(0008,0030) TM [101500]"}, true, "20240102101500"},
        {{"(0008,0020) DA [20240102]", "(0008,0030) TM [101500]"}, false, "20240102"},
        {{"(0008,0021) DA [20230303]", "(0008,0020) DA [20240102]", "(0008,0030) TM [101500]"}, true,
         "20230303 101500"},
        {{"(0008,0022) DA [20200101]", "(0008,0032) TM [0800]", "(0008,0023) DA [20210101]"}, true, "202001010800"},
        {{"(0008,0012) DA [19991231]"}, true, "19991231"},
        {{"(0008,0030) TM [101500]"}, true, ""},
    };
    ObjectFolder folder;
    // Gives every row its own file name.
    int n = 0;
    for (const DateRow& row : rows) {
        SCOPED_TRACE(row.lines.join(' ').toStdString());
        const QString path = folder.makeFromDump(QStringLiteral("d%1.dcm").arg(n++), row.lines);
        DicomImageData image(nullptr, Load(path), path);
        EXPECT_EQ(image.GetDate(row.withTime), row.expected);
    }
}

TEST(DicomImageData, IconsAre170WideWithTheObjectsProportions)
{
    struct Row {
        int rows;
        int columns;
        int height;
    };
    ObjectFolder folder;
    // The height is 170 times rows divided by columns, rounded. 300 and 510 give 100, 301 and 1000
    // give 51.17 and so 51, 40 and 30 give 226.67 and so 227, and 8 and 1700 give 0.8 and so 1.
    for (const Row& row : {Row{300, 510, 100}, Row{301, 1000, 51}, Row{40, 30, 227}, Row{8, 1700, 1}}) {
        SCOPED_TRACE(row.columns);
        const QString path = folder.make("icon.dcm", Spec(row.rows, row.columns, 16, 12));
        DicomImageData image(nullptr, Load(path), path);
        // GenerateIcon stores the icon in the dataset, where GetIconSize and RenderIcon read it
        // back.
        image.GenerateIcon();
        int width = 0;
        int height = 0;
        ASSERT_TRUE(image.DataSet()->GetIconSize(width, height));
        EXPECT_EQ(width, 170);
        EXPECT_EQ(height, row.height);
        EXPECT_EQ(image.DataSet()->RenderIcon().size(), QSize(170, row.height));
        QImage thumbnail;
        ASSERT_TRUE(image.GetIconGraphic(thumbnail, 0, false));
        // The thumbnail fits within 170 either way, even when the icon itself is 227 high.
        EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 170);
    }
}

TEST(DicomImageData, StoresIntoThePatientsFolderAndDeletesOnlyListedFiles)
{
    ObjectFolder folder;
    QTemporaryDir rootDir;
    const QString root = rootDir.path();
    FakeFolderSource source(root);
    // With this type, the stored Patient ID 191212121212 becomes 19121212-1212, which also names
    // the patient's folder.
    source.PatientIdType = images::pidMedBindestreck;
    const QString path = folder.make("px.dcm", Spec(6, 9, 8, 8, {"(0010,0020) LO [191212121212]",
                                                                   "(0008,0018) UI [1.2.826.0.1.77.3]"}));
    // The given filename lies elsewhere. Store places the object under the source's root, in the
    // patient's folder, named by its UID.
    DicomImageData image(&source, Load(path), QStringLiteral("elsewhere/1.2.826.0.1.77.3.dcm"));
    QString error;
    ASSERT_TRUE(image.Store(true, error)) << error.toStdString();
    const QString stored = QDir(root).filePath("19121212-1212/1.2.826.0.1.77.3.dcm");
    EXPECT_EQ(image.GetFilename(), stored);
    IDicomDataSet back;
    back.LoadFile(stored);
    EXPECT_EQ(back.GetValue(0x0010, 0x0020), "19121212-1212");
    // Stored objects are written in code 25, the deflated syntax, and gain element (0088,0200).
    EXPECT_EQ(back.GetArrivalTransferSyntax(), 25);
    EXPECT_TRUE(back.TagExists(dicom::PackTag(0x0088, 0x0200)));
    // After the store, the image's filename and location both follow the new file.
    EXPECT_EQ(image.GetLocation(), stored);

    // Dropped pixels are never written over the stored object.
    image.DataSet()->SetByteArrayByTag(dicom::PackTag(0x7FE0, 0x0010), {}, true);
    // After a drop, Store fails and reports the message that the picture could not be saved. The
    // file on disk still renders.
    EXPECT_FALSE(image.Store(true, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Det gick inte att spara bilden!")));
    IDicomDataSet intact;
    intact.LoadFile(stored);
    EXPECT_FALSE(intact.RenderFrame(0).isNull());

    // Deleting: only a listed file under the folder, never without a source.
    DicomImageData orphan(nullptr, Load(stored), stored);
    // An image with no source is never deleted.
    EXPECT_FALSE(orphan.Delete());
    EXPECT_TRUE(QFile::exists(stored));
    DicomImageData outside(&source, Load(path), path);
    source.files = {path};
    // Listed but outside the source's root: not deleted.
    EXPECT_FALSE(outside.Delete());
    EXPECT_TRUE(QFile::exists(path));
    DicomImageData unlisted(&source, Load(stored), stored);
    source.files = {};
    // Inside the root but not listed: not deleted.
    EXPECT_FALSE(unlisted.Delete());
    EXPECT_TRUE(QFile::exists(stored));
    DicomImageData listed(&source, Load(stored), stored);
    source.files = {QStringLiteral("other.dcm"), stored};
    // Both listed and inside the root: the file is removed, and only its entry leaves the list.
    EXPECT_TRUE(listed.Delete());
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_EQ(source.files, QStringList{"other.dcm"});
}

TEST(DicomImageData, PatientIdsTakeTheSourcesForm)
{
    struct Row {
        const char* id;
        images::TPatientIdType type;
        const char* expected;
    };
    // The hyphen type puts a hyphen after the first 8 digits of a 12-digit ID and leaves a 4-digit
    // ID alone. The other two types trim blanks and keep only the digits.
    for (const Row& row : {Row{"191212121212", images::pidMedBindestreck, "19121212-1212"},
                           Row{"19121212-1212", images::pidMedBindestreck, "19121212-1212"},
                           Row{"1234", images::pidMedBindestreck, "1234"},
                           Row{" 19121212-1212\t", images::pidUtanBindestreck, "191212121212"},
                           Row{"19/12\\12!&121212", images::pidBoth, "191212121212"}})
        EXPECT_EQ(dicom::NormalisePatientId(row.id, row.type, true), row.expected) << row.id;
}

TEST(DicomIdentifiers, UidsAreUniqueAndDecimalStringsFit)
{
    QSet<QString> uids;
    // 2000 new UIDs must each pass IsFileNameUid and be distinct, which the set size checks.
    for (int i = 0; i < 2000; ++i) {
        const QString uid = dicom::NewUid();
        EXPECT_TRUE(dicom::IsFileNameUid(uid)) << uid.toStdString();
        uids.insert(uid);
    }
    EXPECT_EQ(uids.size(), 2000);
    // Refused: path parts, an empty component, a trailing dot, an empty string, a letter and a
    // slash.
    for (const char* bad : {"../../x", "1..2", "1.2.", "", "1.2.3a", "1/2"})
        EXPECT_FALSE(dicom::IsFileNameUid(bad)) << bad;

    // Each text fits the 16 characters a DICOM decimal string allows and stays within a relative
    // error of 1e-9.
    for (double value : {0.0846666666666667, 25.4 / 300.0, 1.0 / 3.0, 123456789.123456, -0.000012345678901, 96.0}) {
        const QString text = dicom::DecimalString(value);
        EXPECT_LE(text.size(), 16) << text.toStdString();
        EXPECT_NEAR(text.toDouble(), value, std::abs(value) * 1e-9) << text.toStdString();
    }
    // A value that cannot be written as a number, such as infinity, throws.
    EXPECT_THROW(dicom::DecimalString(std::numeric_limits<double>::infinity()), dicom::DicomError);
}

} // namespace

namespace {

// Installs itself as the global dialog presenter for its lifetime and records what would be shown;
// show always returns 0.
class RecordingPresenter : public toolkit::DialogPresenter {
public:
    RecordingPresenter() { toolkit::setDialogPresenter(this); }
    ~RecordingPresenter() override { toolkit::setDialogPresenter(nullptr); }
    int show(toolkit::DialogKind, const QString&, const QString& text, const QStringList&) override
    {
        dialogs << text;
        return 0;
    }
    void balloon(const QString& title, const QString& text, QWidget*, const QPoint& at) override
    {
        balloons << title + "|" + text;
        points << at;
    }
    QStringList dialogs;
    QStringList balloons;
    QList<QPoint> points;
};

// An 8-bit object without Samples per Pixel (0028,0002), the element the next test expects to be
// repaired.
QStringList Geometry(int rows, int columns, const QString& photometric, const QString& uid)
{
    return {"(0008,0016) UI =SecondaryCaptureImageStorage", "(0008,0018) UI [" + uid + "]",
            "(0028,0004) CS [" + photometric + "]", QStringLiteral("(0028,0010) US %1").arg(rows),
            QStringLiteral("(0028,0011) US %1").arg(columns), "(0028,0100) US 8", "(0028,0101) US 8",
            "(0028,0102) US 7", "(0028,0103) US 0"};
}

TEST(DicomImageData, SamplesPerPixelIsRepairedFromThePhotometricInterpretation)
{
    struct Row {
        const char* photometric;
        int samplesInData;
        const char* repaired; // "" when no repair is possible
    };
    const Row rows[] = {
        {"MONOCHROME2", 1, "1"},
        {"monochrome1", 1, "1"},
        {"RGB", 3, "3"},
        {"YBR_FULL", 3, ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photometric);
        ObjectFolder folder;
        RecordingPresenter presenter;
        QStringList lines = Geometry(6, 8, row.photometric, QStringLiteral("1.2.826.0.1.77.9.%1").arg(++n));
        // Three-sample data also needs Planar Configuration (0028,0006).
        if (row.samplesInData == 3)
            lines << "(0028,0006) US 0";
        const QString path =
            folder.makeFromDump("nosamples.dcm", lines, QByteArray(6 * 8 * row.samplesInData, '\x40'), "OB");
        DicomImageData image(nullptr, Load(path), path);
        QImage picture;
        const bool drawn = image.GetGraphic(picture, 0, false);
        // The repaired value is read back from the object. Both monochrome spellings give 1, RGB
        // gives 3, and YBR_FULL stays empty.
        EXPECT_EQ(image.GetDcmValue(0x0028, 0x0002), row.repaired);
        if (*row.repaired) {
            EXPECT_TRUE(drawn);
            EXPECT_EQ(picture.size(), QSize(8, 6));
            EXPECT_TRUE(presenter.balloons.isEmpty());
        } else {
            EXPECT_FALSE(drawn);
            // A failed repair shows exactly one balloon, title and text joined by "|", at height
            // 50.
            ASSERT_EQ(presenter.balloons.size(), 1);
            EXPECT_EQ(presenter.balloons[0],
                      QStringLiteral("DICOM-object has no SamplesPerPixels-TAG!|PhotometricInterpretation = "
                                     "YBR_FULL\r"));
            EXPECT_EQ(presenter.points[0].y(), 50);
        }
    }
}

TEST(DicomImageData, SourceLimitsKeepLargeObjectsFromRendering)
{
    ObjectFolder folder;
    // 13 x 11 x 2 bytes = 286 bytes of grey; 5 x 6 x 3 = 90 bytes of colour.
    const QString grey = folder.make("grey.dcm", Spec(13, 11, 16, 12, {"(0008,0018) UI [1.2.826.0.1.77.10]"}));
    PixelSpec rgbSpec = Spec(5, 6, 8, 8, {"(0008,0018) UI [1.2.826.0.1.77.11]"});
    rgbSpec.samples = 3;
    rgbSpec.photometric = "RGB";
    const QString rgb = folder.make("rgb.dcm", rgbSpec);
    struct Row {
        const char* name;
        QString object;
        int rgbLimit;
        int greyLimit;
        bool drawn;
    };
    // Limits are in bytes, and 0 means no limit. Each limit applies only to its own kind of
    // object, and a size equal to the limit still renders: 286 passes, 285 does not.
    const Row rows[] = {
        {"grey, no limits", grey, 0, 0, true},
        {"grey at its limit", grey, 0, 286, true},
        {"grey over its limit", grey, 0, 285, false},
        {"grey, only a colour limit", grey, 100, 0, true},
        {"colour over its limit", rgb, 89, 0, false},
        {"colour at its limit", rgb, 90, 1, true},
        {"colour, only a grey limit", rgb, 0, 10, true},
    };
    QTemporaryDir root;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeFolderSource source(root.path());
        source.MAXPIXELDATASIZERGB = row.rgbLimit;
        source.MAXPIXELDATASIZERTG = row.greyLimit;
        DicomImageData image(&source, Load(row.object), row.object);
        QImage picture;
        EXPECT_EQ(image.GetGraphic(picture, 0, false), row.drawn);
        // A refused object gets the 110 by 92 placeholder instead of its own size.
        EXPECT_EQ(picture.size(), row.drawn ? QSize(row.object == grey ? 11 : 6, row.object == grey ? 13 : 5)
                                            : QSize(110, 92));
    }
}

TEST(DicomImageData, Jpeg2000StoresFollowTheSourcesColourTransform)
{
    ObjectFolder folder;
    PixelSpec spec = Spec(10, 14, 8, 8, {"(0010,0020) LO [191212121212]", "(0008,0018) UI [1.2.826.0.1.77.12]"});
    spec.samples = 3;
    spec.photometric = "RGB";
    const QString path = folder.make("rgb.dcm", spec);
    for (bool transform : {true, false}) {
        SCOPED_TRACE(transform);
        QTemporaryDir root;
        FakeFolderSource source(root.path());
        source.ColorSpaceConversionRGB = transform;
        // Setting the grey flag to the opposite value shows that a colour store ignores it.
        source.ColorSpaceConversion = !transform; // for grey objects only
        DicomImageData image(&source, Load(path), QStringLiteral("1.2.826.0.1.77.12.dcm"));
        // Makes Store write code 26 instead of the deflated default.
        image.FPD_TransferSyntax = 26;
        QString error;
        ASSERT_TRUE(image.Store(true, error)) << error.toStdString();
        IDicomDataSet back;
        back.LoadFile(image.GetFilename());
        EXPECT_EQ(back.GetArrivalTransferSyntax(), 26);
        // With the transform, the stored photometric interpretation is YBR_RCT; without it, RGB is
        // kept.
        EXPECT_EQ(back.GetValue(0x0028, 0x0004), transform ? "YBR_RCT" : "RGB");
        DicomImageData stored(&source, Load(image.GetFilename()), image.GetFilename());
        DicomImageData original(nullptr, Load(path), path);
        QImage a;
        QImage b;
        ASSERT_TRUE(stored.GetGraphic(a, 0, false));
        ASSERT_TRUE(original.GetGraphic(b, 0, false));
        // Either way the stored object renders identically to the original, so nothing was lost.
        EXPECT_EQ(dicomtest::MaxDifference(a, b), 0);
    }
}

} // namespace
