#include "editor/attributes/ValueCheck.h"

#include "dicom/TextValues.h"

#include <QStringList>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicent.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>


namespace editor {

namespace {

// The dictionary's multiplicity as DcmElement::checkValue reads it.
OFString DictionaryVm(const DcmTagKey& key)
{
    const DcmDataDictionary& dict = dcmDataDict.rdlock();
    const DcmDictEntry* entry = dict.findEntry(key, nullptr);
    OFString vm = "1-n";
    if (entry != nullptr && entry->getVMMax() == 1)
        vm = "1";
    dcmDataDict.rdunlock();
    return vm;
}

} // namespace

QString AttributeValueProblem(int group, int element, const QString& value, const QByteArray& charset)
{
    const DcmTagKey key(static_cast<Uint16>(group), static_cast<Uint16>(element));
    const DcmTag tag(key);
    if (!tag.getVR().isaString() || key == DCM_SpecificCharacterSet)
        return QStringLiteral("Attributet kan inte ändras här.");
    if (value.isEmpty())
        return {};
    // DCMTK does not check every length limit (a PN of 2,000 characters
    // passes), so each value, and each component group of a name, is held
    // to its VR's maximum here.
    const DcmVR vr = tag.getVR();
    const bool single = vr.getEVR() == EVR_LT || vr.getEVR() == EVR_ST || vr.getEVR() == EVR_UT;
    const QStringList values = single ? QStringList{value} : value.split(u'\\');
    for (const QString& one : values)
        for (const QString& part : vr.getEVR() == EVR_PN ? one.split(u'=') : QStringList{one})
            if (quint64(part.size()) > vr.getMaxValueLength())
                return QStringLiteral("Värdet är för långt för attributet (högst %1 tecken).").arg(vr.getMaxValueLength());
    const QByteArray bytes = dicom::EncodeValue(value, charset);
    if (dicom::DecodeValue(bytes, charset) != value)
        return QStringLiteral("Texten har tecken som bildens teckenuppsättning saknar.");
    // The element is checked inside an item that carries the object's
    // character set, as DCMTK looks it up there.
    DcmItem holder;
    if (!charset.isEmpty())
        holder.putAndInsertString(DCM_SpecificCharacterSet, charset.constData());
    DcmElement* raw = DcmItem::newDicomElement(key);
    if (raw == nullptr)
        return QStringLiteral("Attributet kan inte ändras här.");
    if (holder.insert(raw, true).bad()) {
        delete raw;
        return QStringLiteral("Attributet kan inte ändras här.");
    }
    if (raw->putString(bytes.constData(), static_cast<Uint32>(bytes.size())).bad())
        return QStringLiteral("Värdet går inte att lagra.");
    const OFCondition check = raw->checkValue(DictionaryVm(key));
    if (check.bad())
        return QStringLiteral("Värdet är ogiltigt för attributet (%1).").arg(QString::fromLatin1(check.text()));
    return {};
}

} // namespace editor
