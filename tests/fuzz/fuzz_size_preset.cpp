// Size preset files: the input read as a file by the preset's reader and
// recognised by its header; a preset read whole is checked for its values.
#include "CQK3SizePreset.h"
#include "FuzzSupport.h"
#include "gCFRef.h"
#include "gCFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = []
    {
        auto* made = new CFuzzApp;
        (void)made->m_Table.AddEntry(CQK3SizePreset::kHeaderText, gCString(u"PigmoraSizePreset"), gCString());
        return made;
    }();
    (void)app;
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) != 0)
        return 0;
    (void)CQK3SizePreset::IsSizePreset(&file);
    (void)file.Close();
    gCFRef ref{gCString(input.Path().c_str())};
    CQK3SizePreset preset;
    if (preset.ReadPreset(&ref) == 0)
        (void)preset.Valid();
    return 0;
}
