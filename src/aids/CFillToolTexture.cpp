// The fill tool's texture menu and the texture files it takes: a picture
// file chosen in the open dialog or in the pattern pane becomes the fill
// texture.
#include "CAppBase.h"
#include "CFillTool.h"
#include "CQK3FileLocationManager.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PaneFace.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CTextureFillManager.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCStringTable.h"
#include "CQK3MenuInfo.h"

namespace
{
CQK3UIManagerFace* UI()
{
    return CQK3UIManagerFace::Current();
}

// Null is the answer when there is no application, when it is not a CVTLApp, or when it has no UI
// manager. dynamic_cast of a null pointer gives null, so m_pApp needs no test of its own.
CQK3FileLocationManager* FileLocations()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->FileLocationManager() : nullptr;
}

// A text of the application's string table; empty when there is none.
gCString TableText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

// The canvas picker's choice travels under the number of the sample
// collection pane's: only that pane's answer carries a file.
bool FromCollectionPane(const void* sender)
{
    constexpr int32_t kCollectionPanel = 151350;
    const CQK3UIManagerFace* ui = UI();
    return ui && ui->IsOpenPaneOf(sender, kCollectionPanel);
}

// Hands the code back so that a failing caller can report and return in one statement.
long Report(long code, uint32_t text)
{
    ReportError(code, TableText(text));
    return code;
}
} // namespace

// Only the tool with copy index 0 opens the menu. ProcessLocalData knows the choice by the same
// kTextureMenu number that is set here.
long CFillTool::HandleTexturePickerEvent(uint32_t event)
{
    if (m_nCopyIndex != 0 || event != msgPatternPickerFirst)
        return 0;
    CQK3UIManagerFace* ui = UI();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = kTextureMenu;
    info.m_nMenuID = kTextureMenu;
    return menus->DoPopupMenu(&info, this);
}

long CFillTool::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (m_nCopyIndex != 0)
        return CToolBase::ProcessLocalData(id, data, value, flag);
    // For a menu choice, data holds the menu's number as an integer, not a pointer, and value
    // holds the chosen item.
    if (id == msgPopupMenuChoice && reinterpret_cast<intptr_t>(data) == kTextureMenu)
    {
        CQK3UIManagerFace* ui = UI();
        switch (uint32_t(value))
        {
        case kItemPatterns:
            return ui ? ui->ExecuteCommand(long(kShowPatternPane), 0, nullptr, 1) : 0;
        case kItemPaperGrain:
            return ui ? ui->ExecuteCommand(long(kShowCanvasGrainPicker), -1, nullptr, 1) : 0;
        case kItemTextureFile:
        {
            CQK3FileLocationManager* locations = FileLocations();
            if (!locations)
                return Report(16, kDialogFailedText);
            gCFRef chosen;
            const long asked = locations->GetFileReferenceForID(long(kTextureFileKind), 1, &chosen, gCString(), 0);
            // An answer of 2 ends quietly with no texture taken; any other non-zero answer is
            // shown as error 16.
            if (asked == 2)
                return 0;
            if (asked)
                return Report(16, kDialogFailedText);
            return TakeTextureFile(chosen);
        }
        default:
            return 0;
        }
    }
    // Both tests come before the cast: value is read as the address of a gCFRef, and from another
    // sender it may be something else.
    if (id == msgCollectionFileChosen && value && FromCollectionPane(data))
        return TakeTextureFile(*reinterpret_cast<gCFRef*>(static_cast<intptr_t>(value)));
    return CToolBase::ProcessLocalData(id, data, value, flag);
}

long CFillTool::TakeTextureFile(gCFRef& file)
{
    gCFile stream;
    if (stream.Open(&file, 1) != 0 || !stream.IsOpen())
        return Report(16, kDialogFailedText);
    if (!gCImageIO::IsImage(stream))
    {
        (void)stream.Close(); // read only
        return Report(6, kNotAnImageText);
    }
    CTextureFillManager::CTexture texture;
    // The image test may have moved the read position, so decoding starts again from the
    // beginning. A failed rewind skips the decoding and is reported below with its own code.
    long r = stream.Rewind();
    if (r == 0)
        r = texture.SetImageFile(&stream);
    (void)stream.Close(); // read only
    if (r)
        return Report(r, kNotAnImageText);
    texture.m_csTextureName = file.FileName();
    // The message carries the address of a pointer to the texture, not of the texture itself. Both
    // are locals, so a receiver must take what it needs before SetBackboneData returns.
    CTextureFillManager::CTexture* handed = &texture;
    return SetBackboneData(msgFillTexture, this, int64_t(reinterpret_cast<intptr_t>(&handed)));
}
