// The clipboard commands of the layer manager's interpreter: copy, cut,
// paste and the question whether anything can be pasted. A text layer being
// edited keeps its text to itself; everything else goes through the layer
// clipboard.
#include "CLayerManager.h"

#include "CCanvasFace.h"
#include "CLayerBase.h"
#include "CRichTextFace.h"
#include "CTextLayerFace.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"

namespace
{
constexpr uint32_t kCmdCopy = 0xFF00101E;
constexpr uint32_t kCmdPaste = 0xFF00101F;
constexpr uint32_t kCmdCanPaste = 0xFF001023;
constexpr uint32_t kCmdCut = 0xFF00102E;
constexpr uint32_t kCmdEraseSelection = 0xFF00102F;
// The text tool's type, which a text paste makes current.
constexpr long kTextToolType = 4919;

CTextLayerFace* EditedText(CLayerBase* layer)
{
    auto* text = dynamic_cast<CTextLayerFace*>(layer);
    return text && text->TextEditable() ? text : nullptr;
}
} // namespace

bool CLayerManager::ClipboardHoldsText()
{
    return CRichTextFace::m_pInstalled && CRichTextFace::m_pInstalled->CanPaste();
}

bool CLayerManager::IsClipboardCommand(uint32_t id)
{
    return id == kCmdCopy || id == kCmdPaste || id == kCmdCanPaste || id == kCmdCut || id == kCmdEraseSelection;
}

long CLayerManager::ClipboardCommand(uint32_t id, int64_t value)
{
    const long index = long(value);
    // Null outside the stack: such an index is brought into it by the
    // clipboard operations themselves.
    CLayerBase* layer = Layer(index);
    switch (id)
    {
    case kCmdCopy:
        if (CTextLayerFace* text = EditedText(layer))
            return text->DoCopy();
        return CopyLayerToClipboard(index);
    case kCmdCut:
        if (layer && IsLayerLocked(layer))
            return RefuseLocked();
        if (CTextLayerFace* text = EditedText(layer))
            return text->DoCut();
        if (const long r = CopyLayerToClipboard(index))
            return r;
        return CutLayer(index);
    case kCmdEraseSelection:
        if (layer && IsLayerLocked(layer))
            return RefuseLocked();
        if ((!layer || layer->LayerType() != CLayerBase::kLayerText) && m_pCanvas && m_pCanvas->HasSelectionMask())
            return CutLayer(index);
        return 0;
    case kCmdCanPaste:
        // A 32-bit answer, as every other can-do question's.
        if (auto* out = reinterpret_cast<int32_t*>(static_cast<intptr_t>(value)))
            *out = int32_t(CanPasteFromClipboard());
        return 0;
    case kCmdPaste:
        return PasteCommand();
    default:
        return 0;
    }
}

long CLayerManager::PasteCommand()
{
    CLayerBase* active = ClipboardHoldsText() ? ActiveLayer() : nullptr;
    if (!active)
        return ImportFromClipboardToNewLayer();
    if (IsLayerLocked(active))
        return RefuseLocked();
    if (CTextLayerFace* text = EditedText(active))
        return text->DoPaste();
    if (!active->IsLayerTypeUnfixed())
        return ImportFromClipboardToNewLayer();

    // A layer no tool has typed yet becomes the text layer the text goes
    // into, in the same place.
    const long index = m_nActiveLayer;
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
        if (CUndoRecorder* undo = backbone->UndoManager())
            if (const long r = undo->ProtectLayerExUndefined(index, CLayerBase::kLayerText))
                return r;
    DeleteLayerNoUndo(index);
    if (const long r = AddNewLayer(1, 0, CLayerBase::kLayerText, index, 0))
        return r;
    auto* text = dynamic_cast<CTextLayerFace*>(ActiveLayer());
    if (!text)
        return 5;
    text->SetLayerTypeUnfixed(0);
    text->SetTextEditable(1);
    if (const long r = text->DoPaste())
        return r;
    NotifyLayerListChanged();
    return SetBackboneData(msgSelectTool, this, kTextToolType);
}
