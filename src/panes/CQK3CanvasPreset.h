#pragma once
#include <cstdint>
#include <memory>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "gCString.h"

class CImage;
class CImage8;
class CImageBase;
class gCFRef;
class gCStream;

// A paper for a painting: the canvas settings, the coloured paper that goes
// with them, and the grain and pattern images they use, which the preset
// owns. The new-painting pane keeps one for the painting it will make, the
// canvas picker and the canvas preset manager hand theirs over, and the
// manager keeps one as the default canvas. Copying a preset copies its
// images, so a copy never depends on the preset it came from.
//
// The two records point at the preset's own images while they are in it;
// every operation that replaces an image points them again, and the
// non-const accessors point them once more before handing them out.
//
// The canvas preset file: the header line (string-table text 282, UTF-16
// with CR LF), then records {int32 tag, int64 length, payload}:
//   0 version (2), 1 a name (ignored), 2 a grain's file name, 3 paper colour,
//   4 paper opacity, 5 grain scale, 6 unused (0), 7 grain depth, 8 shine,
//   9 reflection, 10 the grain as 8-bit PNG, 11 the pattern as 32-bit PNG,
//   12 pattern scale, 13 pattern opacity, 14 the relief switch, 15 the
//   preset reference (the file the settings came from).
// Records 10 and 11 are written only for images there are; 1 and 2 never.
// Unknown tags are stepped over by their length. Written into a memory
// stream, the same records are the default canvas kept in the settings.
class CQK3CanvasPreset
{
public:
    static constexpr uint32_t kHeaderTextID = 282;
    static constexpr int32_t kVersion = 2;
    enum : int32_t
    {
        tagVersion = 0,
        tagName = 1,
        tagGrainName = 2,
        tagPaperColour = 3,
        tagPaperOpacity = 4,
        tagGrainScale = 5,
        tagUnused = 6,
        tagGrainDepth = 7,
        tagShine = 8,
        tagReflect = 9,
        tagGrainImage = 10,
        tagPatternImage = 11,
        tagPatternScale = 12,
        tagPatternOpacity = 13,
        tagRelief = 14,
        tagPresetReference = 15,
    };

    CQK3CanvasPreset();
    CQK3CanvasPreset(const CQK3CanvasPreset& other);
    CQK3CanvasPreset& operator=(const CQK3CanvasPreset& other);
    ~CQK3CanvasPreset();

    CCanvasInfo& CanvasInfo();
    const CCanvasInfo& CanvasInfo() const { return m_ciCanvasInfo; }
    CColouredPaperInfo& ColouredPaperInfo();
    const CColouredPaperInfo& ColouredPaperInfo() const { return m_cpColouredPaper; }
    CImage8* GrainImage() const { return m_pGrain.get(); }
    CImage* PatternImage() const { return m_pPattern.get(); }
    // The version record 0 gave; -1 until a file was read.
    int32_t Version() const { return m_nVersion; }

    // Takes another preset's paper with copies of its images: 6 for none,
    // else 0.
    [[nodiscard]] long InitialiseFromPreset(const CQK3CanvasPreset* preset);
    // Takes the canvas settings and the coloured paper (the default one for
    // none) with copies of their images: 6 without canvas settings, else 0.
    // An image that cannot be copied leaves the preset without it.
    [[nodiscard]] long InitialiseFromCanvasInfo(const CCanvasInfo* info, const CColouredPaperInfo* paper);
    // Reads a canvas preset file; its path becomes the preset reference.
    // 0; 6 for no reference or a missing file; 16 when it does not open or
    // is no canvas preset; or the reader's code.
    [[nodiscard]] long InitialiseFromPresetFile(const gCFRef* file);
    // The same from a stream, the name (when not empty) becoming the preset
    // reference. Whatever the preset held goes first, images included.
    // 0; 6 without a stream; 16 when the stream is no canvas preset; or the
    // reader's code.
    [[nodiscard]] long InitialiseFromPresetFile(gCStream* stream, const gCString& name);
    // Whether the stream starts with the header line; it is rewound either
    // way. Letter case counts.
    static bool FileIsCanvasPreset(gCStream* stream);
    // Reads the header and the records into fresh canvas settings (the
    // coloured paper keeps what the records do not replace). 0; 6 for no
    // stream or another header; 17 for a record length that is not positive
    // or runs past the end; 16 for an image record past the end; 24 for an
    // image record that cannot be held or decoded, or a grain that was
    // named and cannot be found; a read's code. A preset without a grain is
    // no failure: its paper simply has none.
    [[nodiscard]] long ReadPersistencyData(gCStream* stream);
    // One record's payload of `length` bytes at the stream's position. 0
    // (also for tags it does not know); 6 for no stream.
    [[nodiscard]] long ParseBlock(gCStream* stream, int32_t tag, int64_t length);
    // The grain record 2 names: an 8-bit image resource of that name, else
    // a file of that name in the paper grain collection. Names holding '/',
    // "..", or NUL are never looked up. Nothing when the preset has a grain
    // already. 0; 24 when a file was found and cannot be read.
    [[nodiscard]] long InitialiseGrainImageByName(const gCString& name);
    // The header and the records of the settings. 0; 6 for a missing
    // argument; 24 when the string table lacks the header text; the first
    // failing write's code. An image that cannot be encoded is left out.
    [[nodiscard]] static long WritePersistencyData(gCStream* stream, const CCanvasInfo* info,
                                                   const CColouredPaperInfo* paper);
    // Writes this preset as the file; the old file is replaced only once
    // the new one is complete. 0 or the failing step's code.
    [[nodiscard]] long CreatePreset(const gCFRef& file);
    // Drops both images and reads the stream as ReadPersistencyData does.
    [[nodiscard]] long LoadPreset(gCStream* stream);

    // The grain from a picture in the stream or file (any format the image
    // readers take), or a copy of an image. 0; 6 for no reference or a
    // missing file; 24 when the picture cannot be read (no grain then). No
    // image given changes nothing (0).
    [[nodiscard]] long SetGrainImage(gCStream* stream);
    [[nodiscard]] long SetGrainImage(const gCFRef* file);
    [[nodiscard]] long SetGrainImage(const CImage8* image);
    // The same for the coloured paper's pattern, kept at 32 bits.
    [[nodiscard]] long SetPatternImage(gCStream* stream);
    [[nodiscard]] long SetPatternImage(const gCFRef* file);
    [[nodiscard]] long SetPatternImage(const CImage8* image);
    [[nodiscard]] long SetPatternImage(const CImage* image);

    // The settings with this preset's coloured paper attached, for handing
    // on (valid while the preset lives and keeps its images).
    CCanvasInfo AttachedCanvasInfo();

    // The header line's text; empty when the string table lacks it.
    static gCString HeaderText();

private:
    void PointAtImages();
    void DropGrain();
    void DropPattern();
    [[nodiscard]] long ParseImageBlock(gCStream& stream, int32_t tag, int64_t length);
    [[nodiscard]] long ReadRecords(gCStream& stream);

    int32_t m_nVersion = -1;
    CCanvasInfo m_ciCanvasInfo;
    CColouredPaperInfo m_cpColouredPaper;
    std::unique_ptr<CImage8> m_pGrain;
    std::unique_ptr<CImage> m_pPattern;
    // While reading: a record named or carried a grain.
    bool m_fGrainAsked = false;
};
