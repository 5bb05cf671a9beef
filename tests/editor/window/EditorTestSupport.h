/*
 * Provides the fixtures shared by the editor tests. EditorEnvironment points the toolkit's
 * process-wide registry at two files in a per-test temporary folder, points its dialog presenter
 * at a recording Presenter, and clears both in TearDown. ProgressWatcher records progress windows
 * through an application event filter, and Prompts answers the save dialog with preset values.
 * Everything that reads settings or shows a dialog during a test therefore sees only these
 * objects. A test that swaps the registry must put registry.get() back before the fixture ends.
 */
#pragma once
// A private settings store, a recording dialog presenter and answered file,
// colour and print dialogs for the editor's tests.

#include "editor/window/BildEditorForm3.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/core/FileRegistry.h"
#include "toolkit/core/Settings.h"

#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace editortest {

// Answers every dialog with `answer`, whatever its kind or buttons, and keeps each text in the
// order shown.
class Presenter : public toolkit::DialogPresenter {
public:
    int answer = 0; // 0: Yes/OK, 1: No
    std::vector<QString> shown;
    int show(toolkit::DialogKind, const QString&, const QString& text, const QStringList&) override
    {
        shown.push_back(text);
        return answer;
    }
    // Balloon texts go into the same list, so counts of `shown` include them.
    void balloon(const QString&, const QString& text, QWidget*, const QPoint&) override { shown.push_back(text); }
    // Substring match, so a caller can check part of a message that has a reason appended.
    bool showed(const QString& part) const
    {
        for (const QString& s : shown)
            if (s.contains(part))
                return true;
        return false;
    }
};

// Records the title and text of every progress window shown.
class ProgressWatcher : public QObject {
public:
    std::vector<std::pair<QString, QString>> shown;
    // Always returns false, so the show itself goes ahead. Only Show events of progress forms are
    // recorded, and the label is read at the moment the form appears.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* form = qobject_cast<toolkit::TfrmProgress*>(watched))
                shown.push_back({form->windowTitle(), form->Label1()->text()});
        return false;
    }
};

class Prompts : public editor::EditorPrompts {
public:
    QString fileName, filter;
    // Gives back the preset name, which is empty unless a test sets it, and writes the preset
    // filter into the caller's selected filter.
    QString SaveFileName(QWidget*, const QString&, const QStringList&, QString& selectedFilter) override
    {
        selectedFilter = filter;
        return fileName;
    }
};

class EditorEnvironment : public ::testing::Test {
protected:
    // The two registry files need not exist yet. An invalid temporary folder stops the test here,
    // before any global is replaced.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        registry = std::make_unique<toolkit::FileRegistry>(std::map<toolkit::RegistryRoot, std::string>{
            {toolkit::RegistryRoot::CurrentUser, dir.filePath("user.reg").toStdString()},
            {toolkit::RegistryRoot::LocalMachine, dir.filePath("machine.reg").toStdString()}});
        toolkit::setRegistry(registry.get());
        toolkit::setDialogPresenter(&dialogs);
    }
    // Clears the globals before the fixture's members are destroyed, since the registry and
    // presenter they point to die with the fixture.
    void TearDown() override
    {
        toolkit::setDialogPresenter(nullptr);
        toolkit::setRegistry(nullptr);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Declared first, so it is destroyed last, after the registry whose files live in it.
    QTemporaryDir dir;
    std::unique_ptr<toolkit::FileRegistry> registry;
    Presenter dialogs;
};

} // namespace editortest
