// Tool preset files: the input read as a file by the preset's reader, whole
// and without its settings, recognised by its header and searched for its
// icon. A preset read whole hands its settings block to a fresh tool of its
// kind, as activating it does, and is written again by the preset's writer
// and read back: the second reading must give what the first gave. Any icon
// decodes to a small picture, so the icon paths run to the end.
#include <cstring>
#include <memory>

#include "CAirBrushNew.h"
#include "CCloneBrush.h"
#include "CCrayonNew.h"
#include "CEraserNew.h"
#include "CGlitterGun.h"
#include "CGloopPen.h"
#include "CImage.h"
#include "CInkPen.h"
#include "CMemBlock.h"
#include "COilPaintNew.h"
#include "CPaintRoller.h"
#include "CPaletteKnifeNew.h"
#include "CPenNew.h"
#include "CPencilNew.h"
#include "CTubeNew.h"
#include "CWaterColour.h"
#include "FuzzSupport.h"
#include "ToolCommandTable.h"
#include "ToolPresetFile.h"
#include "gCFTypeList.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"

namespace
{
// The tool commands' names as the command table holds them.
struct SToolName
{
    uint32_t m_nCommand;
    const char16_t* m_pName;
};
constexpr SToolName kToolNames[] = {
    {0xB2DFA06E, u"Oil Brush"}, {0xB2DFA06F, u"Pencil"},     {0xB2DFA074, u"Pastel"},
    {0xB2DFA077, u"Chalk"},     {0xB2DFA075, u"Pen"},        {0xB2DFA070, u"Knife"},
    {0xB2DFA078, u"Eraser"},    {0xB2DFA076, u"Tube"},       {0xB2DFA083, u"Sampler"},
    {0xB2DFA07F, u"Move"},      {0xB2DFA080, u"Rotate"},     {0xB2DFA081, u"Scale"},
    {0xB2DFA073, u"Glitter"},   {0xB2DFA071, u"Airbrush"},   {0xB2DFA072, u"Roller"},
    {0xB2DFA07D, u"Watercolor"}, {0xB2DFA07E, u"Ink Pen"},   {0xB2DFA07C, u"Gloop Pen"},
    {0xB2DFA079, u"Text"},      {0xB2DFA07A, u"Sticker Spray"}, {0xB2DFA07B, u"Fill"},
    {0xB2DFA082, u"Selection"}, {0xB2DFA084, u"Cloner"},
};

long CommandOfName(const gCString& name)
{
    for (const SToolName& tool : kToolNames)
        if (gCString::CompareStringsNoCase(gCString(tool.m_pName), name) == 0)
            return long(tool.m_nCommand);
    return -1;
}

gCString NameOfCommand(int32_t command)
{
    for (const SToolName& tool : kToolNames)
        if (tool.m_nCommand == uint32_t(command))
            return gCString(tool.m_pName);
    return gCString();
}

// A fresh painting tool of the type, as the program makes one; null for
// the tools of the libraries above.
std::unique_ptr<CToolBase> MakeTool(long type)
{
    std::unique_ptr<CToolBase> tool;
    switch (type)
    {
    case 4900: tool = std::make_unique<COilPaintNew>(); break;
    case 4901: tool = std::make_unique<CPencilNew>(); break;
    case 4902: tool = std::make_unique<CCrayonNew>(); break;
    case 4904: tool = std::make_unique<CPenNew>(); break;
    case 4905: tool = std::make_unique<CPaletteKnifeNew>(); break;
    case 4906: tool = std::make_unique<CEraserNew>(); break;
    case 4908: tool = std::make_unique<CTubeNew>(); break;
    case 4913: tool = std::make_unique<CGlitterGun>(); break;
    case 4914: tool = std::make_unique<CAirBrushNew>(); break;
    case 4915: tool = std::make_unique<CPaintRoller>(); break;
    case 4916: tool = std::make_unique<CWaterColour>(); break;
    case 4917: tool = std::make_unique<CInkPen>(); break;
    case 4918: tool = std::make_unique<CGloopPen>(); break;
    case 4923: tool = std::make_unique<CCloneBrush>(); break;
    default: return nullptr;
    }
    tool->InitializeTool();
    return tool;
}

bool SameBytes(const void* a, const void* b, size_t n)
{
    return n == 0 || std::memcmp(a, b, n) == 0;
}

bool SameData(gCMemFile* a, gCMemFile* b)
{
    if (!a || !b)
        return !a && !b;
    const int64_t n = a->Length();
    return n == b->Length() && (n == 0 || SameBytes(a->GetBlock()->m_pData, b->GetBlock()->m_pData, size_t(n)));
}

bool SameIcon(CImage* a, CImage* b)
{
    if (!a || !b)
        return !a && !b;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->SW() != b->SW())
        return false;
    void* pixelsA = nullptr;
    void* pixelsB = nullptr;
    const bool locked = a->Lock(pixelsA) == 0 && b->Lock(pixelsB) == 0 && pixelsA && pixelsB;
    const bool same = locked && SameBytes(pixelsA, pixelsB, size_t(a->SW()) * size_t(a->GetHeight()));
    (void)a->Unlock();
    (void)b->Unlock();
    return same;
}

// The same as the program sees it: the tool by its name, the rest by value
// (the reals bit for bit).
bool SameItems(const toolpresetfile::SToolPresetItems& a, const toolpresetfile::SToolPresetItems& b)
{
    return a.m_fLoaded == b.m_fLoaded && NameOfCommand(a.m_nToolCommand) == NameOfCommand(b.m_nToolCommand) &&
           a.m_fApplySize == b.m_fApplySize && a.m_fApplyColour == b.m_fApplyColour &&
           SameBytes(&a.m_ptColour, &b.m_ptColour, sizeof a.m_ptColour) &&
           SameBytes(&a.m_ptColour2, &b.m_ptColour2, sizeof a.m_ptColour2) &&
           SameBytes(&a.m_rMetallic, &b.m_rMetallic, sizeof a.m_rMetallic) && SameData(a.m_pToolData, b.m_pToolData) &&
           SameIcon(a.m_pIcon, b.m_pIcon);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = new CFuzzApp;
    (void)app;
    static CHeadlessImageCodecService* codec = []
    {
        CHeadlessImageCodecService* made = InstallPngPictureCodec();
        gCImageIO::InstallEncoders();
        return made;
    }();
    codec->Clear();
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) != 0)
        return 0;
    (void)toolpresetfile::IsPresetFile(&file);
    CMemBlock icon;
    (void)file.Rewind();
    (void)toolpresetfile::IconBytes(file, icon);
    toolpresetfile::SToolPresetItems listed;
    (void)file.Rewind();
    (void)toolpresetfile::ReadItems(file, 1, listed, CommandOfName);
    toolpresetfile::SToolPresetItems read;
    (void)file.Rewind();
    const long result = toolpresetfile::ReadItems(file, 0, read, CommandOfName);
    (void)file.Close();
    if (result != 0)
        return 0;
    // The settings go to a fresh tool of the preset's kind, as activating
    // it tries them; what a tool takes it can write again.
    if (read.m_pToolData)
        if (std::unique_ptr<CToolBase> tool = MakeTool(toolcommands::ToolTypeForCommand(uint32_t(read.m_nToolCommand))))
        {
            (void)read.m_pToolData->Rewind();
            if (tool->LoadToolData(*read.m_pToolData, read.m_fApplySize) == 0)
            {
                gCMemFile again;
                if (tool->SaveToolData(again) != 0)
                    __builtin_trap();
            }
            (void)read.m_pToolData->Rewind();
        }
    gCMemFile written;
    gCMemFile settings;
    if (read.m_pToolData && read.m_pToolData->Length() > 0 &&
        settings.WriteBlock(read.m_pToolData->GetBlock()->m_pData, read.m_pToolData->Length()) != 0)
        return 0;
    if (toolpresetfile::WriteHead(&written, read.m_pIcon, NameOfCommand(read.m_nToolCommand)) != 0 ||
        toolpresetfile::WriteTail(&written, settings, read, read.m_ptColour, read.m_ptColour2, read.m_rMetallic) != 0)
        __builtin_trap();
    toolpresetfile::SToolPresetItems again;
    if (written.Rewind() != 0 || toolpresetfile::ReadItems(written, 0, again, CommandOfName) != 0)
        __builtin_trap();
    // A file without settings is written with an empty block.
    if (!read.m_pToolData)
        read.m_pToolData = new gCMemFile;
    if (!SameItems(read, again))
        __builtin_trap();
    return 0;
}
