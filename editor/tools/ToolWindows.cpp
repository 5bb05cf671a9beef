/*
 * Builds the editor's tool windows, each a TToolWindow that works through the shared ToolTarget's
 * callbacks and pointers. The magnifier and miniature view watch the main display through event
 * filters. The effect controls pick the mouse effect and open a manual-windowing frame, of which
 * at most one exists at a time. The quick tools apply brightness and contrast steps and eight
 * user-chosen convolution filters, whose choices are kept per user in the registry. The image
 * tools pass their buttons and options straight to the editor form.
 */
#include "editor/tools/ToolWindows.h"

#include "editor/display/MagnifierImage.h"
#include "editor/effects/Filters.h"
#include "editor/effects/Ops32.h"
#include "images/BildEditorForm.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace editor {

namespace {

// Every caption goes through the toolkit's translation, keyed by its original text.
QString T(const char* text) { return toolkit::Translate(QString::fromUtf8(text)); }

// The quick filter choices belong to the OS user: they are kept under the
// user's own root of the settings store only, never machine-wide and never
// in the journal.
constexpr const char* kQuickFilterSection = "BildEditorFilter";

std::string UserKey() { return toolkit::kSettingsRoot + toolkit::InstallKey() + kQuickFilterSection; }

// Text that does not parse as an integer gives -1, which the 1 to 32 check of the caller rejects.
int ReadUserNumber(const QString& name)
{
    bool ok = false;
    const int v = QString::fromStdString(
                      toolkit::ReadRegistryText(toolkit::RegistryRoot::CurrentUser, UserKey(), name.toStdString()))
                      .trimmed()
                      .toInt(&ok);
    return ok ? v : -1;
}

// Stores the number as a UTF-16LE string with a two-byte terminator: 12 becomes '1',0,'2',0,0,0. A
// refused key or value throws, and callers catch and report it.
void WriteUserNumber(const QString& name, int number)
{
    toolkit::RegistryValue v;
    v.type = toolkit::RegistryType::String;
    for (QChar ch : QString::number(number)) {
        v.data.push_back(std::uint8_t(ch.unicode() & 0xFF));
        v.data.push_back(std::uint8_t(ch.unicode() >> 8));
    }
    v.data.push_back(0);
    v.data.push_back(0);
    toolkit::Registry& r = toolkit::registry();
    if (r.createKey(toolkit::RegistryRoot::CurrentUser, UserKey(), false) != 0 ||
        r.setValue(toolkit::RegistryRoot::CurrentUser, UserKey(), name.toStdString(), v) != 0)
        throw std::runtime_error("the settings store refused the value");
}

// Rounds to the nearest integer in the current rounding mode; in the default mode halves go to
// even, so 2.5 gives 2.
double Rnd(double v) { return std::nearbyint(v); }

} // namespace

// ---- Magnifier ----

TMagnifierForm::TMagnifierForm(const ToolTarget& target, QWidget* parent)
    : TToolWindow(T("Förstoringsglas"), QStringLiteral("TMagnifierForm"), QStringLiteral("Magnifier"), parent),
      m_target(target)
{
    m_image = new TMagnifierImage(this);
    m_image->setMinimumSize(80, 80);
    setWidget(m_image);
    if (m_target.display) {
        // Mouse tracking lets moves without a pressed button reach the filter, so the magnifier
        // follows the bare pointer.
        m_target.display->setMouseTracking(true);
        m_target.display->installEventFilter(this);
    }
    UpdateBitmap();
}

void TMagnifierForm::UpdateBitmap()
{
    if (!m_target.bitmap)
        return;
    m_image->SetSourceBitmap(&m_target.bitmap());
    // Magnified relative to the main view: a display at 0.5 with the default 2.0 shows the picture
    // at 1.0.
    if (m_target.display)
        m_image->SetFactor(m_target.display->GetFactor() * (m_target.relativeFactor ? m_target.relativeFactor() : 2.0));
}

void TMagnifierForm::FollowMainView(QPoint displayPoint)
{
    // A hidden magnifier ignores the mouse and does not refit.
    if (!m_target.display || !isVisible())
        return;
    UpdateBitmap();
    // Centres on the picture pixel under the pointer, as the main display converts it.
    m_image->SetPortCenter(m_target.display->GetBitmapPoint(displayPoint));
}

bool TMagnifierForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target.display && event->type() == QEvent::MouseMove)
        FollowMainView(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The move is not consumed; the main display still gets it.
    return TToolWindow::eventFilter(watched, event);
}

// ---- Miniature view ----

TfrmViewPort::TfrmViewPort(const ToolTarget& target, QWidget* parent)
    : TToolWindow(T("Miniatyrbild"), QStringLiteral("TfrmViewPort"), QStringLiteral("ViewPort"), parent),
      m_target(target)
{
    m_image = new TMagnifierImage(this);
    m_image->setMinimumSize(80, 60);
    m_image->SetShowViewPortRect(true);
    // Tracking lets the cursor change over the port rectangle without a pressed button.
    m_image->setMouseTracking(true);
    m_image->installEventFilter(this);
    setWidget(m_image);
    // The main view's port changes with every zoom and pan: follow its paints.
    if (m_target.display)
        m_target.display->installEventFilter(this);
    UpdateBitmap();
}

void TfrmViewPort::UpdateBitmap()
{
    if (!m_target.bitmap)
        return;
    const QImage& picture = m_target.bitmap();
    m_image->SetSourceBitmap(&picture);
    // Before layout the widget may have no size, and a null picture has none. Fitting then would
    // divide by zero, so the old factor stays.
    if (picture.isNull() || m_image->width() <= 0 || m_image->height() <= 0)
        return; // nothing to fit yet
    // Fits the whole picture: a 160x120 widget and a 4000x2000 picture give min(0.04, 0.06) =
    // 0.04.
    m_image->SetFactor(std::min(double(m_image->width()) / picture.width(), double(m_image->height()) / picture.height()));
    m_image->SetPortCenter(QPoint(picture.width() / 2, picture.height() / 2));
    if (m_target.display)
        SetViewPortRect(m_target.display->GetBitmapPort());
}

void TfrmViewPort::SetViewPortRect(const QRect& r)
{
    const double f = m_image->GetFactor();
    // The main view's port is in picture pixels. Scaled by the miniature factor,
    // (1000,500,800,600) at 0.04 becomes (40,20,32,24).
    m_image->SetViewPortRect(QRect(int(Rnd(r.left() * f)), int(Rnd(r.top() * f)), int(Rnd(r.width() * f)),
                                   int(Rnd(r.height() * f))));
}

// Widget coordinates minus the drawn picture's top-left give coordinates in the miniature, which
// is where the port rectangle lives.
QPoint TfrmViewPort::DrawnPoint(QPoint p) const { return p - m_image->Layout().target.topLeft(); }

bool TfrmViewPort::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target.display) {
        // Every paint of the main view, after a zoom or pan, moves the rectangle. The paint itself
        // is passed on untouched.
        if (event->type() == QEvent::Paint && isVisible())
            SetViewPortRect(m_target.display->GetBitmapPort());
        return TToolWindow::eventFilter(watched, event);
    }
    if (watched != m_image)
        return TToolWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        UpdateBitmap();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        MouseDownPos = e->position().toPoint();
        // A drag starts only with the left button inside the rectangle; any press is consumed.
        m_dragging = e->button() == Qt::LeftButton &&
                     m_image->GetViewPortRect().contains(DrawnPoint(MouseDownPos));
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        const bool inside = m_image->GetViewPortRect().contains(DrawnPoint(at));
        m_image->setCursor(inside || m_dragging ? Qt::SizeAllCursor : Qt::ArrowCursor);
        if (m_dragging && e->buttons() == Qt::LeftButton && m_target.form) {
            const double f = m_image->GetFactor();
            const QPoint delta = at - MouseDownPos;
            // Widget pixels over the factor give picture pixels: 3 pixels at 0.04 move the port
            // 75. A step that rounds to zero leaves MouseDownPos unchanged, so small moves add up.
            const QPoint step(int(Rnd(delta.x() / f)), int(Rnd(delta.y() / f)));
            if (!step.isNull()) {
                // The form is moved, not the display, and the rectangle is redrawn from the
                // display's new port.
                m_target.form->SetPortCenter(m_target.form->GetPortCenter() + step);
                MouseDownPos = at;
                if (m_target.display)
                    SetViewPortRect(m_target.display->GetBitmapPort());
            }
        }
        return true;
    }
    default:
        break;
    }
    return TToolWindow::eventFilter(watched, event);
}

// ---- Effect controls ----

TfrmEffectControls::TfrmEffectControls(const ToolTarget& target, QWidget* parent)
    : TToolWindow(T("Effektkontroller"), QStringLiteral("TfrmEffectControls"), QStringLiteral("EffectControls"), parent),
      m_target(target)
{
    auto* content = new QWidget(this);
    auto* grid = new QGridLayout(content);
    grid->setSpacing(1);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Each button's group id is its effect value, so checkedId and button(type) convert directly.
    // Eight buttons over four columns fill rows 0 and 1.
    const std::pair<const char*, TEffectType> buttons[] = {
        {"Ingen effekt", kxeftNone},          {"Gamma korrektion", kxeftGamma},
        {"Ljusstyrka", kxeftLightness},        {"Maximera kontrast", kxeftMaxContrast},
        {"Invertera", kxeftInvert},            {"Förstoringsglas", kxeftZoom},
        {"Manuell VOI/LUT", kxeftManualWindowing}, {"Rotera bild", kxeftRotate}};
    int i = 0;
    for (const auto& [text, type] : buttons) {
        auto* b = new QToolButton(content);
        b->setText(T(text));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_group->addButton(b, type);
        grid->addWidget(b, i / 4, i % 4);
        ++i;
    }
    // Starts with no effect.
    m_group->button(kxeftNone)->setChecked(true);
    // Windowing stays off until setGreyscales reports more than 256 levels.
    m_group->button(kxeftManualWindowing)->setEnabled(false);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int type) {
        // Any other choice closes an open windowing frame; deleting when none is open does
        // nothing.
        if (type != kxeftManualWindowing)
            delete TfrmVOILUT::Current();
        if (m_target.setEffectType)
            m_target.setEffectType(type);
        // The editor is told the effect before the frame opens.
        if (type == kxeftManualWindowing)
            ShowVOILUT();
    });
    // Closing the controls closes the frame too.
    connect(this, &TToolWindow::Closed, this, [] { delete TfrmVOILUT::Current(); });
    m_width = new QLabel(QStringLiteral("Bredd: 0/4096"), content);
    m_centre = new QLabel(QStringLiteral("Mitt: 0/2048"), content);
    m_mode = new QLabel(QStringLiteral("(Standard)"), content);
    m_width->setObjectName(QStringLiteral("WindowWidth"));
    m_centre->setObjectName(QStringLiteral("WindowCenter"));
    m_mode->setObjectName(QStringLiteral("WindowMode"));
    // The windowing readouts take row 2, below the effect buttons.
    grid->addWidget(m_width, 2, 0, 1, 2);
    grid->addWidget(m_centre, 2, 2);
    grid->addWidget(m_mode, 2, 3);
    setWidget(content);
}

void TfrmEffectControls::setEffectButton(TEffectType type)
{
    // Types without a button, such as kxeftColorize, check nothing.
    if (QAbstractButton* b = m_group->button(type))
        b->setChecked(true);
}

TEffectType TfrmEffectControls::Pressed() const { return TEffectType(m_group->checkedId()); }

void TfrmEffectControls::setGreyscales(int count)
{
    m_greyscales = count;
    // Example: 4096 greyscales enable manual windowing; 256 or fewer disable it.
    m_group->button(kxeftManualWindowing)->setEnabled(count > 256);
}

void TfrmEffectControls::setVOI(int width)
{
    // Kept for the next frame, and pushed into an open frame through SetTrackBar, which does not
    // call back into the editor.
    m_voi = width;
    if (TfrmVOILUT* w = TfrmVOILUT::Current())
        w->SetTrackBar(w->TrackBarVOI(), m_greyscales, width);
}

void TfrmEffectControls::setLUT(int centre)
{
    m_lut = centre;
    if (TfrmVOILUT* w = TfrmVOILUT::Current())
        w->SetTrackBar(w->TrackBarLUT(), m_greyscales, centre);
}

// Over the top of the editor's picture, centred on it.
void TfrmEffectControls::ShowVOILUT()
{
    // The frame's parent is the panel holding the main display, so it sits over the picture.
    QWidget* panel = m_target.display ? m_target.display->parentWidget() : nullptr;
    auto* window = new TfrmVOILUT(m_target, m_greyscales, m_voi, m_lut, panel);
    window->adjustSize();
    if (panel) {
        // At least 300 wide but never wider than the panel: a panel 250 wide gives 250.
        window->resize(std::min(std::max(window->width(), 300), panel->width()), window->height());
        // Centred horizontally at the top edge of the panel.
        window->move((panel->width() - window->width()) / 2, 0);
    }
    window->show();
    window->raise();
}

// ---- Manual windowing window ----

namespace {

// QPointer becomes null when the frame is destroyed by any path, so Current returns either the
// live frame or null.
QPointer<TfrmVOILUT> g_voilut;

} // namespace

TfrmVOILUT::TfrmVOILUT(const ToolTarget& target, int greyscales, int width, int centre, QWidget* parent)
    : QFrame(parent), m_target(target)
{
    // A frame already open is deleted before this one registers.
    delete g_voilut.data();
    g_voilut = this;
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 2, 4, 2);
    m_voi = new QSlider(Qt::Horizontal, this);
    m_lut = new QSlider(Qt::Horizontal, this);
    m_voi->setObjectName(QStringLiteral("TrackBarVOI"));
    m_lut->setObjectName(QStringLiteral("TrackBarLUT"));
    // Both sliders report through Moved, which reads both values, so either slider sends the full
    // pair.
    for (QSlider* bar : {m_voi, m_lut}) {
        column->addWidget(bar);
        connect(bar, &QSlider::valueChanged, this, &TfrmVOILUT::Moved);
        // A drag of the thumb windows only what is shown until it ends.
        connect(bar, &QSlider::sliderPressed, this, [this] {
            if (m_target.beginWindowing)
                m_target.beginWindowing();
        });
        connect(bar, &QSlider::sliderReleased, this, [this] {
            if (m_target.endWindowing)
                m_target.endWindowing();
        });
    }
    SetTrackBar(m_voi, greyscales, width);
    SetTrackBar(m_lut, greyscales, centre);
}

TfrmVOILUT::~TfrmVOILUT() = default;

void TfrmVOILUT::keyPressEvent(QKeyEvent* event)
{
    // Esc is the editor's.
    if (event->key() == Qt::Key_Escape && m_target.form) {
        // The key goes to the editor form so Esc behaves the same over the frame.
        QCoreApplication::sendEvent(m_target.form, event);
        return;
    }
    QFrame::keyPressEvent(event);
}

TfrmVOILUT* TfrmVOILUT::Current() { return g_voilut.data(); }

void TfrmVOILUT::SetTrackBar(QSlider* bar, int maximum, int position)
{
    // FUpdating stops Moved during set-up. The range is 1 to max(1, maximum) and setValue clamps,
    // so position 0 shows as 1.
    FUpdating = true;
    bar->setRange(1, std::max(1, maximum));
    bar->setValue(position);
    FUpdating = false;
}

void TfrmVOILUT::Moved()
{
    if (FUpdating)
        return;
    // The VOI slider is the width and the LUT slider the centre. Note the order: showWindow takes
    // (centre, width) while updateVOILUT takes (width, centre).
    const int width = m_voi->value(), centre = m_lut->value();
    if (m_target.showWindow)
        m_target.showWindow(centre, width);
    if (m_target.updateVOILUT)
        m_target.updateVOILUT(width, centre);
}

void TfrmEffectControls::setWindowWidthText(const QString& text) { m_width->setText(text); }
void TfrmEffectControls::setWindowCenterText(const QString& text) { m_centre->setText(text); }
void TfrmEffectControls::setWindowModeText(const QString& text) { m_mode->setText(text); }

QToolButton* TfrmEffectControls::EffectButton(TEffectType type) const
{
    // Null for effect types that have no button.
    return qobject_cast<QToolButton*>(m_group->button(type));
}

// ---- Brightness/contrast quick tools ----

QString QuickFilterCaption(int number)
{
    // Numbered 1 to 32; any other number gives an empty caption.
    static const char* names[32] = {"Average",      "Edge Strong",    "Edge Weak",       "Edge Enhance",
                                    "Emboss Color", "Emboss Light",   "Emboss Medium",   "Emboss Dark",
                                    "Etch",         "Blur",           "Blur Softly",     "Blur More",
                                    "Blur Bartlett", "Blur Gaussian", "Glow",            "Laplacian HV",
                                    "Laplacian Omni", "Maximum",      "Minimum",         "Median",
                                    "Negative",     "Prewitt",        "Sharpen",         "Sharpen More",
                                    "Sharpen Less", "Sharpen Directional", "Sobel Pass", "UnSHarpMask",
                                    "Trace Contour", "Waggle",        "Pattern",         "Zero"};
    return number >= 1 && number <= 32 ? QString::fromLatin1(names[number - 1]) : QString();
}

namespace {

// The captions the buttons are designed with.
const char* const kDesignCaptions[8] = {"Edge Strong", "Edge Weak", "Prewitt", "Sharpen",
                                        "Edge Enhance", "Blur", "Contour", "Emboss"};

} // namespace

TfrmEffectControls2::TfrmEffectControls2(const ToolTarget& target, QWidget* parent)
    : TToolWindow(T("Effektkontroller 2"), QStringLiteral("TfrmEffectControls2"), QStringLiteral("EffectControls2"),
                  parent),
      m_target(target)
{
    auto* content = new QWidget(this);
    auto* grid = new QGridLayout(content);
    grid->setSpacing(1);
    grid->addWidget(new QLabel(T("Ljusstyrka"), content), 0, 0, 1, 8);
    grid->addWidget(new QLabel(T("Kontrast"), content), 0, 8, 1, 8);
    // Each step has one brightness and one contrast button in columns 0-7 and 8-15; positive steps
    // get a "+".
    for (int i = 0; i < 8; ++i) {
        const QString text = (kSteps[i] > 0 ? QStringLiteral("+") : QString()) + QString::number(kSteps[i]);
        m_brightness[i] = new QPushButton(text, content);
        m_contrast[i] = new QPushButton(text, content);
        // Tool buttons never answer the editor's Enter key.
        m_brightness[i]->setAutoDefault(false);
        m_contrast[i]->setAutoDefault(false);
        grid->addWidget(m_brightness[i], 1, i);
        grid->addWidget(m_contrast[i], 1, 8 + i);
        const int step = kSteps[i];
        // op reads and writes the same bitmap. The result is committed through commit32 with this
        // window as the sender.
        const auto inPlace = [this, step](void (*op)(const QImage&, QImage&, int)) {
            if (!m_target.bitmap)
                return;
            // In place on the working bitmap: nothing else holds it, so no copy.
            QImage& bitmap = m_target.bitmap();
            op(bitmap, bitmap, step);
            if (m_target.commit32)
                m_target.commit32(this, bitmap, true);
        };
        connect(m_brightness[i], &QPushButton::clicked, this, [inPlace] { inPlace(effects::Brightness32); });
        connect(m_contrast[i], &QPushButton::clicked, this, [inPlace] { inPlace(effects::Contrast32); });
    }
    grid->addWidget(new QLabel(T("Filter"), content), 2, 0, 1, 16);
    bool failed = false;
    for (int i = 0; i < 8; ++i) {
        // Filter buttons start with their design captions. The object name, btnFilter1 to
        // btnFilter8, is also the registry value name.
        m_filters[i] = new QPushButton(QString::fromLatin1(kDesignCaptions[i]), content);
        m_filters[i]->setObjectName(QStringLiteral("btnFilter%1").arg(i + 1));
        m_filters[i]->setAutoDefault(false);
        m_filters[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        grid->addWidget(m_filters[i], 3, 2 * i, 1, 2);
        connect(m_filters[i], &QPushButton::clicked, this, [this, i] { ApplyQuickFilter(i); });
        // A right-click offers the 32 built-in filters by number, plus a reset that passes 0.
        connect(m_filters[i], &QPushButton::customContextMenuRequested, this, [this, i](QPoint at) {
            QMenu menu(this);
            QMenu* choose = menu.addMenu(T("Välj standardfilter"));
            for (int n = 1; n <= 32; ++n)
                choose->addAction(QuickFilterCaption(n), this, [this, i, n] { ChooseFilter(i, n); });
            menu.addAction(T("Återställ till standard"), this, [this, i] { ChooseFilter(i, 0); });
            menu.exec(m_filters[i]->mapToGlobal(at));
        });
        // After one read fails, the remaining buttons skip the registry.
        if (failed)
            continue;
        try {
            const int stored = ReadUserNumber(m_filters[i]->objectName());
            // Missing or out-of-range values, -1 included, keep the design caption and number.
            if (stored >= 1 && stored <= 32) {
                m_numbers[i] = stored;
                m_filters[i]->setText(QuickFilterCaption(stored));
            }
        } catch (const std::exception& e) {
            // Reported once; the remaining buttons keep their design.
            failed = true;
            toolkit::ShowError(T("Det gick inte att ladda standardfilter") + "!\r\r" + QString::fromLocal8Bit(e.what()));
        }
    }
    setWidget(content);
}

void TfrmEffectControls2::ChooseFilter(int button, int number)
{
    // Only buttons 0 to 7 exist.
    if (button < 0 || button >= 8)
        return;
    const bool reset = number == 0;
    // 0 brings back the button's default number and design caption; the resulting number is stored
    // either way.
    m_numbers[button] = reset ? kDefaultFilters[button] : number;
    m_filters[button]->setText(reset ? QString::fromLatin1(kDesignCaptions[button]) : QuickFilterCaption(number));
    try {
        WriteUserNumber(m_filters[button]->objectName(), m_numbers[button]);
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TfrmEffectControls2::ApplyQuickFilter(int button)
{
    const auto& filters = effects::BuiltInFilters();
    // Filter numbers start at 1, so 1 selects the first built-in filter. Zero or a number past the
    // list does nothing.
    const int index = m_numbers[button] - 1;
    if (!m_target.bitmap || index < 0 || index >= int(filters.size()))
        return;
    try {
        // Filtered on a 24-bit BGR copy. Unlike the brightness steps, the result goes through
        // commit.
        const QImage copy = m_target.bitmap().convertToFormat(QImage::Format_BGR888);
        QImage result;
        effects::ApplyFilter(copy, result, filters[index], filters[index].MatrixSize, effects::ctRGB, {});
        if (!result.isNull() && m_target.commit)
            m_target.commit(this, result, true);
    } catch (const std::exception& e) {
        toolkit::ShowError(QString::fromLocal8Bit(e.what()));
    }
}

// ---- Image tools ----

TfrmImageTools::TfrmImageTools(const ToolTarget& target, QWidget* parent)
    : TToolWindow(T("Bildverktyg"), QStringLiteral("TfrmImageTools"), QStringLiteral("ImageTools"), parent),
      m_target(target)
{
    // Only the position is kept on closing.
    SetStoresSize(false);
    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(2, 2, 2, 2);
    images::TBildEditorForm* form = m_target.form;
    // The object name is the untranslated text, so Button finds a button by its original caption
    // whatever the language. An empty action leaves the button unconnected.
    const auto button = [&](const char* text, std::function<void()> action) {
        auto* b = new QPushButton(T(text), content);
        b->setObjectName(QString::fromUtf8(text));
        b->setAutoDefault(false);
        row->addWidget(b);
        if (action)
            connect(b, &QPushButton::clicked, this, [action] { action(); });
        return b;
    };
    button("Maximera", [form] { form->UpdateBitmapUsers(); });
    button("Skala 1:1", [form] { form->ResetFactor(); });
    button("Urval", [form] { form->ShowUrval(); });
    QPushButton* prev = button("Föregående &bild", {});
    QPushButton* next = button("&Nästa bild", {});
    // Both navigation buttons are disabled before the form is asked to move to another image.
    const auto step = [form, prev, next](bool forward) {
        prev->setEnabled(false);
        next->setEnabled(false);
        if (forward)
            form->NavigateToNextImage();
        else
            form->NavigateToPreviousImage();
    };
    connect(prev, &QPushButton::clicked, this, [step] { step(false); });
    connect(next, &QPushButton::clicked, this, [step] { step(true); });
    auto* marked = new QCheckBox(T("&Endast markerade bilder"), content);
    row->addWidget(marked);
    connect(marked, &QCheckBox::clicked, this, [form] { form->CheckAndUpdateNextPrevPictures(); });
    m_smooth = new QCheckBox(T("Jämna ut kanter"), content);
    m_circle = new QCheckBox(T("Effekt som cirkel"), content);
    row->addWidget(m_smooth);
    row->addWidget(m_circle);
    row->addWidget(new QLabel(T("Effektstorlek:"), content));
    m_size = new QSpinBox(content);
    // Effect size runs from 50 to 1000. Without keyboard tracking, typing a number sends one
    // change when editing ends, not one per digit.
    m_size->setRange(50, 1000);
    m_size->setValue(200);
    m_size->setKeyboardTracking(false);
    row->addWidget(m_size);
    row->addStretch(1);
    // m_loading keeps LoadSettings from writing the form's own values back to it.
    connect(m_smooth, &QCheckBox::toggled, this, [this, form](bool on) {
        if (!m_loading)
            form->SetSmooth(on);
    });
    connect(m_circle, &QCheckBox::toggled, this, [this, form](bool on) {
        if (!m_loading)
            form->SetEffectShape(on);
    });
    connect(m_size, &QSpinBox::valueChanged, this, [this, form](int v) {
        if (!m_loading)
            form->SetEffextSize(v);
    });
    setWidget(content);
    LoadSettings();
}

void TfrmImageTools::LoadSettings()
{
    if (!m_target.form)
        return;
    m_loading = true;
    m_smooth->setChecked(m_target.form->GetSmooth());
    m_circle->setChecked(m_target.form->GetEffectShape());
    // Clamped to the spin box range: a stored 20 shows as 50.
    m_size->setValue(std::clamp(m_target.form->GetEffextSize(), 50, 1000));
    m_loading = false;
}

QPushButton* TfrmImageTools::Button(const QString& text) const
{
    // Looks up a button by its object name, e.g. "Skala 1:1".
    return widget()->findChild<QPushButton*>(text);
}

} // namespace editor
