/*
 * Connects the floater to the DICOM image manager, which is built lazily on first use. Each count
 * call starts a new lookup by clearing the set of sources already warned about, so each failing
 * source is reported only once per lookup. A listed object gets a 16 x 16 icon drawn from its own
 * pixel data when it has it; otherwise the object is fetched from its source. FetchObject serves
 * both icon drawing and OpenObject, which hands the fetch to the opener as a deferred callback.
 * SourcesState stays empty until the manager exists.
 */
#include "FloaterDicom.h"

#include "dicom/DicomImageData.h"
#include "dicom/ImageManager.h"
#include "images/Placeholders.h"
#include "images/StretchDraw.h"
#include "toolkit/Dialogs.h"
#include "toolkit/core/TervalenUser.h"

#include <QApplication>
#include <QJsonObject>
#include <QPainter>

namespace floater {

namespace {

// Scales the picture onto a black 16 x 16 RGB canvas with halftone stretching; a null picture
// gives a plain black square.
QImage Icon16(const QImage& picture)
{
    QImage icon(16, 16, QImage::Format_RGB888);
    icon.fill(Qt::black);
    if (!picture.isNull()) {
        QPainter painter(&icon);
        images::StretchDrawHalftone(painter, icon.rect(), picture);
    }
    return icon;
}

// The icon of an image, or the no-preview picture when it cannot draw one.
QImage IconOf(images::KxImageData& image)
{
    QImage picture;
    bool drawn = false;
    // Any std::exception from the image counts as no icon, so the no-preview placeholder is drawn
    // instead.
    try {
        drawn = image.GetIconGraphic(picture, 0, false);
    } catch (const std::exception&) {
        drawn = false;
    }
    if (!drawn || picture.isNull())
        images::DrawNoPreviewPlaceholder(picture, false);
    return Icon16(picture);
}

} // namespace

FloaterDicom::FloaterDicom(QSqlDatabase journal, const app::SiteSwitches& switches,
                           images::TCreateBildEditor editorFactory, ImageOpener open)
    : journal_(std::move(journal)), switches_(switches), editorFactory_(std::move(editorFactory)),
      open_(std::move(open))
{
}

FloaterDicom::~FloaterDicom() = default;

dicom::TDicomImageManager& FloaterDicom::Manager()
{
    if (!manager_) {
        auto set = std::make_unique<dicom::ImageMultiHandler>();
        const dicom::DicomSiteOptions options{toolkit::CurrentUser().ReadOnlyDicomDir, switches_.useCitrixAE,
                                              switches_.useCPNameAE};
        // The lambda copies the journal and the options captured here, so the sources are always
        // set up from the values fixed at first use.
        set->setUp = [journal = journal_, options](dicom::ImageMultiHandler& handlers) {
            dicom::SetUpDicomSources(handlers, journal, options);
        };
        // The callback captures this; manager_ is a member, so the manager is destroyed with this
        // object before the pointer could dangle.
        set->warn = [this](const images::ImageHandler& source, const QString& text) { Warn(source, text); };
        manager_ = std::make_unique<dicom::TDicomImageManager>(std::move(set), editorFactory_);
    }
    return *manager_;
}

void FloaterDicom::Warn(const images::ImageHandler& source, const QString& text)
{
    // A lookup asks the sources more than once (count, list, icons); each
    // source that fails is told once.
    if (warnedThisLookup_.contains(&source))
        return;
    warnedThisLookup_.insert(&source);
    if (warn_)
        warn_(text);
    else
        toolkit::ShowWarning(text);
}

int FloaterDicom::GetDicomDataSetCount(const QString& patientId)
{
    // The count starts every lookup's DICOM work.
    warnedThisLookup_.clear();
    return Manager().GetDicomDataSetCount(patientId);
}

void FloaterDicom::FillDataset(const QString& patientId, const QStringList& searchList,
                               images::TKxVirtualTable& table)
{
    Manager().FillDataset(patientId, searchList, table);
}

std::unique_ptr<images::KxImageData> FloaterDicom::FetchObject(const QString& patientId,
                                                               const QString& sopInstanceUid)
{
    // Ownership moves to the result only when the found object is a KxImageData; any other kind is
    // freed when found goes out of scope, and the result is none.
    std::unique_ptr<images::BasicImageData> found =
        Manager().Handler().GetImage(patientId, sopInstanceUid, {}, {}, true);
    if (auto* image = dynamic_cast<images::KxImageData*>(found.get())) {
        found.release();
        return std::unique_ptr<images::KxImageData>(image);
    }
    return nullptr;
}

QImage FloaterDicom::ListedIcon(const images::TKxVirtualTable& table, int row, const QString& patientId)
{
    // The listed object draws its own icon when it holds its pixels (a
    // folder's file); a query answer does not, and the object is fetched.
    if (const auto object = table.Object(row, QStringLiteral("KX_DICOMOBJECT"))) {
        images::ImageHandler* source =
            Manager().Handler().HandlerByNumber(int(table.Integer(row, QStringLiteral("KX_DICOMHANDLER"))));
        try {
            dicom::DicomImageData image(source, object, {});
            // Only an object carrying that tag is drawn straight from the list. Otherwise, or when
            // drawing fails or throws, control falls through to the fetch below.
            if (object->TagExists(0x7FE00010u)) {
                QImage picture;
                if (image.GetIconGraphic(picture, 0, false) && !picture.isNull())
                    return Icon16(picture);
            }
        } catch (const std::exception&) {
            // fetched below
        }
    }
    const QString uid = table.Value(row, QStringLiteral("SOPInstanceUID"));
    // The wait cursor is restored on both the success path and the error path, before any icon is
    // drawn or any dialog is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        std::unique_ptr<images::KxImageData> image = FetchObject(patientId, uid);
        QApplication::restoreOverrideCursor();
        if (image)
            return IconOf(*image);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        toolkit::ShowError(toolkit::Translate(QStringLiteral("Det gick inte att ladda DICOM-bilden!")) + "\r\r" +
                           QString::fromUtf8(e.what()));
    }
    // Reached when no source had the object or the fetch failed, so the menu still gets a
    // no-preview icon rather than a null image.
    QImage placeholder;
    images::DrawNoPreviewPlaceholder(placeholder, false);
    return Icon16(placeholder);
}

void FloaterDicom::OpenObject(const QString& patientId, const QString& sopInstanceUid)
{
    if (!open_)
        return;
    // The fetch runs only when the opener calls this callback. It captures this, so it must run
    // while this object lives. A failure shows an error and yields nullptr.
    open_([this, patientId, sopInstanceUid]() -> std::unique_ptr<images::KxImageData> {
        try {
            return FetchObject(patientId, sopInstanceUid);
        } catch (const std::exception& e) {
            toolkit::ShowError(toolkit::Translate(QStringLiteral("Det gick inte att ladda DICOM-bilden!")) + "\r\r" +
                               QString::fromUtf8(e.what()));
            return nullptr;
        }
    });
}

QJsonArray FloaterDicom::SourcesState() const
{
    QJsonArray sources;
    if (!manager_)
        return sources;
    for (const auto& s : manager_->Handler().SourceStates()) {
        QJsonObject o{{"name", s.name}, {"kind", s.kind}, {"error", s.error}};
        o["count"] = s.count;
        sources.append(o);
    }
    return sources;
}

} // namespace floater
