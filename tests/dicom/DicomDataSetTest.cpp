// The dataset on DCMTK: transfer-syntax codes, the dictionary, values and
// their character sets, writing in every syntax and dropped pixels.

#include "TestObjects.h"

#include "dicom/DicomDataSet.h"
#include "dicom/DicomSetup.h"
#include "dicom/TextValues.h"
#include "dicom/TransferSyntax.h"

#include <QFileInfo>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

using dicom::PackTag;
using dicomtest::ObjectFolder;
using dicomtest::PixelSpec;

namespace {

// Every code against the UID of the syntax it stands for.
struct CodeRow {
    // The integer code the dicom layer uses for a transfer syntax; the table below leaves out 1,
    // which has no UID and is checked on its own.
    int code;
    // The transfer syntax UID that DCMTK's DcmXfer must report for the enum the code maps to.
    const char* uid;
};

// Holds codes 0 and 2 to 30. So 31 is the first code past the end, and the refusal test uses it.
constexpr CodeRow kCodes[] = {
    {0, "1.2.840.10008.1.2"},         {2, "1.2.840.10008.1.2.1"},       {3, "1.2.840.10008.1.2.2"},
    {4, "1.2.840.10008.1.2.4.50"},    {5, "1.2.840.10008.1.2.4.51"},    {6, "1.2.840.10008.1.2.4.52"},
    {7, "1.2.840.10008.1.2.4.53"},    {8, "1.2.840.10008.1.2.4.54"},    {9, "1.2.840.10008.1.2.4.55"},
    {10, "1.2.840.10008.1.2.4.56"},   {11, "1.2.840.10008.1.2.4.57"},   {12, "1.2.840.10008.1.2.4.58"},
    {13, "1.2.840.10008.1.2.4.59"},   {14, "1.2.840.10008.1.2.4.60"},   {15, "1.2.840.10008.1.2.4.61"},
    {16, "1.2.840.10008.1.2.4.62"},   {17, "1.2.840.10008.1.2.4.63"},   {18, "1.2.840.10008.1.2.4.64"},
    {19, "1.2.840.10008.1.2.4.65"},   {20, "1.2.840.10008.1.2.4.66"},   {21, "1.2.840.10008.1.2.4.70"},
    {22, "1.2.840.10008.1.2.5"},      {23, "1.2.840.10008.1.2.4.80"},   {24, "1.2.840.10008.1.2.4.81"},
    {25, "1.2.840.10008.1.2.1.99"},   {26, "1.2.840.10008.1.2.4.90"},   {27, "1.2.840.10008.1.2.4.91"},
    {28, "1.2.840.10008.1.2.4.100"},  {29, "1.2.840.10008.1.2.4.92"},   {30, "1.2.840.10008.1.2.4.93"},
};

// Each row is checked both ways. The code becomes a DCMTK enum whose UID must match the row, and
// that enum must map back to the same code.
TEST(TransferSyntaxCodes, EveryCodeNamesItsSyntaxAndComesBack)
{
    for (const CodeRow& row : kCodes) {
        // Tags any failure inside the loop with the row's code, so one bad row can be told apart
        // from the others.
        SCOPED_TRACE(row.code);
        const E_TransferSyntax xfer = dicom::ToDcmtkTransferSyntax(row.code);
        EXPECT_STREQ(DcmXfer(xfer).getXferID(), row.uid);
        EXPECT_EQ(dicom::FromDcmtkTransferSyntax(xfer), row.code);
    }
    // Big endian implicit has no UID of its own; it still goes both ways.
    EXPECT_EQ(dicom::FromDcmtkTransferSyntax(dicom::ToDcmtkTransferSyntax(1)), 1);
    // -1 is not refused: it maps to EXS_Unknown. Its neighbour -2 throws in the next test.
    EXPECT_EQ(dicom::ToDcmtkTransferSyntax(-1), EXS_Unknown);
    // Code 25 is the deflated syntax; the folder and store tests rely on that code too.
    EXPECT_STREQ(dicom::TransferSyntaxCodeName(25), "DeflatedLittleEndianExplicit");
}

TEST(TransferSyntaxCodes, UnknownCodesAndSyntaxesAreRefused)
{
    // Covers values just below the -1 sentinel and past the highest code 30, plus far-off values.
    // Each must throw UnknownTransferSyntax rather than map to something.
    for (int code : {-2, 31, 255, -1000})
        EXPECT_THROW(dicom::ToDcmtkTransferSyntax(code), dicom::UnknownTransferSyntax) << code;
    // In the other direction, DCMTK syntaxes that have no code give an empty optional instead of
    // an exception.
    for (E_TransferSyntax xfer : {EXS_JPIPReferenced, EXS_MPEG4HighProfileLevel4_1, EXS_HEVCMainProfileLevel5_1})
        EXPECT_FALSE(dicom::FromDcmtkTransferSyntax(xfer).has_value()) << xfer;
}

TEST(DicomDictionary, LoadsAndNamesTags)
{
    // Every lookup below depends on the data dictionary, so the test stops here if it was not
    // loaded.
    ASSERT_TRUE(dicom::DictionaryLoaded());
    IDicomDataSet ds;
    EXPECT_EQ(ds.GetName(0x0010, 0x0010), "PatientName");
    int group = 0;
    int element = 0;
    // TagByKeyword answers through its two out parameters and returns false for an empty or
    // unknown keyword.
    ASSERT_TRUE(ds.TagByKeyword("StudyDate", group, element));
    EXPECT_EQ(group, 0x0008);
    EXPECT_EQ(element, 0x0020);
    EXPECT_FALSE(ds.TagByKeyword("", group, element));
    EXPECT_FALSE(ds.TagByKeyword("NoSuchKeyword", group, element));
    // The VR also comes from the dictionary: PN for the patient's name, LT for (0020,4000).
    EXPECT_EQ(ds.GetVR(0x0010, 0x0010), EVR_PN);
    EXPECT_EQ(ds.GetVR(0x0020, 0x4000), EVR_LT);
}

TEST(DicomDataSet, ValuesAreSetKeptAndRead)
{
    IDicomDataSet ds;
    // With the last argument true, the value is replaced. With false, an existing value is kept,
    // as the next read shows.
    ds.SetValue(0x0010, 0x0020, "191212121212", true);
    ds.SetValue(0x0010, 0x0020, "other", false);
    EXPECT_EQ(ds.GetValue(0x0010, 0x0020), "191212121212");
    // PackTag joins group and element into the single tag that the ByTag methods take.
    ds.SetValueByTag(PackTag(0x0010, 0x0020), "19121212-1212", true);
    EXPECT_EQ(ds.GetValueByTag(PackTag(0x0010, 0x0020)), "19121212-1212");

    // An empty value with true creates the element without a value: it exists, TagHasValue is
    // false, and GetValue gives an empty string.
    ds.SetValue(0x0008, 0x0060, "", true); // a query key
    EXPECT_TRUE(ds.TagExists(PackTag(0x0008, 0x0060)));
    EXPECT_FALSE(ds.TagHasValue(PackTag(0x0008, 0x0060)));
    EXPECT_EQ(ds.GetValue(0x0008, 0x0060), "");

    // GetIntByTag trims the padding, so " 12 " reads as 12.
    ds.SetValue(0x0028, 0x0008, " 12 ", true);
    EXPECT_EQ(ds.GetIntByTag(PackTag(0x0028, 0x0008)), 12);
    // A backslash separates multiple values, and GetValue returns the whole multi-valued string
    // unsplit.
    ds.SetValue(0x0028, 0x1050, "-600\\40", true);
    EXPECT_EQ(ds.GetValue(0x0028, 0x1050), "-600\\40");
    // (0028,0010) was never set. GetIntByTag throws DicomError for it, while IntValueOrZero gives
    // 0.
    EXPECT_THROW(ds.GetIntByTag(PackTag(0x0028, 0x0010)), dicom::DicomError);
    EXPECT_EQ(ds.IntValueOrZero(PackTag(0x0028, 0x0010)), 0);
}

// Stored bytes, the declared set, the text shown.
struct CharsetRow {
    // The text placed in Specific Character Set; an empty string means no set is declared.
    const char* charset;
    // The bytes as stored in the object.
    QByteArray raw;
    // The text DecodeValue must produce from those bytes.
    QString shown;
};

TEST(DicomText, ValuesAreDecodedPerValueWithLatin1Fallback)
{
    const CharsetRow rows[] = {
        {"ISO_IR 100", "M\xfcller^\xc5sa", QStringLiteral(u"Müller^Åsa")},
        {"ISO_IR 192", "M\xc3\xbcller^\xc3\x85sa", QStringLiteral(u"Müller^Åsa")},
        // UTF-8 declared, Latin-1 stored: this value alone falls back.
        {"ISO_IR 192", "M\xfcller", QStringLiteral(u"Müller")},
        // A cut UTF-8 sequence.
        {"ISO_IR 192", "Ab\xc3", QStringLiteral(u"Ab\u00c3")},
        // No set declared: plain ASCII is the only valid content.
        {"", "\xd6rjan", QStringLiteral(u"Örjan")},
        {"", "Plain^Text", QStringLiteral("Plain^Text")},
        {"ISO_IR 144", "\xbf\xd5\xe2\xe0", QStringLiteral(u"Петр")},
    };
    for (const CharsetRow& row : rows) {
        SCOPED_TRACE(row.raw.toStdString());
        // Decoding works one value at a time. A value that is not valid in the declared set falls
        // back to Latin-1 without changing how other values are read.
        EXPECT_EQ(dicom::DecodeValue(row.raw, row.charset), row.shown);
    }
}

TEST(DicomText, ABadValueLeavesTheObjectAndItsBytesAlone)
{
    ObjectFolder folder;
    const QString file = folder.makeFromDump(
        "mixed.dcm", {"(0008,0005) CS [ISO_IR 192]", "(0008,0016) UI =SecondaryCaptureImageStorage",
                      "(0008,0018) UI [1.2.3.4]", "(0008,1030) LO [\xc3\x85rskontroll]"});
    // dump2dcm takes the dump's bytes as they stand: put a Latin-1 name in.
    DcmFileFormat raw;
    // The file is reopened with DCMTK directly, bypassing IDicomDataSet. That way the patient's
    // name can be stored in bytes that do not fit the declared UTF-8.
    ASSERT_TRUE(raw.loadFile(file.toLocal8Bit().constData()).good());
    raw.getDataset()->putAndInsertString(DCM_PatientName, "Str\xf6m^P\xe4r");
    ASSERT_TRUE(raw.saveFile(file.toLocal8Bit().constData(), EXS_LittleEndianExplicit).good());

    IDicomDataSet ds;
    ds.LoadFile(file);
    // The name falls back to Latin-1 while the description in the same object still decodes as
    // UTF-8.
    EXPECT_EQ(ds.GetValue(0x0010, 0x0010), QStringLiteral(u"Ström^Pär"));
    EXPECT_EQ(ds.GetValue(0x0008, 0x1030), QStringLiteral(u"Årskontroll"));
    EXPECT_EQ(ds.GetValue(0x0008, 0x0005), "ISO_IR 192");
    const char* stored = nullptr;
    // Dataset() exposes the underlying DCMTK dataset. Reading it shows that decoding left the
    // stored bytes as they were.
    ds.Dataset().findAndGetString(DCM_PatientName, stored);
    EXPECT_STREQ(stored, "Str\xf6m^P\xe4r");
    // A new value goes in as the declared set wants it.
    ds.SetValue(0x0010, 0x0010, QStringLiteral(u"Åberg^Ola"), true);
    ds.Dataset().findAndGetString(DCM_PatientName, stored);
    // The literal is split because a hex escape keeps going through hex digits, and "b" is one;
    // "\xc3\x85berg" would not compile as intended.
    EXPECT_STREQ(stored, "\xc3\x85" "berg^Ola");
}

TEST(DicomDataSet, WritesEveryLosslessSyntaxWithThePixelsIntact)
{
    ObjectFolder folder;
    PixelSpec spec;
    spec.rows = 6;
    spec.columns = 9;
    const QString source = folder.make("source.dcm", spec);
    IDicomDataSet original;
    original.LoadFile(source);
    // Automatic windowing is set both here and on every reloaded copy, so the renderings compare
    // like with like.
    original.SetWindowMode(dicom::WindowMode::Automatic);
    const QImage expected = original.RenderFrame(0);

    // Each code here must round-trip with no pixel difference at all. Lossy codes such as 4 are
    // tested separately.
    for (int code : {0, 2, 3, 11, 21, 22, 23, 25, 26, 27}) {
        SCOPED_TRACE(code);
        // A fresh dataset per code keeps one save from affecting the next.
        IDicomDataSet ds;
        ds.LoadFile(source);
        const QString out = folder.path(QStringLiteral("out%1.dcm").arg(code));
        ds.SaveToFile(out, code);
        IDicomDataSet back;
        back.LoadFile(out);
        // GetArrivalTransferSyntax reports the syntax the file was actually read in, which proves
        // SaveToFile used the requested code.
        EXPECT_EQ(back.GetArrivalTransferSyntax(), code);
        back.SetWindowMode(dicom::WindowMode::Automatic);
        EXPECT_EQ(dicomtest::MaxDifference(back.RenderFrame(0), expected), 0);
    }
    IDicomDataSet ds;
    ds.LoadFile(source);
    // 31 is past the last code, so SaveToFile refuses it with UnknownTransferSyntax.
    EXPECT_THROW(ds.SaveToFile(folder.path("bad.dcm"), 31), dicom::UnknownTransferSyntax);
}

TEST(DicomDataSet, DroppedPixelsAreNeverWrittenOrRendered)
{
    ObjectFolder folder;
    PixelSpec spec;
    spec.bitsAllocated = 8;
    spec.bitsStored = 8;
    const QString source = folder.make("px.dcm", spec);
    IDicomDataSet ds;
    ds.LoadFile(source);
    ASSERT_FALSE(ds.RenderFrame(0).isNull());
    // Setting Pixel Data (7FE0,0010) to an empty array is what drops the pixels.
    ds.SetByteArrayByTag(PackTag(0x7FE0, 0x0010), {}, true);
    EXPECT_TRUE(ds.PixelsDropped());
    // The syntax keeps its meaning: a dropped object is not "JPEG-LS lossy".
    EXPECT_EQ(ds.GetTransferSyntax(), 2);
    // Saving after a drop throws, even over the source file. Reloading the source below shows that
    // it still holds its pixels.
    EXPECT_THROW(ds.SaveToFile(source, 2), dicom::DicomError);
    EXPECT_THROW(ds.RenderFrame(0), dicom::DicomError);
    IDicomDataSet again;
    again.LoadFile(source);
    EXPECT_FALSE(again.RenderFrame(0).isNull());
}

} // namespace

namespace {

// The lossy setting reaches the JPEG baseline encoder: a low quality writes
// fewer bytes, and without a setting DCMTK's default quality is used.
TEST(DicomDataSet, LossyQualityReachesTheJpegEncoder)
{
    ObjectFolder folder;
    PixelSpec spec;
    spec.rows = 64;
    spec.columns = 64;
    spec.bitsAllocated = 8;
    spec.bitsStored = 8;
    const QString source = folder.make("px.dcm", spec);
    // Writes the source as code 4 and returns the file's size. A quality of 0 skips
    // SetLossyCompression, so the encoder's default is used; each quality gets its own output
    // name.
    auto written = [&](int quality) {
        IDicomDataSet ds;
        ds.LoadFile(source);
        if (quality > 0)
            ds.SetLossyCompression(quality);
        const QString out = folder.path(QStringLiteral("q%1.dcm").arg(quality));
        ds.SaveToFile(out, 4);
        IDicomDataSet back;
        back.LoadFile(out);
        // Confirms the file really was written in code 4 before its size is compared.
        EXPECT_EQ(back.GetArrivalTransferSyntax(), 4);
        return QFileInfo(out).size();
    };
    const qint64 low = written(10);
    const qint64 high = written(98);
    const qint64 standard = written(0);
    EXPECT_LT(low, standard);
    EXPECT_LT(standard, high);
}

} // namespace
