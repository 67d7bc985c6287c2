/*
 * Turns changes to the tracing image, the reference images, the clone source and the stencils into
 * tab-separated command lines for the recorded script. Each line starts with CommandPreamble and a
 * CommandID, followed by labelled values. Plain changes go to RecordCommandEvent, whose result is
 * dropped, so these methods return 0 even when the write fails. Changes that bring an image go
 * through DataCommand, which writes the opening line, runs the lambda that adds the binary data
 * and then writes the closing line; its result goes back to the caller.
 */
#include "CScriptManager.h"

#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIManagerFace.h"

namespace
{
// The stencil kinds the lines name; a kind or mode outside the tables gets
// a fixed word, the number before it being what counts.
const char16_t* const csType[3] = {u"Bitmap", u"Ruler", u"Circle"};

gCString StencilTypeText(long type)
{
    // The range test comes before the table is read, so 1 gives "1 (Ruler)" while 7 or -1 keeps
    // its number and gets "Unknown".
    return gCString(type) + u" (" + (type >= 0 && type < 3 ? csType[type] : u"Unknown") + u")";
}

gCString StencilModeText(long mode)
{
    // Unlike the stencil kinds, the mode names come from the string table, so the word may be
    // empty when no table is loaded; the number is written either way. Both arms are gCString
    // because the conditional needs one common type.
    return gCString(mode) + u" (" +
           (mode >= 0 && mode < 3 ? CScriptManager::TableText(CScriptManager::kStencilModeText[mode])
                                  : gCString(u"Unknown")) +
           u")";
}

gCString UnsignedText(uint32_t value)
{
    // The value stays unsigned all the way, so an id with its top bit set is not written as a
    // negative number.
    return gCString(static_cast<unsigned long>(value));
}
} // namespace

long CScriptManager::ScriptLoadTracingImage(gCStream& image)
{
    // The lambda holds the caller's stream by reference, which is sound because DataCommand runs
    // it before returning. It is not run at all if a write error is already set once the opening
    // line has been handled.
    return DataCommand(CommandPreamble() + u"\tCommandID: LoadTraceImage\tTracing Image: {",
                       u"    }    // End of tracing image binary data.", [&] { return ScriptAddBinaryData(image); });
}

// The single scale factor is written as a point with equal halves, so 0.5 appears as both x and y.
long CScriptManager::ScriptTracingXForm(const gCPoint& offset, float scale)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: TracingXForm\tScale: " +
                             PointText(gCRPoint(scale, scale)) + u"\tOff: (" + gCString(offset) +
                             u")"); // the write error is kept
    return 0;
}

long CScriptManager::ScriptLoadRefImage(long index, gCStream* image)
{
    // Refused before DataCommand is called, so a missing image leaves no opening line behind.
    if (!image)
        return 6;
    return DataCommand(CommandPreamble() + u"\tCommandID: LoadReferenceImage\tIdx: " + gCString(index) +
                           u"\tReference Image: {",
                       u"    }    // End of reference image binary data.", [&] { return ScriptAddBinaryData(*image); });
}

long CScriptManager::ScriptRemoveRefImage(long index)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: DeleteReferenceImage\tIdx: " +
                             gCString(index)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptShowRefImage(long index, long visible)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: ShowReferenceImage\tIdx: " + gCString(index) +
                             u"\tVisible: " + YesNoText(visible)); // the write error is kept
    return 0;
}

// Location and offset keep their fractions, but the size is cut to whole numbers towards zero:
// 640.9 by 480.2 is written as 640 and 480.
long CScriptManager::ScriptChangeRefImage(long index, const gCRPoint& location, const gCRPoint& size, float zoom,
                                          float rotation, const gCRPoint& offset)
{
    // A negative index is passed over as a success, with no line written, whereas a null image in
    // ScriptLoadRefImage is reported as 6.
    if (index < 0)
        return 0;
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: ReferenceImageXForm\tIdx: " + gCString(index) +
                             u"\tLoc: " + PointText(location) + u"\tSize: (" +
                             gCString(gCPoint(int32_t(size.x), int32_t(size.y))) + u")\tScale: " + gCString(zoom) +
                             u"\tRot: " + gCString(rotation) + u"\tOff: " + PointText(offset)); // kept
    return 0;
}

long CScriptManager::ScriptCloneSourceChange(const gCPoint& source, const gCPoint& destination, const void* object,
                                             long isReference)
{
    // Stays -1 when the source is not a reference, and also when the UI manager or its reference
    // manager is absent, so RefID always has a value.
    long panel = -1;
    // The object is cast without a check, so a caller that sets isReference must pass a
    // CQK3ReferencePanelFace. With isReference zero the pointer is not used.
    if (isReference)
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            if (CQK3ReferenceManagerFace* references = ui->ReferenceManager())
                panel = references->ReferenceIndex(static_cast<const CQK3ReferencePanelFace*>(object));
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: CloneSourceChange\tSrcLoc: (" + gCString(source) +
                             u")\tDstLoc: (" + gCString(destination) + u")\tRefID: " +
                             gCString(panel)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptFrisketAdded(CFrisketWidgetFace* stencil, gCStream* image)
{
    // Only a stencil that was made is recorded.
    if (!stencil || stencil->Type() < 0)
        return 6;
    const long type = stencil->Type();
    const SFrisketPlacement placement = stencil->Placement();
    // Built once for both outcomes: it is either the whole command or, with the image label and
    // brace added, the opening line of a data block.
    const gCString line = CommandPreamble() + u"\tCommandID: FrisketLoaded\tIdx: " + UnsignedText(stencil->UniqueID()) +
                          u"\tType: " + StencilTypeText(type) + u"\tMode: " + StencilModeText(placement.m_nMode) + u"\tLoc: " +
                          PointText(placement.m_ptOrigin) + u"\tScale: " + gCString(placement.m_rScale) +
                          u"\tRot: " + gCString(placement.m_rRotation) + u"\tPin: " + PointText(placement.m_ptPin);
    // Only a bitmap stencil (type 0) can carry image data. A ruler, a circle or a bitmap without a
    // stream becomes one plain line with no block to close.
    if (type != 0 || !image)
    {
        (void)RecordCommandEvent(line); // the write error is kept
        return 0;
    }
    return DataCommand(line + u"\tFrisket Image: {", u"    }    // End of frisket image binary data.",
                       [&] { return ScriptAddBinaryData(*image); });
}

long CScriptManager::ScriptShowFrisket(uint32_t id, long visible)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: ShowFrisket\tIdx: " + UnsignedText(id) + u"\tVisible: " +
                             YesNoText(visible)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptRemoveFrisket(uint32_t id)
{
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: DeleteFrisket\tIdx: " +
                             UnsignedText(id)); // the write error is kept
    return 0;
}

long CScriptManager::ScriptFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& placement)
{
    // The stencil's own id wins, and the one in the placement serves only when no stencil is
    // given. Everything else on the line comes from the placement, even when there is a stencil
    // whose current placement differs.
    const uint32_t id = stencil ? stencil->UniqueID() : placement.m_nUniqueID;
    (void)RecordCommandEvent(CommandPreamble() + u"\tCommandID: FrisketXForm\tIdx: " + UnsignedText(id) + u"\tMode: " +
                             StencilModeText(placement.m_nMode) + u"\tLoc: " + PointText(placement.m_ptOrigin) +
                             u"\tScale: " + gCString(placement.m_rScale) + u"\tRot: " +
                             gCString(placement.m_rRotation) + u"\tAspect: " + gCString(placement.m_rAspect) +
                             u"\tMirH: " + YesNoText(placement.m_fFlipX) + u"\tMirV: " + YesNoText(placement.m_fFlipY) +
                             u"\tInvert: " + YesNoText(placement.m_fInvert) + u"\tLen: " +
                             gCString(placement.m_rRulerLength) + u"\tUnitA: " + gCString(long(placement.m_nUnit01)) +
                             u"\tUnitB: " + gCString(long(placement.m_nUnit23)) + u"\tPin: " +
                             PointText(placement.m_ptPin)); // the write error is kept
    return 0;
}
