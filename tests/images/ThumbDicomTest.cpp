// The framed thumbnail: selection among siblings, the label of a DICOM
// object, where the editor opens, and refusing to open a picture file.

#include "images/ThumbDicom.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"
#include "tests/support/RecordingPresenter.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using images::TThumbDicom;

// Grey is the plain frame and background, and silver is the frame a selected thumbnail gets. Red
// frames and lime backgrounds must come through another thumbnail's click unchanged.
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kRed(0xFF, 0, 0);
const QColor kLime(0, 0xFF, 0);

// An image that answers attribute values, as a DICOM object does.
class FakeDicomImage : public images::KxImageData {
public:
    // The label falls back to this location when no date attribute has a value.
    QString GetLocation() override { return QStringLiteral("1.2.3.4"); }
    // The key packs the group into the high 16 bits and the element into the low 16 bits: group
    // 0x0008 with element 0x0022 gives 0x00080022, the form the label test uses. Unset attributes
    // give an empty string.
    QString GetDcmValue(int group, int element) override { return values.value(group << 16 | element); }
    QString GetDate(bool) override { return {}; }
    QHash<int, QString> values;
};

// A picture file: no attribute values.
class FakePicture : public images::KxImageData {
public:
    QString GetLocation() override { return QStringLiteral("/bilder/12_3.png"); }
};

// Every override is a no-op except SetImage, which records the image it is given so the test can
// check what the thumbnail handed over.
class FakeEditor : public images::TBildEditorForm {
public:
    bool NavigateToPreviousImage() override { return false; }
    bool NavigateToNextImage() override { return false; }
    void CheckAndUpdateNextPrevPictures() override {}
    bool GetSmooth() const override { return false; }
    QPoint GetPortCenter() const override { return {}; }
    double GetFactor() const override { return 1; }
    void ResetFactor() override {}
    void UpdateBitmapUsers() override {}
    void SetSmooth(bool) override {}
    void SetEffextSize(int) override {}
    void SetEffectShape(bool) override {}
    void SetPortCenter(QPoint) override {}
    int GetEffextSize() const override { return 0; }
    bool GetEffectShape() const override { return false; }
    void SetImage(images::KxImageData* image) override { shown = image; }
    void ShowUrval() override {}
    images::KxImageData* shown = nullptr;
};

using testsupport::RecordingPresenter;

// Thumbnails share one static selection list. A plain click replaces the selection. A
// control-click adds an unselected thumbnail, or removes a selected one and only that one. A
// selected frame turns silver and a deselected one goes back to grey, but a red frame stays red.
// Backgrounds are never changed by selection.
TEST(ThumbDicom, SelectionAmongSiblings)
{
    struct Start {
        QColor frame, back;
    };
    struct Click {
        int index;
        bool control;
    };
    struct Case {
        const char* name;
        std::vector<Start> start;
        std::vector<Click> clicks;
        std::vector<int> selected; // indexes, in selection order
        std::vector<QColor> frames, backs;
    };
    const Case cases[] = {
        {"a plain click selects one alone",
         {{kGrey, kGrey}, {kGrey, kGrey}, {kGrey, kGrey}},
         {{0, false}, {2, false}},
         {2},
         {kGrey, kGrey, kSilver},
         {kGrey, kGrey, kGrey}},
        {"a red frame and a lime background survive another's click",
         {{kGrey, kGrey}, {kRed, kGrey}, {kGrey, kLime}},
         {{1, false}, {2, false}, {0, false}},
         {0},
         {kSilver, kRed, kGrey},
         {kGrey, kGrey, kLime}},
        {"control adds to the selection",
         {{kGrey, kGrey}, {kGrey, kGrey}, {kGrey, kGrey}},
         {{0, false}, {2, true}},
         {0, 2},
         {kSilver, kGrey, kSilver},
         {kGrey, kGrey, kGrey}},
        {"control on a selected one unselects it alone",
         {{kGrey, kGrey}, {kGrey, kGrey}, {kGrey, kGrey}},
         {{0, false}, {1, true}, {2, true}, {1, true}},
         {0, 2},
         {kSilver, kGrey, kSilver},
         {kGrey, kGrey, kGrey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box owns the thumbnails and is destroyed at the end of each case, which the check
        // after the loop depends on.
        QWidget box;
        std::vector<TThumbDicom*> thumbs;
        for (const Start& s : c.start) {
            auto* t = new TThumbDicom(&box);
            t->SetImgColor(s.frame);
            t->SetColor(s.back);
            thumbs.push_back(t);
        }
        for (const Click& click : c.clicks)
            thumbs[std::size_t(click.index)]->Select(true, click.control);
        QList<TThumbDicom*> expected;
        for (int i : c.selected)
            expected << thumbs[std::size_t(i)];
        EXPECT_EQ(TThumbDicom::Selected(), expected);
        for (std::size_t i = 0; i < thumbs.size(); ++i) {
            EXPECT_EQ(thumbs[i]->ImgColor(), c.frames[i]) << i;
            EXPECT_EQ(thumbs[i]->Color(), c.backs[i]) << i;
            // Selection also shows in the frame's shadow: sunken when selected, raised otherwise.
            EXPECT_EQ(thumbs[i]->frameShadow(), thumbs[i]->IsSelected() ? QFrame::Sunken : QFrame::Raised) << i;
        }
    }
    // Every box has been destroyed by this point, so destroyed thumbnails must have removed
    // themselves from the shared list.
    EXPECT_TRUE(TThumbDicom::Selected().isEmpty()) << "freed thumbnails leave the selection";
}

// Acquisition Date (0008,0022) wins over Study Date (0008,0020). The label is a leading space, the
// date, " - " and the attribute's name. A value that is only blanks counts as no date, so the
// label falls back to the location.
TEST(ThumbDicom, LabelOfADicomObject)
{
    struct Case {
        QHash<int, QString> values;
        QString expected;
    };
    const Case cases[] = {
        {{{0x00080022, "20240102"}, {0x00080020, "20230101"}}, " 20240102 - Acquisition Date"},
        {{{0x00080020, "20230101"}}, " 20230101 - Study Date"},
        {{{0x00080021, "  "}}, " 1.2.3.4"}, // no date: the location
    };
    for (const Case& c : cases) {
        TThumbDicom thumb;
        auto* image = new FakeDicomImage;
        image->values = c.values;
        thumb.SetImageData(image);
        EXPECT_EQ(thumb.LabelText(), c.expected);
    }
}

TEST(ThumbDicom, EditorPlacementAndPictureFilesRefused)
{
    // The registry is kept in files inside a temporary directory, so the setting written below is
    // gone after the test. The registry is unhooked again at the end.
    QTemporaryDir dir;
    toolkit::FileRegistry registry({{toolkit::RegistryRoot::CurrentUser, dir.filePath("user.reg").toStdString()},
                                    {toolkit::RegistryRoot::LocalMachine, dir.filePath("machine.reg").toStdString()}});
    toolkit::setRegistry(&registry);
    // Records the messages that dialogs would show, so the refusal of the picture can be checked
    // as text.
    RecordingPresenter presenter;
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();

    int made = 0;
    FakeEditor* last = nullptr;
    // Counts how many editors the thumbnail asks for and keeps the newest one, so each ShowEditor
    // call can be checked on its own.
    const images::TCreateBildEditor factory = [&](QWidget*) {
        ++made;
        last = new FakeEditor;
        return last;
    };
    {
        TThumbDicom thumb;
        thumb.SetImageData(new FakeDicomImage);
        thumb.SetBildEditorCreatorCallback(factory);
        thumb.ShowEditor(false);
        ASSERT_EQ(made, 1);
        EXPECT_EQ(last->shown, thumb.ImageData());
        // With no stored window state, the editor gets Tag 666 and is placed at the top-left of
        // the available screen area.
        EXPECT_EQ(last->Tag(), 666) << "no setting: maximised";
        EXPECT_EQ(last->pos(), work.topLeft());
        last->close();

        // With the maximised flag stored as "0", Tag is 0 and the editor's top-left sits 400
        // pixels left of and 300 pixels above the work area's centre.
        toolkit::WriteSetting("DicomBildEditor", "WindowStateMaximized", "0");
        thumb.ShowEditor(false);
        ASSERT_EQ(made, 2);
        EXPECT_EQ(last->Tag(), 0);
        EXPECT_EQ(last->pos(), work.center() - QPoint(400, 300));
        last->close();
    }
    TThumbDicom picture;
    picture.SetImageData(new FakePicture);
    picture.SetBildEditorCreatorCallback(factory);
    // A picture file never reaches the factory, so the count stays at two, and exactly one message
    // is shown instead.
    picture.ShowEditor(true);
    EXPECT_EQ(made, 2) << "a picture file opens nothing";
    EXPECT_EQ(presenter.shown, QStringList{"Bilden är inte tillgänglig!"});
    toolkit::setRegistry(nullptr);
}

} // namespace
