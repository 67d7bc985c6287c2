// Install receipts: the input read whole and by name only, its lines parsed
// into the two name lists, tested for a leading id, and the package it
// describes written as a receipt again and read back.
#include "CImage.h"
#include "FuzzSupport.h"
#include "PackageFuzzStandIns.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = []
    {
        auto* made = new CFuzzApp;
        InstallSmallPictureCodec();
        return made;
    }();
    (void)app;
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size))
        return 0;
    CQK3PackageFile package;
    gCString name;
    (void)CQK3PackageFile::GetReceiptFileContents(&file, &name, nullptr, nullptr, nullptr, nullptr);
    CImage preview;
    gCArray<gCString> lines;
    (void)CQK3PackageFile::GetReceiptFileContents(&file, &package.m_csName, &package.m_csAuthor,
                                                  &package.m_csComment, &preview, &lines);
    (void)package.ParseReceiptFile(&file);
    (void)CQK3PackageFile::StartsWithID(file, package.ID());
    if (package.m_aSourceNames.GetSize() > 0)
        (void)package.GetReceiptNameForOriginalFile(package.m_aSourceNames[0]);
    (void)file.Close();
    if (preview.HasPixels())
        (void)package.SetPreview(&preview);
    for (long k = 0; k < lines.GetSize(); ++k)
        if (package.m_aReceiptLines.Add(lines[k]))
            break;
    gCMemFile written;
    if (package.WriteReceiptFile(&written) == 0)
        (void)package.ParseReceiptFile(&written);
    return 0;
}
