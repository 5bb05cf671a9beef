#pragma once
// The editor's set of tool windows: made once per editor, shown and hidden
// from its menu, and placed as the settings store says (or in the default
// docked layout).

#include "editor/tools/ToolWindows.h"

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QMainWindow;

namespace editor {

class EditorToolWindows : public QObject {
    Q_OBJECT
public:
    // menuAction: the editor's checkable entry for a tool window by its text.
    EditorToolWindows(QMainWindow* host, const ToolTarget& target,
                      const std::function<QAction*(const QString&)>& menuAction);

    TMagnifierForm* Magnifier() const { return m_magnifier; }
    TfrmViewPort* ViewPort() const { return m_viewPort; }
    TfrmEffectControls* EffectControls() const { return m_effects; }
    TfrmEffectControls2* QuickTools() const { return m_quick; }
    TfrmImageTools* ImageTools() const { return m_imageTools; }
    std::vector<TToolWindow*> All() const;

    // On closing the editor: the docked windows, their bounds and visibility.
    void StoreLayout() const;
    // At first show; false when no layout was stored (nothing changed then).
    bool RestoreLayout();
    // "Dockat": the default docked layout for an editor of this width on a
    // screen of this aspect (width / height); stores ToolsReset.
    void DefaultLayout(int editorWidth, double screenAspect);
    // "Odockat": every tool window floats.
    void Undocked();
    // The working bitmap was replaced or refitted.
    void UpdateBitmapUsers();

private:
    void Show(TToolWindow* tool, bool visible);
    QMainWindow* m_host;
    TMagnifierForm* m_magnifier;
    TfrmViewPort* m_viewPort;
    TfrmEffectControls* m_effects;
    TfrmEffectControls2* m_quick;
    TfrmImageTools* m_imageTools;
    std::vector<std::pair<TToolWindow*, QAction*>> m_entries;
};

} // namespace editor
