#pragma once
#include <cstdint>
#include <memory>

#include "CMemBlockT.h"
#include "CTextFont.h"
#include "gCDictionary.h"
#include "gCResourceObject.h"
#include "gCString.h"

class gCFile;
class gCResourceIndex;

// A font carried in a resource file ('font'): the bytes of a whole font file,
// the platform's font made from them (once, when the font is first used),
// the size last asked for, the line height at that size and an optional
// table of kerning pairs. Fonts are loaded into the application's font pool
// (pool 5) and shared from there by name; the plain-text renderer asks for
// its face on every call.
//
// The platform font is kept at 1.2 times the size asked for; drawing uses a
// copy at exactly the size asked for (DrawingFont), and the line height
// (ascent + descent + leading) is that copy's, so that text is measured as
// tall as it is drawn.
//
// The resource's data is the int32 byte count N and N bytes of the font
// file. A font read with the very bytes of a pooled font shares them and
// copies its platform font: the shipped base font and the colour picker's
// label font are one face in two resource files. Main thread only.
class gCFont : public gCResourceObject
{
public:
    // 'font'.
    static constexpr uint32_t kResourceType = 0x666F6E74;

    // One pair: the kerning between two character codes.
    class CKerning
    {
    public:
        virtual ~CKerning();
        int32_t m_nFirst = 0;
        int32_t m_nSecond = 0;
        int32_t m_nValue = 0;
    };

    gCFont();
    ~gCFont() override;
    gCFont(const gCFont&) = delete;
    gCFont& operator=(const gCFont&) = delete;

    // Called when the application object is made and destroyed; there is
    // nothing to start or stop. 0.
    static long InitializeManager() { return 0; }
    static void ShutDownManager() {}

    // Points `font` at the pooled font of that resource name, loading it
    // from the application's resource file when it is not pooled yet, and
    // makes its platform font when it has none. A face that is in neither
    // gets a substitute instead: the system's "Arial", full name "Arial",
    // pooled under the face's name so that the next use finds it. 0; 5 when
    // no font object can be made; 6 without an application (there is no
    // pool); 24 when a loaded font cannot be found in the pool, or when
    // there is no system font for the substitute or it cannot be pooled
    // (the pointer then null). A font whose bytes the platform cannot read
    // is answered with 0 and stays without a platform font.
    [[nodiscard]] static long UseFont(gCFont*& font, const gCString& face);
    // A new font read from the resource (null file: the application's) and
    // added to the font pool. 0; 5 when no font object can be made; 6
    // without an application; otherwise GetFromRes's code or the pool's. A
    // failure leaves nothing in the pool.
    [[nodiscard]] static long LoadFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static long LoadFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    // The face named by the application's font resource, loaded into the
    // pool on first use; `fallback` where there is no application, no such
    // resource or no name, so that a label never goes without text. An
    // index that knows no such resource is taken at its word, so a missing
    // font costs no scan of the resource file on every repaint.
    static gCString ResourceFaceName(int32_t fontID, const char16_t* fallback);

    // Resets the font, finds the resource (null file, or the application's
    // resource file: that file with its index while the index holds
    // entries) and reads its bytes. 0; 6 for the application's file without
    // an application; the chunk scan's code (22 when not there); an
    // unreadable byte count is reported (23, "Font load size failed.") and
    // its code answered; a negative count or one larger than the rest of the
    // file is reported the same way and answered with 23, before anything
    // is allocated; no memory for the bytes: reported (5, "Not enough memory
    // to load font"), 5; unreadable bytes: reported (23, "Font failed to
    // load from resources."), the read's code. The platform font is made on
    // first use, not here.
    [[nodiscard]] virtual long GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] virtual long GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // Sets the size in points (one point a pixel). The same points and
    // aspect as before change nothing but forget a pixel size. 0; 24 without
    // a platform font.
    [[nodiscard]] long SetFontPointHeight(double points, double aspect);
    // The same in pixels, forgetting a point size.
    [[nodiscard]] long SetFontPixelHeight(long pixels, double aspect);
    // m_rLineHeight from the platform font at the size asked for (the
    // drawing font); 0 without one.
    void CalcFontLineHeight();
    // Releases the bytes, the platform font and the kerning pairs; the size
    // back to none.
    void ResetFontData();
    void ResetBitmapCache() {}

    // The platform font at exactly the size asked for (the pixel height
    // when one is set, else the point height), made when the size changes;
    // null without a platform font. Owned by the font.
    const CTextFont* DrawingFont();

    // Replaces the value of an existing pair or adds a new one in order;
    // nothing when the pair cannot be stored.
    void SetKerning(long first, long second, long value);
    // 0 and the value rounded to the nearest multiple of 64 (halves up) for
    // a pair that exists; 1, the value untouched, for one that does not.
    [[nodiscard]] long GetCustomKerning(long first, long second, long& value) const;
    [[nodiscard]] long GetCustomKerning(void*, long first, long second, long& value) const
    {
        return GetCustomKerning(first, second, value);
    }
    // The table's order: 1 when a's pair comes before b's (by first code,
    // then second), -1 after, 0 equal.
    static long CompareKerning(CKerning* const& a, CKerning* const& b, void*);

    // System fonts and font files are reached through the font service
    // instead: these load nothing. 0, 0 and an empty path.
    static long LoadSystemFont(const gCString&, unsigned long) { return 0; }
    static long LoadFromFile(const gCString&, const gCString&, unsigned long) { return 0; }
    static gCString GetFontPath(const gCString&) { return gCString(); }

    // The font file's bytes, shared with any pooled font read from the same
    // bytes; none before a read.
    const unsigned char* FontBytes() const { return m_pFontData ? m_pFontData->m_pData : nullptr; }
    unsigned long FontByteCount() const { return m_pFontData ? m_pFontData->m_nCount : 0; }

    long m_nPixelHeight = -1;
    double m_rPointHeight = -1.0;
    double m_rAspect = 1.0;
    gCDictionary<CKerning*> m_aKerning;
    std::unique_ptr<CTextFont> m_pFontRef;
    double m_rLineHeight = 0;

    // The face's full name: the platform's for a face made from its bytes,
    // asked of the platform font when first wanted (nothing drawn needs it,
    // and the asking matches the face against the machine's fonts, which
    // took a tenth of the start before the splash), else the name it was
    // given; empty before either.
    const gCString& FullName() const;
    void SetFullName(const gCString& name);

private:
    mutable gCString m_csFullName;
    // Set when a platform font was made from the bytes and its name was not
    // asked for yet.
    mutable bool m_fFullNameDue = false;
    template <class Key> [[nodiscard]] long Read(const Key& key, gCFile* file, gCResourceIndex* index);
    template <class Key>
    [[nodiscard]] static long Load(const Key& key, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] long Resize(double height);
    void MakePlatformFont();
    [[nodiscard]] static long PoolSubstitute(gCFont*& font, const gCString& face);
    [[nodiscard]] long ShareBytes(gCFile* file, unsigned long count, bool& shared);
    const gCFont* PooledTwin() const;

    std::shared_ptr<const CMemBlockT<unsigned char>> m_pFontData;
    std::unique_ptr<CTextFont> m_pDrawingFont;
};
