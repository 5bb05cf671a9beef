// Stepping through the strip the shown image belongs to: only neighbours
// that hold a picture file of a known type count, and the ends stop.

#include "../display/CodedImage.h"
#include "EditorTestSupport.h"

#include "editor/window/BildEditorForm3.h"
#include "editor/window/EditorSeams.h"
#include "images/PictureFileImageData.h"

#include <QTest>

using namespace editor;
using namespace editortest;

namespace {

// A ThumbStrip over entries the test owns and fills in push order; Count and ImageAt read the
// vector directly, and no entry is ever reported as marked.
class Strip : public ThumbStrip {
public:
    std::vector<std::unique_ptr<images::KxImageData>> images;
    int Count() const override { return int(images.size()); }
    images::KxImageData* ImageAt(int index) const override { return images[size_t(index)].get(); }
    bool Marked(int) const override { return false; }
};

class ThumbStripTest : public EditorEnvironment {
protected:
    // A picture of the given size saved under name, as the journal holds it.
    void AddPicture(const QString& name, QSize size)
    {
        // The coded image is written to disk first because the journal entry built next refers to
        // the file by its path; a failed save ends only this helper, not the calling test.
        ASSERT_TRUE(CodedImage(size.width(), size.height()).save(path(name), "PNG"));
        strip.images.push_back(images::MakeJournalPictureImage(path(name), 1));
    }

    Strip strip;
};

} // namespace

TEST_F(ThumbStripTest, StepsOverEntriesWithoutAKnownPictureAndStopsAtTheEnds)
{
    // Indexes follow push order: 0, 3 and 4 are PNG pictures, 1 has no file and 2 has an unknown
    // type, so a step forward from 0 lands on 3 and steps back from 4 go to 3 and then 0.
    AddPicture(QStringLiteral("1_1.png"), QSize(40, 30));
    strip.images.push_back(std::make_unique<images::KxImageData>()); // no picture file
    AddPicture(QStringLiteral("1_2.xyz"), QSize(41, 31));              // a type the editor does not step to
    AddPicture(QStringLiteral("1_3.png"), QSize(50, 20));
    AddPicture(QStringLiteral("1_4.png"), QSize(60, 25));

    TBildEditorForm3 form;
    form.SetImage(strip.ImageAt(0));
    form.LoadImage();
    // Start index 0 matches the image passed to SetImage, so the first step forward is counted
    // from it.
    form.SetThumbStrip(&strip, 0);
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(40, 30));

    EXPECT_FALSE(form.NavigateToPreviousImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(40, 30));
    ASSERT_TRUE(form.NavigateToNextImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(50, 20));
    // Comparing one pixel with a fresh 50 x 20 coded image shows the content was read from the 1_3
    // file, not just its size.
    EXPECT_EQ(form.WorkingBitmap().pixel(7, 3), CodedImage(50, 20).pixel(7, 3));
    ASSERT_TRUE(form.NavigateToNextImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(60, 25));
    // Index 4 is the last entry: the step fails and the picture stays 60 x 25.
    EXPECT_FALSE(form.NavigateToNextImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(60, 25));
    ASSERT_TRUE(form.NavigateToPreviousImage());
    ASSERT_TRUE(form.NavigateToPreviousImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(40, 30));
    EXPECT_FALSE(form.NavigateToPreviousImage());
}

TEST_F(ThumbStripTest, WithoutAStripOrNeighboursNothingMoves)
{
    AddPicture(QStringLiteral("2_1.png"), QSize(30, 30));
    TBildEditorForm3 form;
    form.SetImage(strip.ImageAt(0));
    form.LoadImage();
    // No strip has been set yet, so both steps fail.
    EXPECT_FALSE(form.NavigateToNextImage());
    EXPECT_FALSE(form.NavigateToPreviousImage());
    form.SetThumbStrip(&strip, 0);
    // A strip with a single entry has no neighbour in either direction.
    EXPECT_FALSE(form.NavigateToNextImage());
    EXPECT_FALSE(form.NavigateToPreviousImage());
    EXPECT_EQ(form.WorkingBitmap().size(), QSize(30, 30));
}
