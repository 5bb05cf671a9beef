#pragma once
// An editor on a small colourful picture whose dialogs are driven by the
// test instead of being shown modally.

#include "../window/EditorTestSupport.h"

#include "editor/dialogs/EffectDialog.h"
#include "images/PictureFileImageData.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace editortest {

// Smooth gradients with some texture: every channel and level is used.
inline QImage Colourful(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), ((x * 7 + y * 13) * 5) & 255));
    return img;
}

class DialogEditor : public EditorEnvironment {
protected:
    void Open(const QImage& picture)
    {
        original = picture;
        ASSERT_TRUE(picture.save(path("7_1.png")));
        image = images::MakeJournalPictureImage(path("7_1.png"), 1);
        form = std::make_unique<editor::TBildEditorForm3>();
        form->SetImage(image.get());
        form->resize(800, 600);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QApplication::processEvents();
    }
    // Runs a menu command whose dialog `drive` sets up; then "Verkställ".
    void Run(const QString& command, const std::function<void(editor::TEffectDialog&)>& drive, bool apply = true)
    {
        form->SetDialogRunner([&](editor::TEffectDialog& dialog) {
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            drive(dialog);
            if (apply)
                QTest::mouseClick(dialog.ApplyButton(), Qt::LeftButton);
        });
        QAction* action = form->Action(toolkit::Translate(command));
        ASSERT_NE(action, nullptr) << command.toStdString();
        ASSERT_TRUE(action->isEnabled()) << command.toStdString();
        action->trigger();
    }
    QImage Working() const { return form->WorkingBitmap().convertToFormat(QImage::Format_RGB32); }

    QImage original;
    std::unique_ptr<images::PictureFileImageData> image;
    std::unique_ptr<editor::TBildEditorForm3> form;
};

inline QImage Rgb(const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); }

} // namespace editortest
