#pragma once
// A tool window of the editor: a dock widget with its own title bar, where a
// double-click rolls the window up to its title instead of floating it, and
// whose placement and roll-up are kept in the settings store.

#include <QDockWidget>

class QLabel;
class QToolButton;

namespace editor {

// Edges as stored under DockEdge. The numbers follow the platform's
// alignment list: 0 none (floating), 1 top, 2 bottom, 3 left, 4 right,
// 5 client, 6 custom. Qt only docks on the four sides, so 5 and 6 are
// never written.
int DockEdgeOf(Qt::DockWidgetArea area);
Qt::DockWidgetArea AreaOfDockEdge(int edge);
// The dock panel's name stored under DockingWindow.
QString DockPanelName(Qt::DockWidgetArea area);

class TToolWindow : public QDockWidget {
    Q_OBJECT
public:
    // className: the settings section of the docking keys; prefix: the
    // ImageEditor keys of the bounds and roll-up (Magnifier, ViewPort, ...).
    TToolWindow(const QString& caption, const QString& className, const QString& prefix, QWidget* parent = nullptr);

    QString ClassName() const { return m_className; }
    QString Prefix() const { return m_prefix; }
    // Whether width and height are kept on closing (not for the image tools).
    void SetStoresSize(bool on) { m_storesSize = on; }

    // Off while the editor itself places the windows: only the user's
    // docking is stored as it happens.
    void SetStoresDocking(bool on) { m_storesDocking = on; }

    bool IsRolledUp() const { return m_rolledUp; }
    void SetRolledUp(bool rolled);
    void ToggleRollUp() { SetRolledUp(!m_rolledUp); }
    // The window's size before rolling up.
    QSize FullSize() const { return m_oldSize; }
    QWidget* TitleBar() const { return m_title; }

signals:
    // Closed by the user; the editor unchecks its menu entry.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreDocking(bool floating);
    QString m_className, m_prefix;
    QWidget* m_title;
    QLabel* m_caption;
    bool m_rolledUp = false;
    bool m_storesSize = true;
    bool m_storesDocking = true;
    QSize m_oldSize;
};

} // namespace editor
