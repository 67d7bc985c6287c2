// Canvas preset files: the input read as a file (the header line ended by
// CR LF) and as the settings' memory stream, recognised by its header, and
// the preset then written and read back. Any image record decodes to a small
// picture whose header tells its size, so the image paths run to the end.
#include "CHeadlessImageCodecService.h"
#include "CQK3CanvasPreset.h"
#include "FuzzSupport.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = []
    {
        auto* made = new CFuzzApp;
        (void)made->m_Table.AddEntry(CQK3CanvasPreset::kHeaderTextID, gCString(u"Pigmora Canvas Preset"), gCString());
        (void)InstallPngPictureCodec();
        return made;
    }();
    (void)app;
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) == 0)
    {
        (void)CQK3CanvasPreset::FileIsCanvasPreset(&file);
        CQK3CanvasPreset preset;
        (void)preset.InitialiseFromPresetFile(&file, gCString(u"fuzz"));
        gCMemFile written;
        if (CQK3CanvasPreset::WritePersistencyData(&written, &preset.CanvasInfo(), &preset.ColouredPaperInfo()) == 0)
        {
            CQK3CanvasPreset again;
            (void)again.LoadPreset(&written);
        }
        (void)file.Close();
    }
    gCMemFile memory;
    if (size && memory.WriteBlock(data, int64_t(size)))
        return 0;
    CQK3CanvasPreset fromSettings;
    (void)fromSettings.ReadPersistencyData(&memory);
    return 0;
}
