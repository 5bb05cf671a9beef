#pragma once
// The original of a journal picture: the ".org" file beside it, a ZIP
// archive holding the picture as it was first stored. The archive is only
// read; its file is extracted under its base name into a folder of ours.

#include <QImage>
#include <QString>

namespace editor {

// The picture's name with its last four characters replaced by ".org".
QString OriginalArchiveName(const QString& picturePath);

// Extracts the archive's first file into `folder` under the last part of its
// stored name (stored folders and ".." are never followed) and returns the
// written path. A damaged or empty archive, or a file larger than `maxBytes`,
// raises std::runtime_error with the reason; a partly written file is removed.
QString ExtractArchivedFile(const QString& archive, const QString& folder, qint64 maxBytes);

// The picture the archive holds, extracted into a private temporary folder
// that is removed again, with the progress display up meanwhile. Returns the
// reason of a failure, empty on success.
QString LoadOriginalPicture(const QString& archive, QImage& picture);

} // namespace editor
