/*
 * Builds the save dialog's file types, derives the extension a chosen filter writes and appends it
 * to a file name, and writes a picture with the progress display up. The name helpers are plain
 * string work, and ExportPicture reports failure as text instead of throwing.
 */
#include "editor/window/EditorExport.h"

#include "images/PictureFile.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"

namespace editor {

QStringList ExportFilters()
{
    return {QStringLiteral("DICOM-fil (*.dcm)"), QStringLiteral("JPEG-fil (*.jpg)"), QStringLiteral("BMP-fil (*.bmp)"),
            QStringLiteral("PNG-fil (*.png)"), QStringLiteral("TIFF-fil (*.tif)")};
}

QString ExportExtension(const QString& filter)
{
    const qsizetype star = filter.indexOf(QStringLiteral("(*"));
    if (star < 0 || !filter.endsWith(')'))
        return {};
    // For "PNG-fil (*.png)": star is 8 and size 15, so mid(10, 4) gives ".png", the text between
    // "(*" and the closing parenthesis.
    return filter.mid(star + 2, filter.size() - star - 3);
}

QString WithExportExtension(const QString& fileName, const QString& filter)
{
    const QString ext = ExportExtension(filter);
    // A name already ending in the extension in another case, such as "x.PNG", is kept as it is.
    if (ext.isEmpty() || fileName.endsWith(ext, Qt::CaseInsensitive))
        return fileName;
    return fileName + ext;
}

QString ExportPicture(const QImage& picture, const QString& fileName)
{
    toolkit::StartProgress(toolkit::Translate(QStringLiteral("Sparar bild")),
                           toolkit::Translate(QStringLiteral("Sparar bilden, vänta...")));
    QString error;
    try {
        images::SavePictureFile(picture.convertToFormat(QImage::Format_BGR888), fileName, 100);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Ended on every path, before the caller's message.
    toolkit::EndProgress();
    return error;
}

} // namespace editor
