/*
 * Reports whether DCMTK's data dictionary is loaded, and registers DCMTK's JPEG, JPEG-LS and RLE
 * codecs plus the JPEG 2000 ones once per process, after lowering DCMTK's log to errors.
 */
#include "dicom/DicomSetup.h"

#include "dicom/Jpeg2000Codec.h"

#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpeg/djencode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/dcmjpls/djencode.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>

namespace dicom {

bool DictionaryLoaded()
{
    return dcmDataDict.isDictionaryLoaded();
}

void RegisterCodecs()
{
    static std::once_flag once;
    // std::call_once makes concurrent first callers wait until registration has finished; every
    // later call returns at once, so the codecs are never registered twice.
    std::call_once(once, [] {
        // Hostile objects make DCMTK warn a lot; the callers report failures.
        OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
        DJDecoderRegistration::registerCodecs();
        DJEncoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DJLSEncoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
        DcmRLEEncoderRegistration::registerCodecs();
        RegisterJpeg2000Codecs();
    });
}

} // namespace dicom
