/*
 * Shows a framed excerpt of the 24-bit source at one zoom of kZoomTable, with plus and minus
 * buttons and a second label of the same size for the dialog's processed preview. Every change of
 * source, zoom, scroll position, size or orientation ends in Redraw, which clamps the position,
 * rebuilds the excerpt and blanks the preview. OrgPosChanged is emitted after zoom changes,
 * finished drags and resizes so the dialog can process the new excerpt and hand it back through
 * SetPreview. Below 100 % the whole source is scaled once per zoom and kept in m_zoomed, keyed by
 * m_zoomedFor.
 */
#include "editor/dialogs/PreviewPanel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace editor {

namespace {

// ControlSize takes 2 * kFrame off each side of the excerpt rectangle for the label's border; the
// other two give the spacing and the side of the square buttons.
constexpr int kMargin = 5;
constexpr int kButton = 15;
constexpr int kFrame = 2;

// The pixmap sits at the top left, so an excerpt smaller than the control leaves its spare space
// at the right and bottom.
QLabel* MakeImageLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(kFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

// Relayout at the end places every control for the initial 120 x 250 size. The buttons take no
// focus and are never auto-default, so keyboard focus stays where it was.
TPreviewPanel::TPreviewPanel(QWidget* parent) : QWidget(parent)
{
    resize(120, 250);
    m_original = MakeImageLabel(this);
    m_previewLabel = MakeImageLabel(this);
    m_original->installEventFilter(this);
    m_original->setCursor(Qt::OpenHandCursor);
    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_minus = new QPushButton(QStringLiteral("-"), this);
    for (QPushButton* b : {m_plus, m_minus}) {
        b->setFixedSize(kButton, kButton);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_plus, &QPushButton::clicked, this, &TPreviewPanel::ZoomIn);
    connect(m_minus, &QPushButton::clicked, this, &TPreviewPanel::ZoomOut);
    Relayout();
}

void TPreviewPanel::SetSourceBitmap(const QImage& bitmap)
{
    // Setting m_zoomedFor to -1 throws away the reduced copy of the previous source, so Redraw
    // rescales the new one.
    m_source = bitmap.format() == QImage::Format_BGR888 ? bitmap : bitmap.convertToFormat(QImage::Format_BGR888);
    m_zoomedFor = -1;
    m_pos = QPoint();
    Redraw();
}

bool TPreviewPanel::LoadSourceBitmap(const QString& fileName)
{
    QImage loaded;
    if (!loaded.load(fileName))
        return false;
    SetSourceBitmap(loaded);
    return true;
}

void TPreviewPanel::MaxiMizePicture()
{
    const QSize control = ControlSize();
    if (m_source.isNull() || control.isEmpty())
        return;
    // The largest zoom whose scaled source still fits the control; below
    // the table's smallest zoom nothing fits and the smallest is taken.
    const double fit = std::min(double(control.width()) / m_source.width(),
                                double(control.height()) / m_source.height());
    // Takes the last zoom that passes all three tests. Example: a 1000 x 800 source and a 300 x
    // 200 control give fit = 0.25; 25 % (index 7) gives 250 x 200 and fits, 33 % gives 330 x 264
    // and does not, so index 7 is chosen. If nothing fits, index 0 stays.
    int index = 0;
    for (int i = 0; i < int(kZoomTable.size()); ++i)
        if (std::lround(m_source.width() * kZoomTable[i] / 100.0) <= control.width() &&
            std::lround(m_source.height() * kZoomTable[i] / 100.0) <= control.height() && kZoomTable[i] <= fit * 100)
            index = i;
    m_zoom = index;
    m_pos = QPoint();
    Redraw();
    emit OrgPosChanged();
}

void TPreviewPanel::SetOrientation(Orientation orientation)
{
    m_orientation = orientation;
    Relayout();
}

// Clamped into the table, so ZoomIn at the largest zoom or ZoomOut at the smallest just redraws at
// the same zoom; the view returns to the top left.
void TPreviewPanel::SetZoomIndex(int index)
{
    m_zoom = std::clamp(index, 0, int(kZoomTable.size()) - 1);
    m_pos = QPoint();
    Redraw();
    emit OrgPosChanged();
}

void TPreviewPanel::ZoomIn() { SetZoomIndex(m_zoom + 1); }
void TPreviewPanel::ZoomOut() { SetZoomIndex(m_zoom - 1); }

void TPreviewPanel::SetPosition(QPoint pos)
{
    m_pos = pos;
    Redraw();
}

QSize TPreviewPanel::ControlSize() const
{
    // From the panel's size rather than the control's, which a hidden
    // panel has not laid out yet.
    const QRect r = ExcerptRect();
    return QSize(std::max(0, r.width() - 2 * kFrame), std::max(0, r.height() - 2 * kFrame));
}

// Vertical: the top half of the height left after the margins and the button row. Horizontal: the
// left half of the width left after the margins and the button column. Example: vertical at 120 x
// 250 gives 110 x 107. The minimum of 2 * kFrame + 1 leaves at least one pixel inside the frame.
QRect TPreviewPanel::ExcerptRect() const
{
    const int w = width(), h = height();
    if (m_orientation == ppVertical)
        return QRect(kMargin, kMargin, std::max(2 * kFrame + 1, w - 2 * kMargin),
                     std::max(2 * kFrame + 1, (h - kButton - 4 * kMargin) / 2));
    return QRect(kMargin, kMargin, std::max(2 * kFrame + 1, (w - kButton - 4 * kMargin) / 2),
                 std::max(2 * kFrame + 1, h - 2 * kMargin));
}

// At least 1 x 1: a 20 x 10 source at 2 % would round to 0 x 0.
QSize TPreviewPanel::ZoomedSize() const
{
    const double p = kZoomTable[m_zoom] / 100.0;
    return QSize(std::max(1, int(std::lround(m_source.width() * p))), std::max(1, int(std::lround(m_source.height() * p))));
}

// The excerpt never runs past the zoomed picture; when that picture is smaller than the control,
// the position becomes 0.
void TPreviewPanel::ClampPosition()
{
    const QSize zoomed = ZoomedSize(), control = ControlSize();
    m_pos.setX(std::clamp(m_pos.x(), 0, std::max(0, zoomed.width() - control.width())));
    m_pos.setY(std::clamp(m_pos.y(), 0, std::max(0, zoomed.height() - control.height())));
}

void TPreviewPanel::Redraw()
{
    const QSize control = ControlSize();
    // With no source or no room, the excerpt is dropped and the preview becomes a 1 x 1 blank.
    if (m_source.isNull() || control.isEmpty()) {
        m_excerpt = QImage();
        m_original->clear();
        UpdatePreview();
        return;
    }
    ClampPosition();
    const double p = kZoomTable[m_zoom] / 100.0;
    const QSize zoomed = ZoomedSize();
    const QSize size(std::min(control.width(), zoomed.width()), std::min(control.height(), zoomed.height()));
    if (p >= 1.0) {
        // Enlarged: the source pixels under the excerpt, stretched.
        m_excerpt = QImage(size, QImage::Format_BGR888);
        m_excerpt.fill(palette().color(QPalette::Window));
        QPainter painter(&m_excerpt);
        // The position is in zoomed pixels, so dividing by p gives source coordinates. Example: at
        // 300 %, position (90, 30) starts at source (30, 10).
        painter.drawImage(QRectF(0, 0, size.width(), size.height()), m_source,
                          QRectF(m_pos.x() / p, m_pos.y() / p, size.width() / p, size.height() / p));
    } else {
        // Reduced: the whole source once at this zoom, then the part shown.
        if (m_zoomedFor != m_zoom) {
            m_zoomed = m_source.scaled(zoomed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_zoomedFor = m_zoom;
        }
        // Converted so the excerpt is BGR888 on both paths.
        m_excerpt = m_zoomed.copy(QRect(m_pos, size)).convertToFormat(QImage::Format_BGR888);
    }
    m_original->setPixmap(QPixmap::fromImage(m_excerpt));
    UpdatePreview();
}

// Runs on every redraw, so a processed preview of an old excerpt never stays beside a new one.
void TPreviewPanel::UpdatePreview()
{
    m_preview = QImage(m_excerpt.isNull() ? QSize(1, 1) : m_excerpt.size(), QImage::Format_BGR888);
    m_preview.fill(palette().color(QPalette::Window));
    m_previewLabel->setPixmap(QPixmap::fromImage(m_preview));
}

void TPreviewPanel::SetPreview(const QImage& preview)
{
    m_preview = preview;
    m_previewLabel->setPixmap(QPixmap::fromImage(preview));
}

// Only the original label's mouse events are handled, and all three kinds are consumed. The
// position moves opposite to the mouse, so the picture follows the cursor. OrgPosChanged is
// emitted once on release, and only if the mouse moved, not on every move.
bool TPreviewPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_original)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            m_moved = false;
            m_dragFrom = e->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging && (e->buttons() & Qt::LeftButton)) {
            const QPoint at = e->position().toPoint();
            if (at != m_dragFrom) {
                m_pos -= at - m_dragFrom;
                m_dragFrom = at;
                m_moved = true;
                Redraw();
            }
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            if (m_moved)
                emit OrgPosChanged();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void TPreviewPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
    // A new excerpt size needs a new preview.
    if (!m_source.isNull() && event->size() != event->oldSize())
        emit OrgPosChanged();
}

// Vertical puts minus then plus centred under the excerpt and the preview below. Horizontal puts
// plus above minus to its right and the preview beyond. Redraw follows because the control size
// may have changed.
void TPreviewPanel::Relayout()
{
    const int w = width(), h = height();
    const QRect excerpt = ExcerptRect();
    m_original->setGeometry(excerpt);
    if (m_orientation == ppVertical) {
        const int buttonsTop = excerpt.bottom() + 1 + kMargin;
        m_minus->move(w / 2 - kButton - 2, buttonsTop);
        m_plus->move(w / 2 + 2, buttonsTop);
        m_previewLabel->setGeometry(kMargin, buttonsTop + kButton + kMargin, excerpt.width(), excerpt.height());
    } else {
        const int buttonsLeft = excerpt.right() + 1 + kMargin;
        m_plus->move(buttonsLeft, h / 2 - kButton - 2);
        m_minus->move(buttonsLeft, h / 2 + 2);
        m_previewLabel->setGeometry(buttonsLeft + kButton + kMargin, kMargin, excerpt.width(), excerpt.height());
    }
    Redraw();
}

} // namespace editor
