#pragma once
#include <cstdint>
#include <vector>

#include "CQK3ProjectIOFace.h"
#include "gCString.h"

class CCanvasFace;
class CLayerBase;
class CLayerManager;
class CStagingCanvas;
class CToolBaseFace;
class gCFRef;
class gCProgress;
class gCStream;
struct CProjectInfo;

// The painting file: a short text header and a flat run of tagged blocks
// {uint32 tag, int64 length, body}. The writer lays down the document,
// picture, colour, view, resolution and tracing blocks itself and asks the
// layers, the base paper, the tools, symmetry, reference panels, stencils and
// the recorded script for theirs; the reader hands every block to its owner,
// or as a backbone request to the backbone. Everything else here opens,
// saves, exports and keeps generations of painting files for the backbone.
//
// Static operations and static state only; the interface thread alone reads
// and writes paintings, and a load is never nested.
class CQK3ProjectIO : public CQK3ProjectIOFace
{
public:
    // --- The header ---
    static constexpr char kHeaderLine[] = "Solvane Design Project file. ";
    // Line 2 of the current format; string 285 of ImmutableStrings holds the
    // same text, which no language may change.
    static constexpr char16_t kProductLine[] = u"Pigmora 2";
    static constexpr uint32_t kProductLineStringID = 285;
    // The first generation's product lines.
    static constexpr char16_t kFirstGenerationLine[] = u"Pigmora";
    static constexpr char16_t kFirstGenerationLineOther[] = u"Vantoril";
    static constexpr uint32_t kFormatVersion = 0x00030000u;
    // Versions up to this are the previous generation of the block format.
    static constexpr uint32_t kLastPreviousVersion = 0x0002FFFFu;

    // --- Block selection flags ---
    static constexpr uint32_t kSelectTools = 0x00000001u;
    static constexpr uint32_t kSelectStickers = 0x00000002u;
    static constexpr uint32_t kSelectColours = 0x00000004u;
    static constexpr uint32_t kSelectView = 0x00000008u;
    static constexpr uint32_t kSelectBasePaper = 0x00000010u;
    static constexpr uint32_t kSelectResolution = 0x00000020u;
    static constexpr uint32_t kSelectLayers = 0x00000040u;
    static constexpr uint32_t kSelectTracing = 0x00000080u;
    static constexpr uint32_t kSelectReferences = 0x00000100u;
    static constexpr uint32_t kSelectStencils = 0x00000200u;
    static constexpr uint32_t kSelectRenderer = 0x00001000u;
    static constexpr uint32_t kSelectToolbox = 0x00002000u;
    static constexpr uint32_t kSelectDocument = 0x01000000u;
    // Exactly this adds the thumbnail, the composite picture, the recording
    // marker and the layers' redundant copies.
    static constexpr uint32_t kFullSave = 0x00FFFFFFu;
    // What scrap reference panels keep: document, base paper and layers.
    static constexpr uint32_t kScrapSelection = 0x01000050u;

    // --- Block tags ---
    enum : uint32_t
    {
        tagDocument = 0xFF003002u,
        tagColour = 0xFF003003u,
        tagCurrentTool = 0xFF003004u,
        tagV1ToolSize = 0xFF003005u,
        tagV1StrokeCount = 0xFF003006u,
        tagV1PaperColour = 0xFF003007u,
        tagV1PaperDepth = 0xFF003008u,
        tagV1PaperShine = 0xFF003009u,
        tagV1PaperReflect = 0xFF00300Au,
        tagV1CellColours = 0xFF00300Bu,
        tagV1CellHeights = 0xFF00300Cu,
        tagV1CellShine = 0xFF00300Du,
        tagV1Ignored = 0xFF00300Eu,
        tagTracingShown = 0xFF00300Fu,
        tagTracingAutoTrace = 0xFF003010u,
        tagTracingPicture = 0xFF003011u,
        tagTracingFitMode = 0xFF003012u,
        tagThumbnail = 0xFF003081u,
        tagTool = 0xFF003082u,
        tagViewScale = 0xFF003083u,
        tagViewRotation = 0xFF003084u,
        tagViewPosition = 0xFF003085u,
        tagPaintLayer = 0xFF003086u,
        tagActiveLayer = 0xFF00308Bu,
        tagMetallic = 0xFF00308Eu,
        tagSwatches = 0xFF00308Fu,
        tagTracingOpacity = 0xFF003090u,
        tagTracingScale = 0xFF003091u,
        tagTracingExtra = 0xFF003092u,
        tagTracingOffset = 0xFF003093u,
        tagResolution = 0xFF003101u,
        tagGroupLayer = 0xFF003301u,
        tagPaintLayerProperties = 0xFF003302u,
        tagTextLayer = 0xFF003380u,
        tagUnits = 0xFF003400u,
        tagRedundantMarker = 0xFF003480u,
        tagOtherLayerProperties = 0xFF003481u,
        tagReference = 0xFF003500u,
        tagScrapReference = 0xFF003580u,
        tagSubCanvasReference = 0xFF0035D0u,
        tagRendererOption = 0xFF003600u,
        tagStencil = 0xFF003800u,
        tagComposite = 0xFF003B00u,
        tagStickerPool = 0xFF003B80u,
        tagStickerLayer = 0xFF003C80u,
        tagBasePaper = 0xFF003E00u,
        tagRealBlending = 0xFF004000u,
        tagMainColourHLS = 0xFF004240u,
        tagSecondaryColourHLS = 0xFF004241u,
        tagScript = 0xFF004280u,
        tagRecordingMarker = 0xFF004285u,
        tagSymmetry = 0xFF004300u,
        tagGradients = 0xFF004380u,
        tagCurrentGradient = 0xFF004383u,
        tagFillTexture = 0xFF004480u,
        tagToolbox = 0xFF004580u,
        tagTracingPath = 0xFF004581u,
    };

    // --- Result codes of the saving and opening operations ---
    static constexpr long kSavedAsPSD = 2;
    // A save the user cancelled in the save dialog.
    static constexpr long kSaveCancelled = 4;

    // A layered PSD importer and exporter, registered by whoever builds
    // them; without one the PSD branches answer 10.
    using PsdImporter = long (*)(gCStream& stream, CCanvasFace& canvas, CProjectInfo& project);
    using PsdExporter = long (*)(gCStream& stream, CCanvasFace& canvas, CProjectInfo& request);
    static inline PsdImporter m_pfnPsdImporter = nullptr;
    static inline PsdExporter m_pfnPsdExporter = nullptr;

    // --- The writer (CQK3ProjectIOWrite.cpp) ---
    // Writes the header and the selected blocks. The third argument is not
    // used. 0, or the first failing write's or owner's code (what was
    // written stays in the stream).
    [[nodiscard]] static long SaveProject(CCanvasFace* canvas, CProjectInfo* project, long unused, gCStream& stream,
                                          uint32_t selection);

    // --- The reader (CQK3ProjectIORead.cpp, CQK3ProjectIOBlocks.cpp) ---
    // The open command: PSD, current and first-generation files. The
    // request names the file and the painting's name. 0; the open's code for
    // a file that cannot be opened; 1 for an unreadable header; 17 for a
    // file that is none of them, or whose document block is refused or
    // missing; 16 for a painting cut short or with a layer that cannot be
    // read, and after a block of another owner that failed (reported as it
    // fails); a failing import's code. PSD and current files are read whole
    // before they replace the open painting, which a failure before that
    // leaves as it was. The current project takes the request's file only
    // after a complete load; a painting replaced part way keeps no file, so
    // that a later save asks for one.
    [[nodiscard]] static long ImportV1Project(CProjectInfo* request);
    // Opens a current-format file into the backbone's canvas: the painting
    // (document, layers, paper) is read whole into a canvas of its own, then
    // replaces the open one, and the file's other blocks go to their owners.
    [[nodiscard]] static long LoadProject(CProjectInfo* request);
    // Whether the file holds a whole painting of the current format, found
    // without touching the painting open now: the header, a document block
    // of a size the reader takes, then blocks that each fit in what remains
    // and end exactly at the file's end. A painting cut short (a write that
    // stopped, a copy that did not finish) ends part way through a block.
    // 0; the open's code for a file that cannot be opened; 1 for an
    // unreadable header; 17 for anything else.
    [[nodiscard]] static long CheckWholePainting(const gCFRef& file);
    // Checks the header of the painting in the stream's next `length` bytes
    // and reads its blocks into the project and the canvas. 0; 17 for
    // another header, a refused document block or a failed block; 1 for an
    // unreadable header; a stream code.
    [[nodiscard]] static long LoadProjectDocumentData(gCStream& stream, int64_t length, const gCString& name,
                                                      CProjectInfo* project, CCanvasFace* canvas);
    // A block that reading a painting whole leaves for the document's owners
    // until the painting has replaced the open one: where its body lies in
    // the file and, for the blocks of a sticker layer (whose sheets arrive
    // with the new painting's pool), the layer kept in the stack for them.
    struct SDeferredBlock
    {
        uint32_t m_nTag = 0;
        int64_t m_nBody = 0;
        int64_t m_nLength = 0;
        CLayerBase* m_pLayer = nullptr;
    };
    // One block whose body of `length` bytes stands at the stream's
    // position. The stream may be read up to the body's end and no further.
    // While a painting is read whole (m_pDeferredBlocks set) the sticker
    // layers' blocks are listed there instead of read.
    [[nodiscard]] static long ParseBlock(gCStream& stream, uint32_t tag, uint64_t length, CProjectInfo* project,
                                         CCanvasFace* canvas, gCProgress& progress);
    // A painting held in a stream (a script's start-up snapshot, a scrap
    // reference) into a given canvas; sizes that scale with the painting
    // are read times `scale`.
    [[nodiscard]] static long LoadProject(gCStream& stream, int64_t length, float scale, CProjectInfo* project,
                                          CCanvasFace* canvas);

    // --- First-generation files (CQK3ProjectIOV1.cpp) ---
    [[nodiscard]] static long ParseV1Block(gCStream& stream, uint32_t tag, uint64_t length);

    // --- Saving, export and generations (CQK3ProjectIOSave.cpp) ---
    // Saves the backbone's painting to the request's file: 0 as a painting
    // file, kSavedAsPSD as PSD, kSaveCancelled when the user cancelled the
    // dialog, else the failure (the old file then stays as it was). The
    // current project takes the request's name and file only once the file
    // is open.
    [[nodiscard]] static long SaveProject(CProjectInfo* request);
    // The composite picture into an image file, asking for one without a
    // target. 0 also when the user cancels.
    [[nodiscard]] static long ExportImage(CCanvasFace* canvas, gCFRef* target);
    // Before the project's file is overwritten: keeps n earlier generations
    // ("_GenA" the most recent). 0 when nothing was to be done, else the
    // last move's result.
    [[nodiscard]] static long GenerationalAdvance(CProjectInfo* project, uint32_t n);
    // The count of generation files beside the project's file into its
    // generation count: 0.
    [[nodiscard]] static long GenerationalGetAvailableCount(CProjectInfo* project);
    // Loading a generation is not available: 10.
    [[nodiscard]] static long GenerationalLoadGeneration(CProjectInfo*) { return 10; }
    // Nothing: this system sets no file-manager icons.
    static void WritePaintFileIcon(const gCFRef&, const void*, long) {}
    // The file beside `file` that holds generation k (1 is "_GenA").
    static gCFRef GenerationFile(const gCFRef& file, long k);

    // --- Shared with the preview reader and the tests ---
    // The project the backbone keeps; null without one.
    static CProjectInfo* CurrentProject();
    // The tool of the backbone's store with that type; null when none.
    static CToolBaseFace* FindToolByType(long type);
    // Tracing scales of the previous generation on today's scale.
    static float ConvertPreviousTracingScale(float stored);

    // --- Reader state ---
    // A block that changes the document was read.
    static inline int32_t m_fLayerDataLoaded = 0;
    // A base paper block was read in this load.
    static inline int32_t m_fBasePaperLoaded = 0;
    // A redundancy marker was read: the next paint-layer block is skipped.
    static inline int32_t m_fNextPaintLayerRedundant = 0;
    // This open has made its new document: a failure from here on leaves a
    // painting that is no longer the one before.
    static inline int32_t m_fDocumentMade = 0;
    // The list of the blocks left for later while a painting file is read
    // whole into a canvas of its own; null otherwise.
    static inline std::vector<SDeferredBlock>* m_pDeferredBlocks = nullptr;

private:
    // The block loop of LoadProjectDocumentData with the progress given,
    // of which the read takes the first `share`. With `deferred`, the
    // painting is read whole into the canvas (a staging canvas): only its
    // own blocks (the document, the layers and their properties, the base
    // paper, the active layer) are read, every other one is listed in
    // `deferred`, and a block that fails or runs past the end fails the
    // read with 16 at once.
    [[nodiscard]] static long ReadBlocks(gCStream& stream, int64_t length, const gCString& name,
                                         CProjectInfo* project, CCanvasFace* canvas, gCProgress& progress,
                                         std::vector<SDeferredBlock>* deferred, double share);
    // The painting read whole into `staged` replaces the open one: the
    // backbone makes a new painting of the record's size and name, and its
    // canvas takes the staged layers and paper. The backbone's failure,
    // the open painting then kept; else 0, or 5 when the coloured paper
    // could not be copied (the painting replaced all the same).
    [[nodiscard]] static long ReplaceDocument(CProjectInfo& incoming, CStagingCanvas& staged, CCanvasFace& canvas);
    // The listed blocks, in the file's order, to their owners and to the
    // canvas's layers; each failure is reported. 0, or 16 after a failure.
    [[nodiscard]] static long ReadDeferredBlocks(gCStream& stream, const std::vector<SDeferredBlock>& deferred,
                                                 const gCString& name, CProjectInfo* project, CCanvasFace* canvas,
                                                 gCProgress& progress);
    // The block loop of a first-generation file after its header.
    [[nodiscard]] static long ImportFirstGeneration(gCStream& file, CProjectInfo& request);
    // Forgets which layers stand for text and sticker layers this reader
    // cannot make.
    static void ResetLayerPlacement();
    // The document block: the name (not used), width and height into the
    // project, then a new document of that size. 17 for a size outside
    // 50 .. 32000; else the creation's result.
    [[nodiscard]] static long ReadDocumentBlock(gCStream& stream, CProjectInfo& project, CCanvasFace* canvas);
};
