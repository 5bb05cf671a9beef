#pragma once
// An editor window of 1920 x 1080 on one image, with a settings store of its
// own in a temporary folder, as the editor benchmarks measure it.

#include "editor/window/BildEditorForm3.h"
#include "images/ImageData.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"

#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>

namespace benchsupport {

struct BenchEditor {
    QTemporaryDir dir;
    std::unique_ptr<toolkit::FileRegistry> registry;
    std::unique_ptr<images::KxImageData> image;
    std::unique_ptr<editor::TBildEditorForm3> form;

    // `makeImage` gets the temporary folder for any file the image needs.
    explicit BenchEditor(const std::function<std::unique_ptr<images::KxImageData>(const QTemporaryDir&)>& makeImage)
    {
        registry = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir.filePath("machine.reg").toStdString()}});
        toolkit::setRegistry(registry.get());
        image = makeImage(dir);
        form = std::make_unique<editor::TBildEditorForm3>();
        form->SetImage(image.get());
        form->resize(1920, 1080);
        form->show();
        QApplication::processEvents();
    }
    ~BenchEditor()
    {
        form.reset();
        toolkit::setRegistry(nullptr);
    }
};

} // namespace benchsupport
