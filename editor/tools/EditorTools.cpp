/*
 * Creates five dockable tool windows, ties each to a checkable menu action, and keeps their
 * docking, geometry and visibility in settings sections named after each tool's class. StoreLayout
 * writes a numbered list of docked classes to DockedWindows; RestoreLayout reads it until the
 * first missing index. DefaultLayout builds a fixed arrangement and sets ImageEditor/ToolsReset,
 * which also lets RestoreLayout run when no docked list exists. Show is the single place that
 * changes visibility, syncs the menu check and refreshes the bitmap users.
 */
#include "editor/tools/EditorTools.h"

#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"

#include <QAction>
#include <QMainWindow>

namespace editor {

namespace {

constexpr const char* kImageSection = "ImageEditor";
constexpr const char* kDockedSection = "DockedWindows";

QString T(const char* text) { return toolkit::Translate(QString::fromUtf8(text)); }

QString Get(const QString& section, const QString& name, const char* fallback = "")
{
    return QString::fromStdString(toolkit::ReadSettingOrDefault(section.toStdString(), name.toStdString(), fallback));
}

void Put(const QString& section, const QString& name, const QString& value)
{
    toolkit::WriteSetting(section.toStdString(), name.toStdString(), value.toStdString());
}

// Surrounding spaces are trimmed first, so " 42 " reads as 42; a missing, empty or non-numeric
// value gives fallback.
int GetInt(const QString& section, const QString& name, int fallback)
{
    bool ok = false;
    const int v = Get(section, name).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

EditorToolWindows::EditorToolWindows(QMainWindow* host, const ToolTarget& target,
                                     const std::function<QAction*(const QString&)>& menuAction)
    : QObject(host), m_host(host)
{
    m_magnifier = new TMagnifierForm(target, host);
    m_viewPort = new TfrmViewPort(target, host);
    m_effects = new TfrmEffectControls(target, host);
    m_quick = new TfrmEffectControls2(target, host);
    m_imageTools = new TfrmImageTools(target, host);
    // The order here is the order of m_entries and therefore of All().
    const std::pair<TToolWindow*, const char*> entries[] = {{m_magnifier, "Förstoringsglas"},
                                                            {m_viewPort, "Miniatyrbild"},
                                                            {m_effects, "Effektkontroller"},
                                                            {m_quick, "Ljusstyrka/kontrast"},
                                                            {m_imageTools, "Snabb-bildverktyg"}};
    for (const auto& [tool, text] : entries) {
        tool->SetStoresDocking(false);
        tool->hide();
        host->addDockWidget(Qt::RightDockWidgetArea, tool);
        tool->hide();
        // When menuAction is empty or returns null, the tool has no action, and both handlers
        // below check for that.
        QAction* action = menuAction ? menuAction(T(text)) : nullptr;
        m_entries.push_back({tool, action});
        if (action) {
            action->setEnabled(true);
            action->setCheckable(true);
            // Toggling the action shows or hides the tool and stores Visible as "1" or "0" in the
            // tool's class section, which RestoreLayout reads back.
            connect(action, &QAction::triggered, this, [this, tool](bool on) {
                Show(tool, on);
                Put(tool->ClassName(), QStringLiteral("Visible"), on ? QStringLiteral("1") : QStringLiteral("0"));
            });
        }
        // Closing clears the menu check and records the tool as hidden.
        connect(tool, &TToolWindow::Closed, this, [action, tool] {
            if (action)
                action->setChecked(false);
            Put(tool->ClassName(), QStringLiteral("Visible"), QStringLiteral("0"));
        });
    }
}

std::vector<TToolWindow*> EditorToolWindows::All() const
{
    std::vector<TToolWindow*> all;
    for (const auto& [tool, action] : m_entries)
        all.push_back(tool);
    return all;
}

void EditorToolWindows::Show(TToolWindow* tool, bool visible)
{
    // A floating window left outside the editor comes back to its corner.
    if (visible && tool->isFloating()) {
        const QPoint at = m_host->mapFromGlobal(tool->pos());
        // Only the top-left corner is tested, and the bounds are inclusive: a window at host-local
        // (-10, 20) moves to the host's corner, one at (width, 0) stays.
        if (at.x() < 0 || at.y() < 0 || at.x() > m_host->width() || at.y() > m_host->height())
            tool->move(m_host->mapToGlobal(QPoint(0, 0)));
    }
    tool->setVisible(visible);
    for (const auto& [t, action] : m_entries)
        if (t == tool && action)
            action->setChecked(visible);
    if (visible)
        UpdateBitmapUsers();
}

void EditorToolWindows::StoreLayout() const
{
    // The section is cleared first so that indices left by an earlier store with more docked tools
    // cannot extend the list RestoreLayout reads.
    toolkit::DeleteSettingSection(kDockedSection);
    int n = 0;
    for (const auto& [tool, action] : m_entries) {
        const QString cls = tool->ClassName();
        const Qt::DockWidgetArea area = m_host->dockWidgetArea(tool);
        const bool docked = !tool->isFloating() && area != Qt::NoDockWidgetArea;
        if (docked) {
            // Docked tools get consecutive indices 0, 1, 2 in All() order.
            Put(kDockedSection, QString::number(n++), cls);
            Put(cls, QStringLiteral("DockingWindow"), DockPanelName(area));
            Put(cls, QStringLiteral("DockEdge"), QString::number(DockEdgeOf(area)));
        }
        const QRect g = tool->geometry();
        Put(cls, QStringLiteral("Left"), QString::number(g.x()));
        Put(cls, QStringLiteral("Top"), QString::number(g.y()));
        Put(cls, QStringLiteral("Width"), QString::number(g.width()));
        Put(cls, QStringLiteral("Height"), QString::number(g.height()));
        // Floating positions are also kept in ImageEditor under the tool's prefix, and
        // RestoreLayout takes x and y from there.
        if (!docked) {
            Put(kImageSection, tool->Prefix() + "PosX", QString::number(g.x()));
            Put(kImageSection, tool->Prefix() + "PosY", QString::number(g.y()));
        }
        Put(cls, QStringLiteral("Visible"), tool->isVisible() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

namespace {

// Placing the windows here is no choice of the user's: nothing is stored
// while it lasts.
class QuietDocking {
public:
    explicit QuietDocking(const std::vector<TToolWindow*>& tools) : m_tools(tools)
    {
        for (TToolWindow* t : m_tools)
            t->SetStoresDocking(false);
    }
    ~QuietDocking()
    {
        for (TToolWindow* t : m_tools)
            t->SetStoresDocking(true);
    }

private:
    std::vector<TToolWindow*> m_tools;
};

} // namespace

bool EditorToolWindows::RestoreLayout()
{
    // Nothing is restored, and false returned, when no docked list is stored and DefaultLayout has
    // never recorded ToolsReset.
    if (Get(kDockedSection, QStringLiteral("0")).isEmpty() && Get(kImageSection, QStringLiteral("ToolsReset")) != "1")
        return false;
    // Storing stays off for every tool until this function returns.
    QuietDocking quiet(All());
    std::vector<TToolWindow*> docked;
    for (int n = 0;; ++n) {
        const QString cls = Get(kDockedSection, QString::number(n));
        if (cls.isEmpty())
            break;
        for (TToolWindow* tool : All())
            if (tool->ClassName() == cls) {
                // A missing DockEdge reads as 0; if the edge maps to no area, only this tool is
                // skipped and it floats below.
                const Qt::DockWidgetArea area = AreaOfDockEdge(GetInt(cls, QStringLiteral("DockEdge"), 0));
                if (area == Qt::NoDockWidgetArea)
                    continue;
                tool->setFloating(false);
                m_host->addDockWidget(area, tool);
                docked.push_back(tool);
            }
    }
    for (TToolWindow* tool : All()) {
        const QString cls = tool->ClassName();
        // A tool that was not re-docked floats at its stored position; the defaults are x 0 and y
        // 300 for the image tools or 50 for the others, with a stored or hinted size of at least
        // 40 x 20.
        if (std::find(docked.begin(), docked.end(), tool) == docked.end()) {
            tool->setFloating(true);
            const int x = GetInt(kImageSection, tool->Prefix() + "PosX", 0);
            const int y = GetInt(kImageSection, tool->Prefix() + "PosY", tool == m_imageTools ? 300 : 50);
            const int w = GetInt(cls, QStringLiteral("Width"), tool->sizeHint().width());
            const int h = GetInt(cls, QStringLiteral("Height"), tool->sizeHint().height());
            tool->setGeometry(x, y, std::max(w, 40), std::max(h, 20));
        }
        // Visibility defaults to shown when nothing is stored.
        Show(tool, Get(cls, QStringLiteral("Visible"), "1") != "0");
    }
    return true;
}

void EditorToolWindows::DefaultLayout(int editorWidth, double screenAspect)
{
    QuietDocking quiet(All());
    // Every tool leaves its dock first, so the arrangement below starts from empty dock areas.
    for (TToolWindow* tool : All()) {
        tool->setFloating(false);
        m_host->removeDockWidget(tool);
    }
    // The 1e-9 keeps an aspect of exactly 4/3, such as 1024 / 768, from counting as wide through
    // rounding.
    const bool wide = screenAspect > 4.0 / 3.0 + 1e-9;
    const bool quickShown = wide && editorWidth > 1600;
    m_host->addDockWidget(Qt::TopDockWidgetArea, m_imageTools);
    m_host->splitDockWidget(m_imageTools, m_effects, Qt::Horizontal);
    m_host->addDockWidget(Qt::RightDockWidgetArea, m_magnifier);
    m_host->splitDockWidget(m_magnifier, m_viewPort, Qt::Vertical);
    // Without space, the quick tool is still docked at the top, but Show hides it.
    if (quickShown)
        m_host->splitDockWidget(m_effects, m_quick, Qt::Horizontal);
    else
        m_host->addDockWidget(Qt::TopDockWidgetArea, m_quick);
    Show(m_imageTools, true);
    Show(m_effects, true);
    Show(m_magnifier, true);
    Show(m_viewPort, true);
    Show(m_quick, quickShown);
    // Integer division steps the width: 1920 gives 2 * 150 - 1 = 299, 1000 gives 149, and 700
    // gives -1, raised to 50.
    const int rightWidth = std::min(299, std::max(50, editorWidth / 800 * 150 - 1));
    m_host->resizeDocks({m_magnifier}, {rightWidth}, Qt::Horizontal);
    const int panelHeight = m_host->height();
    // Magnifier and viewport each get a quarter of the host's height.
    m_host->resizeDocks({m_magnifier, m_viewPort}, {panelHeight / 4, panelHeight / 4}, Qt::Vertical);
    // This flag lets a later RestoreLayout run even when no docked list is stored.
    Put(kImageSection, QStringLiteral("ToolsReset"), QStringLiteral("1"));
}

void EditorToolWindows::Undocked()
{
    int y = 50;
    // Every tool floats at the host's left edge, stacked 40 pixels apart from y 50.
    for (TToolWindow* tool : All()) {
        tool->setFloating(true);
        tool->move(m_host->mapToGlobal(QPoint(0, y)));
        y += 40;
    }
}

void EditorToolWindows::UpdateBitmapUsers()
{
    // Called each time Show makes a tool visible.
    m_magnifier->UpdateBitmap();
    m_viewPort->UpdateBitmap();
    m_imageTools->LoadSettings();
}

} // namespace editor
