/*
 * Checks the window-free attribute rules: default markers, the "name -|- value" split, how values
 * are shown and which input they get, category lines, DPI and spacing conversion, recalibration,
 * frame stepping and frame time, the DICOM value check, chooser SQL and image-type application.
 * Each test runs fixed inputs through one function and compares the result with literal
 * expectations, so the case tables spell out the edge cases. Several tests chain functions: for
 * example, SpacingForDpi output goes through AttributeValueProblem and back through DpiFromSpacing
 * to prove a round trip. Only ApplyImageType keeps state between calls, in a SeriesMemory that
 * decides whether a study and series are reused.
 */
#include "dicom/DicomDataSet.h"
#include "editor/attributes/AttributeRows.h"
#include "editor/attributes/Calibration.h"
#include "editor/attributes/ChooserQueries.h"
#include "editor/attributes/FramePlayer.h"
#include "editor/attributes/ImageTypeChoice.h"
#include "editor/attributes/ValueCheck.h"

#include <dcmtk/dcmdata/dcvr.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace editor;

namespace {

// A fixed locale and clock, so expanded date and time markers give known digits wherever and
// whenever the test runs.
const QLocale kSwedish(QLocale::Swedish, QLocale::Sweden);
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 5));

} // namespace

TEST(AttributeRules, DefaultMarkersReplaceTheWholeDefault)
{
    // A marker anywhere in the text replaces the whole default, not just the marker, and case does
    // not matter. %KLINIK% takes the clinic name passed as the last argument, text without a
    // marker passes through, and empty stays empty.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"%CURRENTDATE%", "20240305"},    {"%currentDate%", "20240305"},
                 {"Datum %CURRENTDATE% idag", "20240305"}, {"%CURRENTTIME%", "090705"},
                 {"%KLINIK%", "Tandkliniken"},     {"Kontroll", "Kontroll"},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExpandDefault(QString::fromUtf8(c.text), kNow, kSwedish, QStringLiteral("Tandkliniken")),
                  QString::fromUtf8(c.expected))
            << c.text;
}

TEST(AttributeRules, StoredValuesAndDropdownGroups)
{
    // StoredValue keeps what follows the first " -|- ", so a shown "name -|- UID" proposal stores
    // only the UID. Later separators stay in the stored part, and text without a separator is
    // stored whole.
    EXPECT_EQ(StoredValue(QStringLiteral("Digital X-Ray -|- 1.2.840.10008.5.1.4.1.1.1.1")),
              QStringLiteral("1.2.840.10008.5.1.4.1.1.1.1"));
    EXPECT_EQ(StoredValue(QStringLiteral("a -|- b -|- c")), QStringLiteral("b -|- c"));
    EXPECT_EQ(StoredValue(QStringLiteral("Doe^John")), QStringLiteral("Doe^John"));
    // A group number is read only from a braced number, with or without a ":label" part; a
    // non-number in the braces or a missing brace gives no group.
    EXPECT_EQ(DropdownGroupOfDefault(QStringLiteral("{12:Typ}")), 12);
    EXPECT_EQ(DropdownGroupOfDefault(QStringLiteral("{7}")), 7);
    EXPECT_FALSE(DropdownGroupOfDefault(QStringLiteral("{x:Typ}")));
    EXPECT_FALSE(DropdownGroupOfDefault(QStringLiteral("12:Typ")));
}

TEST(AttributeRules, ViewAllDecodesHexPairsOnly)
{
    // A value is decoded to characters only in the first case, where every backslash-separated
    // part is two hex digits. A bad digit, a lone "41", one-digit parts or decimals are shown as
    // they are, and a length of 65 gives the placeholder instead of the value.
    const struct {
        const char* value;
        quint32 length;
        const char* shown;
    } cases[] = {{"41\\42\\43", 3, "ABC"},
                 {"41\\4G\\43", 3, "41\\4G\\43"},
                 {"41", 1, "41"},
                 {"1\\2", 3, "1\\2"},
                 {"0.1\\0.1", 7, "0.1\\0.1"},
                 {"whatever", 65, "Value not retrieved - rightclick to get"}};
    for (const auto& c : cases)
        EXPECT_EQ(ViewAllText(QString::fromLatin1(c.value), c.length), QString::fromLatin1(c.shown)) << c.value;
}

TEST(AttributeRules, LongTextsGetTheMemo)
{
    // Only the long-text VRs LT, ST and UT get the memo input; LO and DS give Unknown.
    EXPECT_EQ(InputTypeForVr(EVR_LT), DicomInputType::Memo);
    EXPECT_EQ(InputTypeForVr(EVR_ST), DicomInputType::Memo);
    EXPECT_EQ(InputTypeForVr(EVR_UT), DicomInputType::Memo);
    EXPECT_EQ(InputTypeForVr(EVR_LO), DicomInputType::Unknown);
    EXPECT_EQ(InputTypeForVr(EVR_DS), DicomInputType::Unknown);
}

TEST(AttributeRules, CategoryLinesRoundTrip)
{
    // Lines split on CR, LF or CRLF, each is trimmed, and empty ones are dropped. JoinCategories
    // ends every name with CR, so a joined list splits back to the same names.
    EXPECT_EQ(CategoryLines(QStringLiteral("Röntgen\rFoto\r")), (QStringList{"Röntgen", "Foto"}));
    EXPECT_EQ(CategoryLines(QStringLiteral("A\r\nB\n\n C \r")), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(JoinCategories({"Röntgen", "Foto"}), QStringLiteral("Röntgen\rFoto\r"));
    EXPECT_TRUE(CategoryLines({}).isEmpty());
}

TEST(Calibration, DpiFromSpacingAndBack)
{
    // DPI is 25.4 divided by the spacing: 25.4 / 0.1 = 254, and 25.4 / 0.2 = 127, with a decimal
    // comma also accepted.
    EXPECT_EQ(DpiFromSpacing(QStringLiteral("0.1\\0.1")), 254);
    EXPECT_EQ(DpiFromSpacing(QStringLiteral("0,2")), 127);
    // Empty, zero, negative, non-numeric and non-finite spacings give no DPI. So does 1e-300,
    // whose quotient is far too large for an int.
    for (const char* bad : {"", "0", "-0.1", "abc", "inf", "nan", "1e-300"})
        EXPECT_FALSE(DpiFromSpacing(QString::fromLatin1(bad))) << bad;

    // Each stored value is a valid DS of at most 16 characters, DPI 1 up.
    const struct {
        int dpi;
        const char* value;
    } cases[] = {{254, "0.1"}, {300, "0.08466666666667"}, {150, "0.16933333333333"}, {1, "25.4"}, {7, "3.6285714285714"}};
    for (const auto& c : cases) {
        // Every case is checked three ways: the exact text, the DS check and the way back to the
        // same DPI.
        const auto spacing = SpacingForDpi(c.dpi);
        ASSERT_TRUE(spacing) << c.dpi;
        EXPECT_EQ(*spacing, QString::fromLatin1(c.value) + u'\\' + QString::fromLatin1(c.value)) << c.dpi;
        EXPECT_LE(spacing->section(u'\\', 0, 0).size(), 16);
        EXPECT_EQ(AttributeValueProblem(0x0028, 0x0030, *spacing, {}), QString()) << c.dpi;
        EXPECT_EQ(DpiFromSpacing(*spacing), c.dpi);
    }
    for (int dpi : {0, -1, std::numeric_limits<int>::min()})
        EXPECT_FALSE(SpacingForDpi(dpi)) << dpi;
    // Every seventh DPI up to 5000 must also give a spacing that the DS check accepts.
    for (int dpi = 1; dpi <= 5000; dpi += 7)
        EXPECT_EQ(AttributeValueProblem(0x0028, 0x0030, *SpacingForDpi(dpi), {}), QString()) << dpi;
}

TEST(Calibration, RecalibrationByAKnownLength)
{
    // DPI 150, zoom 1, measured 10 mm, truly 8.7 mm: e = 172.41…
    const auto a = Recalibrate(1.0, 150, 10.0, 8.7);
    ASSERT_TRUE(a.value);
    // e = DPI × measured / truth = 150 × 10 / 8.7 ≈ 172.41. At 50 or more the DPI stays, and the
    // zoom becomes e / DPI ≈ 1.149, shown as 1.15.
    EXPECT_EQ(a.value->dpi, 150);
    EXPECT_EQ(a.value->ZoomText(), QStringLiteral("1.15"));
    // e = 42.7 stays below 50: g = 42, zoom 1.02.
    const auto b = Recalibrate(1.0, 100, 4.27, 10.0);
    ASSERT_TRUE(b.value);
    // Below 50 the DPI becomes e rounded down, and the zoom takes the rest: 42.7 / 42 ≈ 1.017,
    // shown as 1.02.
    EXPECT_EQ(b.value->dpi, 42);
    EXPECT_EQ(b.value->ZoomText(), QStringLiteral("1.02"));
    // Zoom 0 counts as 1 and DPI 0 as 150.
    const auto c = Recalibrate(0.0, 0, 10.0, 8.7);
    ASSERT_TRUE(c.value);
    // With both defaults this is the first case again: 150 × 10 / 8.7.
    EXPECT_EQ(c.value->dpi, 150);

    const struct {
        double measured, truth;
    } bad[] = {{10, 0}, {0, 10}, {-5, 10}, {10, -5}, {0.001, 1000}, {std::nan(""), 1}, {1, std::nan("")}};
    // A refusal carries an error text and no value.
    for (const auto& x : bad) {
        const auto r = Recalibrate(1.0, 150, x.measured, x.truth);
        EXPECT_FALSE(r.value) << x.measured << " " << x.truth;
        EXPECT_FALSE(r.error.isEmpty());
    }
}

TEST(FramePlayer, StepsByMode)
{
    // Drives NextFrame as a timer would, feeding back the returned mode as well as the frame,
    // since ping-pong turns by changing its mode. The first recorded frame is the step after frame
    // 0.
    const auto run = [](PlayMode mode, int count, int ticks) {
        std::vector<int> shown;
        int frame = 0;
        for (int i = 0; i < ticks; ++i) {
            const FrameStep s = NextFrame(frame, mode, count);
            frame = s.frame;
            mode = s.mode;
            shown.push_back(frame);
        }
        return shown;
    };
    // From frame 0: 0, 1, 2, 2, 1, 0, 0, 1, 2 — the turning tick stays.
    EXPECT_EQ(run(PlayMode::PingPongForward, 3, 8), (std::vector<int>{1, 2, 2, 1, 0, 0, 1, 2}));
    // Forward wraps from the last frame to 0 and Backward from 0 to the last; a single frame or
    // Stopped never moves.
    EXPECT_EQ(run(PlayMode::Forward, 3, 5), (std::vector<int>{1, 2, 0, 1, 2}));
    EXPECT_EQ(run(PlayMode::Backward, 3, 5), (std::vector<int>{2, 1, 0, 2, 1}));
    EXPECT_EQ(run(PlayMode::PingPongForward, 1, 3), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(run(PlayMode::Stopped, 3, 2), (std::vector<int>{0, 0}));
    // Frame 7 becomes 2, the last of three, and Forward then wraps it to 0.
    EXPECT_EQ(NextFrame(7, PlayMode::Forward, 3).frame, 0); // a frame beyond the end is clamped first
}

TEST(FramePlayer, FrameTimeStaysInTheSpinBoxRange)
{
    const struct {
        const char* attribute;
        int ms;
    } cases[] = {{"", 20}, {"0", 20}, {"-40", 20}, {"33.3", 33}, {"40.6", 41}, {"1e9", 5000},
                 {"abc", 20}, {"nan", 20}, {"100\\200", 100}};
    // Frame time in ms is rounded to the nearest integer (33.3 → 33, 40.6 → 41) and capped at
    // 5000. Empty, zero, negative, non-numeric and NaN values give 20, and a multi-valued
    // attribute uses its first value.
    for (const auto& c : cases)
        EXPECT_EQ(FrameTimeFromAttribute(QString::fromLatin1(c.attribute)), c.ms) << c.attribute;
    // Infinity falls back to 20 rather than being capped at 5000.
    EXPECT_EQ(ClampFrameTime(std::numeric_limits<double>::infinity()), 20);
    EXPECT_EQ(ClampFrameTime(5000.4), 5000);
}

TEST(ValueCheck, RefusesWhatWouldMakeAnInvalidObject)
{
    // Each case states whether AttributeValueProblem returns an empty text. DS allows 16
    // characters, so the 18-digit spacing fails. UIDs take digits and dots, at most 64. PatientID
    // takes one value, and dates are eight digits with no separators. The character set and pixel
    // data attributes are refused as edits, while an empty value passes.
    const struct {
        int group, element;
        QString value;
        const char* charset;
        bool valid;
    } cases[] = {
        {0x0010, 0x0010, QStringLiteral("Doe^John"), "", true},
        {0x0008, 0x0060, QStringLiteral("IO"), "", true},
        {0x0008, 0x0060, QStringLiteral("ABCDEFGHIJKLMNOPQ"), "", false}, // CS: 16 at most
        {0x0008, 0x0060, QStringLiteral("io"), "", false},                // CS: upper case
        {0x0028, 0x0030, QStringLiteral("0.0846666666666667\\0.0846666666666667"), "", false},
        {0x0028, 0x0030, QStringLiteral("0.08466666666667\\0.08466666666667"), "", true},
        {0x0008, 0x0016, QStringLiteral("1.2.840.10008.5.1.4.1.1.1.1"), "", true},
        {0x0008, 0x0016, QStringLiteral("1.2.x"), "", false},
        {0x0008, 0x0016, QString(65, u'1'), "", false},
        {0x0010, 0x0020, QStringLiteral("19121212\\1212"), "", false}, // one value only
        {0x0010, 0x0010, QString(2000, u'A'), "", false},
        {0x0010, 0x0010, QStringLiteral("Åsa^Öberg"), "ISO_IR 100", true},
        {0x0010, 0x0010, QStringLiteral("Åsa^Öberg"), "ISO_IR 192", true},
        {0x0010, 0x0010, QStringLiteral("李^小龍"), "ISO_IR 100", false}, // not in Latin-1
        {0x0020, 0x4000, QStringLiteral("Röntgen\rFoto\r"), "ISO_IR 100", true},
        {0x7FE0, 0x0010, QStringLiteral("00"), "", false}, // pixels are no text
        {0x0008, 0x0005, QStringLiteral("ISO_IR 192"), "", false},
        {0x0008, 0x0020, QStringLiteral("2024-03-05"), "", false},
        {0x0008, 0x0020, QStringLiteral("20240305"), "", true},
        {0x0010, 0x0010, QString(), "", true},
    };
    // The charset argument is the Specific Character Set in force: the same accented name passes
    // under ISO_IR 100 and ISO_IR 192, but characters outside Latin-1 fail under ISO_IR 100.
    for (const auto& c : cases) {
        const QString problem = AttributeValueProblem(c.group, c.element, c.value, QByteArray(c.charset));
        EXPECT_EQ(problem.isEmpty(), c.valid) << std::hex << c.group << "," << c.element << " "
                                               << c.value.left(40).toStdString() << ": " << problem.toStdString();
    }
}

TEST(ChooserQueries, UserTextOnlyEverBound)
{
    using toolkit::SqlDialect;
    // The user text is wrapped in % for a contains match, and %, _ and the escape character ! each
    // get a ! in front. SQL Server also escapes [, because its LIKE reads brackets as a character
    // set.
    EXPECT_EQ(ContainsPattern(QStringLiteral("50%_a!b["), SqlDialect::SQLite), QStringLiteral("%50!%!_a!!b[%"));
    EXPECT_EQ(ContainsPattern(QStringLiteral("50%_a!b["), SqlDialect::SqlServer), QStringLiteral("%50!%!_a!!b![%"));
    // Empty text gives %%, which matches everything.
    EXPECT_EQ(ContainsPattern({}, SqlDialect::PostgreSQL), QStringLiteral("%%"));

    // Text with quotes and SQL keywords must reach the query only through the bound parameter
    // SOK1, never in the statement text, in every dialect.
    const QString hostile = QStringLiteral("x' OR 1=1; DROP TABLE BILDSERIER; --");
    for (const SqlDialect d : {SqlDialect::SQLite, SqlDialect::PostgreSQL, SqlDialect::SqlServer}) {
        const GridQuery q = BuildGridQuery(d, 4, hostile, QStringLiteral("O'Brien"));
        const QString sql = q.sql.join(u'\n');
        EXPECT_FALSE(sql.contains(QStringLiteral("DROP"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("O'Brien")));
        // Only SQL Server gets the collation clause.
        EXPECT_EQ(sql.contains(QStringLiteral("DATABASE_DEFAULT")), d == SqlDialect::SqlServer);
        // Each of the three LIKE comparisons names ! as its escape character.
        EXPECT_EQ(sql.count(QStringLiteral("ESCAPE '!'")), 3);
        EXPECT_EQ(q.parameters.value(QStringLiteral("LOPNR")).toInt(), 4);
        EXPECT_EQ(q.parameters.value(QStringLiteral("SOK1")).toString(), ContainsPattern(hostile, d));
        EXPECT_TRUE(sql.endsWith(QStringLiteral("ORDER BY INDEXNR")));
    }
    // Blank text and the first "Urval:" entry narrow nothing.
    const GridQuery plain = BuildGridQuery(SqlDialect::SQLite, 1, QStringLiteral("   "), {});
    // Whitespace-only text adds no SOK1 parameter and no LIKE at all.
    EXPECT_EQ(plain.parameters.keys(), QStringList{QStringLiteral("LOPNR")});
    EXPECT_FALSE(plain.sql.join(u' ').contains(QStringLiteral("LIKE")));
}

TEST(ImageTypeChoice, NewStudiesPerModalityWithoutPatientData)
{
    // The patient ID is set so the test can check that the generated UIDs embed none of it.
    IDicomDataSet data;
    data.SetValue(0x0010, 0x0020, QStringLiteral("191212121212"), true);
    SeriesMemory memory;
    const ImageTypeChoice io{QStringLiteral("1.2.840.10008.5.1.4.1.1.1.3"), QStringLiteral("IO"),
                             QStringLiteral("Bitewing"), {QStringLiteral("Röntgen"), QStringLiteral("Foto")}, 0};
    // The first call writes the SOP class, modality, study description, categories joined with CR
    // and instance number 1. It also creates study and series UIDs and keeps them in memory.
    ApplyImageType(data, io, memory);
    const QString study = data.GetValue(0x0020, 0x000D), series = data.GetValue(0x0020, 0x000E);
    EXPECT_EQ(data.GetValue(0x0008, 0x0016), io.sopClassUid);
    EXPECT_EQ(data.GetValue(0x0008, 0x0060), QStringLiteral("IO"));
    EXPECT_EQ(data.GetValue(0x0008, 0x1030), QStringLiteral("Bitewing"));
    EXPECT_EQ(data.GetValue(0x0020, 0x4000), QStringLiteral("Röntgen\rFoto\r"));
    EXPECT_EQ(data.GetValue(0x0020, 0x0013), QStringLiteral("1"));
    // Both generated UIDs must pass the UI check.
    for (const QString& uid : {study, series}) {
        EXPECT_EQ(AttributeValueProblem(0x0020, 0x000D, uid, {}), QString()) << uid.toStdString();
        EXPECT_FALSE(uid.contains(QStringLiteral("19121212"))) << uid.toStdString();
        EXPECT_FALSE(uid.contains(QStringLiteral("121212"))) << uid.toStdString();
    }
    EXPECT_NE(study, series);

    ApplyImageType(data, io, memory); // same modality: same study and series
    EXPECT_EQ(data.GetValue(0x0020, 0x000D), study);
    EXPECT_EQ(data.GetValue(0x0020, 0x000E), series);
    // The same modality again raises the instance number and keeps series number 1.
    EXPECT_EQ(data.GetValue(0x0020, 0x0013), QStringLiteral("2"));
    EXPECT_EQ(data.GetValue(0x0020, 0x0011), QStringLiteral("1"));

    ImageTypeChoice px = io;
    px.modality = QStringLiteral("PX");
    px.studyDescription.clear();
    ApplyImageType(data, px, memory);
    // A new modality starts a new study and series, with series number 2 and instance number back
    // at 1.
    EXPECT_NE(data.GetValue(0x0020, 0x000D), study);
    EXPECT_NE(data.GetValue(0x0020, 0x000E), series);
    EXPECT_EQ(data.GetValue(0x0020, 0x0011), QStringLiteral("2"));
    EXPECT_EQ(data.GetValue(0x0020, 0x0013), QStringLiteral("1"));
    EXPECT_EQ(data.GetValue(0x0008, 0x1030), QStringLiteral("Bitewing")); // kept when the row gives none
}
