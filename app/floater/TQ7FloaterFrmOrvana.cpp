/*
 * Runs the small frameless floater window that shows the current patient, picture counts per
 * category and DICOM modality, and messages, and mirrors its visible state into a JSON file.
 * FormCreate builds a title bar, a patient bar and a client area whose three same-sized layers
 * (message, category, batch) are stacked, so that bringToFront picks the one seen. After the first
 * show, timer2 fires once to act on the command-line arguments, and timer3 then runs a
 * window-tracking pass each second through serial_, whose result is applied to the widgets. Option
 * menu actions persist through writeOption and take effect through applyOption. Closing stops both
 * timers, shuts the databases down and stores the window position.
 */
#include "TQ7FloaterFrmOrvana.h"

#include "FloaterLookup.h"
#include "FloaterSync.h"
#include "PictureEditorOpener.h"
#include "FloaterDicom.h"
#include "SessionPlatform.h"
#include "TrayIcons.h"
#include "app/core/ProgramInfo.h"
#include "app/core/WineBridgeOptions.h"
#include "app/sync/TfrmSystreg.h"
#include "toolkit/core/PersonalNumber.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/Settings.h"
#include "toolkit/core/TervalenUser.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QWindow>

namespace floater {

namespace {

// The count box's starting background; the message text and patient name use the two colours
// below.
const QColor kSilver(192, 192, 192);
const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);
// The manual's file name, looked for in the Orvana directory or, without one, in the current
// directory.
const QString kManual = QStringLiteral("Användarmanual för sammankoppling av Orvana och Q7.doc");

// Sized in pixels rather than points; of the families, the first one installed is used.
QFont pixelFont(const QStringList& families, int pixels, bool bold)
{
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Without autofill a plain widget would not paint its Window colour, so the colour would not show.
void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Changes only the text colour and leaves the background as it is.
void setTextColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// The "#rrggbb" form used in the state snapshot; alpha is dropped.
QString colorName(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

// The small lamp that shows whether the number came from text recognition.
class OcrLamp : public QWidget {
public:
    explicit OcrLamp(QWidget* parent) : QWidget(parent) {}
    // Public so that setOcrLamp can set both colours before it repaints.
    QColor fill = QColor(0, 255, 0), outline = QColor(0, 128, 0);

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(outline);
        p.setBrush(fill);
        // Shrunk by one pixel so that the pen's right and bottom edges stay inside the 7x7 widget.
        p.drawEllipse(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

// desktop_, databases_ and login_ may each be null; everything else is built by FormCreate.
TQ7FloaterFrmOrvana::TQ7FloaterFrmOrvana(platform::Desktop* desktop, QStringList args,
                                         app::FloaterDatabases* databases, app::Q7LoginPrompt* login,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), desktop_(desktop), args_(std::move(args)),
      databases_(databases), login_(login)
{
    FormCreate();
}

TQ7FloaterFrmOrvana::~TQ7FloaterFrmOrvana() = default;

// The order matters: buildMenus fills optionActions_, which the later lines read with at() and
// which throws for a missing option.
void TQ7FloaterFrmOrvana::FormCreate()
{
    setWindowTitle(kApplicationTitle);
    setFixedWidth(240);
    resize(240, 138);
    setFocusPolicy(Qt::StrongFocus);
    setFont(pixelFont({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 11, false));
    // Set before any lookup is made, so every lookup runs as the floater user.
    toolkit::CurrentUser() = toolkit::FloaterUser();
    // lookup_ starts as the window's own lookup; setLookup can point it elsewhere.
    ownLookup_ = std::make_unique<FloaterLookup>(*this, desktop_);
    lookup_ = ownLookup_.get();
    // Either "-SHOWCOUNT" or "/SHOWCOUNT", in any letter case, turns the count display on.
    for (const QString& arg : args_)
        if (arg.compare("-SHOWCOUNT", Qt::CaseInsensitive) == 0 || arg.compare("/SHOWCOUNT", Qt::CaseInsensitive) == 0)
            showCount_ = true;
    // Without a desktop, messages_ stays unregistered and DefaultHandler rejects every message.
    if (desktop_)
        messages_ = registerMessages(*desktop_);

    buildTitleBar();
    buildPatientBar();
    buildClientArea();
    buildMenus();

    applyStyleSetting();
    toolkit::LocalizeDialogTexts();
    // The batch layer was created last and so lies on top; it is lowered beneath the other two.
    batchLayer_->lower();

    // setChecked emits no triggered signal, so this neither writes the settings back nor runs
    // applyOption; the lines below apply the effects by hand.
    for (const OptionInfo& info : optionTable())
        optionActions_.at(info.option)->setChecked(readOption(info.option));
    // Creates the key with an empty value the first time, so the setting exists from then on.
    if (toolkit::ReadSetting("Q7FloaterOrvana", "OrvanaStartParameters") == toolkit::kAbsent)
        toolkit::WriteSetting("Q7FloaterOrvana", "OrvanaStartParameters", "");
    orvanaDirPrefix_ = toolkit::ReadSettingOrDefault("Q7FloaterOrvana", "OrvanaDirectory", "");
    // The compact line in the count box shows the patient only while the patient bar info is off.
    compactLine_->setVisible(!optionActions_.at(Option::ShowPatInfo)->isChecked());
    // No native window exists yet; FormShow reads this option again and applies it through
    // applyStayOnTop.
    setWindowFlag(Qt::WindowStaysOnTopHint, optionActions_.at(Option::StayOnTop)->isChecked());
    bringToFront(Layer::Message);
    if (!desktop_) // no tracking pass will ever say anything here
        setMessageText(toolkit::Translate(QString::fromUtf8(kNoWindowSystem)));

    // timer2 fires once, one second after FormShow starts it; timer3 is restarted at the end of
    // each pass, so the second counts from the end of the previous pass.
    connect(&timer2_, &QTimer::timeout, this, &TQ7FloaterFrmOrvana::Timer2Timer);
    timer2_.setSingleShot(true);
    timer2_.setInterval(1000);
    connect(&timer3_, &QTimer::timeout, this, &TQ7FloaterFrmOrvana::Timer3Timer);
    timer3_.setInterval(1000);

    AdjustFloaterHeight();
    // startDatabases may set closeNow_; the window is then not placed, and FormShow closes it.
    startDatabases();
    if (!closeNow_)
        placeWindow();
}

// With no databases the floater runs with no journal, picture opener, DICOM manager or person
// sync.
void TQ7FloaterFrmOrvana::startDatabases()
{
    if (!databases_)
        return;
    // A login dialog is created only when none was passed in, and ownLogin_ owns it.
    if (!login_) {
        ownLogin_ = std::make_unique<app::TQ7LoginDialog>(this);
        login_ = ownLogin_.get();
    }
    // A true result means the program should close.
    closeNow_ = databases_->start(*login_);
    if (closeNow_)
        return;
    const app::SiteSwitches& switches = databases_->switches();
    ownLookup_->setJournal(databases_->journal(), switches);
    // The opener and the DICOM manager each get their own factory, built from the same journal.
    pictureOpener_ = std::make_unique<PictureEditorOpener>(FloaterEditorFactory(databases_->journal()));
    // The lambda holds a raw pointer to the opener owned by pictureOpener_.
    ownLookup_->setPictureOpener(
        [opener = pictureOpener_.get()](const QString& path, int bildflik) { opener->open(path, bildflik); });
    // Without this switch no DICOM manager exists, and dicomState reports an empty source list.
    if (switches.dicomEnabled) {
        // The sources are set up from the journal on the first lookup.
        dicom_ = std::make_unique<FloaterDicom>(
            databases_->journal(), switches, FloaterEditorFactory(databases_->journal()),
            [opener = pictureOpener_.get()](std::function<std::unique_ptr<images::KxImageData>()> make) {
                opener->openImage(std::move(make));
            });
        ownLookup_->setDicomManager(dicom_.get());
        // With DICOM only, the category tiles are hidden and the modality row moves up into their
        // place.
        if (switches.useOnlyDicom)
            hideCategoryRow();
    }
    personSync_ = std::make_unique<FloaterSync>(
        *this, SyncConnections{databases_->journal(), databases_->q7(), databases_->counters(),
                               switches.USEQ7FLOATERCONTACTTYPES},
        desktop_);
    ownLookup_->setPersonSync(personSync_.get());
    // While the site lets the floater change the patient, the realtime option is shown unchecked
    // and cannot be changed; the stored setting is not touched.
    if (switches.floatermaychangepat) {
        QAction* change = optionActions_.at(Option::ChangePatInOrvanaRealtime);
        change->setChecked(false);
        change->setEnabled(false);
    }
}

// The fixed 240-pixel row: the Orvana button at 0–84, the count box at 88–205, the minimise and
// close buttons at 208 and 224, and the OCR lamp under them at 228,20.
void TQ7FloaterFrmOrvana::buildTitleBar()
{
    orvanaButton_ = new QPushButton(QStringLiteral("Gå till Orvana"), this);
    orvanaButton_->setGeometry(0, 2, 84, 25);
    orvanaButton_->setIcon(orvanaGlyph());
    orvanaButton_->setIconSize(QSize(12, 12));
    orvanaButton_->setFocusPolicy(Qt::NoFocus);
    orvanaButton_->installEventFilter(this); // the system register's gesture
    connect(orvanaButton_, &QPushButton::clicked, this, &TQ7FloaterFrmOrvana::goToOrvanaRequested);
    // The button, the tray menu and double-clicks on the count box all emit this one signal, so
    // each of them ends in BitBtn1Click.
    connect(this, &TQ7FloaterFrmOrvana::goToOrvanaRequested, this, [this] { ownLookup_->BitBtn1Click(); });

    countBox_ = new QFrame(this);
    countBox_->setGeometry(88, 0, 117, 31);
    countBox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setBackground(countBox_, kSilver);
    countLabel_ = new QLabel("Antal bilder: 0", countBox_);
    countLabel_->setGeometry(2, 2, 113, 14);
    countLabel_->setAlignment(Qt::AlignCenter);
    compactLine_ = new QLabel(countBox_);
    // The second line of the count box, 15 pixels down, under the count text.
    compactLine_->setGeometry(2, 15, 113, 14);
    compactLine_->setAlignment(Qt::AlignCenter);

    auto smallButton = [this](const QString& text, int x) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, 1, 15, 15);
        b->setFont(pixelFont({"Liberation Sans", "DejaVu Sans"}, 11, true));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    connect(smallButton("-", 208), &QPushButton::clicked, this, &TQ7FloaterFrmOrvana::minimizeApplication);
    // close() goes through closeEvent, and so through FormClose.
    connect(smallButton("X", 224), &QPushButton::clicked, this, &QWidget::close);

    ocrLamp_ = new OcrLamp(this);
    ocrLamp_->setGeometry(228, 20, 7, 7);
    ocrLamp_->setToolTip(QStringLiteral(
        "Tänd betyder att personnr hämtats med OCR från Q7. Grönt = Hög sannolikhet rätt personnr. "
        "Rött = Chans finns för fel personnr."));
    ocrLamp_->hide();

    // Covers the whole 33-pixel title bar with the window's own colour, so the controls under it
    // do not show through.
    busyOverlay_ = new QLabel(QStringLiteral("Uppdaterar Orvanas databas, vänta..."), this);
    busyOverlay_->setGeometry(0, 0, 240, 33);
    busyOverlay_->setAlignment(Qt::AlignCenter);
    setBackground(busyOverlay_, palette().color(QPalette::Window));
    busyOverlay_->hide();
}

void TQ7FloaterFrmOrvana::buildPatientBar()
{
    // The bar spans 33–64; setPatientBar recolours it by lock state.
    patientBar_ = new QFrame(this);
    patientBar_->setGeometry(0, 33, 240, 31);
    patientBar_->setAutoFillBackground(true);
    patientCaption_ = new QLabel("Aktuell patient:", patientBar_);
    patientCaption_->move(7, 10);
    patientLabel_ = new QLabel("(ingen)", patientBar_);
    patientLabel_->setGeometry(82, 8, 156, 18);
    patientLabel_->setFont(pixelFont({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 13, true));
    setTextColor(patientLabel_, kGreen);
}

// The area below the patient bar, at 64–138, where the message, category and batch layers lie on
// top of each other.
void TQ7FloaterFrmOrvana::buildClientArea()
{
    clientArea_ = new QWidget(this);
    clientArea_->setGeometry(0, 64, 240, 74);

    messageLayer_ = new QFrame(clientArea_);
    messageLayer_->setGeometry(0, 0, 240, 74);
    messageLayer_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    messageLayer_->setAutoFillBackground(true);
    messageLabel_ = new QLabel(messageLayer_);
    messageLabel_->setGeometry(2, 2, 236, 70);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setFont(pixelFont({"Arial", "Liberation Sans", "DejaVu Sans"}, 16, true));
    setTextColor(messageLabel_, kMaroon);

    categoryLayer_ = new QWidget(clientArea_);
    categoryLayer_->setGeometry(0, 0, 240, 74);
    categoryLayer_->setAutoFillBackground(true);
    const char* titles[] = {"Bilder", "Intraor.", "Extraor.", "Röntgen", "Övriga", "Dicom"};
    // Six tiles 40 pixels wide fill the 240-pixel width. Only the first five (indexes 0–4) open on
    // a double-click; the Dicom tile does not.
    for (int i = 0; i < 6; ++i) {
        auto* tile = new CountTile(QString::fromUtf8(titles[i]), categoryLayer_);
        tile->move(i * 40, 0);
        if (i < 5)
            connect(tile, &CountTile::doubleClicked, this, [this, i] { ownLookup_->CategoryTileDoubleClick(i); });
        tiles_.push_back(tile);
    }
    // The lower half of the category layer, hidden until the DICOM info option shows it;
    // hideCategoryRow moves it to the top.
    modalityRow_ = new QWidget(categoryLayer_);
    modalityRow_->setGeometry(0, 35, 240, 35);
    modalityRow_->hide();

    batchLayer_ = new QWidget(clientArea_);
    batchLayer_->setGeometry(0, 0, 240, 74);
    batchLayer_->setAutoFillBackground(true);
    batchActive_ = new QLabel("Aktiv post:", batchLayer_);
    batchActive_->setGeometry(4, 2, 232, 14);
    batchProgress_ = new QProgressBar(batchLayer_);
    batchProgress_->setGeometry(4, 17, 232, 12);
    batchProgress_->setTextVisible(false);
    batchLog_ = new QListWidget(batchLayer_);
    batchLog_->setGeometry(4, 31, 232, 41);

    // The areas the window can be dragged by.
    for (QWidget* w : std::initializer_list<QWidget*>{this, countBox_, countLabel_, compactLine_,
                                                      patientBar_, patientLabel_, categoryLayer_})
        w->installEventFilter(this);
    // A double-click on either line of the count box is "Gå till Orvana".
    countLabel_->setAttribute(Qt::WA_MouseTracking);
}

// A checkable action per option table entry, kept in optionActions_ by option. Only a user's
// trigger writes the setting and applies it.
void TQ7FloaterFrmOrvana::buildMenus()
{
    optionsMenu_ = new QMenu(this);
    for (const OptionInfo& info : optionTable()) {
        QAction* a = optionsMenu_->addAction(QString::fromUtf8(info.caption));
        a->setCheckable(true);
        optionActions_[info.option] = a;
        // Copied so that the lambda holds the option's value rather than a reference into the
        // table.
        const Option option = info.option;
        connect(a, &QAction::triggered, this, [this, option](bool on) {
            writeOption(option, on);
            applyOption(option, on);
        });
    }

    trayMenu_ = new QMenu(this);
    connect(trayMenu_->addAction(QStringLiteral("Gå till Orvana")), &QAction::triggered, this,
            &TQ7FloaterFrmOrvana::goToOrvanaRequested);
    trayMenu_->addSeparator();
    connect(trayMenu_->addAction(QStringLiteral("Visa formulär")), &QAction::triggered, this,
            &TQ7FloaterFrmOrvana::restoreApplication);
    trayMenu_->addSeparator();
    // Disabled: it only shows the program version.
    trayMenu_->addAction(QString("Version:") + app::kProgramVersion)->setEnabled(false);
    trayMenu_->addSeparator();
    connect(trayMenu_->addAction("Avsluta"), &QAction::triggered, this, &QWidget::close);

    tray_ = new QSystemTrayIcon(trayIcon(trayIconIndex_), this);
    tray_->setContextMenu(trayMenu_);
    // Only a plain click restores the window; the context menu handles the rest.
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            restoreApplication();
    });
    // The icon is shown only where a tray exists; minimizeApplication makes the same check before
    // hiding the window.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray_->show();
}

void TQ7FloaterFrmOrvana::applyStyleSetting()
{
    std::string style = toolkit::ReadSetting("KlientSettings", "Style");
    // On first use "Windows" is written and read back, so the stored value and the one applied
    // agree.
    if (style == toolkit::kAbsent) {
        toolkit::WriteSetting("KlientSettings", "Style", "Windows");
        style = toolkit::ReadSetting("KlientSettings", "Style");
    }
    const QString name = QString::fromStdString(style);
    // A style this toolkit does not know is ignored.
    if (QStyle* s = QStyleFactory::create(name)) {
        QApplication::setStyle(s);
        toolkit::SetActiveStyleName(name);
    }
}

void TQ7FloaterFrmOrvana::applyOption(Option option, bool on)
{
    switch (option) {
    case Option::StayOnTop:
        applyStayOnTop(on);
        break;
    case Option::ShowPatInfo:
        // Recomputes the height, because the patient bar info changes how tall the window must be.
        compactLine_->setVisible(!on);
        AdjustFloaterHeight();
        // The tiles were not filled while the option was off.
        if (on && !trackingState_.currentPersonalNumber.empty())
            lookup_->LookupPatient(trackingState_.currentPersonalNumber, false);
        break;
    case Option::ShowDICOMInfo:
        setModalityRowVisible(on);
        break;
    default: // the others are read where they are used
        break;
    }
    // Every option change is published; publishState writes only when the snapshot differs.
    publishState();
}

// Returns early only when the native window exists and already has the wanted flag; before the
// window is created, the flag is always set.
void TQ7FloaterFrmOrvana::applyStayOnTop(bool on)
{
    if (testAttribute(Qt::WA_WState_Created) &&
        windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    const bool visible = isVisible();
    // Qt hides a window whose flags change, so a visible window has to be shown again.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        show();
    // Setting the flag can give the window a new native id, which needs the identity again.
    applyWindowIdentity();
}

platform::WindowId TQ7FloaterFrmOrvana::nativeWindow() const
{
    // The platform window's own id: the xcb plugin makes a new native window
    // when the stay-on-top flag changes, which QWidget::winId() does not see.
    const QWindow* w = windowHandle();
    // Zero until a platform window exists.
    return w && w->handle() ? w->winId() : 0;
}

void TQ7FloaterFrmOrvana::applyWindowIdentity()
{
    // Every native window gets the identity, so that a second start still
    // finds us after "Alltid överst" was toggled.
    if (const platform::WindowId w = nativeWindow(); desktop_ && w)
        desktop_->setWindowIdentity(w, kFloaterClass, kApplicationTitle);
}

// Before the first show, the category layer counts as visible. isVisibleTo makes the modality
// row's state independent of whether the window itself is shown.
void TQ7FloaterFrmOrvana::AdjustFloaterHeight()
{
    const HeightRule rule = floaterHeight(optionActions_.at(Option::ShowPatInfo)->isChecked(),
                                          categoryLayer_->isVisible() || !testAttribute(Qt::WA_WState_Visible),
                                          modalityRow_->isVisibleTo(categoryLayer_));
    // The window has no frame, so window and client height are the same.
    setFixedHeight(rule.value);
}

// The stored Formleft and Formtop strings, empty when unset, go to placeCoordinate with the screen
// and window sizes.
void TQ7FloaterFrmOrvana::placeWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const int left = placeCoordinate(
        QString::fromStdString(toolkit::ReadSettingOrDefault(kSection, "Formleft", "")), s.width(), width());
    const int top = placeCoordinate(
        QString::fromStdString(toolkit::ReadSettingOrDefault(kSection, "Formtop", "")), s.height(), height());
    move(left, top);
}

bool TQ7FloaterFrmOrvana::event(QEvent* event)
{
    // The base class runs first, so the native window exists before the identity is applied.
    const bool handled = QWidget::event(event);
    // The native window is made on first show and again when flags change.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        applyWindowIdentity();
    else if (event->type() == QEvent::Move) // dragged, or placed
        publishState();
    return handled;
}

void TQ7FloaterFrmOrvana::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only, not after a restore from the tray or from being
    // minimised.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TQ7FloaterFrmOrvana::FormShow()
{
    // The close is queued with a zero timer, so it runs after the show event instead of inside it.
    if (closeNow_) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Placed again now that the height is final.
    placeWindow();
    const bool onTop = readOption(Option::StayOnTop);
    optionActions_.at(Option::StayOnTop)->setChecked(onTop);
    applyStayOnTop(onTop);
    // The command-line arguments are handled a second after the first show.
    timer2_.start();
    publishState();
}

void TQ7FloaterFrmOrvana::Timer2Timer()
{
    timer2_.stop();
    bool batchRun = false;
    // Runs nothing while serial_ is busy; ran is then false.
    const bool ran = serial_.run([&] {
        if (optionActions_.at(Option::StartMinimized)->isChecked())
            minimizeApplication();
        // Only the first argument that is either UPDATE_ALL or a personal number is acted on.
        for (const QString& arg : args_) {
            // The word itself, in any case: a file name that merely contains it
            // ("notes_update_all.txt") must never update every patient.
            if (arg.trimmed().compare(QLatin1String("UPDATE_ALL"), Qt::CaseInsensitive) == 0) {
                // Without an updateAll_ handler, UPDATE_ALL does nothing but still stops the scan,
                // and tracking starts as usual.
                if (updateAll_) {
                    updateAll_(); // ends by closing the window: no tracking
                    batchRun = true;
                }
                break;
            }
            if (const auto number = toolkit::NumberFromCommandLine(arg.toStdString())) {
                lookup_->LookupPatient(*number, true);
                break;
            }
        }
    });
    // Tracking does not start until the arguments have been handled.
    if (!ran) {
        timer2_.start(); // a hand-over is being looked up: try again
        return;
    }
    // The batch update closes the window itself, so timer3 is never started.
    if (batchRun)
        return;
    publishState();
    timer3_.start();
}

void TQ7FloaterFrmOrvana::setLookup(app::PatientLookup* lookup)
{
    // A null argument puts the window's own lookup back.
    lookup_ = lookup ? lookup : ownLookup_.get();
}

void TQ7FloaterFrmOrvana::setCaptionReader(app::CaptionReader* reader)
{
    // A null argument falls back to noCaptions_, so captions_ is never null.
    captions_ = reader ? reader : &noCaptions_;
}

// timer3 is stopped for the pass and started again afterwards.
void TQ7FloaterFrmOrvana::Timer3Timer()
{
    timer3_.stop();
    if (desktop_) {
        // Skipped while a hand-over is looked up; the next tick comes.
        serial_.run([this] {
            // The options are read again on each tick, so a changed setting takes effect on the
            // next pass.
            const app::TrackingOptions options =
                app::ReadTrackingOptions({toolkit::ReadSetting, toolkit::ReadSettingOrDefault});
            // A new tracker is built each pass; only trackingState_ carries over from one pass to
            // the next.
            app::ClinicWindowTracker tracker(*desktop_, trackingState_, *lookup_, *captions_);
            app::TrackingResult result = tracker.Timer3Timer(options);
            if (desktopProblem_)
                app::ExplainByDesktopProblem(result, desktopProblem_());
            applyTrackingResult(result);
        });
    }
    // Runs even without a desktop; the file is written only when something changed.
    publishState();
    timer3_.start();
}

void TQ7FloaterFrmOrvana::applyTrackingResult(const app::TrackingResult& result)
{
    const auto color = [](const app::Rgb& c) { return QColor(c.red, c.green, c.blue); };
    // An empty message leaves the current text in place.
    if (!result.message.empty())
        setMessageText(QString::fromStdString(result.message));
    if (const auto& reset = result.reset) {
        setPatientBar(app::LockState::Normal);
        patientCaption_->setText(QString::fromStdString(reset->patientBarLabel));
        setModalityRowVisible(reset->modalityRowVisible);
        setCountLabel(QString::fromStdString(reset->countLabel));
        setCountColor(color(reset->countColour));
        // Read after the message is set, so the tray hint matches the message now shown.
        setTrayHint(messageText());
        if (reset->messageLayerToFront)
            bringToFront(Layer::Message);
        setPatientLabel(QString::fromStdString(reset->patientLabel));
        setTrayIcon(reset->trayIcon);
    }
    // Always recomputed, because the reset may have changed the modality row.
    AdjustFloaterHeight();
    setOcrLamp(result.lamp.visible, color(result.lamp.fill), color(result.lamp.outline));
}

void TQ7FloaterFrmOrvana::DefaultHandler(const platform::Message& message)
{
    // Id 0 is rejected, so an unregistered message id never matches.
    if (!desktop_ || message.id != messages_.setActivePersonnr || message.id == 0)
        return;
    // The lookup writes the state; a flood of messages must not cost a file
    // write each.
    const std::string number = receivedPersonnr(*desktop_, message);
    // A message that yields no number is ignored.
    if (!number.empty())
        serial_.handOver(number);
}

void TQ7FloaterFrmOrvana::closeEvent(QCloseEvent* event)
{
    // FormClose runs before the tray icon is hidden, and the close is always accepted.
    FormClose();
    tray_->hide();
    event->accept();
}

void TQ7FloaterFrmOrvana::FormClose()
{
    // The closed_ flag means a second close neither shuts the databases down again nor rewrites
    // the position.
    if (closed_)
        return;
    closed_ = true;
    timer2_.stop();
    timer3_.stop();
    if (databases_)
        databases_->shutdown();
    // The position Qt last had; no window-system request, so this also works
    // once the connection to the display is gone.
    toolkit::WriteSetting(kSection, "Formleft", std::to_string(x()));
    toolkit::WriteSetting(kSection, "Formtop", std::to_string(y()));
}

void TQ7FloaterFrmOrvana::keyPressEvent(QKeyEvent* event)
{
    // F1 opens the manual; every other key goes to the base class.
    if (event->key() == Qt::Key_F1)
        openManual();
    else
        QWidget::keyPressEvent(event);
}

void TQ7FloaterFrmOrvana::openManual()
{
    const QString prefix = QString::fromStdString(orvanaDirPrefix_);
    // An empty Orvana directory means the current directory.
    const QString path = QDir(prefix.isEmpty() ? QDir::currentPath() : prefix).filePath(kManual);
    // Without a desktop the manual cannot be opened, and the not-found message is shown even when
    // the file exists.
    if (QFile::exists(path) && desktop_) {
        desktop_->shellOpen(path.toStdString(), prefix.toStdString());
        return;
    }
    // "\r\r" puts a blank line in the message; the directory shown is the setting, which can be
    // empty.
    toolkit::ShowInfo(toolkit::Translate(
        QStringLiteral("Hittade inte hjälpfilen!\r\rSe till att filen '") + kManual +
        QStringLiteral("' finns i katalogen ") + prefix));
}

void TQ7FloaterFrmOrvana::contextMenuEvent(QContextMenuEvent* event)
{
    // A right-click anywhere on the window opens the options menu.
    optionsMenu_->popup(event->globalPos());
}

bool TQ7FloaterFrmOrvana::eventFilter(QObject* watched, QEvent* event)
{
    // Not consumed: after the gesture check the press still reaches the button, so a normal click
    // works.
    if (watched == orvanaButton_ && event->type() == QEvent::MouseButtonPress) {
        BitBtn1MouseDown(static_cast<QMouseEvent*>(event));
    } else if (event->type() == QEvent::MouseButtonPress) {
        // Screen coordinates: a press passes from a label to the areas
        // around it, each with coordinates of its own.
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Records where the drag began, in screen coordinates and as the window position.
            mbDown_ = e->globalPosition();
            posAtDown_ = pos();
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton) {
            // The window moves by how far the mouse has moved: press at (500,300) with the window
            // at (100,50), then move to (520,310), and the window goes to (120,60).
            move(posAtDown_ + (e->globalPosition() - mbDown_).toPoint());
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               (watched == countLabel_ || watched == compactLine_ || watched == countBox_)) {
        emit goToOrvanaRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TQ7FloaterFrmOrvana::BitBtn1MouseDown(QMouseEvent* event)
{
    // Any other press on the button is left alone.
    if (!app::IsSystemRegisterGesture(event->button(), event->buttons(), event->modifiers()))
        return;
    // A wrong password does nothing and says nothing.
    if (app::AskSystemRegisterPassword() && systemRegister_)
        systemRegister_();
}

void TQ7FloaterFrmOrvana::minimizeApplication()
{
    // Minimising to the tray needs a tray to come back from.
    if (optionActions_.at(Option::StartMinimized)->isChecked() && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void TQ7FloaterFrmOrvana::restoreApplication()
{
    // Also brings the window back when minimising hid it in the tray.
    showNormal();
    raise();
    activateWindow();
}

QString TQ7FloaterFrmOrvana::patientLabel() const { return patientLabel_->text(); }
QString TQ7FloaterFrmOrvana::patientBarCaption() const { return patientCaption_->text(); }
QString TQ7FloaterFrmOrvana::countLabel() const { return countLabel_->text(); }
QString TQ7FloaterFrmOrvana::messageText() const { return messageLabel_->text(); }
// isVisibleTo answers for the parent, so the result does not depend on whether the window is
// shown.
bool TQ7FloaterFrmOrvana::compactLineVisible() const { return compactLine_->isVisibleTo(countBox_); }
bool TQ7FloaterFrmOrvana::modalityRowVisible() const { return modalityRow_->isVisibleTo(categoryLayer_); }

void TQ7FloaterFrmOrvana::setPatientLabel(const QString& text)
{
    // The patient bar and the compact line always carry the same text.
    patientLabel_->setText(text);
    compactLine_->setText(text);
}

void TQ7FloaterFrmOrvana::setCountLabel(const QString& text) { countLabel_->setText(text); }

bool TQ7FloaterFrmOrvana::optionChecked(Option option) const
{
    return optionActions_.at(option)->isChecked();
}

void TQ7FloaterFrmOrvana::setPatientBar(app::LockState state)
{
    switch (state) {
    case app::LockState::Normal:
        // Normal puts back the window's palette, removing the red or green of a lock state.
        patientBar_->setPalette(palette());
        patientCaption_->setPalette(palette());
        patientCaption_->setText("Aktuell patient:");
        break;
    case app::LockState::Locked:
        setBackground(patientBar_, QColor(255, 0, 0));
        setTextColor(patientCaption_, Qt::white);
        patientCaption_->setText(QStringLiteral("Låst patient:"));
        break;
    case app::LockState::Unlocked:
        setBackground(patientBar_, QColor(0, 128, 0));
        setTextColor(patientCaption_, Qt::white);
        patientCaption_->setText(QStringLiteral("Upplåst patient:"));
        break;
    }
    // The caption is resized to fit its new text.
    patientCaption_->adjustSize();
}

void TQ7FloaterFrmOrvana::setCountColor(const QColor& color)
{
    setBackground(countBox_, color);
}

void TQ7FloaterFrmOrvana::hideCategoryRow()
{
    // The modality row takes the category row's place.
    for (CountTile* t : tiles_)
        t->hide();
    // The modality row moves to the top, where the category tiles were.
    modalityRow_->move(0, 0);
}

void TQ7FloaterFrmOrvana::clearModalityTiles()
{
    // Deletes only the row's own tile children, not tiles nested deeper.
    qDeleteAll(modalityRow_->findChildren<CountTile*>(Qt::FindDirectChildrenOnly));
}

CountTile* TQ7FloaterFrmOrvana::modalityTile(const QString& modality) const
{
    // Tiles are found by their tooltip, which holds the modality name; the first match is
    // returned, or null when there is none.
    for (CountTile* tile : modalityRow_->findChildren<CountTile*>(Qt::FindDirectChildrenOnly))
        if (tile->toolTip() == modality)
            return tile;
    return nullptr;
}

CountTile* TQ7FloaterFrmOrvana::addModalityTile(const QString& modality)
{
    // The new tile goes after the existing ones: with two tiles already there, it lands at x 80.
    const auto count = modalityRow_->findChildren<CountTile*>(Qt::FindDirectChildrenOnly).size();
    auto* tile = new CountTile(modality, modalityRow_);
    tile->setToolTip(modality);
    tile->setCaption("0");
    tile->move(static_cast<int>(count) * 40, 0);
    // Needed because a child added to an already shown widget stays hidden until shown.
    tile->show();
    return tile;
}
void TQ7FloaterFrmOrvana::setMessageText(const QString& text) { messageLabel_->setText(text); }

void TQ7FloaterFrmOrvana::bringToFront(Layer layer)
{
    // front_ is kept for the state snapshot.
    front_ = layer;
    QWidget* w = layer == Layer::Message ? static_cast<QWidget*>(messageLayer_)
                 : layer == Layer::Category ? categoryLayer_
                                            : batchLayer_;
    w->raise();
}

void TQ7FloaterFrmOrvana::setModalityRowVisible(bool visible)
{
    modalityRow_->setVisible(visible);
    AdjustFloaterHeight();
}

void TQ7FloaterFrmOrvana::setTrayIcon(int index)
{
    // The index is kept for the state snapshot.
    trayIconIndex_ = index;
    tray_->setIcon(trayIcon(index));
}

void TQ7FloaterFrmOrvana::setTrayHint(const QString& hint)
{
    trayHint_ = hint;
    tray_->setToolTip(hint);
}

void TQ7FloaterFrmOrvana::setOcrLamp(bool visible, const QColor& fill, const QColor& outline)
{
    // ocrLamp_ is created as an OcrLamp in buildTitleBar.
    auto* lamp = static_cast<OcrLamp*>(ocrLamp_);
    lamp->fill = fill;
    lamp->outline = outline;
    lamp->setVisible(visible);
    // Repaints with the new colours even when the visibility did not change.
    lamp->update();
}

QJsonObject TQ7FloaterFrmOrvana::stateSnapshot() const
{
    // Looked up by front_ converted to int.
    static const char* layers[] = {"message", "category", "batch"};
    // A tile with the pictures its menu opens.
    const auto tileState = [](const CountTile* t) {
        QJsonArray menu;
        // Each menu entry is recorded as its text and tooltip joined by a space; icons counts the
        // entries that carry an icon.
        for (const QAction* item : t->menu()->actions())
            menu.append(item->text() + " " + item->toolTip());
        int icons = 0;
        for (const QAction* item : t->menu()->actions())
            icons += item->icon().isNull() ? 0 : 1;
        return QJsonObject{{"title", t->title()}, {"caption", t->caption()}, {"visible", t->isVisibleTo(t->parentWidget())}, {"x", t->x()},
                           {"color", colorName(t->color())}, {"menu", menu}, {"menuIcons", icons}};
    };
    QJsonArray tiles;
    for (const CountTile* t : tiles_)
        tiles.append(tileState(t));
    QJsonArray modalities;
    // Searches recursively here, unlike the direct-children searches used for the modality row
    // elsewhere.
    for (const CountTile* t : modalityRow_->findChildren<CountTile*>())
        modalities.append(tileState(t));
    const auto* lamp = static_cast<const OcrLamp*>(ocrLamp_);
    QJsonObject options;
    for (const OptionInfo& info : optionTable())
        options[info.key] = optionActions_.at(info.option)->isChecked();
    return QJsonObject{
        {"patientBarCaption", patientCaption_->text()},
        {"patientBarColor", colorName(patientBar_->palette().color(QPalette::Window))},
        {"patientLabel", patientLabel_->text()},
        {"countLabel", countLabel_->text()},
        {"countColor", colorName(countBox_->palette().color(QPalette::Window))},
        {"compactLine", compactLine_->text()},
        {"compactLineVisible", compactLineVisible()},
        {"messageText", messageLabel_->text()},
        {"frontLayer", layers[static_cast<int>(front_)]},
        {"tiles", tiles},
        {"modalityRowVisible", modalityRowVisible()},
        {"modalityTiles", modalities},
        {"ocrLamp", QJsonObject{{"visible", lamp->isVisibleTo(this)}, {"color", colorName(lamp->fill)}}},
        {"trayIcon", trayIconIndex_},
        {"trayHint", trayHint_},
        {"windowHeight", height()},
        {"geometry", QJsonObject{{"x", x()}, {"y", y()}, {"width", width()}, {"height", height()}}},
        {"options", options},
        {"currentPersonnr", QString::fromStdString(trackingState_.currentPersonalNumber)},
        {"fromOcr", trackingState_.OCRFoundPersonnr},
        {"lastLookedUp", lastLookedUp_},
        {"dicom", dicomState(modalities)},
    };
}

QJsonObject TQ7FloaterFrmOrvana::dicomState(const QJsonArray& modalityTiles) const
{
    const app::SiteSwitches& switches = ownLookup_->switches();
    const DicomImageManager* manager = ownLookup_->dicomManager();
    QJsonObject perModality;
    for (const QJsonValue& t : modalityTiles)
        perModality[t.toObject()["title"].toString()] = t.toObject()["caption"].toString().toInt();
    return QJsonObject{{"enabled", switches.dicomEnabled},
                       {"useOnlyDicom", switches.useOnlyDicom},
                       {"modalities", perModality},
                       {"sources", manager ? manager->SourcesState() : QJsonArray()}};
}

void TQ7FloaterFrmOrvana::publishState()
{
    // With no state file set, nothing is published.
    if (stateFile_.isEmpty())
        return;
    // Each write goes to disk with a sync: write only what changed. It names
    // the patient: readable by the user only.
    const QByteArray json = QJsonDocument(stateSnapshot()).toJson();
    if (json == publishedState_)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees a half-written file.
    QSaveFile file(stateFile_);
    // A failure at any step leaves publishedState_ unchanged, so the next call tries again.
    if (file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(json) == json.size() && file.commit()) {
        publishedState_ = json;
        stateFileFailure_.clear();
        return;
    }
    // A failure is logged only when its message differs from the last one logged; a successful
    // write clears it, so a later failure is logged again.
    if (file.errorString() != stateFileFailure_) {
        stateFileFailure_ = file.errorString();
        qWarning().noquote() << QStringLiteral("Kunde inte skriva tillståndsfilen %1: %2").arg(stateFile_, stateFileFailure_);
    }
}

} // namespace floater
