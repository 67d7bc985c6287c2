#include "CScriptManager.h"

#include <vector>

#include "CCanvas.h"
#include "CCanvasInfo.h"
#include "CDynamicTransformInfo.h"
#include "CImage.h"
#include "CImageEncoderFace.h"
#include "MessageIds.h"
#include "SDocResize.h"

namespace
{
const char16_t* const csMode[3] = {u"Normal", u"Bilinear", u"Perspective"};

} // namespace

long CScriptManager::DataCommand(const gCString& opening, const char16_t* closing, const std::function<long()>& step)
{
    (void)EnsureStrokeBlockClosed(); // the write error is kept
    // Where the command begins: in the file, or in the lines waiting for
    // the open stroke block to close.
    const bool deferred = !m_fStrokeBlockClosed;
    const size_t deferredStart = m_aDeferredLines.size();
    int64_t fileStart = 0;
    if (!deferred && m_pRecordFile && !m_nWriteError)
    {
        (void)m_pRecordFile->Flush(); // a failure shows at the next write
        fileStart = m_pRecordFile->GetFilePos();
    }
    (void)WriteLine(opening);
    long result = m_nWriteError ? m_nWriteError : step();
    if (result == 0)
        return WriteLine(gCString(closing));
    // An opening line without its closing one would read everything after
    // it as its data: the command goes whole.
    if (deferred)
        m_aDeferredLines.resize(deferredStart);
    else if (m_pRecordFile && !m_nWriteError)
    {
        if (long r = m_pRecordFile->SetLength(uint64_t(fileStart)))
            m_nWriteError = r;
    }
    return result;
}

long CScriptManager::ScriptLayerTransform(long index, const CDynamicTransformInfo& transform)
{
    const uint32_t mode = uint32_t(transform.m_nMode);
    gCString line = CommandPreamble() + u"\tCommandID: LayerXForm\tMode: " + gCString(static_cast<unsigned long>(mode)) +
                    u" (" + (mode < 3 ? csMode[mode] : u"Unknown") + u")\tIdx: " + gCString(index);
    if (mode == CDynamicTransformInfo::kBilinear || mode == CDynamicTransformInfo::kPerspective)
    {
        line += gCString(u"\tSrc: (") + gCString(transform.m_rcSource) + u")\tQuad: {";
        for (int k = 0; k < 4; ++k)
            line += gCString(u" (") + gCString(transform.m_aCorners[k]) + (k < 3 ? u")," : u")");
        line += u" }";
    }
    else
        line += gCString(u"\tScale: (") + gCString(gCRPoint(transform.m_rScaleX, transform.m_rScaleY)) +
                u")\tRot: " + gCString(transform.m_rRotation);
    line += gCString(u"\tOff: (") + gCString(gCRPoint(transform.m_rOffsetX, transform.m_rOffsetY)) + u")\tMirH: " +
            YesNoText(transform.m_fMirrorH) + u"\tMirV: " + YesNoText(transform.m_fMirrorV) + u"\tRas: " +
            YesNoText(transform.m_fRasterise);
    return RecordCommandEvent(line);
}

void CScriptManager::KeepXFormEndPos()
{
    // While a stroke is open the line waits and has no place in the file
    // yet: nothing can be taken back then.
    if (!m_pRecordFile || !m_fStrokeBlockClosed || m_nWriteError)
        return;
    (void)m_pRecordFile->Flush(); // a failure shows at the next write
    m_nXFormEndPos = m_pRecordFile->GetFilePos();
}

long CScriptManager::ScriptLayerTransformDiscard()
{
    if (m_pRecordFile && !m_nWriteError)
    {
        (void)m_pRecordFile->Flush(); // a failure shows at the next write
        const int64_t position = m_pRecordFile->GetFilePos();
        // Only when nothing followed the placement's transform line: the
        // import and its placement go, the rest of the file stays.
        if (position == m_nXFormEndPos && m_nXFormEndPos > 0 && position > m_nImportStartPos &&
            m_nImportStartPos > 0)
            if (long r = m_pRecordFile->SetLength(uint64_t(m_nImportStartPos)))
                m_nWriteError = r;
    }
    m_nImportStartPos = 0;
    m_nXFormEndPos = 0;
    return 0;
}

long CScriptManager::ScriptLayerName(long index, const gCString& name)
{
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: LayerName\tIdx: " + gCString(index) + u"\tName: " +
                              QuotedText(name));
}

long CScriptManager::ScriptCanvasPropChange(long index, const CCanvasInfo* info, long grain)
{
    if (!info)
        return 6;
    gCString line = CommandPreamble() + u"\tCommandID: PaperChange\tIdx: " + gCString(index) + u"\tColour: " +
                    gCString::GetHex(uint32_t(info->m_pxPaperColour)) + u"\tOpac: " +
                    gCString(float(info->m_nPaperOpacity) / 255.0f) + u"\tScale: " +
                    gCString(info->m_rPaperTextureScale) + u"\tDepth: " + gCString(info->m_rPaperTextureDepth) +
                    u"\tShine: " + gCString(info->m_rPaperShine) + u"\tReflect: " + gCString(info->m_rPaperReflect);
    if (!grain)
        return RecordCommandEvent(line);
    if (!info->m_imPaperTexture)
        return RecordCommandEvent(line + u"\tNoGrain: YES");
    // Encoded before anything is written: a grain that cannot be encoded
    // leaves the paper's other settings recorded, and no open block.
    gCMemFile png;
    if (long r = CImageEncoderFace::Write(png, info->m_imPaperTexture, gCString(u"PNG"),
                                          CImageEncoderFace::m_sDefaultParams))
    {
        (void)RecordCommandEvent(line); // the write error is kept
        return r;
    }
    return DataCommand(line + u"\tGrain Image: {", u"    }    // End of paper texture image binary data.",
                       [&] { return ScriptAddBinaryData(png); });
}

long CScriptManager::ScriptCanvasXForm()
{
    m_pCanvas = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&m_pCanvas)); // none: none
    if (!m_pCanvas)
        return 4;
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: CanvasXForm\tScale: " +
                              gCString(m_pCanvas->ViewScale()) + u"\tRot: " + gCString(m_pCanvas->m_rRotation) +
                              u"\tOff: (" + gCString(m_pCanvas->ViewPosition()) + u")");
}

long CScriptManager::ScriptTextLayer(long index, const gCRPoint& origin, float rotation, gCStream& rtf)
{
    const gCString line = CommandPreamble() + u"\tCommandID: TextLayer\tIdx: " + gCString(index) + u"\tLoc: (" +
                          gCString(origin) + u")\tRot: " + gCString(rotation) + u"\tText: {";
    return DataCommand(line, u"    }    // End of text layer text.", [&]() -> long {
        // 8-bit RTF ending with a zero byte, which stays out: the block holds
        // the text in the file's own encoding, one unit a character, up to
        // the line end after its last brace.
        std::vector<unsigned char> bytes;
        if (long r = ReadRest(rtf, bytes))
            return r;
        if (!bytes.empty() && bytes.back() == 0)
            bytes.pop_back();
        if (bytes.empty())
            return 0;
        m_aLineBuffer.insert(m_aLineBuffer.end(), bytes.begin(), bytes.end());
        // The closing line keeps a line of its own.
        if (bytes.back() != '\n')
            m_aLineBuffer.insert(m_aLineBuffer.end(), {u'\r', u'\n'});
        return FlushLines();
    });
}

long CScriptManager::ReadRest(gCStream& stream, std::vector<unsigned char>& bytes)
{
    const int64_t position = stream.GetFilePos();
    const int64_t length = stream.Length();
    bytes.assign(size_t(length > position ? length - position : 0), 0);
    long r = bytes.empty() ? 0 : stream.ReadBlock(bytes.data(), int64_t(bytes.size()));
    // The caller's stream is where it was, whatever happened.
    if (long back = stream.SetFilePos(position); back && !r)
        r = back;
    if (r)
        bytes.clear();
    return r;
}

long CScriptManager::ScriptTextLayerAutoAdd(long index)
{
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: TextLayerAutoAdded\tIdx: " + gCString(index));
}

long CScriptManager::ScriptExportLayer(long index, const gCString& path, long channels)
{
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: ExportLayer\tIdx: " + gCString(index) +
                              u"\tChannels: " + YesNoText(channels) + u"\tPath: " + QuotedText(path));
}

long CScriptManager::ScriptImportImageToLayer(long index, gCStream& image, const gCString& name)
{
    KeepImportStartPos();
    return DataCommand(CommandPreamble() + u"\tCommandID: ImportLayer\tIdx: " + gCString(index) + u"\tName: " +
                           QuotedText(name) + u"\tImage: {",
                       u"    }    // End of layer image binary data.", [&]() -> long {
                           std::vector<unsigned char> bytes;
                           if (long r = ReadRest(image, bytes))
                               return r;
                           return WriteBinaryLines(bytes.data(), bytes.size());
                       });
}

long CScriptManager::ScriptImportImageToLayer(long index, const gCString& path)
{
    KeepImportStartPos();
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: ImportLayer\tIdx: " + gCString(index) +
                              u"\tPath: " + QuotedText(path));
}

void CScriptManager::KeepImportStartPos()
{
    m_nImportStartPos = 0;
    // Lines held back for an open stroke have no place in the file yet.
    if (!m_pRecordFile || !m_fStrokeBlockClosed || m_nWriteError)
        return;
    (void)m_pRecordFile->Flush(); // a failure shows at the next write
    m_nImportStartPos = m_pRecordFile->GetFilePos();
}

long CScriptManager::ScriptDocumentResize(const SDocResize& resize)
{
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: PaintingResize\tWidth: " +
                              gCString(long(resize.m_nWidth)) + u"\tHeight: " + gCString(long(resize.m_nHeight)) +
                              u"\tDPI: " + gCString(resize.m_rDPI) + u"\tUnits: " + gCString(long(resize.m_nUnits)) +
                              u"\tStretch: " + YesNoText(resize.m_fStretch) + u"\tStretchType: " +
                              gCString(long(resize.m_nStretchType)) + u"\tOff: (" + gCString(resize.m_ptOffset) +
                              u")");
}

long CScriptManager::ScriptDocumentRotate90(long clockwise)
{
    return RecordCommandEvent(CommandPreamble() + u"\tCommandID: PaintingRotate90\tClockwise: " + YesNoText(clockwise));
}
