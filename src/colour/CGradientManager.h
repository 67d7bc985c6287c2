#pragma once
#include <cstdint>
#include <memory>

#include "C3RPoint.h"
#include "CGradientManagerFace.h"
#include "gCArray.h"
#include "gCDictionary.h"
#include "gCString.h"

class CImage;
class CImNav;
class CQK3ResourceCategory;
class CQK3ResourceCollection;
class gCFRef;
class gCFile;
class gCStream;

// The backbone's keeper of the user's gradients: the current gradient (the
// one the fill tool spreads and the gradient editor shows), the open
// painting's list, the list kept in the preferences and the collection of
// gradient files. It reads and writes the gradient records of the
// preferences and painting files and imports gradient files, its own and
// the image editor's.
//
// Interface thread only, but for PointAt, ActualColour and RenderProxy of a
// gradient that does not change meanwhile.
class CGradientManager : public CGradientManagerFace
{
public:
    // --- The gradient and its points ---

    // The head both point kinds share. A plain record, copied by value.
    struct CQKGradientPointBase
    {
        float m_rPosition = 0.0f;
        // Where between the previous point and this one the value halfway
        // between the two is reached; 0.5 is the centre.
        float m_rMidpoint = 0.5f;
        uint32_t m_nID = 0;
        // 0 colour point, 1 alpha point.
        int32_t m_nKind = 0;
    };

    // A colour point: its own colour, or one of the user's two current
    // colours, which it then follows.
    struct CQKGradientPoint : CQKGradientPointBase
    {
        static constexpr int32_t kOwnColour = 0;
        static constexpr int32_t kMainColour = 1;
        static constexpr int32_t kSecondaryColour = 2;

        // What the point stands for; the stored colour is kept but not
        // consulted for a point that follows a current colour.
        int32_t m_nColourSource = kMainColour;
        C3RPoint m_Colour;

        CQKGradientPoint() { m_nKind = 0; }

        // -1 when b lies before a, 1 after, 0 at the same position.
        static long CompareProc(const CQKGradientPoint& a, const CQKGradientPoint& b, void* user);
        // The colour the point shows now.
        C3RPoint ActualColour() const;
        // Each channel held to 0..1.
        void SetColour(const C3RPoint& colour);

        // The point's records; LoadData reads those of a payload of `size`
        // bytes at the stream's position (16 when the stream is shorter, 17
        // for a record that runs past the payload) and leaves the stream at
        // its end.
        [[nodiscard]] long SaveData(gCStream& stream) const;
        [[nodiscard]] long LoadData(gCStream& stream, int64_t size);
        long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);
    };

    struct CQKAlphaPoint : CQKGradientPointBase
    {
        float m_rOpacity = 1.0f;

        CQKAlphaPoint() { m_nKind = 1; }

        static long CompareProc(const CQKAlphaPoint& a, const CQKAlphaPoint& b, void* user);
        [[nodiscard]] long SaveData(gCStream& stream) const;
        [[nodiscard]] long LoadData(gCStream& stream, int64_t size);
        long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);
    };

    // A colour with its alpha, each 0..1.
    struct SRGBA
    {
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
        float m_rAlpha = 0.0f;
    };

    // The user's current colours as a gradient resolves them; fetched from
    // the backbone the first time a point needs one.
    class CCurrentColours
    {
    public:
        const C3RPoint& Main() { return Fetch(), m_Main; }
        const C3RPoint& Secondary() { return Fetch(), m_Secondary; }
        C3RPoint Resolve(const CQKGradientPoint& point)
        {
            if (point.m_nColourSource == CQKGradientPoint::kOwnColour)
                return point.m_Colour;
            return point.m_nColourSource == CQKGradientPoint::kSecondaryColour ? Secondary()
                                                                               : Main();
        }

    private:
        void Fetch();
        bool m_fFetched = false;
        C3RPoint m_Main, m_Secondary;
    };

    // The user's gradient: colour and alpha points on positions 0..1, each
    // list sorted by position (points may share one: a hard edge), and a
    // smoothness that bends the transitions. It is evaluated straight from
    // its points; it keeps no table.
    class CQKGradient
    {
    public:
        static constexpr uint32_t kNameTag = 0xFF004384u;
        static constexpr uint32_t kSmoothnessTag = 0xFF004385u;
        static constexpr uint32_t kColourCountTag = 0xFF0043A0u;
        static constexpr uint32_t kColourPointTag = 0xFF0043A1u;
        static constexpr uint32_t kAlphaCountTag = 0xFF0043C0u;
        static constexpr uint32_t kAlphaPointTag = 0xFF0043C1u;
        static constexpr int32_t kHeaderItem = 100;
        static constexpr int32_t kVersionItem = 101;
        static constexpr int32_t kPreviewItem = 102;
        static constexpr int32_t kBlockItem = 103;
        static constexpr int32_t kFileVersion = 1;
        static constexpr int32_t kPreviewWidth = 230;
        static constexpr int32_t kPreviewHeight = 40;
        static const char16_t* const kHeaderText;

        CQKGradient();
        CQKGradient(const CQKGradient& other);
        CQKGradient& operator=(const CQKGradient& other);
        ~CQKGradient() = default;
        // 0, or 5 when a list cannot be copied (the lists are then empty).
        [[nodiscard]] long Copy(const CQKGradient& other);

        void Reset();
        // Numbers the colour points 0, 1, 2 … in list order and the alpha
        // points on from there; the seed is left after the last.
        void SetUniqueIDs();
        CQKGradientPoint* ColourPointWithID(uint32_t id);
        CQKAlphaPoint* AlphaPointWithID(uint32_t id);
        CQKGradientPointBase* PointWithID(uint32_t id);
        long ColourPointIndexWithID(uint32_t id) const;
        long AlphaPointIndexWithID(uint32_t id) const;
        // 0, 5 out of memory, or 2 (nothing changed) for an unknown id.
        [[nodiscard]] long MoveGradientPointWithID(uint32_t id, float position);
        [[nodiscard]] long MoveAlphaPointWithID(uint32_t id, float position);
        long DeleteGradientPointWithID(uint32_t id);
        long DeleteAlphaPointWithID(uint32_t id);
        // Inserted in position order, every value held to 0..1.
        [[nodiscard]] long AddColourPoint(const CQKGradientPoint& point);
        [[nodiscard]] long AddAlphaPoint(const CQKAlphaPoint& point);

        // The colour at a position (held to 0..1; `reversed` reads 1 - x).
        SRGBA PointAt(float position, long reversed) const;
        SRGBA PointAt(float position, long reversed, CCurrentColours& colours) const;
        // The gradient as a strip over a checkerboard into a locked 32-bit
        // navigator, one evaluation per position along it. 8 for a
        // navigator without locked pixels, 5 for an empty one; else 0.
        // keepAlpha leaves the target's alpha bytes as they were.
        [[nodiscard]] long RenderProxy(CImNav& target, long reversed, long horizontal,
                                       long keepAlpha) const;

        // --- The gradient block and the gradient file ---
        [[nodiscard]] long SaveGradient(gCStream& stream) const;
        // Replaces the gradient by the block of `size` bytes at the
        // stream's position. 16 when the stream holds fewer bytes; 17 when
        // a record runs past the block or the points held differ from the
        // counts the block declared; the stream is left at the block's end.
        [[nodiscard]] long LoadGradient(gCStream& stream, int64_t size);
        long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size, uint32_t& colourCount,
                            uint32_t& alphaCount);
        // The whole file from the stream's start. 6 for a null stream, 16
        // when the header or the version cannot be written; else the
        // writer's code.
        [[nodiscard]] long ExportToQKGrad(gCStream* stream) const;
        // A file from the stream's position. 6 for a null stream, a wrong
        // header, or a block before the header or of another version; 16
        // when the header or version cannot be read; 17 for an item that
        // runs past the file; 24 when the block cannot be held; else
        // LoadGradient's code. A file without a block changes nothing.
        [[nodiscard]] long InitialiseFromQKGrad(gCStream* stream);
        // 0, 6 (no argument, no header, no preview), 16, 17 or 24.
        [[nodiscard]] static long GetPreviewFromQKGrad(gCStream* stream, CImage* image);
        // 1 when the stream holds a gradient file; the stream is rewound.
        static long IsQKGrad(gCStream* stream);

        gCString m_csName;
        float m_rSmoothness = 1.0f;
        gCDictionary<CQKGradientPoint> m_aColourPoints;
        gCDictionary<CQKAlphaPoint> m_aAlphaPoints;
    };

    // --- The manager ---

    static constexpr uint32_t kListTag = 0xFF004380u;
    static constexpr uint32_t kListEntryTag = 0xFF004382u;
    static constexpr uint32_t kCurrentTag = 0xFF004383u;
    static constexpr long kFileKind = 0xFF00411A;
    static constexpr int32_t kCollectionPersistencyID = int32_t(0xFF003708u);
    static constexpr int64_t kMaxEntrySize = 10000;
    // The texts: the own file's extension, the user folder's name, and the
    // failures of importing the image editor's files and our own.
    static constexpr uint32_t kExtensionText = 150154;
    static constexpr uint32_t kUserFolderText = 150156;
    static constexpr uint32_t kImportFailedText = 0xB2D05EF1;
    static constexpr uint32_t kOwnFileFailedText = 0xB2D05EF2;

    // Hands out point ids; shared by every gradient.
    static inline uint32_t m_nUniqueIDSeed = 0;

    CGradientManager();
    ~CGradientManager() override;
    void Reset();

    // The collection of gradient files: 0, 24 when it cannot be made, or
    // the folder look-up's or the collection's failure (it is then gone).
    [[nodiscard]] long Initialise() override;
    static long IsObjectValid(gCFile* file, CQK3ResourceCategory* category);
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    [[nodiscard]] long SaveGradients(gCStream& stream, long global) override;
    [[nodiscard]] long SaveCurrentGradient(gCStream& stream) override;
    // The payload of a list record: 17 for a bad size, count or entry (the
    // entries before it are loaded); else 0.
    [[nodiscard]] long LoadGradients(gCStream& stream, int64_t size, long global) override;
    [[nodiscard]] long LoadCurrentGradient(gCStream& stream, int64_t size) override;
    // The gradient files' collection reads its folders again; nothing while
    // it is not set up. 0.
    long RescanGradientFiles() override;
    [[nodiscard]] long SetLocalGradient(const gCArray<CQKGradient>& gradients, long append);
    [[nodiscard]] long SetGlobalGradient(const gCArray<CQKGradient>& gradients, long append);
    // Reads an image editor's gradient file (asking for one when null) into
    // the target, or else onto the end of the global list, whose first new
    // gradient becomes current. A cancelled dialog is 0; a failure to read
    // is shown to the user and answered.
    long ImportGradient(gCFRef* file, gCArray<CQKGradient>* target);
    // The image editor's gradient file from the stream's position, added to
    // the list in file order: 0, 5, 16, 17 or a stream error; what was read
    // before a failure stays in the list.
    [[nodiscard]] static long ReadGradient(gCStream& stream, gCArray<CQKGradient>& list);
    // Reads one of our own gradient files and lends its gradient to the
    // target (msgGradientsChosen, flag 1, the sender as data). A file that
    // cannot be opened or read is told to the user; 0 either way.
    static long DeliverGradientFile(gCFRef& file, gCCmdTarget* target, gCCmdTarget* sender);

    CQKGradient& CurrentGradient() { return m_Current; }
    gCArray<CQKGradient>& LocalGradients();
    gCArray<CQKGradient>& GlobalGradients();
    CQK3ResourceCollection* Collection() const { return m_pCollection.get(); }

private:
    // Makes the gradient current, tells the backbone and, while a script
    // records, records it.
    long SetCurrent(const CQKGradient& gradient);
    void ReadPersistedRecords();

    CQKGradient m_Current;
    // The two lists, held apart: an array of gradients can only be made
    // once the gradient is known to move as raw bytes, below.
    struct SLists;
    std::unique_ptr<SLists> m_pLists;
    std::unique_ptr<CQK3ResourceCollection> m_pCollection;
};

// The dictionaries keep no address of their own, and their compare
// procedures take no user data, so a gradient moves as raw bytes.
template <> struct gCRelocatable<CGradientManager::CQKGradient> : std::true_type
{
};
