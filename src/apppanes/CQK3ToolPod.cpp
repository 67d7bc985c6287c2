#include "CQK3ToolPod.h"

#include <algorithm>
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PaneLookups.h"
#include "gCMaths.h"

namespace toolpod
{
// The picture of each tool command from the first on; 0 where the command
// has none (turning and scaling the view keep the picture of the tool
// before them). The pastel and the chalk share one.
constexpr int32_t kPictures[] = {
    150500, // oil brush
    150505, // pencil
    150502, // palette knife
    150503, // airbrush
    150506, // roller
    150514, // glitter
    150510, // pastel
    150507, // felt pen
    150513, // paint tube
    150510, // chalk
    150512, // eraser
    150521, // text
    150509, // sticker spray
    150518, // fill
    150508, // gloop pen
    150501, // watercolour
    150504, // ink pen
    150522, // move
    0,      // rotate
    0,      // scale
    150523, // selection
    150517, // sampler
    150520, // cloner
};
} // namespace toolpod

CQK3ToolPod::CQK3ToolPod()
{
    // The pod draws its skin like every pod; only the picture is its own.
    m_fAutomaticSkin = 1;
}

int32_t CQK3ToolPod::ImageForCommand(long toolCommand)
{
    const int64_t index = int64_t(uint32_t(toolCommand)) - int64_t(kFirstToolCommand);
    if (toolCommand < 0 || index < 0 || index >= int64_t(std::size(toolpod::kPictures)))
        return 0;
    return toolpod::kPictures[index];
}

gCString CQK3ToolPod::SizeText(float size)
{
    gCString text;
    text += std::max(1L, RoundFloatToLong(size * 100.0f));
    text += u"%";
    return text;
}

long CQK3ToolPod::LocalPodSetup(int64_t)
{
    m_pSizeText = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kSizeTextID))) : nullptr;
    return UpdateToolImage(-1, 0);
}

long CQK3ToolPod::UpdateToolImage(long toolCommand, long redraw)
{
    auto* picture = m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPictureID))) : nullptr;
    if (!picture)
        return 0;
    int32_t hasSize = 1;
    (void)GetBackboneData(msgToolHasSize, this, panelookup::At(&hasSize));
    if (m_pSizeText && m_pSizeText->Parent())
        (void)m_pSizeText->Parent()->SetVisibility(hasSize ? 1 : 0, 0);
    if (hasSize)
        (void)UpdateToolSize(-1.0f, 0);

    if (toolCommand == -1)
    {
        int32_t type = -1;
        (void)GetBackboneData(msgCurrentToolType, this, panelookup::At(&type));
        CQK3UIManagerFace* ui = UIManager();
        toolCommand = ui ? ui->GetToolCommandFromToolID(type) : -1;
    }
    const int32_t imageID = ImageForCommand(toolCommand);
    if (!imageID)
        return 6;
    CAppBase* app = CAppBase::m_pApp;
    CImage* tool = app ? CImage::CreateSharedFromRes(imageID, app->GetResourceFile(), app->GetResourceIndex()) : nullptr;
    if (!tool)
        return 0;

    // The widget's own picture of its size: a shared one is never drawn
    // into.
    CImage* shown = picture->Image();
    if (shown && shown->IsCompressed())
        (void)picture->DecompressImage();
    shown = picture->Image();
    const int32_t w = int32_t(picture->Width()), h = int32_t(picture->Height());
    if (!shown || shown->IsPoolOwned() || shown->GetWidth() != w || shown->GetHeight() != h)
    {
        std::unique_ptr<CImage> own(new CImage(w, h));
        if (!own || !own->HasPixels() || picture->SetImage(own.get(), 0, 0))
            return 0;
        shown = own.release();
    }
    shown->Zero();
    (void)CStretcher::StretchBlit(shown, tool, 1);
    (void)picture->AlphaChanged(redraw);
    return 0;
}

long CQK3ToolPod::UpdateToolSize(float size, long redraw)
{
    if (!m_pSizeText)
        return 0;
    if (!m_pRoot || !m_pRoot->Visible())
        redraw = 0;
    if (size == -1.0f)
        if (long r = GetBackboneData(msgToolSize, this, panelookup::At(&size)))
            return r;
    (void)m_pSizeText->SetText(SizeText(size), 1, redraw);
    return 0;
}
