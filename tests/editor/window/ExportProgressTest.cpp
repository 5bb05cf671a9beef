// The progress display while the working copy is written: up during the
// write, gone afterwards, also when the write fails.

#include "EditorTestSupport.h"

#include "editor/window/EditorExport.h"
#include "toolkit/Progress.h"

#include <QApplication>

using namespace editor;
using namespace editortest;

namespace {

// Sees every progress window opened during a test by filtering at the application level.
class ExportProgressTest : public EditorEnvironment {
protected:
    void SetUp() override
    {
        EditorEnvironment::SetUp();
        // Installed after the base SetUp, so the registry and presenter are already in place.
        qApp->installEventFilter(&watcher);
    }
    void TearDown() override
    {
        // Removed before the base TearDown and before the watcher itself is destroyed.
        qApp->removeEventFilter(&watcher);
        EditorEnvironment::TearDown();
    }
    ProgressWatcher watcher;
};

} // namespace

TEST_F(ExportProgressTest, ShownWhileWritingAndEndedAfterwards)
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(qRgb(10, 120, 230));
    for (const QString& name : {QStringLiteral("ut.png"), QStringLiteral("ut.jpg")}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared for each format, so the size check counts only this write.
        watcher.shown.clear();
        // An empty string means the write succeeded. Exactly one progress window must have opened,
        // and none may be current afterwards.
        EXPECT_EQ(ExportPicture(picture, path(name)), QString());
        ASSERT_EQ(watcher.shown.size(), 1u);
        EXPECT_EQ(watcher.shown[0].first, QStringLiteral("Sparar bild"));
        EXPECT_EQ(watcher.shown[0].second, QStringLiteral("Sparar bilden, vänta..."));
        EXPECT_EQ(toolkit::CurrentProgressForm(), nullptr);
        // Reading the file back at the picture's size shows the write really happened for both PNG
        // and JPEG.
        EXPECT_EQ(QImage(path(name)).size(), picture.size());
    }
}

TEST_F(ExportProgressTest, AFailedWriteEndsTheDisplayAndSaysWhy)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The "saknas" folder is never created, so the write fails. A non-empty error comes back, and
    // the display still opened once and was ended.
    const QString error = ExportPicture(picture, path(QStringLiteral("saknas/ut.png")));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(watcher.shown.size(), 1u);
    EXPECT_EQ(toolkit::CurrentProgressForm(), nullptr);
}
