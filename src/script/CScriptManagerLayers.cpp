/*
 * Replays the script commands that set a clone source, apply a layer adjustment, add or fill a
 * text layer, and import an image. Each handler gets the text of one command, looks up its keyed
 * fields and passes the result to a tool, the canvas layers or a UI command. A key that is absent
 * leaves its default in place, while a value that cannot be read ends the command with the
 * extractor's code. Two commands run past their own line: text layers read further script lines
 * through ReadReplayTextBlock, and embedded images open a data block whose stream goes to
 * FinishLayerImport. Between those last two steps the target index and name wait in m_nPaperLayer
 * and m_csImportName.
 */
#include "CScriptManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "CCanvas.h"
#include "CCloneBrush.h"
#include "CImage.h"
#include "CLayerBase.h"
#include "CNativePath.h"
#include "CQK3UIManagerFace.h"
#include "CRTFParser.h"
#include "CRichText.h"
#include "CTextLayer.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "gCImageIO.h"

// The clone source, layer adjustments, text layers and imported images of
// a played script.

namespace
{
// Marks a location the command did not give. It is handed on to the clone brush as it is, so the
// brush has to recognise it.
constexpr float kScriptLayersUnset = -1000000.0f;
constexpr long kScriptLayersTextType = 4;
// "Import Image To Layer": the interactive import into a layer.
constexpr long kScriptLayersImportToLayer = 0xB2DFA05F;
// The image of a file made a new painting.
constexpr long kScriptLayersFileImportFromStream = 0xB2DFA1CC;

// Only a regular file is opened: a pipe or a device would hold the
// interface until something wrote to it.
bool ScriptLayersIsRegularFile(const gCFRef& file)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file passes. A path that cannot be
    // examined counts as not regular.
    return stat(CNativePath::FromString(file.FileReference()).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
} // namespace

long CScriptManager::ProcessCloneSourceChange(const gCString& text)
{
    gCRPoint source(kScriptLayersUnset, kScriptLayersUnset);
    gCRPoint destination(kScriptLayersUnset, kScriptLayersUnset);
    long reference = -1;
    if (long at = ReplayField(text, u"SrcLoc:"); at >= 0)
        if (long r = ExtractPoint(source, text, at))
            return r;
    if (long at = ReplayField(text, u"DstLoc:"); at >= 0)
        if (long r = ExtractPoint(destination, text, at))
            return r;
    if (long at = ReplayField(text, u"RefID:"); at >= 0)
        if (long r = ExtractInt(reference, text, at))
            return r;
    CQK3ReferencePanelFace* panel = reference == -1 ? nullptr : ReplayReferenceAt(reference);
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, static_cast<gCCmdTarget*>(this), AsValue(&tool)); // null stays
    // With no current tool, or one that is not a clone brush, the command is skipped with 0 so
    // that the script plays on.
    auto* clone = tool && tool->Type() == kCloneBrushType ? dynamic_cast<CCloneBrush*>(tool) : nullptr;
    if (!clone)
        return 0;
    // The destination goes over in whole units while the source keeps its fractions: 10.5 becomes
    // 11 and -10.5 becomes -11.
    const gCPoint rounded(int32_t(std::lround(destination.x)), int32_t(std::lround(destination.y)));
    return clone->SetCloneSourceFromScript(panel, source, rounded);
}

long CScriptManager::ProcessLayerAdjustment(const gCString& text)
{
    // The type has no name outside this method, so the receiver of the message can rely only on
    // its layout: a signed 32-bit index followed by an unsigned 32-bit id. Keep the order and the
    // widths.
    struct
    {
        int32_t m_nIndex;
        uint32_t m_nID;
    } request{-1, 0xFFFFFFFFu};
    long index = -1;
    if (long at = ReplayField(text, u"ID:"); at >= 0)
        if (long r = ExtractInt(request.m_nID, text, at))
            return r;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    request.m_nIndex = int32_t(index);
    // The dialog of the id reads its own settings from the text.
    (void)SetBackboneData(msgReplayAdjustment, &request, AsValue(&text)); // a dialog that fails tells the user
    return 0;
}

long CScriptManager::ProcessTextLayerAutoAdded(const gCString& text)
{
    long index = 0;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    // Index 3 makes layer 2 active before the text layer is added. Index 0 has nothing beneath it
    // and stays 0.
    long below = index > 0 ? index - 1 : index;
    if (long r = SetBackboneData(msgSetActiveLayer, static_cast<gCCmdTarget*>(this), AsValue(&below)))
        return r;
    return SetBackboneData(msgAddLayerOfType, static_cast<gCCmdTarget*>(this), kScriptLayersTextType);
}

// Collects script lines up to the brace that closes the block. The caller has already seen the
// opening brace, so depth starts at 0 and the matching close is the one that takes it to -1. With
// the lines "{a}" and "}", the first goes to 1 and back to 0, and the second ends the block. Apart
// from that brace, only a code from ReadLine ends the loop.
long CScriptManager::ReadReplayTextBlock(gCString& rtf)
{
    long depth = 0;
    for (;;)
    {
        if (long r = ReadLine())
            return r;
        const gCString line = m_csLine;
        const long length = line.GetLength();
        // The escape starts afresh with each line, so a backslash at the end of one line does not
        // reach into the next.
        bool escaped = false;
        for (long k = 0; k < length; ++k)
        {
            const char16_t unit = line[k];
            // A backslash escapes the unit after it, another backslash too:
            // "\\}" is a backslash and a closing brace.
            if (escaped)
            {
                escaped = false;
                continue;
            }
            if (unit == u'\\')
                escaped = true;
            else if (unit == u'{')
                ++depth;
            else if (unit == u'}' && --depth < 0)
            {
                // The closing brace belongs to neither part: "ab} cd" adds "ab" to the text and
                // leaves " cd" in m_csLine for the commands that follow.
                rtf += line.GetLeft(k);
                m_csLine = line.GetClipLeft(k + 1);
                return 0;
            }
        }
        rtf += line;
        rtf += gCString(u"\r\n");
    }
}

long CScriptManager::ProcessTextLayer(const gCString& text)
{
    long index = 0;
    gCRPoint origin(0.0f, 0.0f);
    float rotation = 0.0f;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    if (long at = ReplayField(text, u"Loc:"); at >= 0)
    {
        if (long r = ExtractPoint(origin, text, at))
            return r;
        // Only a recorded position is transformed. Without "Loc:" the origin stays at 0, 0
        // whatever the transform is.
        m_Transform.Transform(origin);
    }
    if (long at = ReplayField(text, u"Rot:"); at >= 0)
    {
        if (long r = ExtractReal(rotation, text, at))
            return r;
        rotation += m_Transform.m_rRotation;
    }
    const long at = ReplayField(text, u"Text:");
    if (at < 0)
        return 0;
    // The brace must be the first thing after "Text:" apart from blanks. It is only checked here;
    // the text itself is read from the next script line on.
    gCString opening = text.GetClipLeft(at);
    opening.TrimLeft(gCString(u"\t \n\r"));
    if (opening.IsEmpty() || opening[0] != u'{')
        return 6;

    gCString rtf;
    // The block is read before the canvas and the layer are looked at. Even if one of those checks
    // fails, its lines are used up and are not taken for commands.
    if (long r = ReadReplayTextBlock(rtf))
        return r;
    CRichText richText;
    CRTFParser parser;
    if (long r = parser.ReadRTF(rtf, richText))
        return r;
    const float scale = ReplayScale();
    if (scale != 1.0f)
        if (long r = richText.RescaleText(scale))
            return r;

    CCanvasFace* face = nullptr;
    (void)GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(this), AsValue(&face)); // null stays
    auto* canvas = dynamic_cast<CCanvas*>(face);
    if (!canvas)
        return 4;
    CLayerManager& layers = canvas->m_LayerManager;
    // An index above the stack falls back to the top layer: index 9 with 4 layers gives 3. An
    // empty stack gives -1, which is refused below together with negative indices.
    const long i = std::min(index, layers.m_aLayers.GetSize() - 1);
    if (i < 0)
        return 6;
    CLayerBase* layer = layers.Layer(i);
    if (!layer)
        return 6;
    bool replaced = false;
    if (layer->IsLayerTypeUnfixed())
    {
        // A fresh layer becomes the text layer it was when recorded; the
        // history never saw it as anything else.
        layers.DeleteLayerNoUndo(i);
        if (long r = layers.AddNewLayer(1, 0, kScriptLayersTextType, i, 0))
        {
            (void)layers.AddNewLayer(1, 0, -1, i, 0); // the fresh layer back; if even that fails, no layer is lost that held anything
            (void)SetUIData(msgCanvasRefresh, nullptr, 1); // a notice
            return r;
        }
        replaced = true;
        (void)SetUIData(msgCanvasRefresh, nullptr, 1); // a notice
        // The old pointer belonged to the deleted layer and must not be used again. The new layer
        // is fetched as the active one, so this relies on AddNewLayer having made it active.
        layer = layers.ActiveLayer();
    }
    auto* textLayer = layer && layer->LayerType() == kScriptLayersTextType ? dynamic_cast<CTextLayer*>(layer) : nullptr;
    long result = textLayer ? textLayer->SetTextFromScript(richText, origin, rotation) : 6;
    // Only a layer swapped in above is taken out again. One that was a text layer from the start
    // stays, even when setting its text fails.
    if (result && replaced)
    {
        // A failed command leaves the stack as it found it.
        layers.DeleteLayerNoUndo(i);
        (void)layers.AddNewLayer(1, 0, -1, i, 0); // as above
        (void)SetUIData(msgCanvasRefresh, nullptr, 1); // a notice
    }
    return result;
}

long CScriptManager::ProcessLayerExport(const gCString&)
{
    // Playing a script never writes an exported image.
    return 0;
}

// Index -1 asks for a new painting, other values for a layer. "Path:" tries files on disk and then
// falls back to the interactive import, while "Image:" opens a data block that FinishLayerImport
// completes. With neither field nothing is imported.
long CScriptManager::ProcessLayerImport(const gCString& text)
{
    long index = 0;
    if (long at = ReplayField(text, u"Idx:"); at >= 0)
        if (long r = ExtractInt(index, text, at))
            return r;
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (long at = ReplayField(text, u"Path:"); at >= 0)
    {
        gCString path;
        if (long r = ExtractString(path, text, at))
            return r;
        if (path.IsEmpty())
            return 6;
        gCFRef first(path);
        if (index != -1)
            (void)SetBackboneData(msgSetActiveLayer, static_cast<gCCmdTarget*>(this), AsValue(&index)); // clamped by the layers
        // The recorded place first, then the same name beside the script.
        gCString folder = ReplayScriptFolder();
        if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
            folder += gCString(u"/");
        gCFRef second(folder + first.FullName());
        for (gCFRef* file : {&first, &second})
        {
            // Without a script folder the second reference is a bare name, which would be looked
            // up in the working directory.
            if (file == &second && folder.IsEmpty())
                break;
            if (!ScriptLayersIsRegularFile(*file))
                continue;
            gCFile stream;
            if (stream.Open(file, 1))
                continue;
            // The test for an image reads from the stream, so it is set back to the start for the
            // importer to see the whole file. If that fails, the next place is tried.
            if (!gCImageIO::IsImage(stream) || stream.SetFilePos(0))
            {
                (void)stream.Close(); // read only: nothing to lose
                continue;
            }
            if (!ui)
                return 0;
            // A new painting is made from the file reference, not from the stream, so the stream
            // is closed first.
            if (index == -1)
            {
                (void)stream.Close(); // read only: nothing to lose
                return ui->ExecuteCommand(kScriptLayersFileImportFromStream, AsValue(file), this, 1);
            }
            // The stream is local to this loop, so the command must be done with it by the time it
            // returns.
            return ui->ExecuteCommand(long(cidLayerImportFromStream), AsValue(static_cast<gCStream*>(&stream)), this,
                                      1);
        }
        if (!ui)
            return 0;
        return ui->ExecuteCommand(index == -1 ? long(cidFileImport) : kScriptLayersImportToLayer, 0, this, 1);
    }
    m_csImportName = TableText(kImportedLayerText);
    if (long at = ReplayField(text, u"Name:"); at >= 0)
        if (long r = ExtractString(m_csImportName, text, at))
            return r;
    const long at = ReplayField(text, u"Image:");
    if (at < 0)
        return 0;
    // Carries the index over to FinishLayerImport, which runs only once the image data has been
    // read.
    m_nPaperLayer = int32_t(index);
    return OpenReplayDataBlock(text, at, gCString(u"Layer Import Image"));
}

// Ends an import whose image was embedded in the script. A layer import passes the stream to the
// UI command; index -1 decodes the image here and makes a painting of it.
long CScriptManager::FinishLayerImport(gCStream& stream)
{
    if (m_nPaperLayer != -1)
    {
        long index = m_nPaperLayer;
        (void)SetBackboneData(msgSetActiveLayer, static_cast<gCCmdTarget*>(this), AsValue(&index)); // clamped
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        return ui ? ui->ExecuteCommand(long(cidLayerImportFromStream), AsValue(&stream), this, 1) : 0;
    }
    gCProgress progress(100, TableText(kImportingImageText), 1);
    CImage image;
    gCImageIO::CParamsForReadImage params;
    // Both values go in as 72. The horizontal one is taken out again after the read, so whatever
    // ReadImage leaves there becomes the resolution of the new painting.
    params.m_nHorizontalResolution = 72;
    params.m_nVerticalResolution = 72;
    if (long r = gCImageIO::ReadImage(stream, &image, &params))
        return r;
    return ReplayImportPainting(image, m_csImportName, float(params.m_nHorizontalResolution), progress);
}
