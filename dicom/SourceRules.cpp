/*
 * Loads the journal's tables of allowed SOP classes and modalities and applies them to query
 * answers and fetched objects. It also checks that a Patient ID can name only one patient before
 * it is sent. ForConnection caches one filter per connection name behind a static mutex, and
 * Passes combines an optional SOP class test with ModalityPasses.
 */
#include "dicom/SourceRules.h"

#include "dicom/DicomDataSet.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

#include <map>

namespace dicom {

namespace {

// Reads the first column of every row, trimmed, into a set, so duplicates and blank padding
// collapse. A failed query throws DicomError carrying the driver's message.
QSet<QString> Column(const QSqlDatabase& journal, const QString& sql)
{
    QSqlQuery query(journal);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        throw DicomError((QStringLiteral("The DICOM tables cannot be read: ") + query.lastError().text()).toStdString());
    QSet<QString> values;
    while (query.next())
        values.insert(query.value(0).toString().trimmed());
    return values;
}

} // namespace

SopClassFilter::SopClassFilter(QSet<QString> sopClasses, QSet<QString> modalities)
    : sopClasses_(std::move(sopClasses)), modalities_(std::move(modalities))
{
}

std::shared_ptr<const SopClassFilter> SopClassFilter::ForConnection(const QSqlDatabase& journal)
{
    static QMutex mutex;
    static std::map<QString, std::shared_ptr<const SopClassFilter>> filters;
    QMutexLocker lock(&mutex);
    // Filters are keyed by connection name. operator[] inserts an empty pointer on first use,
    // which is filled below; if Column throws, the empty entry stays and the next call tries
    // again.
    auto& filter = filters[journal.connectionName()];
    if (!filter)
        filter = std::make_shared<const SopClassFilter>(
            Column(journal, QStringLiteral("SELECT SOPCLASSUID FROM DICOMSOPCLASSES")),
            Column(journal, QStringLiteral("SELECT MODALITY FROM DICOMMODALITIES")));
    return filter;
}

bool SopClassFilter::Passes(const QString& sopClassUid, const QString& modality) const
{
    const QString sopClass = sopClassUid.trimmed();
    // An empty SOP class passes this part. For example, an answer with modality CR and no SOP
    // class passes when CR is a row of the modality table.
    return (sopClass.isEmpty() || sopClasses_.contains(sopClass)) && ModalityPasses(modality);
}

bool SopClassFilter::Passes(const IDicomDataSet& object) const
{
    return Passes(object.GetValue(0x0008, 0x0016), object.GetValue(0x0008, 0x0060));
}

bool SopClassFilter::ModalityPasses(const QString& modality) const
{
    const QString m = modality.trimmed();
    return m.isEmpty() || modalities_.contains(m);
}

QStringList SopClassFilter::SopClasses() const
{
    QStringList list(sopClasses_.begin(), sopClasses_.end());
    list.sort();
    return list;
}

void CheckQueryPatientId(const QString& patientId)
{
    const QString id = patientId.trimmed();
    if (id.isEmpty())
        throw DicomError("An empty Patient ID would match every patient; nothing is asked");
    // Backslash counts too, because it separates multiple values in a DICOM attribute.
    for (const QChar c : {QChar('*'), QChar('?'), QChar('\\')})
        if (id.contains(c))
            throw DicomError(QStringLiteral("The Patient ID \"%1\" holds \"%2\", which would match other patients; "
                                            "nothing is asked")
                                 .arg(id, c)
                                 .toStdString());
}

bool IsAskedPatient(const IDicomDataSet& object, const QString& patientId)
{
    // Exact, case-sensitive comparison after trimming both sides.
    return object.GetValue(0x0010, 0x0020).trimmed() == patientId.trimmed();
}

} // namespace dicom
