// The layer hands the mouse to the topmost object under it, and the objects
// are created and edited by it: presses that hit nothing are left alone.

#include "editor/annotations/AnnotationLayer.h"

#include <gtest/gtest.h>

namespace editor::annotations {
namespace {

// Sends synthetic mouse events straight to the layer; each event carries its kind, position, the
// button that changed, the buttons held and the modifiers.
struct Mouse {
    AnnotationLayer& layer;
    // A press reports its own button as held; the return value tells whether the layer took the
    // event.
    bool Press(QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        return layer.Mouse({ObjectMouse::Press, at, b, b, mods});
    }
    bool Move(QPointF at, Qt::MouseButtons held = Qt::LeftButton)
    {
        return layer.Mouse({ObjectMouse::Move, at, Qt::NoButton, held, {}});
    }
    // A release reports no button held.
    bool Release(QPointF at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers mods = {})
    {
        return layer.Mouse({ObjectMouse::Release, at, b, {}, mods});
    }
    // A click is a press and a release at one spot with no move between them.
    void Click(QPointF at, Qt::MouseButton b = Qt::LeftButton)
    {
        Press(at, b);
        Release(at, b);
    }
};

// Zoom 2, picture origin at (10, 10): pixel p is drawn at ((p − 10 + 0.5) × 2).
ViewTransform Zoomed()
{
    ViewTransform view;
    view.scaleX = view.scaleY = 2;
    view.originX = view.originY = 10;
    return view;
}

TEST(AnnotationLayer, PressesGoToTheTopmostObjectAndMissesFallThrough)
{
    AnnotationLayer layer;
    layer.SetView(Zoomed());
    Mouse mouse{layer};
    auto lower = std::make_unique<LineObject>();
    lower->points = {{20, 20}, {120, 20}};
    lower->adding = false;
    auto upper = std::make_unique<LineObject>();
    upper->points = {{70, 0}, {70, 60}, {90, 60}};
    upper->adding = false;
    LineObject* low = static_cast<LineObject*>(layer.Add(std::move(lower)));
    // Added after low, so up lies above it in the list.
    LineObject* up = static_cast<LineObject*>(layer.Add(std::move(upper)));

    struct Case {
        QPoint pixel;
        AnnotationObject* hit;
    };
    const Case cases[] = {
        {{70, 20}, up},   // where both lie: the one added last
        {{30, 20}, low},
        {{80, 60}, up},
        {{100, 40}, nullptr},
        {{300, 300}, nullptr},
    };
    // For each pixel centre, HitTest, the press result and the current object must agree: a press
    // on an object returns true and makes it current, while a miss returns false and leaves
    // nothing current.
    for (const Case& c : cases) {
        const QPointF at = layer.View().PixelCentre(c.pixel);
        EXPECT_EQ(layer.HitTest(at), c.hit) << c.pixel.x() << "," << c.pixel.y();
        EXPECT_EQ(mouse.Press(at), c.hit != nullptr);
        mouse.Release(at);
        EXPECT_EQ(layer.Current(), c.hit);
    }
    // Making the lower one current brings it to the top.
    layer.SetCurrent(low);
    EXPECT_EQ(layer.HitTest(layer.View().PixelCentre({70, 20})), low);
    EXPECT_EQ(layer.Objects().back().get(), low);
}

TEST(AnnotationLayer, PointObjectsAreCreatedAndEditedWithTheMouse)
{
    AnnotationLayer layer;
    layer.SetView(Zoomed());
    Mouse mouse{layer};
    const auto at = [&](QPoint p) { return layer.View().PixelCentre(p); };

    // An arrow is done on the release that leaves two points.
    auto* arrow = static_cast<ArrowObject*>(layer.BeginCreate(std::make_unique<ArrowObject>()));
    // After one click the arrow has its first point and is still adding.
    mouse.Click(at({20, 20}));
    EXPECT_TRUE(arrow->adding);
    // A move with no button held shows the rubber band out to the pointer.
    mouse.Move(at({40, 30}), Qt::NoButton);
    EXPECT_TRUE(arrow->RubberBandEnd());
    mouse.Click(at({60, 40}));
    EXPECT_FALSE(arrow->adding);
    EXPECT_EQ(arrow->points, (std::vector<QPoint>{{20, 20}, {60, 40}}));
    EXPECT_EQ(layer.Pending(), nullptr);
    EXPECT_EQ(layer.Objects().size(), 1u);

    // A line takes points until a right-button release.
    auto* line = static_cast<LineObject*>(layer.Add(std::make_unique<LineObject>()));
    for (const QPoint p : {QPoint(100, 100), QPoint(150, 100), QPoint(150, 130)})
        mouse.Click(at(p));
    EXPECT_TRUE(line->adding);
    // The right click on the last point ends entry without adding a fourth point.
    mouse.Click(at({150, 130}), Qt::RightButton);
    EXPECT_FALSE(line->adding);
    EXPECT_EQ(line->points.size(), 3u);

    // Dragging a point moves that point; dragging a segment moves them all.
    mouse.Press(at({150, 100}));
    mouse.Move(at({155, 90}));
    mouse.Release(at({155, 90}));
    EXPECT_EQ(line->points[1], QPoint(155, 90));
    // (152, 110) lies on the segment from (155, 90) to (150, 130), which passes x = 152.5 at y =
    // 110; the (10, 5) move shifts all three points, e.g. (100, 100) → (110, 105).
    mouse.Press(at({152, 110}));
    mouse.Move(at({162, 115}));
    mouse.Release(at({162, 115}));
    EXPECT_EQ(line->points, (std::vector<QPoint>{{110, 105}, {165, 95}, {160, 135}}));

    // Ctrl + release on a finished measurement asks for its label.
    auto* measure = static_cast<MeasureObject*>(layer.BeginCreate(std::make_unique<MeasureObject>()));
    mouse.Click(at({300, 300}));
    mouse.Click(at({400, 300}));
    mouse.Click(at({400, 300}), Qt::RightButton);
    ASSERT_FALSE(measure->adding);
    MeasureObject* asked = nullptr;
    layer.onUserTextRequest = [&](MeasureObject* m) { asked = m; };
    // The press lands mid-segment; releasing it with Ctrl passes the measurement to
    // onUserTextRequest.
    mouse.Press(at({350, 300}));
    mouse.Release(at({350, 300}), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(asked, measure);
}

TEST(AnnotationLayer, RectanglesMoveAndResizeByTheirHandles)
{
    AnnotationLayer layer;
    ViewTransform view; // 100 %
    layer.SetView(view);
    Mouse mouse{layer};
    auto* memo = static_cast<MemoObject*>(layer.BeginCreate(std::make_unique<MemoObject>()));
    memo->bounds100.setSize(QSize(100, 50));
    // The size is preset, so the click only places the top-left at (200, 100).
    mouse.Click({200, 100});
    EXPECT_EQ(memo->bounds100, QRect(200, 100, 100, 50));

    struct Case {
        QPointF grab, to;
        QRect expected;
    };
    // Handles sit on the frame shrunk by 4: right-bottom at (296, 146).
    const Case cases[] = {
        {{250, 125}, {260, 135}, QRect(210, 110, 100, 50)},   // inside: moves
        {{306, 156}, {326, 166}, QRect(210, 110, 120, 60)},   // right-bottom
        {{214, 114}, {204, 94}, QRect(200, 90, 130, 80)},     // left-top
        {{265, 94}, {265, 194}, QRect(200, 170, 130, 20)},    // top-middle past the bottom flips
    };
    // Cases run in order, each from the previous result: the inside drag moves the frame by (10,
    // 10), the right-bottom drag adds (20, 10), the left-top drag moves that corner by (-10, -20),
    // and the top edge dragged from 90 to 190 passes the bottom at 170, leaving 170..190.
    for (const Case& c : cases) {
        EXPECT_TRUE(mouse.Press(c.grab)) << c.grab.x() << "," << c.grab.y();
        mouse.Move(c.to);
        mouse.Release(c.to);
        EXPECT_EQ(memo->bounds100, c.expected) << c.grab.x() << "," << c.grab.y();
    }
}

TEST(AnnotationLayer, FreeHandStrokesTakeTheButtonsColour)
{
    AnnotationLayer layer;
    layer.SetView(Zoomed());
    Mouse mouse{layer};
    auto* free = static_cast<FreeHandObject*>(layer.Add(std::make_unique<FreeHandObject>()));
    free->foreground = kClRed;
    free->rightButtonColour = kClBlue;
    free->SetLineWidth(4);
    // With editing on, presses draw strokes instead of selecting.
    free->editing = true;
    const auto at = [&](QPoint p) { return layer.View().PixelCentre(p); };
    mouse.Press(at({20, 20}));
    // The repeated move to the same pixel adds no point, so the stroke ends with three.
    mouse.Move(at({25, 22}));
    mouse.Move(at({25, 22}));
    mouse.Move(at({30, 30}));
    mouse.Release(at({30, 30}));
    // A right-button stroke takes rightButtonColour instead of foreground.
    layer.Mouse({ObjectMouse::Press, at({50, 50}), Qt::RightButton, Qt::RightButton, {}});
    layer.Mouse({ObjectMouse::Move, at({60, 50}), Qt::NoButton, Qt::RightButton, {}});
    layer.Mouse({ObjectMouse::Release, at({60, 50}), Qt::RightButton, {}, {}});
    ASSERT_EQ(free->strokes.size(), 2u);
    EXPECT_EQ(free->strokes[0], (Stroke{{{20, 20}, {25, 22}, {30, 30}}, kClRed, 4, 200}));
    EXPECT_EQ(free->strokes[1].colour, kClBlue);
    // Out of drawing mode a stroke is picked and deleted alone.
    free->editing = false;
    EXPECT_EQ(layer.HitTest(at({55, 50})), free);
    EXPECT_EQ(free->selectedStroke, 1);
    // DeleteSelected removes only that stroke; the one left is not under (100, 100).
    free->DeleteSelected();
    EXPECT_EQ(free->strokes.size(), 1u);
    EXPECT_EQ(layer.HitTest(at({100, 100})), nullptr);
}

TEST(MemoObject, HeightFollowsTheWrappedText)
{
    // Each call starts from a box 250 wide and 500 high; FitHeight may change only the height.
    const auto height = [](const QString& text) {
        MemoObject memo;
        memo.bounds100 = QRect(10, 10, 250, 500);
        memo.text = text;
        memo.FitHeight();
        EXPECT_EQ(memo.bounds100.topLeft(), QPoint(10, 10));
        EXPECT_EQ(memo.bounds100.width(), 250);
        return memo.bounds100.height();
    };
    const int one = height(QStringLiteral("a")), two = height(QStringLiteral("a\nb"));
    EXPECT_GT(one, 2 * kHandleSize + 2);
    EXPECT_LT(one, 100);
    EXPECT_GT(two, one);
    // Each extra line adds the same height.
    EXPECT_EQ(height(QStringLiteral("a\nb\nc")) - two, two - one);
    EXPECT_EQ(height(QString()), one);                 // an empty box keeps one line
    EXPECT_EQ(height(QStringLiteral("a\n")), two);     // so does an empty last line
    // Sixty characters turned into "w w w …" words, too wide for 250 on one line, so the text
    // wraps.
    EXPECT_GT(height(QString(60, QLatin1Char('w')).replace(QLatin1String("ww"), QLatin1String("w "))), one); // wraps
}

} // namespace
} // namespace editor::annotations
