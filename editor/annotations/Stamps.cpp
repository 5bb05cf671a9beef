/*
 * Reads the stamp definitions and the text proposals from the journal database, and derives the
 * stamp size and the info box text from the tool window's values. Stamp bitmaps are stored
 * compressed: each is inflated under a 16 MiB cap and then decoded by QImage. A row whose bitmap
 * fails either step is named rather than loaded.
 */
#include "editor/annotations/Stamps.h"

#include "editor/annotations/Storage.h"

#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace editor::annotations {

namespace {
// A stamp is a small picture; a larger inflated value is not one.
constexpr qsizetype kMaxStampBytes = qsizetype(16) << 20;
} // namespace

QImage ReadStampBitmap(const QByteArray& stored)
{
    // Anything short of a complete stream gives a null image, even when some bytes came out before
    // the error or the cap, so a cut-off bitmap is never half-decoded.
    const Inflated inflated = InflateBounded(stored, kMaxStampBytes);
    return inflated.complete ? QImage::fromData(inflated.data) : QImage();
}

std::optional<LoadedStamps> LoadStamps(const QSqlDatabase& journal, QString* error)
{
    QSqlQuery query(journal);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT NAMN, BITMAPDATA, STANDARDTEXT, STATICTEXT, SHOWDIALOG FROM BITMAPOBJECTS ORDER BY NAMN"))) {
        if (error)
            *error = query.lastError().text();
        return std::nullopt;
    }
    LoadedStamps loaded;
    while (query.next()) {
        StampDefinition stamp;
        stamp.name = query.value(0).toString();
        stamp.bitmap = ReadStampBitmap(query.value(1).toByteArray());
        // A row without a picture is named in `unreadable` and skipped, so the rows after it still
        // load.
        if (stamp.bitmap.isNull()) {
            loaded.unreadable << stamp.name;
            continue;
        }
        stamp.standardText = query.value(2).toString();
        stamp.staticText = query.value(3).toString();
        // Only the exact value "T" turns the dialog on; any other value, or NULL, reads as off.
        stamp.showDialog = query.value(4).toString() == QLatin1String("T");
        loaded.stamps.push_back(std::move(stamp));
    }
    return loaded;
}

QImage StampIcon(const QImage& bitmap)
{
    QImage icon(16, 16, QImage::Format_RGB888);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole bitmap is scaled into 16 × 16 whatever its aspect ratio, over a white fill that
    // shows through any transparent parts.
    painter.drawImage(QRect(0, 0, 16, 16), bitmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    // A zero-width pen outlines pixels 0 to 15, the icon's outermost ring.
    painter.drawRect(0, 0, 15, 15);
    return icon;
}

QStringList TemplateTexts(const QSqlDatabase& journal, int templateType)
{
    QSqlQuery query(journal);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT MALLTEXT FROM OBJEKTTMALL WHERE MALLTYP = :malltyp ORDER BY MALLTEXT"));
    query.bindValue(QStringLiteral(":malltyp"), templateType);
    QStringList texts;
    // A failed query leaves the list empty rather than reporting an error.
    if (query.exec())
        while (query.next())
            texts << query.value(0).toString();
    return texts;
}

int StampSizeFromSlider(int position, double scalingFactor)
{
    if (position >= 0)
        return position;
    // Below 30 % zoom there is nothing left to shrink; a negative divisor
    // would turn the shrinking slider into growth.
    const double room = scalingFactor * 100 - 30;
    if (room <= 0)
        return 0;
    // Example: at scalingFactor 1.0, room is 70, so position −300 gives −300 / (300 / 70) = −70
    // and −150 gives −35. At 0.3 or below, room is not positive and the result is 0.
    return int(std::lround(position / (300 / room)));
}

QString InfoBoxText(const AcquisitionInfo& info)
{
    // The four values fill %1 to %4 in order, on CRLF-separated lines.
    return QStringLiteral("Bildtagningsenhet: %1\r\nmA: %2\r\nkV: %3\r\nmS: %4").arg(info.unit, info.mA, info.kV, info.mS);
}

} // namespace editor::annotations
