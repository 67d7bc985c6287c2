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
        auto* codec = new CHeadlessImageCodecService();
        codec->SetPicture(2, 2, std::vector<uint32_t>{0xFF102030u, 0, 0x80FFFFFFu, 0xFF000000u});
        CImageCodecService::SImageType png;
        png.csDescription = gCString(u"PNG image");
        png.csMime = gCString(u"image/png");
        png.csExtension = gCString(u"png");
        codec->SetImageTypes({png}, {png});
        codec->SetRecognisedMimeType(gCString(u"image/png"));
        codec->SetEncodedBytes(std::vector<uint8_t>{0x89, 'P', 'N', 'G'});
        CImageCodecService::Install(codec);
        (void)gCFTypeList::InitOSImageTypeList();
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
