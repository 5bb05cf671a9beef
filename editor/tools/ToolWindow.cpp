/*
 * Implements the tool window base and the mapping between Qt dock areas, the stored edge numbers
 * and the panel names. The constructor replaces Qt's title bar with a caption plus float and close
 * buttons, and filters double-clicks on it to roll the window up. Dock moves and floating changes
 * write the docking keys under the class-name section through StoreDocking. showEvent reads, and
 * closeEvent writes, the roll-up flag and bounds under the ImageEditor section, using the window's
 * prefix as the start of each key name.
 */
#include "editor/tools/ToolWindow.h"

#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace editor {

namespace {

constexpr const char* kImageSection = "ImageEditor";

// Converts to std::string because the settings store takes standard strings.
void Put(const QString& section, const QString& name, const QString& value)
{
    toolkit::WriteSetting(section.toStdString(), name.toStdString(), value.toStdString());
}

} // namespace

int DockEdgeOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::TopDockWidgetArea:
        return 1;
    case Qt::BottomDockWidgetArea:
        return 2;
    case Qt::LeftDockWidgetArea:
        return 3;
    case Qt::RightDockWidgetArea:
        return 4;
    default:
        return 0;
    }
}

// Inverse of DockEdgeOf for 1 to 4; 0, 5, 6 and any other number give NoDockWidgetArea, which
// leaves the window undocked.
Qt::DockWidgetArea AreaOfDockEdge(int edge)
{
    switch (edge) {
    case 1:
        return Qt::TopDockWidgetArea;
    case 2:
        return Qt::BottomDockWidgetArea;
    case 3:
        return Qt::LeftDockWidgetArea;
    case 4:
        return Qt::RightDockWidgetArea;
    default:
        return Qt::NoDockWidgetArea;
    }
}

// Floating and unknown areas give an empty name.
QString DockPanelName(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::TopDockWidgetArea:
        return QStringLiteral("TopDockPanel");
    case Qt::BottomDockWidgetArea:
        return QStringLiteral("BottomDockPanel");
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("LeftDockPanel");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("RightDockPanel");
    default:
        return {};
    }
}

TToolWindow::TToolWindow(const QString& caption, const QString& className, const QString& prefix, QWidget* parent)
    : QDockWidget(caption, parent), m_className(className), m_prefix(prefix)
{
    setObjectName(className);
    // Qt's own title bar floats the window on a double-click; this one
    // rolls it up instead.
    m_title = new QWidget(this);
    auto* row = new QHBoxLayout(m_title);
    row->setContentsMargins(4, 1, 1, 1);
    m_caption = new QLabel(caption, m_title);
    row->addWidget(m_caption, 1);
    auto* floatButton = new QToolButton(m_title);
    floatButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    floatButton->setAutoRaise(true);
    auto* closeButton = new QToolButton(m_title);
    closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    closeButton->setAutoRaise(true);
    row->addWidget(floatButton);
    row->addWidget(closeButton);
    setTitleBarWidget(m_title);
    m_title->installEventFilter(this);
    m_caption->installEventFilter(this);
    // Toggles floating directly, standing in for Qt's own float button, which the replaced title
    // bar no longer has.
    connect(floatButton, &QToolButton::clicked, this, [this] { setFloating(!isFloating()); });
    connect(closeButton, &QToolButton::clicked, this, &QDockWidget::close);
    // Both a move between edges and a float/dock change end in StoreDocking. A move passes the
    // current floating state, since the area signal does not carry it.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea) { StoreDocking(isFloating()); });
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) { StoreDocking(floating); });
    toolkit::PrepareForm(this);
}

void TToolWindow::StoreDocking(bool floating)
{
    if (!m_storesDocking)
        return;
    auto* host = qobject_cast<QMainWindow*>(parentWidget());
    // Floating, or hosted by something other than a QMainWindow, writes only Docked=0.
    // DockingWindow and DockEdge keep their last values.
    if (floating || !host) {
        Put(m_className, QStringLiteral("Docked"), QStringLiteral("0"));
        return;
    }
    const Qt::DockWidgetArea area = host->dockWidgetArea(this);
    // With no area, nothing is written, so the stored dock stays as it was.
    if (area == Qt::NoDockWidgetArea)
        return;
    Put(m_className, QStringLiteral("Docked"), QStringLiteral("1"));
    Put(m_className, QStringLiteral("DockingWindow"), DockPanelName(area));
    Put(m_className, QStringLiteral("DockEdge"), QString::number(DockEdgeOf(area)));
}

void TToolWindow::SetRolledUp(bool rolled)
{
    QWidget* content = widget();
    // A repeated call returns here, so m_oldSize is never overwritten by the rolled-up size.
    if (rolled == m_rolledUp || !content)
        return;
    if (rolled) {
        m_oldSize = size();
        content->hide();
        // Only a floating window is resized: a docked one gets its size from the main window's
        // layout. The rolled height is just the title bar.
        if (isFloating())
            resize(m_oldSize.width(), m_title->sizeHint().height());
    } else {
        content->show();
        // The window gets its old size back, but never less than title plus content minimum.
        // Example: old 200x150, title 22, content minimum 180 gives 200x202.
        if (isFloating())
            resize(m_oldSize.width(), std::max(m_oldSize.height(), m_title->sizeHint().height() +
                                                                      content->minimumSizeHint().height()));
    }
    m_rolledUp = rolled;
}

void TToolWindow::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // Only the stored text "-1" means rolled up; a missing key reads as "0".
    SetRolledUp(toolkit::ReadSettingOrDefault(kImageSection, (m_prefix + "IsRolledUp").toStdString(), "0") == "-1");
}

void TToolWindow::closeEvent(QCloseEvent* event)
{
    // The full height, also when it was closed rolled up.
    const QSize full = m_rolledUp ? m_oldSize : size();
    // Written before unrolling, so the stored flag records the state at closing.
    Put(kImageSection, m_prefix + "IsRolledUp", m_rolledUp ? QStringLiteral("-1") : QStringLiteral("0"));
    // Unrolled before hiding; the next showEvent rolls it up again from full size when the flag
    // says so.
    SetRolledUp(false);
    Put(kImageSection, m_prefix + "PosX", QString::number(x()));
    Put(kImageSection, m_prefix + "PosY", QString::number(y()));
    if (m_storesSize) {
        Put(kImageSection, m_prefix + "Width", QString::number(full.width()));
        Put(kImageSection, m_prefix + "Height", QString::number(full.height()));
    }
    QDockWidget::closeEvent(event);
    // Emitted after the base close handling, for every close that reaches this handler.
    emit Closed();
}

bool TToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Consumed, so the double-click only rolls up and goes no further.
    if ((watched == m_title || watched == m_caption) && event->type() == QEvent::MouseButtonDblClick) {
        ToggleRollUp();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

} // namespace editor
