#include "CQK3SizePreset.h"

#include "CAppBase.h"
#include "CQK3FileLocationManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

// The reading side is CQK3SizePresetRead.cpp, which needs nothing above
// the file and text services.
namespace
{
using presets::TableText;
} // namespace

void CQK3SizePreset::Report(long code)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, TableText(kWriteFailedText));
}

long CQK3SizePreset::WriteTo(gCFile& file)
{
    gCString header = HeaderText();
    header += gCString(long(kVersion));
    if (long r = file.WriteString(header, 1))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagWidth), m_rWidth))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagHeight), m_rHeight))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagResolution), m_rResolution))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagUnits), m_nUnits))
        return r;
    return gCPersistencyUtils::WritePersistencyData(&file, int32_t(tagSizingType), m_nSizingType);
}

long CQK3SizePreset::WritePreset(gCFRef* ref)
{
    gCFRef target;
    if (ref)
        target = *ref;
    else
    {
        const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
        CStartupUIManager* ui = app ? app->UIManager() : nullptr;
        CQK3FileLocationManager* locations = ui ? ui->FileLocationManager() : nullptr;
        const long asked = locations ? locations->GetFileReferenceForID(kSaveKind, 0, &target, gCString(), 0) : 24;
        if (asked == 2)
            return 0;
        if (asked)
        {
            Report(asked);
            return asked;
        }
    }
    // Without its header no reader would know the file again.
    if (IsHeaderMissing(HeaderText()))
    {
        Report(24);
        return 24;
    }
    // The new content goes aside and replaces the old file only on a
    // complete close: a failed write never costs the preset that was there.
    gCFile file;
    if (long r = gCFileIO::InitSaveFile(file, target, nullptr, 2))
    {
        Report(r);
        return r;
    }
    if (long r = WriteTo(file))
    {
        (void)file.Discard();
        Report(r);
        return r;
    }
    if (long r = file.Close())
    {
        Report(r);
        return r;
    }
    return 0;
}
