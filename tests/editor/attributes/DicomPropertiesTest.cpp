/*
 * Drives the DICOM properties window against a real SQLite journal and in-memory DICOM objects.
 * The tests check that configured rows, defaults, proposals and edits reach the image under the
 * value rules. The fixture builds the journal schema and fills in categories, modalities, SOP
 * classes and per-modality tag rows. It then creates the window with two stub save targets, an
 * annotation recorder and a change counter. Show wraps a data set in a DicomImageData owned by the
 * fixture and hands it to the window; UpdateImageProperties writes the edited rows back or throws.
 * Results are read from both the widgets and the data set.
 */
#include "../../dicom/TestObjects.h"
#include "../window/EditorTestSupport.h"

#include "app/database/JournalSchema.h"
#include "dicom/DicomImageData.h"
#include "editor/attributes/Calibration.h"
#include "editor/attributes/DicomProperties.h"
#include "editor/attributes/ValueCheck.h"
#include "images/ImageHandler.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace editor;

namespace {

// A stub save target that sets only its number, its name and DoStore; every fetch override returns
// an empty result.
class StoreTarget : public images::ImageHandler {
public:
    explicit StoreTarget(int nr, const char* name)
    {
        // The default passed to SetSaveTargets picks a target by this number.
        uniktnr = nr;
        servernamn = QString::fromLatin1(name);
        DoStore = true;
    }
    std::unique_ptr<images::BasicImageData> GetImage(const QString&, const QString&, const QString&, const QString&,
                                                     bool) override { return nullptr; }
    std::unique_ptr<images::BasicImageData> GetDicomObjectWithMOVE(const QString&, const QString&, const QString&,
                                                                   const QString&, bool) override { return nullptr; }
    std::shared_ptr<IDicomDataSet> GetDicomThumbImage(const QString&, const QString&, const QString&, const QString&,
                                                      images::ImageHandler*&, QString&) override { return nullptr; }
    int GetImageCount(const QString&) override { return 0; }
    images::ImageDataList GetAllDataSets(const QStringList&, const QStringList&, bool, bool) override { return {}; }
    images::ImageDataList GetImages(void*, const QString&, const QString&, bool, int) override { return {}; }
    QStringList GetImageTypes(const QString&, const QStringList&, const QStringList&) override { return {}; }
    void GetDataSet(const QString&, const QStringList&, images::TKxVirtualTable&) override {}
};

class DicomPropertiesTest : public editortest::EditorEnvironment {
protected:
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        // A Swedish default locale, so the zoom field must accept a decimal comma such as "1,5".
        QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
        // A named connection, so TearDown can remove it without touching the default one.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("attributes"));
        db.setDatabaseName(path("journal.sqlite"));
        ASSERT_TRUE(db.open());
        QString error;
        ASSERT_TRUE(app::CreateTables(db, app::JournalSchemaStatements(toolkit::SqlDialect::SQLite), &error))
            << error.toStdString();
        // The third category column marks Borttagen as deleted. DICOMTAGS holds a flag, a modality
        // id, group and element in decimal (8, 4144 is 0008,1030), an editable flag and a default.
        // Row 4 has no modality and is read-only, row 5's first flag is 'F', and SOP class 3 is
        // flagged 'F'.
        Exec({"INSERT INTO PATBILDKATEGORI VALUES (1, 'Röntgen', 'F', 1)",
              "INSERT INTO PATBILDKATEGORI VALUES (2, 'Foto', 'F', 2)",
              "INSERT INTO PATBILDKATEGORI VALUES (3, 'Modeller', 'F', 3)",
              "INSERT INTO PATBILDKATEGORI VALUES (4, 'Borttagen', 'T', 4)",
              "INSERT INTO DICOMMODALITIES VALUES (1, 'IO', 'T')", "INSERT INTO DICOMMODALITIES VALUES (2, 'PX', 'T')",
              "INSERT INTO DICOMSOPCLASSES VALUES (1, 'Digital Intra-oral X-Ray Image Storage - For Presentation',"
              " '1.2.840.10008.5.1.4.1.1.1.3', 'T', 'Intraoral')",
              "INSERT INTO DICOMSOPCLASSES VALUES (2, 'VL Photographic Image Storage', '1.2.840.10008.5.1.4.1.1.77.1.4',"
              " 'T', 'Foto')",
              "INSERT INTO DICOMSOPCLASSES VALUES (3, 'Hidden', '1.2.3', 'F', 'Dold')",
              "INSERT INTO DICOMTAGS VALUES (1, 'T', 1, 8, 32, 'T', '%CURRENTDATE%')",
              "INSERT INTO DICOMTAGS VALUES (2, 'T', 1, 16, 16, 'T', 'Okänd')",
              "INSERT INTO DICOMTAGS VALUES (3, 'T', 1, 8, 22, 'T', '')",
              "INSERT INTO DICOMTAGS VALUES (4, 'T', NULL, 8, 4144, 'F', 'Kontroll')",
              "INSERT INTO DICOMTAGS VALUES (5, 'F', 1, 8, 4158, 'T', 'inte standard')",
              "INSERT INTO DICOMTAGS VALUES (6, 'T', 1, 16, 32, 'T', '')"});
        window = std::make_unique<TDicomProperties>();
        window->SetJournal(db);
        // Two targets, with default number 2, so folder is preselected.
        window->SetSaveTargets({{&pacs, QStringLiteral("PACS@127.0.0.1")}, {&folder, QStringLiteral("/srv/dicom")}}, 2);
        // Records every annotation trailer the window hands over, so tests can count the loads.
        window->SetAnnotationLoader([this](const QByteArray& trailer) { loadedAnnotations.push_back(trailer); });
        window->SetOnChange([this] { ++changes; });
        window->resize(320, 600);
        window->show();
    }
    void TearDown() override
    {
        // The window was given image.get(), so it goes first. The handle is cleared before
        // removeDatabase so that the connection is no longer in use.
        window.reset();
        image.reset();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("attributes"));
        // Restores the C locale so that later tests see no Swedish formats.
        QLocale::setDefault(QLocale::c());
        EditorEnvironment::TearDown();
    }
    void Exec(std::initializer_list<const char*> statements)
    {
        // A failing statement stops the test with the SQL and the driver's error.
        QSqlQuery q(db);
        for (const char* sql : statements)
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql << ": " << q.lastError().text().toStdString();
    }
    // A DICOM image of these attributes (no pixels) shown in the window.
    IDicomDataSet& Show(std::initializer_list<std::pair<quint32, const char*>> values)
    {
        auto data = std::make_shared<IDicomDataSet>();
        // Every shown object is given UTF-8 as its character set before its values, so the
        // accented test texts pass the charset check.
        data->SetValue(0x0008, 0x0005, QStringLiteral("ISO_IR 192"), true);
        for (const auto& [tag, value] : values)
            data->SetValueByTag(tag, QString::fromUtf8(value), true);
        return Show(data);
    }
    IDicomDataSet& Show(std::shared_ptr<IDicomDataSet> data)
    {
        image = std::make_unique<dicom::DicomImageData>(nullptr, data, QString());
        window->SetImage(image.get());
        return *data;
    }
    QStringList Ticked() const
    {
        // Checked category names, in list order.
        QStringList out;
        for (int i = 0; i < window->Categories()->count(); ++i)
            if (window->Categories()->item(i)->checkState() == Qt::Checked)
                out << window->Categories()->item(i)->text();
        return out;
    }
    void Type(QLineEdit* edit, const QString& text)
    {
        // Selecting all first makes the typed text replace the old one, and Return commits it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QSqlDatabase db;
    StoreTarget pacs{1, "PACS"}, folder{2, "Mapp"};
    std::vector<QByteArray> loadedAnnotations;
    int changes = 0;
    std::unique_ptr<dicom::DicomImageData> image;
    std::unique_ptr<TDicomProperties> window;
};

constexpr quint32 Tag(int group, int element)
{
    // Packs group and element into the single tag number that the ByTag calls take.
    return dicom::PackTag(group, element);
}

QList<QPair<int, int>> Tags(const std::vector<TDicomProperty*>& rows)
{
    // Rows as (group, element) pairs in decimal, so 0x1030 appears as 4144.
    QList<QPair<int, int>> out;
    for (auto* row : rows)
        out.append({row->GroupId(), row->ItemId()});
    return out;
}

} // namespace

TEST_F(DicomPropertiesTest, ConfiguredRowsWithExpandedDefaultsAndImageValues)
{
    Show({{Tag(0x0008, 0x0060), "IO"}, {Tag(0x0010, 0x0010), "Doe^John"}});
    const auto rows = window->UserRows();
    // Rows follow the DICOMTAGS ids. Row 5 is missing because its first flag is 'F', and the
    // modality-less row 4 appears among the IO rows.
    EXPECT_EQ(Tags(rows), (QList<QPair<int, int>>{{8, 32}, {16, 16}, {8, 22}, {8, 4144}, {16, 32}}));
    // "%CURRENTDATE%" with a short date of year-month-day: eight digits.
    TDicomProperty* date = window->UserRow(0x0008, 0x0020);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->Caption(), QStringLiteral("StudyDate"));
    EXPECT_EQ(date->InputValue(), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The image's value wins over the default; a row not editable is read-only.
    EXPECT_EQ(window->UserRow(0x0010, 0x0010)->InputValue(), QStringLiteral("Doe^John"));
    EXPECT_TRUE(window->UserRow(0x0008, 0x1030)->InputReadOnly());
    EXPECT_EQ(window->UserRow(0x0008, 0x1030)->InputValue(), QStringLiteral("Kontroll"));
    EXPECT_FALSE(window->UserRow(0x0010, 0x0010)->InputReadOnly());
    // Proposals: the SOP classes always shown, name -|- UID.
    EXPECT_EQ(window->UserRow(0x0008, 0x0016)->DefaultValues(),
              (QStringList{"Digital Intra-oral X-Ray Image Storage - For Presentation -|- 1.2.840.10008.5.1.4.1.1.1.3",
                           "VL Photographic Image Storage -|- 1.2.840.10008.5.1.4.1.1.77.1.4"}));
}

TEST_F(DicomPropertiesTest, AModalityWithoutRowsShowsTheFourStandardRows)
{
    // With the modality-less row gone, PX has no configured rows, so the standard set appears
    // instead.
    Exec({"DELETE FROM DICOMTAGS WHERE MODALITY IS NULL"});
    Show({{Tag(0x0008, 0x0060), "PX"}});
    const auto rows = window->UserRows();
    EXPECT_EQ(Tags(rows), (QList<QPair<int, int>>{{8, 22}, {8, 96}, {16, 16}, {16, 32}}));
    for (auto* row : rows)
        EXPECT_FALSE(row->InputReadOnly());
    // Modality proposals come from DICOMMODALITIES.
    EXPECT_EQ(window->UserRow(0x0008, 0x0060)->DefaultValues(), (QStringList{"IO", "PX"}));
    EXPECT_EQ(window->UserRow(0x0010, 0x0020)->Caption(), QStringLiteral("PatientID"));
}

TEST_F(DicomPropertiesTest, AChosenSopClassIsStoredAsItsUid)
{
    IDicomDataSet& data = Show({{Tag(0x0008, 0x0060), "IO"}});
    QComboBox* combo = window->UserRow(0x0008, 0x0016)->ComboBox();
    // Choosing the second proposal shows its name and UID and fires the change callback.
    combo->setCurrentIndex(1);
    EXPECT_TRUE(combo->currentText().contains(QStringLiteral(" -|- ")));
    EXPECT_GT(changes, 0);
    // Writing back stores only the UID part, together with the StudyDate default that row held.
    window->UpdateImageProperties();
    EXPECT_EQ(data.GetValue(0x0008, 0x0016), QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4"));
    EXPECT_EQ(data.GetValue(0x0008, 0x0020), QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // The default save target is the source numbered 2, and the image goes there.
    EXPECT_EQ(window->SaveTargetCombo()->currentText(), QStringLiteral("Mapp: /srv/dicom"));
    EXPECT_EQ(image->Handler(), &folder);
}

TEST_F(DicomPropertiesTest, NoSaveTargetOrAnInvalidValueWritesNothing)
{
    IDicomDataSet& data = Show({{Tag(0x0008, 0x0060), "IO"}, {Tag(0x0010, 0x0010), "Doe^John"}});
    // With no target selected, UpdateImageProperties throws a Swedish error text.
    window->SaveTargetCombo()->setCurrentIndex(-1);
    try {
        window->UpdateImageProperties();
        FAIL() << "no target accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Ingen DICOM-server/dir vald!"));
    }
    window->SaveTargetCombo()->setCurrentIndex(0);

    // Each case pairs a valid name change with one bad value: an impossible date, a 65-character
    // name, a 2000-character name, a non-UID, two IDs where one is allowed, and a proposal whose
    // stored part is not a UID.
    const struct {
        int group, element;
        QString value;
    } bad[] = {{0x0008, 0x0020, QStringLiteral("2024-13-45")},
               {0x0010, 0x0010, QString(65, u'A')},
               {0x0010, 0x0010, QString(2000, u'x')},
               {0x0008, 0x0016, QStringLiteral("1.2.x")},
               {0x0010, 0x0020, QStringLiteral("1912\\1212")},
               {0x0008, 0x0016, QStringLiteral("Namn -|- ../../etc")}};
    for (const auto& b : bad) {
        window->UserRow(0x0010, 0x0010)->SetInputValue(QStringLiteral("Ny^Namn")); // a valid change alongside
        window->UserRow(b.group, b.element)->SetInputValue(b.value);
        try {
            window->UpdateImageProperties();
            ADD_FAILURE() << b.value.left(30).toStdString() << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("Det gick inte att sätta värdet")));
        }
        // One bad row stops the whole write: the name keeps its old value, and neither the
        // StudyDate default nor the SOP class appears.
        EXPECT_EQ(data.GetValue(0x0010, 0x0010), QStringLiteral("Doe^John")) << b.value.left(30).toStdString();
        EXPECT_FALSE(data.TagExists(Tag(0x0008, 0x0020)));
        EXPECT_FALSE(data.TagExists(Tag(0x0008, 0x0016)));
        // Reloading the image resets the rows from the unchanged data before the next case.
        window->SetImage(image.get());
    }
}

TEST_F(DicomPropertiesTest, CategoryTicksFollowImageComments)
{
    // Matching ignores case, so röntgen and FOTO tick Röntgen and Foto. Okänd is not configured,
    // so it is appended and ticked, next to the three listed categories.
    IDicomDataSet& data = Show({{Tag(0x0008, 0x0060), "IO"}, {Tag(0x0020, 0x4000), "röntgen\rFOTO\rOkänd\r"}});
    // Deleted categories are not listed; an unknown line is added, ticked.
    EXPECT_EQ(window->Categories()->count(), 4);
    EXPECT_EQ(Ticked(), (QStringList{"Röntgen", "Foto", "Okänd"}));
    // A new Image Comments value replaces the ticks.
    window->UpdateTagProperty(0x0020, 0x4000, QStringLiteral("Foto\r"));
    EXPECT_EQ(Ticked(), QStringList{"Foto"});

    // Nothing ticked: Image Comments stays as it was.
    for (int i = 0; i < window->Categories()->count(); ++i)
        window->Categories()->item(i)->setCheckState(Qt::Unchecked);
    // With nothing ticked, the attribute keeps the value it was loaded with.
    window->UpdateImageProperties();
    EXPECT_EQ(data.GetValue(0x0020, 0x4000), QStringLiteral("röntgen\rFOTO\rOkänd\r"));
    window->Categories()->item(2)->setCheckState(Qt::Checked);
    window->Categories()->item(0)->setCheckState(Qt::Checked);
    // Names are written in list order, not in tick order, each ending in CR: Röntgen before
    // Modeller.
    window->UpdateImageProperties();
    EXPECT_EQ(data.GetValue(0x0020, 0x4000), QStringLiteral("Röntgen\rModeller\r"));
}

TEST_F(DicomPropertiesTest, ViewAllIsFilledOnItsFirstVisitAndDecodesBinaryValues)
{
    auto data = std::make_shared<IDicomDataSet>();
    data->SetValue(0x0010, 0x0010, QStringLiteral("Doe^John"), true);
    data->SetByteArrayByTag(Tag(0x0042, 0x0011), QByteArrayLiteral("ABCD"), true);
    data->SetValue(0x0010, 0x4000, QString(100, u'k'), true);
    Show(data);
    // The View all page is not filled until it is first shown.
    EXPECT_TRUE(window->ViewAllRows().empty());
    // Showing the page fills it with one read-only, collapsed row per attribute.
    window->Pages()->setCurrentWidget(window->ViewAllPage());
    const auto rows = window->ViewAllRows();
    ASSERT_EQ(rows.size(), 3u);
    QMap<QString, QString> shown;
    for (auto* row : rows) {
        shown[row->Caption()] = row->InputValue();
        EXPECT_TRUE(row->InputReadOnly());
        EXPECT_FALSE(row->IsExpanded());
    }
    // The four bytes show as text, while the 100-character comment is not fetched and shows the
    // placeholder.
    EXPECT_EQ(shown.value(QStringLiteral("EncapsulatedDocument")), QStringLiteral("ABCD"));
    EXPECT_EQ(shown.value(QStringLiteral("PatientComments")), QStringLiteral("Value not retrieved - rightclick to get"));
    EXPECT_EQ(shown.value(QStringLiteral("PatientName")), QStringLiteral("Doe^John"));
    // Expand all is found by its text among the page's actions.
    for (QAction* action : window->ViewAllPage()->actions())
        if (action->text() == QStringLiteral("Expand all"))
            action->trigger();
    for (auto* row : window->ViewAllRows())
        EXPECT_TRUE(row->IsExpanded());
    // The page is remembered for the next image.
    EXPECT_EQ(toolkit::ReadSetting("DICOMProperyEditor", "DefaultTab"), "2");
    // The stored annotations reached the loader, once.
    ASSERT_EQ(loadedAnnotations.size(), 1u);
    EXPECT_EQ(loadedAnnotations[0], QByteArrayLiteral("ABCD"));
}

TEST_F(DicomPropertiesTest, StoredAnnotationsLoseTheirPaddingByte)
{
    auto data = std::make_shared<IDicomDataSet>();
    // Six bytes ending in a zero byte; the loader must get the first five.
    data->SetByteArrayByTag(Tag(0x0042, 0x0011), QByteArray("RD@\x01\x02\x00", 6), true);
    Show(data);
    ASSERT_EQ(loadedAnnotations.size(), 1u);
    EXPECT_EQ(loadedAnnotations[0], QByteArray("RD@\x01\x02", 5));
    // An object without stored annotations does not call the loader again.
    Show({{Tag(0x0010, 0x0010), "Doe^John"}});
    EXPECT_EQ(loadedAnnotations.size(), 1u);
}

TEST_F(DicomPropertiesTest, DpiAndZoomAreValidDecimalStrings)
{
    IDicomDataSet& data = Show({{Tag(0x0028, 0x0030), "0.1\\0.1"}});
    // 25.4 / 0.1 = 254.
    EXPECT_EQ(window->DpiEdit()->text(), QStringLiteral("254"));
    // Showing the object also writes its spacing to 0018,1164 and a zoom of 1.
    EXPECT_EQ(data.GetValue(0x0018, 0x1164), QStringLiteral("0.1\\0.1"));
    EXPECT_EQ(window->ZoomEdit()->text(), QStringLiteral("1"));
    EXPECT_EQ(data.GetValue(0x0028, 0x0031), QStringLiteral("1"));

    // 300 DPI writes 25.4 / 300, rounded to fit 16 characters, which the DS check accepts.
    Type(window->DpiEdit(), QStringLiteral("300"));
    const QString spacing = data.GetValue(0x0028, 0x0030);
    EXPECT_EQ(spacing, QStringLiteral("0.08466666666667\\0.08466666666667"));
    EXPECT_EQ(AttributeValueProblem(0x0028, 0x0030, spacing, {}), QString());

    // DPI 0 or text never reaches the object.
    for (const char* bad : {"0", "00", "abc", ""}) {
        Type(window->DpiEdit(), QString::fromLatin1(bad));
        EXPECT_EQ(data.GetValue(0x0028, 0x0030), spacing) << bad;
    }
    // A decimal comma is accepted and stored with a point.
    Type(window->ZoomEdit(), QStringLiteral("1,5"));
    EXPECT_EQ(data.GetValue(0x0028, 0x0031), QStringLiteral("1.5"));
    // Zero, negative, text and the overflowing 1e999 keep the last zoom, and the Swedish warning
    // appears.
    for (const char* bad : {"0", "-1", "x", "1e999"}) {
        Type(window->ZoomEdit(), QString::fromLatin1(bad));
        EXPECT_EQ(data.GetValue(0x0028, 0x0031), QStringLiteral("1.5")) << bad;
    }
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Zoom måste vara ett tal större än 0.")));
}

TEST_F(DicomPropertiesTest, RecalibrationWritesTheNewResolution)
{
    IDicomDataSet& data = Show({{Tag(0x0010, 0x0010), "Doe^John"}});
    // Starts from 150 DPI and zoom 1.00, written straight into the data set.
    data.SetValueByTag(Tag(0x0028, 0x0030), *SpacingForDpi(150), true);
    data.SetValueByTag(Tag(0x0028, 0x0031), QStringLiteral("1.00"), true);

    // Measured 10 mm, truly 8.7 mm: 150 DPI at zoom 1.15.
    ASSERT_TRUE(window->Recalibrate(10.0, 8.7));
    EXPECT_EQ(window->DpiEdit()->text(), QStringLiteral("150"));
    EXPECT_EQ(window->ZoomEdit()->text(), QStringLiteral("1.15"));
    EXPECT_EQ(data.GetValue(0x0028, 0x0031), QStringLiteral("1.15"));

    // At 100 DPI, zoom 1: e = 42.7 gives 42 DPI and zoom 1.02.
    data.SetValueByTag(Tag(0x0028, 0x0030), *SpacingForDpi(100), true);
    data.SetValueByTag(Tag(0x0028, 0x0031), QStringLiteral("1"), true);
    ASSERT_TRUE(window->Recalibrate(4.27, 10.0));
    EXPECT_EQ(window->DpiEdit()->text(), QStringLiteral("42"));
    EXPECT_EQ(window->ZoomEdit()->text(), QStringLiteral("1.02"));
    // The spacing is rewritten for 42 DPI.
    EXPECT_EQ(data.GetValue(0x0028, 0x0030), *SpacingForDpi(42));

    // A true length of 0 changes nothing.
    EXPECT_FALSE(window->Recalibrate(10.0, 0.0));
    // The Swedish error dialog appears, and spacing and zoom keep the values from the step before.
    EXPECT_TRUE(dialogs.showed(QStringLiteral("Det gick inte att rekalibrera bilden!")));
    EXPECT_EQ(data.GetValue(0x0028, 0x0030), *SpacingForDpi(42));
    EXPECT_EQ(data.GetValue(0x0028, 0x0031), QStringLiteral("1.02"));
}

TEST_F(DicomPropertiesTest, TransferSyntaxComboGoesThroughTheCodeTable)
{
    Show({{Tag(0x0010, 0x0010), "Doe^John"}});
    // The combo has 32 entries, and its text maps through a code table: JPEGLSLossless gives 23,
    // and the first entry gives -1.
    EXPECT_EQ(window->TransferSyntaxCombo()->count(), 32);
    EXPECT_EQ(window->TransferSyntaxCombo()->currentText(), QStringLiteral("DeflatedLittleEndianExplicit"));
    window->TransferSyntaxCombo()->setCurrentText(QStringLiteral("JPEGLSLossless"));
    EXPECT_EQ(image->FPD_TransferSyntax, 23);
    window->TransferSyntaxCombo()->setCurrentIndex(0);
    EXPECT_EQ(image->FPD_TransferSyntax, -1);
}

TEST_F(DicomPropertiesTest, FramePanelAndFrameTime)
{
    // One frame hides the panel; otherwise the slider runs from 0 to frames - 1. Frame time is
    // clamped as in FrameTimeFromAttribute (66.7 → 67, 99999 → 5000, bad values → 20), and the
    // timer interval matches the spin box.
    const struct {
        const char* frames;
        const char* frameTime;
        bool shown;
        int last, ms;
    } cases[] = {{"1", "", false, 0, 20},     {"10", "", true, 9, 20},     {"3", "0", true, 2, 20},
                 {"3", "-100", true, 2, 20},  {"3", "66.7", true, 2, 67},  {"3", "99999", true, 2, 5000},
                 {"3", "abc", true, 2, 20}};
    for (const auto& c : cases) {
        Show({{Tag(0x0028, 0x0008), c.frames}, {Tag(0x0018, 0x1063), c.frameTime}});
        EXPECT_EQ(window->FramePanel()->isVisibleTo(window.get()), c.shown) << c.frames;
        EXPECT_EQ(window->FrameSlider()->maximum(), c.last) << c.frames;
        EXPECT_EQ(window->FrameTimeSpin()->value(), c.ms) << c.frameTime;
        EXPECT_EQ(window->FrameTimer().interval(), c.ms) << c.frameTime;
    }
}

TEST_F(DicomPropertiesTest, PingPongShowsEachFrameOfARealObject)
{
    dicomtest::ObjectFolder objects;
    // A small object with three frames and frame time 0.
    dicomtest::PixelSpec spec = dicomtest::Spec(4, 4, 8, 8, {"(0018,1063) DS [0]"});
    spec.frames = 3;
    const QString file = objects.make(QStringLiteral("frames.dcm"), spec);
    auto data = std::make_shared<IDicomDataSet>();
    data->LoadFile(file);
    // A second copy of the file decodes the expected frames apart from the window's image and its
    // cache.
    auto other = std::make_shared<IDicomDataSet>();
    other->LoadFile(file);
    dicom::DicomImageData reference(nullptr, other, file);
    std::vector<QImage> frames(3);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(reference.GetGraphic32(frames[std::size_t(f)], f, false));
        frames[std::size_t(f)] = frames[std::size_t(f)].convertToFormat(QImage::Format_RGB32);
    }
    // The frames must differ, so that each shown picture maps to one index.
    ASSERT_NE(frames[0], frames[1]);
    ASSERT_NE(frames[1], frames[2]);

    std::vector<int> shown;
    // Records which reference frame each shown picture equals, or -1 if none.
    window->SetFrameShower([&](const QImage& picture) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        int match = -1;
        for (int f = 0; f < 3; ++f)
            if (rgb == frames[std::size_t(f)])
                match = f;
        shown.push_back(match);
    });
    Show(data);
    QImage first; // the editor shows (and caches) frame 0 first
    ASSERT_TRUE(image->GetGraphic32(first, 0, true));
    EXPECT_EQ(window->FrameTimer().interval(), 20); // frame time 0 would spin
    QTest::mouseClick(window->PlayerButton(PlayMode::PingPongForward), Qt::LeftButton);
    EXPECT_TRUE(window->FrameTimer().isActive());
    window->FrameTimer().stop(); // the ticks are driven by hand from here
    // Eight ticks by hand, starting from frame 0.
    for (int i = 0; i < 8; ++i)
        window->StepFrame();
    // 0 (shown), 1, 2, 2, 1, 0, 0, 1, 2: a turning tick shows no new frame,
    // and frames come back from the cache as they were.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 1, 0, 1, 2}));
    // The slider ends on the last frame stepped to.
    EXPECT_EQ(window->FrameSlider()->value(), 2);
    // The Stopped button halts the timer and the play mode.
    QTest::mouseClick(window->PlayerButton(PlayMode::Stopped), Qt::LeftButton);
    EXPECT_FALSE(window->FrameTimer().isActive());
    EXPECT_EQ(window->Playing(), PlayMode::Stopped);
}
