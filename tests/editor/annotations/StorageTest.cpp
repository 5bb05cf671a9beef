// The stored form of the annotations: round trips of every class, version,
// text and colour form; the exact bytes of the edge cases; and damaged input.

#include "editor/annotations/Storage.h"
#include "tests/editor/annotations/SampleObjects.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtEndian>

#include <gtest/gtest.h>

namespace editor::annotations {
namespace {

using testing::SampleObjects;

// Non-owning pointers for BuildTrailer; the owning vector must outlive every use of the result.
std::vector<const AnnotationObject*> Pointers(const std::vector<std::unique_ptr<AnnotationObject>>& objects)
{
    std::vector<const AnnotationObject*> out;
    for (const auto& o : objects)
        out.push_back(o.get());
    return out;
}

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Builds the uncompressed record stream: each record is one type byte followed by the object's
// SaveProps bytes. This is the layout a trailer holds once compressed.
QByteArray Records(const std::vector<std::unique_ptr<AnnotationObject>>& objects)
{
    QByteArray records;
    for (const auto& o : objects) {
        records.append(char(o->Type()));
        records.append(o->SaveProps());
    }
    return records;
}

// A trailer around `compressed` that claims `count` records.
QByteArray TrailerAround(const QByteArray& compressed, qint32 count, qint32 start = 0)
{
    // The layout is: marker, little-endian record count, 16 zero bytes, compressed records,
    // little-endian start offset, marker. EmptyTrailerAndStreamsWithout implies a marker of 13
    // bytes, since 33 − 20 = 13.
    QByteArray out = kTrailerMarker.toByteArray();
    const qint32 le = qToLittleEndian(count);
    out.append(reinterpret_cast<const char*>(&le), 4);
    out.append(16, '\0');
    out.append(compressed);
    const qint32 s = qToLittleEndian(start);
    out.append(reinterpret_cast<const char*>(&s), 4);
    out.append(kTrailerMarker.toByteArray());
    return out;
}

// Returns a reference to the class's own version field, so a test can save an object at any older
// level and then restore it. Types without such a field throw std::logic_error.
int& OwnVersion(AnnotationObject& o)
{
    switch (o.Type()) {
    case ObjectType::Text: return static_cast<TextObject&>(o).version;
    case ObjectType::Memo: return static_cast<MemoObject&>(o).version;
    case ObjectType::FreeHand: return static_cast<FreeHandObject&>(o).version;
    case ObjectType::Line: return static_cast<LineObject&>(o).version;
    case ObjectType::Arrow: return static_cast<ArrowObject&>(o).version;
    case ObjectType::ArrowMemo: return static_cast<ArrowMemoObject&>(o).version;
    case ObjectType::Measure: return static_cast<MeasureObject&>(o).version;
    case ObjectType::Image: return static_cast<ImageObject&>(o).version;
    case ObjectType::Image32: return static_cast<Image32Object&>(o).version;
    default: break;
    }
    throw std::logic_error("no own level");
}

// Six texts (null, ASCII, Latin letters, 300 characters, CJK and a surrogate pair) are combined
// with four colours (named, hex, system and one high-bit value). For each pair, every sample
// object is saved at every level from 1 to its current level and loaded by class name. Loading
// must use up exactly all the bytes. versionsDiffering is 1 for every level except the current
// one, and saving again must give the same bytes.
TEST(AnnotationStorage, EveryClassVersionTextAndColourRoundTrips)
{
    const QString texts[] = {QString(), QStringLiteral("Pil"), QStringLiteral("Mätning åäö ÅÄÖ"),
                             QString(300, QLatin1Char('x')), QStringLiteral("日本語"), QStringLiteral("tand 😀")};
    const ColourValue colours[] = {kClRed, 0x00123456, kClWindowText, 0xFF00001D};
    int cases = 0;
    for (const QString& text : texts)
        for (const ColourValue colour : colours) {
            auto objects = SampleObjects(text, colour);
            for (auto& original : objects) {
                const int current = OwnVersion(*original);
                for (int version = 1; version <= current; ++version) {
                    SCOPED_TRACE(original->ClassName().toStdString() + " v" + std::to_string(version) + " text " +
                                 text.left(10).toStdString() + " colour " + ColourToText(colour).toStdString());
                    OwnVersion(*original) = version;
                    const QByteArray stored = original->SaveProps();
                    auto loaded = CreateObject(original->ClassName());
                    ASSERT_TRUE(loaded);
                    FilerReader reader(stored);
                    LoadNotes notes;
                    loaded->LoadProps(reader, notes);
                    EXPECT_TRUE(reader.AtEnd());
                    EXPECT_EQ(notes.versionsDiffering, version == current ? 0 : 1);
                    // Stored again at the same version, every field comes out the same.
                    OwnVersion(*loaded) = version;
                    EXPECT_EQ(loaded->SaveProps(), stored);
                    EXPECT_EQ(loaded->caption, original->caption);
                    EXPECT_EQ(loaded->foreground, colour);
                    EXPECT_EQ(loaded->bounds100, original->bounds100);
                    ++cases;
                }
                // The current level is restored so that the trailer round trip below saves each
                // object at its newest form.
                OwnVersion(*original) = current;
            }
            // And the whole set through a trailer.
            const auto trailer = BuildTrailer(Pointers(objects));
            ASSERT_TRUE(trailer);
            const LoadedAnnotations read = ReadTrailer(*trailer);
            EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
            ASSERT_EQ(read.objects.size(), objects.size());
            for (std::size_t i = 0; i < objects.size(); ++i)
                EXPECT_EQ(read.objects[i]->SaveProps(), objects[i]->SaveProps());
        }
    // 6 texts × 4 colours × 16 levels = 384. The 16 is the sum of the nine classes' current
    // levels.
    EXPECT_EQ(cases, 6 * 4 * 16); // 16 class versions
}

// A measurement saved at level 1 keeps its points and dpi, but every later field reads back as the
// MeasureObject default. A line saved at level 1 with Circle marks reads back as Square, which is
// what a line gets when the field is absent.
TEST(AnnotationStorage, FieldsOfOlderVersionsKeepTheirDefaults)
{
    auto objects = SampleObjects();
    auto& measure = static_cast<MeasureObject&>(*objects[6]);
    measure.version = 1;
    FilerReader reader(measure.SaveProps());
    LoadNotes notes;
    MeasureObject loaded;
    loaded.LoadProps(reader, notes);
    EXPECT_EQ(notes.versionsDiffering, 1);
    EXPECT_EQ(loaded.points, measure.points);
    EXPECT_EQ(loaded.dpi, 254);
    const MeasureObject defaults;
    EXPECT_EQ(loaded.fontName, defaults.fontName);
    EXPECT_EQ(loaded.fontSize, defaults.fontSize);
    EXPECT_TRUE(loaded.userText.isEmpty());
    EXPECT_EQ(loaded.show, defaults.show);
    EXPECT_EQ(loaded.areaDecimals, defaults.areaDecimals);

    auto& line = static_cast<LineObject&>(*objects[3]);
    line.version = 1;
    FilerReader lineReader(line.SaveProps());
    LineObject loadedLine;
    loadedLine.LoadProps(lineReader, notes);
    EXPECT_EQ(loadedLine.points, line.points);
    EXPECT_EQ(loadedLine.pointIndicator, TipStyle::Square);
}

// Each value is written alone and compared with exact bytes, so any change to a tag or to an
// integer width breaks this table. Colours are stored as text: named colours keep their names and
// others become "$" hex texts. ColourFromText refuses trailing characters and unknown names, and
// it maps $1FFFFFFF to kClNone.
TEST(AnnotationStorage, ValueEncodings)
{
    struct Case {
        const char* name;
        std::function<void(FilerWriter&)> write;
        const char* hex;
    };
    const Case cases[] = {
        {"empty text", [](FilerWriter& w) { w.WriteString(QString()); }, "1200000000"},
        {"Pil", [](FilerWriter& w) { w.WriteString(QStringLiteral("Pil")); }, "060350696c"},
        {"Mätning", [](FilerWriter& w) { w.WriteString(QStringLiteral("Mätning")); }, "14080000004dc3a4746e696e67"},
        {"emoji", [](FilerWriter& w) { w.WriteString(QStringLiteral("😀")); }, "12020000003dd800de"},
        {"CJK", [](FilerWriter& w) { w.WriteString(QStringLiteral("日")); }, "1201000000e565"},
        {"100", [](FilerWriter& w) { w.WriteInteger(100); }, "0264"},
        {"-128", [](FilerWriter& w) { w.WriteInteger(-128); }, "0280"},
        {"300", [](FilerWriter& w) { w.WriteInteger(300); }, "032c01"},
        {"-32769", [](FilerWriter& w) { w.WriteInteger(-32769); }, "04ff7fffff"},
        {"2^32", [](FilerWriter& w) { w.WriteInteger(qint64(1) << 32); }, "130000000001000000"},
        {"booleans", [](FilerWriter& w) { w.WriteBoolean(false); w.WriteBoolean(true); }, "0809"},
        {"named colour", [](FilerWriter& w) { w.WriteString(ColourToText(0x00C0DCC0)); }, "060c636c4d6f6e6579477265656e"},
        {"hex colour", [](FilerWriter& w) { w.WriteString(ColourToText(0x00123456)); }, "0609243030313233343536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilerWriter w;
        c.write(w);
        EXPECT_EQ(w.Data().toHex(), QByteArray(c.hex));
    }
    EXPECT_EQ(ColourToText(kClWindowText), QStringLiteral("clWindowText"));
    EXPECT_EQ(ColourFromText(QStringLiteral("$FF000008")), kClWindowText);
    EXPECT_EQ(ColourFromText(QStringLiteral("clSkyBlue")), 0x00F0CAA6u);
    EXPECT_EQ(ColourFromText(QStringLiteral("$1FFFFFFF")), kClNone);
    EXPECT_FALSE(ColourFromText(QStringLiteral("$12345678Z")));
    EXPECT_FALSE(ColourFromText(QStringLiteral("clNoSuch")));
    // 8-bit texts are read in the workstations' code page.
    FilerReader r(Hex("0603e5e4f6"));
    EXPECT_EQ(r.ReadString(), QStringLiteral("åäö"));
    FilerReader long8(Hex("0c03000000414243"));
    EXPECT_EQ(long8.ReadString(), QStringLiteral("ABC"));
}

// These are the exact bytes of a small line record. Any change to the field order, the default
// values or an encoding shows up here before it reaches stored data.
TEST(AnnotationStorage, GoldenLineRecord)
{
    LineObject line;
    line.foreground = kClRed;
    line.caption.clear();
    line.screenBounds = QRect(0, 0, 100, 20);
    line.bounds100 = QRect(0, 0, 100, 20);
    line.points = {{1, 2}, {300, -1}};
    line.pointIndicator = TipStyle::Circle;
    const QByteArray expected = Hex("0201"                      // base version
                                    "0200020002640214"          // screen bounds
                                    "0204"                      // border area
                                    "0605636c526564"            // "clRed"
                                    "0201"                      // line width
                                    "1200000000"                // empty caption
                                    "0200020002640214"          // bounds at 100 %
                                    "0264"                      // scaling 100
                                    "0808"                      // scale font, scale line width
                                    "0202"                      // line version 2
                                    "0202" "02010202" "032c0102ff" // two points
                                    "0203");                    // circle marks
    EXPECT_EQ(line.SaveProps().toHex(), expected.toHex());
}

// The empty trailer is 13 + 4 + 16 + 8 + 4 + 13 = 58 bytes: marker, count, zeros, an 8-byte
// compressed empty stream, start offset and marker. Data without any marker is reported as not
// found, with no problem, so the absence of annotations is not an error.
TEST(AnnotationStorage, EmptyTrailerAndStreamsWithout)
{
    const auto empty = BuildTrailer({});
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->size(), 58);
    EXPECT_EQ(empty->left(33), kTrailerMarker.toByteArray() + QByteArray(20, '\0'));
    const Inflated body = InflateBounded(empty->mid(33, 8));
    EXPECT_TRUE(body.complete);
    EXPECT_TRUE(body.data.isEmpty());
    EXPECT_EQ(empty->right(17), QByteArray(4, '\0') + kTrailerMarker.toByteArray());
    const LoadedAnnotations none = ReadTrailer(*empty);
    EXPECT_TRUE(none.found);
    EXPECT_TRUE(none.objects.empty());
    EXPECT_TRUE(none.problem.isEmpty());

    const LoadedAnnotations without = ReadTrailer(QByteArray(500, 'x'));
    EXPECT_FALSE(without.found);
    EXPECT_TRUE(without.problem.isEmpty());

    // After other data, the start position says where the trailer begins;
    // a pad byte 0 after an element's value is dropped.
    const auto objects = SampleObjects();
    const QByteArray prefix(77, 'p');
    const auto placed = BuildTrailer(Pointers(objects), prefix.size());
    ASSERT_TRUE(placed);
    EXPECT_EQ(ReadTrailer(prefix + *placed).objects.size(), objects.size());
    EXPECT_EQ(ReadAnnotationElement(*BuildTrailer(Pointers(objects)) + '\0').objects.size(), objects.size());
}

TEST(AnnotationStorage, TextObjectsAreStoredWithMemosAndLines)
{
    // Text objects used to be left out silently; now every object is stored.
    std::vector<std::unique_ptr<AnnotationObject>> objects;
    objects.push_back(std::make_unique<TextObject>());
    objects.push_back(std::make_unique<MemoObject>());
    objects.push_back(std::make_unique<LineObject>());
    const auto trailer = BuildTrailer(Pointers(objects));
    ASSERT_TRUE(trailer);
    const auto read = ReadTrailer(*trailer);
    ASSERT_EQ(read.objects.size(), 3u);
    EXPECT_EQ(read.objects[0]->Type(), ObjectType::Text);
    EXPECT_EQ(read.objects[1]->Type(), ObjectType::Memo);
    EXPECT_EQ(read.objects[2]->Type(), ObjectType::Line);
}

// One record more than kMaxRecords fails with an error. So does a start position of 2³¹, which
// does not fit the signed 32-bit start field. Either failure returns nothing at all.
TEST(AnnotationStorage, SavingFailsWholeWithoutPartialOutput)
{
    std::vector<std::unique_ptr<AnnotationObject>> many;
    for (int i = 0; i <= kMaxRecords; ++i)
        many.push_back(std::make_unique<LineObject>());
    QString error;
    EXPECT_FALSE(BuildTrailer(Pointers(many), 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(BuildTrailer({}, qint64(1) << 31, &error));
}

// The type-1 rectangle record is parsed and counted in read, but it is not kept among the objects,
// and it causes no problem.
TEST(AnnotationStorage, RectangleRecordsAreReadAndDropped)
{
    auto objects = SampleObjects();
    QByteArray records = Records(objects);
    // A bare rectangle record (type 1) before the others.
    auto rect = CreateObject(ObjectType::Rect);
    records.prepend(rect->SaveProps());
    records.prepend(char(1));
    const auto read = ReadTrailer(TrailerAround(Compress(records), qint32(objects.size() + 1)));
    EXPECT_TRUE(read.problem.isEmpty());
    EXPECT_EQ(read.read, int(objects.size()) + 1);
    EXPECT_EQ(read.objects.size(), objects.size());
}

// How many whole records lie within the first `bytes` bytes.
int WholeRecords(const std::vector<std::unique_ptr<AnnotationObject>>& objects, qsizetype bytes)
{
    int n = 0;
    qsizetype end = 0;
    for (const auto& o : objects) {
        end += 1 + o->SaveProps().size();
        if (end > bytes)
            break;
        ++n;
    }
    return n;
}

// Every prefix of the record stream, compressed into a trailer that claims all nine records, must
// give exactly the whole records before the cut, a problem, and a non-empty Summary. Cut 0 gives
// zero records. The second loop cuts the built trailer itself at every length.
TEST(AnnotationStorage, TruncationAtEveryByteKeepsTheObjectsBefore)
{
    const auto objects = SampleObjects();
    const QByteArray records = Records(objects);
    for (qsizetype cut = 0; cut < records.size(); ++cut) {
        const auto read = ReadTrailer(TrailerAround(Compress(records.left(cut)), qint32(objects.size())));
        ASSERT_EQ(read.read, WholeRecords(objects, cut)) << "cut at " << cut;
        ASSERT_FALSE(read.problem.isEmpty());
        ASSERT_EQ(read.Summary().isEmpty(), false);
    }
    const QByteArray trailer = *BuildTrailer(Pointers(objects));
    for (qsizetype cut = 0; cut < trailer.size(); ++cut) {
        const auto read = ReadTrailer(trailer.left(cut));
        ASSERT_LE(read.objects.size(), objects.size());
        // A cut trailer no longer ends with its marker.
        ASSERT_FALSE(read.found && read.objects.size() == objects.size()) << "cut at " << cut;
    }
}

// Every case must still be found, must read exactly the given number of records, and must report a
// problem. A stray type byte after the first record stops reading after that record. A good stream
// under an overstated count reads all nine records and still reports a problem.
TEST(AnnotationStorage, HostileTrailers)
{
    const auto objects = SampleObjects();
    const QByteArray records = Records(objects);
    const QByteArray packed = Compress(records);
    const int all = int(objects.size());
    const qsizetype first = 1 + objects[0]->SaveProps().size();

    QByteArray unknownType = records.left(first) + char(3) + records.mid(first);
    QByteArray baseType = records.left(first) + char(0) + records.mid(first);
    QByteArray typeOver = records.left(first) + char(99) + records.mid(first);

    // A point count of 2^31 − 1 and text lengths of 2^31 inside an otherwise
    // good line record.
    LineObject line;
    line.points = {{1, 1}, {2, 2}};
    QByteArray lineRecord = line.SaveProps();
    // indexOf takes the first match of the pattern in the line record, so the replacement lands on
    // the count only as long as no earlier field produces the same bytes.
    const qsizetype countAt = lineRecord.indexOf(Hex("02020202")) + 2;
    QByteArray hugeCount = lineRecord;
    hugeCount.replace(countAt, 2, Hex("04ffffff7f"));
    QByteArray negativeCount = lineRecord;
    negativeCount.replace(countAt, 2, Hex("04ffffffff"));
    // The caption's value replaced by a text head that claims more than is there.
    const auto withCaption = [&](const char* hex) {
        FilerWriter caption;
        caption.WriteString(line.caption);
        QByteArray r = line.SaveProps();
        return r.replace(r.indexOf(caption.Data()), caption.Data().size(), Hex(hex));
    };

    struct Case {
        const char* name;
        QByteArray trailer;
        int read;
    };
    const Case cases[] = {
        {"start offset -1", TrailerAround(packed, all, -1), 0},
        {"start offset past the end", TrailerAround(packed, all, 1 << 30), 0},
        {"start offset at no marker", TrailerAround(packed, all, 5), 0},
        {"count 2^31-1", TrailerAround(packed, INT32_MAX), all},
        {"count negative", TrailerAround(packed, -5), 0},
        {"count larger than the records", TrailerAround(packed, all + 3), all},
        {"unknown type 3", TrailerAround(Compress(unknownType), all), 1},
        {"type 0", TrailerAround(Compress(baseType), all), 1},
        {"type 99", TrailerAround(Compress(typeOver), all), 1},
        {"garbage instead of zlib", TrailerAround(QByteArray(100, 'z'), all), 0},
        {"points 2^31-1", TrailerAround(Compress(char(9) + hugeCount), 1), 0},
        {"points negative", TrailerAround(Compress(char(9) + negativeCount), 1), 0},
        {"tag 12 length 2^31", TrailerAround(Compress(char(9) + withCaption("0c00000080")), 1), 0},
        {"tag 18 length 2^31", TrailerAround(Compress(char(9) + withCaption("1200000080")), 1), 0},
        {"tag 20 length 2^31", TrailerAround(Compress(char(9) + withCaption("1400000080")), 1), 0},
        {"tag 18 length 2^32-1", TrailerAround(Compress(char(9) + withCaption("12ffffffff")), 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = ReadTrailer(c.trailer);
        EXPECT_TRUE(read.found);
        EXPECT_EQ(read.read, c.read);
        EXPECT_FALSE(read.problem.isEmpty());
    }
}

// One good record followed by 200 MiB of the same byte compresses to under 1 MiB. InflateBounded
// stops at kMaxInflatedBytes and marks the result incomplete, and ReadTrailer keeps the first
// record and reports a problem.
TEST(AnnotationStorage, ZlibBombIsCappedAndObjectsBeforeKept)
{
    const auto objects = SampleObjects();
    QByteArray records = Records(objects).left(1 + objects[0]->SaveProps().size());
    records.append(QByteArray(200 << 20, char(2)));
    const QByteArray bomb = Compress(records);
    EXPECT_LT(bomb.size(), 1 << 20);
    const Inflated inflated = InflateBounded(bomb);
    EXPECT_FALSE(inflated.complete);
    EXPECT_EQ(inflated.data.size(), kMaxInflatedBytes);
    const auto read = ReadTrailer(TrailerAround(bomb, 2));
    EXPECT_EQ(read.read, 1);
    EXPECT_FALSE(read.problem.isEmpty());
}

TEST(AnnotationStorage, HugeBitmapIsRefused)
{
    Image32Object stamp;
    stamp.SetBitmap(testing::SampleBitmap());
    QByteArray record = stamp.SaveProps();
    // The BMP header's width and height (file offsets 18 and 22) made huge.
    const qsizetype at = record.indexOf("424D"); // "BM" in hex text
    ASSERT_GT(at, 0);
    record.replace(at + 36, 16, "00800000" "00800000"); // 32768 × 32768
    FilerReader r(record);
    LoadNotes notes;
    Image32Object loaded;
    // The oversized bitmap makes LoadProps throw FormatError; no object is loaded.
    EXPECT_THROW(loaded.LoadProps(r, notes), FormatError);
}

// Every file in the regression directory must read with read ≤ declared. Whatever objects were
// read must save into a trailer again and read back to the same count.
TEST(AnnotationStorage, InputsThatOnceFailedTheFuzzerReadCleanly)
{
    const QDir dir(QStringLiteral(TQ7_SOURCE_DIR "/fuzz/regressions/annotations"));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const LoadedAnnotations read = ReadAnnotationElement(file.readAll());
        EXPECT_LE(read.read, read.declared);
        const auto again = BuildTrailer(Pointers(read.objects));
        ASSERT_TRUE(again);
        EXPECT_EQ(ReadTrailer(*again).objects.size(), read.objects.size());
    }
}

// Rows for patient 7, picture 3 are inserted in reverse, with a row for picture 4 and two more
// rows between them. ReadDrawLayerRows returns only picture 3, in ascending LOPNR. LoadRows leaves
// out the unknown class and the damaged row, and names the damaged row in problem. Once the
// connection is removed, a default QSqlDatabase makes ReadDrawLayerRows fail.
TEST(AnnotationStorage, RowsAreReadInLopnrOrderAndDamagedRowsLeftOut)
{
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("drawlayer"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE PATBILDERDRAWLAYER (PATIENTNR INTEGER NOT NULL, BILDLOPNR INTEGER "
                                      "NOT NULL, LOPNR INTEGER NOT NULL, NAMN VARCHAR(100), CLASSTYPENAME VARCHAR(64), "
                                      "KOMPONENTDATA BLOB, PRIMARY KEY (PATIENTNR, BILDLOPNR, LOPNR))")));
    const auto objects = SampleObjects();
    // Inserted backwards; another picture's and another class's rows between.
    const auto insert = [&](int patient, int picture, const DrawLayerRow& row) {
        QSqlQuery i(db);
        i.prepare(QStringLiteral("INSERT INTO PATBILDERDRAWLAYER VALUES (:p, :b, :l, :n, :c, :d)"));
        i.bindValue(QStringLiteral(":p"), patient);
        i.bindValue(QStringLiteral(":b"), picture);
        i.bindValue(QStringLiteral(":l"), row.lopnr);
        i.bindValue(QStringLiteral(":n"), row.namn);
        i.bindValue(QStringLiteral(":c"), row.classTypeName);
        i.bindValue(QStringLiteral(":d"), row.komponentData);
        ASSERT_TRUE(i.exec());
    };
    for (int i = int(objects.size()) - 1; i >= 0; --i)
        insert(7, 3, MakeRow(*objects[std::size_t(i)], i, objects[std::size_t(i)]->caption));
    insert(7, 4, MakeRow(*objects[0], 0, QStringLiteral("other picture")));
    insert(7, 3, {100, QStringLiteral("okänd"), QStringLiteral("TDCSomethingElse"), Compress("x")});
    insert(7, 3, {101, QStringLiteral("skadad"), QStringLiteral("TDCLineMouseSampleObjOnImg"), Compress("\x02\x01\x02")});
    QString error;
    const auto rows = ReadDrawLayerRows(db, 7, 3, &error);
    ASSERT_TRUE(rows) << error.toStdString();
    ASSERT_EQ(rows->size(), objects.size() + 2);
    for (std::size_t i = 0; i < rows->size(); ++i)
        EXPECT_EQ((*rows)[i].lopnr, i < objects.size() ? int(i) : int(100 + i - objects.size()));
    const auto loaded = LoadRows(*rows);
    ASSERT_EQ(loaded.objects.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(loaded.objects[i]->SaveProps(), objects[i]->SaveProps());
    EXPECT_NE(loaded.problem.indexOf(QStringLiteral("skadad")), -1);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("drawlayer"));
    EXPECT_FALSE(ReadDrawLayerRows(QSqlDatabase(), 1, 1, &error));
}

} // namespace
} // namespace editor::annotations
