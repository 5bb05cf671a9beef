// Frame rendering against DCMTK's own converters, the window-mode rules and
// the size checks that come before any allocation.

#include "TestObjects.h"

#include "dicom/DicomDataSet.h"
#include "dicom/WindowMode.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <functional>

using dicom::WindowMode;
using dicomtest::ObjectFolder;
using dicomtest::PixelSpec;
using dicomtest::Spec;

namespace {

// One case for dicom::WindowModeFor: the four attribute strings exactly as they would be read, so
// empty and malformed values can be tested, and the mode they must select.
struct ModeRow {
    const char* explanation;
    const char* bitsStored;
    const char* center;
    const char* width;
    WindowMode mode;
};

// The table is the rule set. Both "MANUAL" and "manual" give Stored even with nothing else
// present, and "AUTOMATIC" and "DEFAULT" name their modes. With an empty first column the window
// decides. A zero, empty or non-numeric width or center falls back to Default, and so do 4096/4096
// at 12 bits. Centers such as 32767.5 and lists such as "-600\40" are still read, and an unknown
// keyword like "SOMETHING" is treated as if it were absent.
TEST(WindowModeRules, ReadWindowsAsRealNumbers)
{
    const ModeRow rows[] = {
        {"MANUAL", "12", "4096", "4096", WindowMode::Stored},
        {"manual", "", "", "", WindowMode::Stored},
        {"AUTOMATIC", "12", "1000", "500", WindowMode::Automatic},
        {"DEFAULT", "12", "1000", "500", WindowMode::Default},
        {"", "12", "4096", "300", WindowMode::Default}, // the full range
        {"", "12", "1000", "500", WindowMode::Stored},
        {"", "16", "32767.5", "65535", WindowMode::Stored},
        {"", "12", "-600\\40", "1500\\400", WindowMode::Stored},
        {"", "12", "1", "1", WindowMode::Stored},
        {"", "12", "1000", "0", WindowMode::Default},
        {"", "12", "1000", "", WindowMode::Default},
        {"", "12", "abc", "500", WindowMode::Default},
        {"", "x", "256", "100", WindowMode::Default}, // Bits Stored taken as 8
        {"", "40", "65536", "100", WindowMode::Default}, // clamped to 16 bits
        {"", "40", "70000", "100", WindowMode::Stored},
        {"SOMETHING", "8", "100", "50", WindowMode::Stored},
    };
    for (const ModeRow& row : rows) {
        // Every row runs through one EXPECT_EQ, so the trace joins the four inputs with "|" to
        // show which row failed.
        SCOPED_TRACE(std::string(row.explanation) + "|" + row.bitsStored + "|" + row.center + "|" + row.width);
        EXPECT_EQ(dicom::WindowModeFor(row.explanation, row.bitsStored, row.center, row.width), row.mode);
    }
}

// One generated object, the mode its attributes must choose, the frame, and
// the converter call that renders the same.
struct RenderRow {
    const char* name;
    // Builds the object inside the given folder and returns its path; the compressed rows first
    // make Io16 or Px8 and then pass that file through a converter.
    std::function<QString(ObjectFolder&)> make;
    WindowMode mode;
    unsigned frame;
    // The converter program and its arguments, which folder.reference runs to produce the image
    // this row is compared with.
    const char* tool;
    QStringList options;
};

// The next test reads Rows 11 and Columns 13 after a 90 degree turn, so this object is 13 rows by
// 11 columns. That gives the 3 mod 4 column count, with 12 of 16 bits stored. Its window of
// 1000/500 selects Stored, as the matching table row above shows.
QString Io16(ObjectFolder& f)
{
    return f.make("io16.dcm", Spec(13, 11, 16, 12, {"(0008,0060) CS [IO]", "(0028,1050) DS [1000]",
                                                     "(0028,1051) DS [500]"}));
}

// Nine columns (1 mod 4), 8 bits and no window attributes, so the mode falls back to Default.
QString Px8(ObjectFolder& f)
{
    return f.make("px8.dcm", Spec(10, 9, 8, 8, {"(0008,0060) CS [PX]"}));
}

// Each row checks two things. First, the loaded object must choose the listed mode from its
// attributes. Second, rendering in that mode must come within one grey level of the DCMTK tool run
// with options that select the same window.
TEST(FrameRendering, MatchesDcmtkConverters)
{
    const RenderRow rows[] = {
        {"IO 12 of 16 bits, stored window, columns 3 mod 4", Io16, WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"PX 8 bits, columns 1 mod 4, no window", Px8, WindowMode::Default, 0, "dcm2pnm", {}},
        {"CR MONOCHROME1 min-max",
         [](ObjectFolder& f) {
             // The AUTOMATIC keyword selects Automatic, which is compared with the converter's
             // min-max window (+Wm) on an inverted MONOCHROME1 picture.
             PixelSpec s = Spec(8, 10, 16, 10, {"(0008,0060) CS [CR]", "(0028,1055) LO [AUTOMATIC]"});
             s.photometric = "MONOCHROME1";
             return f.make("cr.dcm", s);
         },
         WindowMode::Automatic, 0, "dcm2pnm", {"+Wm"}},
        {"DX 16 bits, fractional window",
         [](ObjectFolder& f) {
             // A fractional center and a width wider than the 16-bit range must render exactly as
             // the converter's first stored window (+Wi 1) does.
             return f.make("dx.dcm", Spec(6, 12, 16, 16, {"(0028,1050) DS [32767.5]", "(0028,1051) DS [40000]"}));
         },
         WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"CT signed 12 bits, rescale, two windows",
         [](ObjectFolder& f) {
             // Signed values with a -1024 intercept and two windows, of which "+Wi 1" picks the
             // first, -600/1500.
             PixelSpec s = Spec(7, 8, 16, 12,
                                {"(0008,0060) CS [CT]", "(0028,1052) DS [-1024]", "(0028,1053) DS [1]",
                                 "(0028,1050) DS [-600\\40]", "(0028,1051) DS [1500\\400]"});
             s.signedPixels = true;
             return f.make("ct.dcm", s);
         },
         WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"RGB, columns 2 mod 4",
         [](ObjectFolder& f) {
             PixelSpec s = Spec(5, 6, 8, 8);
             s.samples = 3;
             s.photometric = "RGB";
             return f.make("rgb.dcm", s);
         },
         WindowMode::Default, 0, "dcm2pnm", {}},
        {"multi-frame 16 bits, third frame",
         [](ObjectFolder& f) {
             PixelSpec s = Spec(9, 7, 16, 12, {"(0028,1050) DS [2000]", "(0028,1051) DS [1000]"});
             // RenderFrame counts frames from zero, while the converter's +F counts from one, so
             // frame 2 here matches "+F 3".
             s.frames = 4;
             return f.make("mf16.dcm", s);
         },
         WindowMode::Stored, 2, "dcm2pnm", {"+F", "3", "+Wi", "1"}},
        {"multi-frame 8 bits, second frame",
         [](ObjectFolder& f) {
             PixelSpec s = Spec(9, 5, 8, 8);
             s.frames = 3;
             return f.make("mf8.dcm", s);
         },
         WindowMode::Default, 1, "dcm2pnm", {"+F", "2"}},
        {"JPEG lossless",
         [](ObjectFolder& f) { return f.convert("dcmcjpeg", {"+e1"}, Io16(f), "jpegll.dcm"); },
         WindowMode::Stored, 0, "dcmj2pnm", {"+Wi", "1"}},
        {"JPEG baseline",
         [](ObjectFolder& f) { return f.convert("dcmcjpeg", {"+eb"}, Px8(f), "jpegb.dcm"); },
         WindowMode::Default, 0, "dcmj2pnm", {}},
        {"JPEG-LS lossless",
         [](ObjectFolder& f) { return f.convert("dcmcjpls", {}, Io16(f), "jlsll.dcm"); },
         WindowMode::Stored, 0, "dcml2pnm", {"+Wi", "1"}},
        {"JPEG-LS near-lossless",
         [](ObjectFolder& f) { return f.convert("dcmcjpls", {"+en"}, Io16(f), "jlsnl.dcm"); },
         WindowMode::Stored, 0, "dcml2pnm", {"+Wi", "1"}},
        {"RLE", [](ObjectFolder& f) { return f.convert("dcmcrle", {}, Io16(f), "rle.dcm"); },
         WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"deflated", [](ObjectFolder& f) { return f.convert("dcmconv", {"+td"}, Io16(f), "defl.dcm"); },
         WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"big endian", [](ObjectFolder& f) { return f.convert("dcmconv", {"+tb"}, Io16(f), "be.dcm"); },
         WindowMode::Stored, 0, "dcm2pnm", {"+Wi", "1"}},
        {"implicit VR", [](ObjectFolder& f) { return f.convert("dcmconv", {"+ti"}, Px8(f), "impl.dcm"); },
         WindowMode::Default, 0, "dcm2pnm", {}},
    };
    for (const RenderRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, so the fixed names used by several rows do not collide.
        ObjectFolder folder;
        const QString file = row.make(folder);
        IDicomDataSet ds;
        ds.LoadFile(file);
        EXPECT_EQ(ds.WindowModeFromAttributes(), row.mode);
        // The renderer is switched to the mode the attributes chose, so that it matches the
        // converter options listed for the row.
        ds.SetWindowMode(ds.WindowModeFromAttributes());
        const QImage ours = ds.RenderFrame(row.frame);
        const QImage reference = folder.reference(row.tool, row.options, file);
        const int difference = dicomtest::MaxDifference(ours, reference);
        // A negative MaxDifference reports a size or format mismatch, which is kept apart from a
        // pixel difference.
        EXPECT_GE(difference, 0) << "size or kind differs";
        // One grey level is allowed for rounding between the two renderers.
        EXPECT_LE(difference, 1);
    }
}

TEST(FrameRendering, WindowChangesRenderFromTheDecodedFrame)
{
    ObjectFolder folder;
    const QString file = Io16(folder);
    IDicomDataSet ds;
    ds.LoadFile(file);
    // The renderer holds the decoded frame, so each setWindow followed by render reuses it without
    // loading the object again.
    auto renderer = ds.FrameRendererFor(0);
    renderer->setWindow(300, 200);
    const QImage narrow = renderer->render();
    renderer->setWindow(2048, 4096);
    const QImage wide = renderer->render();
    EXPECT_LE(dicomtest::MaxDifference(narrow, folder.reference("dcm2pnm", {"+Ww", "300", "200"}, file)), 1);
    EXPECT_LE(dicomtest::MaxDifference(wide, folder.reference("dcm2pnm", {"+Ww", "2048", "4096"}, file)), 1);
    // Makes sure the two windows really give different pictures, so the two reference checks
    // cannot pass with the window ignored.
    EXPECT_GT(dicomtest::MaxDifference(narrow, wide), 1);
    // Io16 has a single frame, so asking for frame 1 must throw.
    EXPECT_THROW(ds.FrameRendererFor(1), dicom::DicomError);
}

// A part of the frame for windowing again and again: unscaled it is that
// part of the whole frame windowed alike; parts outside the frame are refused.
TEST(FrameRendering, APartOfTheFrameWindowsLikeTheWhole)
{
    ObjectFolder folder;
    IDicomDataSet ds;
    ds.LoadFile(Io16(folder));
    auto renderer = ds.FrameRendererFor(0);
    renderer->setWindow(300, 200);
    const int w = renderer->width(), h = renderer->height();
    // For the 11 by 13 frame this part starts at (2, 4) and is 5 wide and 6 high.
    const QRect part(w / 4, h / 3, w / 2, h / 2);
    // The output size equals the part size, so the part is taken without scaling and must match a
    // plain crop.
    auto reduced = renderer->reduced(part.x(), part.y(), part.width(), part.height(), part.width(), part.height());
    // The window is set on the part and on the whole after the part was taken, so the comparison
    // also shows the part windows on its own.
    reduced->setWindow(2048, 4096);
    renderer->setWindow(2048, 4096);
    EXPECT_EQ(reduced->render(), renderer->render().copy(part));
    // Taking the whole frame at half its size must give exactly w/2 by h/2.
    auto half = renderer->reduced(0, 0, w, h, w / 2, h / 2);
    EXPECT_EQ(half->render().size(), QSize(w / 2, h / 2));
    // The refused parts are: one starting left of the frame, one reaching one column past the
    // right edge, one with zero width, and one starting just below the last row.
    for (const QRect bad : {QRect(-1, 0, w, h), QRect(1, 0, w, h), QRect(0, 0, 0, h), QRect(0, h, w, 1)})
        EXPECT_THROW(renderer->reduced(bad.x(), bad.y(), bad.width(), bad.height(), 10, 10), dicom::DicomError);
    // A zero output width is refused as well.
    EXPECT_THROW(renderer->reduced(0, 0, w, h, 0, 10), dicom::DicomError);
}

// Flips and turns change the object's own pixels, in every syntax it may
// arrive in, and are written as changed; they keep the stored depth.
TEST(PixelChanges, FlipsAndTurnsSurviveWritingInTheArrivalSyntax)
{
    // All three syntaxes are lossless, so the pixels written back can be compared for exact
    // equality.
    struct Syntax {
        const char* name;
        std::function<QString(ObjectFolder&)> make;
    } syntaxes[] = {
        {"native", Io16},
        {"RLE", [](ObjectFolder& f) { return f.convert("dcmcrle", {}, Io16(f), "rle.dcm"); }},
        {"JPEG-LS lossless", [](ObjectFolder& f) { return f.convert("dcmcjpls", {}, Io16(f), "jls.dcm"); }},
    };
    for (const Syntax& syntax : syntaxes) {
        SCOPED_TRACE(syntax.name);
        ObjectFolder folder;
        const QString file = syntax.make(folder);
        // A separate untouched object supplies the picture before any change.
        IDicomDataSet original;
        original.LoadFile(file);
        original.SetWindowMode(WindowMode::Stored);
        const QImage before = original.RenderFrame(0);

        IDicomDataSet ds;
        ds.LoadFile(file);
        ds.SetWindowMode(WindowMode::Stored);
        // The icon is made before the flip and the turn, so the size check below shows that the
        // changes rebuild it.
        ds.MakeIcon(8);
        ds.Flip(true, false);
        EXPECT_EQ(ds.RenderFrame(0), before.mirrored(true, false));
        ds.Rotate(90);
        // The reference mirrors first and then turns by 90 degrees with QTransform, matching the
        // order of Flip and Rotate above.
        const QImage turned = before.mirrored(true, false).transformed(QTransform().rotate(90));
        EXPECT_EQ(ds.RenderFrame(0), turned);
        // The turn swaps the 13 rows and 11 columns, while Bits Stored stays 12.
        EXPECT_EQ(ds.GetValue(0x0028, 0x0010), QStringLiteral("11"));
        EXPECT_EQ(ds.GetValue(0x0028, 0x0011), QStringLiteral("13"));
        EXPECT_EQ(ds.GetValue(0x0028, 0x0101), QStringLiteral("12"));
        // The icon is made again from the changed picture.
        int iconWidth = 0, iconHeight = 0;
        ASSERT_TRUE(ds.GetIconSize(iconWidth, iconHeight));
        // 11 wide by 13 high scaled to a width of 8 gave 8 by 9; 13 wide by 11 high gives 8 by 7.
        EXPECT_EQ(QSize(iconWidth, iconHeight), QSize(8, 7)); // was 8 x 9 before the turn

        const QString written = folder.path(QStringLiteral("written.dcm"));
        ds.SaveToFile(written, -1);
        IDicomDataSet again;
        again.LoadFile(written);
        again.SetWindowMode(WindowMode::Stored);
        // Written with -1, the object must come back in the same transfer syntax it arrived in,
        // and still show the changed picture.
        EXPECT_EQ(again.GetArrivalTransferSyntax(), original.GetArrivalTransferSyntax());
        EXPECT_EQ(again.RenderFrame(0), turned);
    }
}

} // namespace
