#pragma once
#include <atomic>
#include <cstdint>

#include "CMemBlockT.h"
#include "CMutex.h"
#include "CPixel.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCPoint.h"
#include "gCRPoint.h"
#include "gCString.h"

class CImage16;
class gCProgress;
class gCStream;
struct CLayerGroupProperties;
struct SDocResize;

// One entry of the document's layer stack. Used as it is for the three group
// kinds (open and closed group headers and the group end marker); layers that
// hold paint cells derive from it.
//
// The stack lies bottom first. A group's end marker lies below its members
// and its header above them, so a bottom-up compositing walk meets the marker
// first (and turns to the group's own row) and the header last (and blends
// that row onto the row below the group). The group fields (depth to group
// visible) are recomputed by the stack after every change and never saved.
//
// Threads: everything but the render pipe is read and changed on the
// interface thread outside rendering. The render pipe gives every compositing
// thread, by its job index n, an entry of its own; a thread touches only its
// entry, and entries never move once made, so a thread reads its own without
// a lock while another one adds entries under m_mtxRenderDest.
class CLayerBase : public gCCmdTarget
{
public:
    // Layer types (m_nLayerType).
    enum ELayerType : int32_t
    {
        kLayerUntyped = -1,
        kLayerPaint = 0,
        kLayerGroupOpen = 1,
        kLayerGroupClosed = 2,
        kLayerGroupEnd = 3,
        kLayerText = 4,
        kLayerSticker = 5,
    };
    // The blend mode of a group whose members composite straight onto what
    // lies below the group.
    static constexpr int32_t kBlendPassThrough = 26;
    static constexpr int32_t kBlendDissolve = 9;

    // What one compositing thread keeps in a group: the row into which the
    // group's members composite, where the group's result goes, and the
    // factor in force below a pass-through group while its members
    // composite. The factor lives here, per thread, because threads compositing
    // different rows enter and leave the same group at different times.
    class CRenderLayerInfo
    {
    public:
        CMemBlockT<CPixel> m_LocalDest;
        CPixel* m_pParentDest = nullptr;
        float m_rParentPassThruOpac = 1.0f;
    };

    // The entries by thread index. Entries are made in place in segments of
    // 1, 2, 4, … entries that never move, so the owner of an entry keeps
    // using it while another thread adds entries. Growing is the caller's to
    // serialise (m_mtxRenderDest); reading needs no lock.
    class CRenderLayerInfoArray
    {
    public:
        CRenderLayerInfoArray() = default;
        CRenderLayerInfoArray(const CRenderLayerInfoArray&) = delete;
        CRenderLayerInfoArray& operator=(const CRenderLayerInfoArray&) = delete;
        ~CRenderLayerInfoArray();

        long GetSize() const { return m_nCount.load(std::memory_order_acquire); }
        // Entry n once it has been made; null otherwise.
        CRenderLayerInfo* At(long n) const;
        // Makes entries up to a count of `count`, each new one with a
        // cleared row of rowWidth pixels and no parent, and only then shows
        // them: 0, or 5 when memory ran out (the whole entries made so far
        // stay).
        [[nodiscard]] long Grow(long count, unsigned long rowWidth);

    private:
        static constexpr int kSegments = 31;
        static int Segment(long n, long& offset);

        std::atomic<CRenderLayerInfo*> m_apSegments[kSegments] = {};
        std::atomic<long> m_nCount{0};
    };

    CLayerBase();
    ~CLayerBase() override;
    CLayerBase(const CLayerBase&) = delete;
    CLayerBase& operator=(const CLayerBase&) = delete;

    // Accepts nothing: 0.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // --- The layer's own operations, in the order derived layers continue ---
    virtual long LayerType() const { return m_nLayerType; }
    virtual void SetLayerType(long type) { m_nLayerType = int32_t(type); }
    // Paint, text and sticker layers.
    virtual long LayerHasPaintMap() const;
    // The base takes the new size.
    [[nodiscard]] virtual long Resize(const SDocResize* resize);
    // The base exchanges its sides.
    [[nodiscard]] virtual long RotateDocument90(long direction);
    // The type and the five group fields; the record's layer index is left.
    virtual void GetLayerGroupProperties(CLayerGroupProperties& properties) const;
    // Stores the five group fields (not the type), then loads the layer's
    // cells when the group is visible and unloads them otherwise; the result
    // of that load or unload.
    [[nodiscard]] virtual long SetLayerGroupProperties(const CLayerGroupProperties& properties);
    virtual long GroupParentIndex() const { return m_nGroupParentIndex; }
    virtual long GroupLayerVisibility() const { return m_fGroupVisible; }
    virtual float GroupLayerOpacity() const { return m_rGroupOpacity; }
    virtual long IsLayerTypeUnfixed() const { return m_fLayerTypeUnfixed; }
    virtual void SetLayerTypeUnfixed(long unfixed) { m_fLayerTypeUnfixed = int32_t(unfixed); }
    // The base holds no paint.
    virtual long IsEmptyLayer() const { return 1; }
    // Setters store without range checks; a layer read from a file has its
    // ranges enforced by the reader.
    virtual void SetLayerOpacity(float opacity) { m_rOpacity = opacity; }
    virtual float LayerOpacity() const { return m_rOpacity; }
    // Stores the flag, then loads the layer's cells when shown and unloads
    // them when hidden, so a hidden paint layer may move its cells to disk;
    // the result of that load or unload.
    [[nodiscard]] virtual long SetLayerVisible(long visible);
    virtual long LayerVisible() const { return m_fVisible; }
    virtual void SetLayerBlendMode(long mode) { m_nBlendMode = int32_t(mode); }
    virtual long LayerBlendMode() const { return m_nBlendMode; }
    virtual void SetLayerName(const gCString& name) { m_csName = name; }
    virtual gCString LayerName() const { return m_csName; }
    virtual void SetLayerBumpBlending(long mode) { m_nBumpBlending = int32_t(mode); }
    virtual long LayerBumpBlending() const { return m_nBumpBlending; }
    virtual void SetLayerPreserveTransparency(long on) { m_fPreserveTransparency = int32_t(on); }
    virtual void SetPreservePixels(long on) { m_fPreservePixels = int32_t(on); }
    virtual void SetPreservePosition(long on) { m_fPreservePosition = int32_t(on); }
    virtual void SetLayerLockAll(long on) { m_fLockAll = int32_t(on); }
    virtual void SetLayerLockAlphaToLayerBelow(long on) { m_fLockAlphaToLayerBelow = int32_t(on); }
    virtual long LayerPreserveTransparency() const { return m_fPreserveTransparency; }
    virtual long PreservePixels() const { return m_fPreservePixels; }
    virtual long PreservePosition() const { return m_fPreservePosition; }
    virtual long LayerLockAll() const { return m_fLockAll; }
    // Any lock that refuses a change of the layer. Lock alpha to layer below
    // only steers where paint may land, so it does not count.
    virtual long LayerLockAny() const;
    virtual long LayerLockAlphaToLayerBelow() const { return m_fLockAlphaToLayerBelow; }
    virtual gCRPoint LayerOrigin() const { return m_ptOrigin; }
    virtual long Width() const { return m_nWidth; }
    virtual long Height() const { return m_nHeight; }
    virtual gCPoint Size() const { return gCPoint(int32_t(Width()), int32_t(Height())); }
    [[nodiscard]] virtual long SetSize(long width, long height);
    // The base has no thumbnail: 0.
    [[nodiscard]] virtual long SetThumbnailSize(long width, long height);
    // 6 for a missing source or one of another type; otherwise the source's
    // size (SetSize's error returned), opacity, visibility, modes and locks;
    // name, origin, group fields and identity stay.
    [[nodiscard]] virtual long Copy(const CLayerBase* source);
    // Whether a press at a point in layer coordinates takes the transform
    // overlay: the base never does (2).
    [[nodiscard]] virtual long HitTransformObject(const gCRPoint& point);
    // Keeps a paper grain in place through a document resize; the base has
    // none.
    virtual void UpdatePaperOffset(const SDocResize* resize, const gCPoint& previousSize);
    // The layer's blocks in a stream, read back with LoadLayerData. The base
    // writes its base block (a, b, mask and progress are its subclasses').
    [[nodiscard]] virtual long SaveLayerData(gCStream* stream, long a, long b, CImage16* mask, gCProgress* progress);
    // Reads records and descends into blocks until `length` bytes are
    // consumed: 0, 16 for a block or header that runs past the bytes left,
    // 17 for a record whose length does, or the error of a record's reader.
    [[nodiscard]] virtual long LoadLayerData(gCStream* stream, int64_t length, gCProgress* progress);
    // The base block in its fixed-size form, which the undo log keeps.
    [[nodiscard]] virtual long PersistLayerPropertyUndoData(gCStream* stream);
    // A plain paint-layer copy for older readers: nothing for the base (0).
    [[nodiscard]] virtual long SaveRedundantLayerDataForQK2(gCStream* stream, long a, long b, gCProgress* progress);

    // --- Render pipe, by compositing thread index n (0 single-threaded) ---
    // The factor a pass-through group saves for thread n while its members
    // composite: 0, or 5 when thread n's entry cannot be made.
    [[nodiscard]] virtual long SetRenderPipeParentPassThruOpac(float opacity, long n);
    // The saved factor; 1 when thread n has no entry.
    virtual float GetRenderPipeParentPassThruOpac(long n);
    // Where the group's result goes for thread n: 0, or 5 when the entry
    // cannot be made.
    [[nodiscard]] virtual long SetRenderPipeParentDest(CPixel* dest, long n);
    // Null when thread n has no entry.
    virtual CPixel* GetRenderPipeParentDest(long n);
    // Thread n's row of at least Width() pixels; null when it cannot be made.
    virtual CPixel* GetRenderPipeLocalDest(long n);
    // One step of a bottom-up compositing walk over `layers` for a group
    // header or end marker, on thread n, at row y over columns x0 .. x1 - 1
    // (the rows hold x1 - x0 pixels, index 0 at x0); b is the walk's
    // per-layer seed term. A marker turns dest to its group's row (or, for a
    // pass-through group, multiplies passOpac); a header blends its row onto
    // the row below the group and turns dest back (or restores passOpac).
    // Other types do nothing. 0; 5 when a group's entry cannot be made (dest
    // and passOpac then stay); 6 for a span longer than the group's rows.
    [[nodiscard]] virtual long CompositeColourNonPaintLayer(long n, const gCArray<CLayerBase*>& layers, long b,
                                                            long x0, long x1, long y, CPixel*& dest,
                                                            float& passOpac);
    // Attaches the transform overlay (a sticker layer to one of its
    // instances); the base: 0, nothing.
    [[nodiscard]] virtual long SetXFormOverlay(long index);
    // Move the layer's cells to and from disk; the base has none: 0.
    [[nodiscard]] virtual long Unload();
    [[nodiscard]] virtual long Load();
    virtual long IsLoaded() const { return 1; }
    // One record of a layer's blocks, its payload of `length` bytes at the
    // stream's position; a reader that consumes more (cell passes) adds what
    // it took. The base reads the base block's records with their ranges
    // enforced and ignores every tag it does not know.
    [[nodiscard]] virtual long ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                                       gCProgress* progress);

    // Makes entries 0 .. n of the render pipe and gives thread n's entry a
    // cleared row of Width() pixels when its row is shorter: 0, 5 when memory
    // ran out (what was made stays), 6 for a negative n. The common case,
    // entry n there and long enough, takes no lock.
    [[nodiscard]] long EnsureRenderDestSize(long n);

    // --- Layer blocks of a stored layer ---
    static constexpr uint32_t kTextDataBlockID = 0xFF003380;
    static constexpr uint32_t kStickerDataBlockID = 0xFF003C80;
    static constexpr uint32_t kPaintBaseBlockID = 0xFF003302;
    static constexpr uint32_t kGroupBaseBlockID = 0xFF003301;
    static constexpr uint32_t kOtherBaseBlockID = 0xFF003481;
    // Names are stored with at most this many units.
    static constexpr long kMaxStoredName = 250;
    // The base block id for the layer's type: groups, text and sticker
    // layers, and paint layers (also any unknown type).
    uint32_t BaseBlockID() const;
    // Writes the base block; the undo form pads the name to one size, so
    // that every property record of the undo log has one length. The stored
    // name is cut to kMaxStoredName units; the layer keeps its whole name.
    // 0, a stream error, or 16 when the bytes written differ from the length
    // computed ahead (a stream in 8-bit text mode).
    [[nodiscard]] long PrivateSaveLayerData(gCStream* stream, long undoForm);
    // The 24 bytes of class-wide thumbnail settings (checker colours and
    // size, background choice, default thumbnail size); not part of a
    // painting. Loading all six marks every thumbnail for a whole redraw.
    [[nodiscard]] static long SaveLayerGlobalData(gCStream* stream);
    [[nodiscard]] static long LoadLayerGlobalData(gCStream* stream);

    // --- Fields, in their stored order ---
    float m_rOpacity = 1.0f;
    int32_t m_fVisible = 1;
    int32_t m_nBlendMode = 0;
    int32_t m_nBumpBlending = 0;
    gCString m_csName;
    int32_t m_nLayerType = kLayerUntyped;
    int32_t m_fPreserveTransparency = 0;
    int32_t m_fPreservePixels = 0;
    int32_t m_fPreservePosition = 0;
    int32_t m_fLockAll = 0;
    int32_t m_fLockAlphaToLayerBelow = 0;
    gCRPoint m_ptOrigin;
    int32_t m_fPaperOffsetKnown = 0;
    int32_t m_nGroupDepth = 0;
    int32_t m_nGroupParentIndex = -1;
    float m_rGroupOpacity = 1.0f;
    int32_t m_fGroupShown = 1;
    int32_t m_fGroupVisible = 1;
    int32_t m_fLayerTypeUnfixed = 0;
    int32_t m_nHeight = 0;
    int32_t m_nWidth = 0;
    CRenderLayerInfoArray m_aRenderLayerInfo;
    CMutex m_mtxRenderDest;
    int32_t m_nLayerUID;

    // --- Class data ---
    // Taken and advanced by every constructor; layers are made on the
    // interface thread only.
    static inline int32_t m_nNextLayerUID = 1;
    static inline CPixel m_pxCheckerA{0xFFF0F0F0u};
    static inline CPixel m_pxCheckerB{0xFFE0E0E0u};
    static inline int32_t m_nCheckerSize = 4;
    static inline int32_t m_eRenderThumbnailAgainst = 2;
    static inline gCPoint m_szDefaultThumbnailSize{0, 0};
    static inline int32_t m_fBackChanged = 0;

protected:
    // While LoadLayerData runs: the stream position where the bytes that
    // the current record may take end (its block's end, or the load's).
    // Readers that consume past their stated payload stay before it.
    int64_t m_nLoadLimit = -1;

private:
    // Thread n's entry with a row of at least Width() pixels; null when it
    // cannot be made.
    CRenderLayerInfo* RenderEntry(long n);
    // The two halves of a group's step.
    [[nodiscard]] long EnterGroup(long n, const gCArray<CLayerBase*>& layers, long x0, long x1, CPixel*& dest,
                                  float& passOpac);
    [[nodiscard]] long LeaveGroup(long n, long b, long x0, long x1, long y, CPixel*& dest, float& passOpac);
};
