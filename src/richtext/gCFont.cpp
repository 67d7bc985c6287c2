#include "gCFont.h"

#include <cmath>
#include <cstring>
#include <new>

#include "CAppBase.h"
#include "CFontService.h"
#include "gCErrors.h"
#include "gCFile.h"
#include "gCResourceIndex.h"

namespace
{
// The platform font is kept this much larger than the size asked for.
constexpr double kRefScale = 1.2;

CResourcePool* FontPool()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetPool(eResourcePoolFonts) : nullptr;
}

gCFont* Pooled(const gCString& name)
{
    CAppBase* app = CAppBase::m_pApp;
    return app ? dynamic_cast<gCFont*>(app->FindResourceByName(eResourcePoolFonts, name)) : nullptr;
}

} // namespace

gCFont::CKerning::~CKerning() = default;

gCFont::gCFont() : gCResourceObject(kResourceType)
{
    m_aKerning.SetCompareCallback(&CompareKerning, this);
}

gCFont::~gCFont()
{
    ResetFontData();
}

// The system's "Arial" in place of a face that no resource has, pooled
// under the face's name.
long gCFont::PoolSubstitute(gCFont*& font, const gCString& face)
{
    std::unique_ptr<gCFont> substitute(new gCFont);
    if (!substitute)
        return 5;
    const gCString arial(u"Arial");
    substitute->SetFullName(arial);
    substitute->m_pFontRef = CFontService::Current()->MakeSystemFont(arial, CFontService::kDefaultSize);
    if (!substitute->m_pFontRef)
        return 24;
    substitute->m_csName = face;
    if (FontPool()->Add(substitute.get()) != 0)
        return 24;
    font = substitute.release();
    return 0;
}

long gCFont::UseFont(gCFont*& font, const gCString& face)
{
    if (!FontPool())
        return 6;
    gCFont* found = Pooled(face);
    if (!found && LoadFromRes(face, nullptr, nullptr) == 0)
    {
        found = Pooled(face);
        if (!found)
            return 24;
    }
    if (!found)
    {
        font = nullptr;
        return PoolSubstitute(font, face);
    }
    found->MakePlatformFont();
    font = found;
    return 0;
}

void gCFont::MakePlatformFont()
{
    // Made once: the bytes never change while the font is pooled.
    if (m_pFontRef || !FontBytes())
        return;
    // Bytes shared with a pooled font are that font's face: a copy of its
    // platform font spares the platform a second parse of the whole file.
    if (const gCFont* twin = PooledTwin())
    {
        m_pFontRef = twin->m_pFontRef->Copy(CFontService::kDefaultSize);
        if (m_pFontRef)
        {
            // The copy is the twin's face at the twin's size: a name the
            // twin has not asked the platform for yet is asked of the copy
            // only when it is wanted, and is the same.
            if (twin->m_fFullNameDue)
                m_fFullNameDue = true;
            else
                SetFullName(twin->m_csFullName);
            return;
        }
    }
    m_pFontRef =
        CFontService::Current()->MakeFontFromData(FontBytes(), FontByteCount(), CFontService::kDefaultSize);
    if (m_pFontRef)
        m_fFullNameDue = true;
}

const gCString& gCFont::FullName() const
{
    if (m_fFullNameDue && m_pFontRef)
        m_csFullName = m_pFontRef->FullName();
    m_fFullNameDue = false;
    return m_csFullName;
}

void gCFont::SetFullName(const gCString& name)
{
    m_csFullName = name;
    m_fFullNameDue = false;
}

const gCFont* gCFont::PooledTwin() const
{
    CResourcePool* pool = FontPool();
    if (!pool)
        return nullptr;
    for (long k = 0; k < pool->GetSize(); ++k)
    {
        const gCFont* font = dynamic_cast<const gCFont*>(pool->GetResourceAtIndex(k));
        if (font && font != this && font->m_pFontData == m_pFontData && font->m_pFontRef)
            return font;
    }
    return nullptr;
}

// Takes the bytes of a pooled font that holds exactly the `count` bytes at
// the file's position (`shared` true), leaving the file after them as a read
// would; else leaves the file where it was. They are compared a piece at a
// time, so a face read before costs no second copy of the whole file. 0, or
// the code of a seek that could not put the file back.
long gCFont::ShareBytes(gCFile* file, unsigned long count, bool& shared)
{
    shared = false;
    CResourcePool* pool = FontPool();
    const int64_t start = file->GetFilePos();
    if (!pool || count == 0 || start < 0)
        return 0;
    for (long k = 0; k < pool->GetSize(); ++k)
    {
        const gCFont* font = dynamic_cast<const gCFont*>(pool->GetResourceAtIndex(k));
        if (!font || font == this || font->FontByteCount() != count)
            continue;
        if (file->GetFilePos() != start)
            if (long r = file->SetFilePos(start))
                return r;
        unsigned char piece[16384];
        unsigned long done = 0;
        while (done < count)
        {
            const unsigned long n = count - done < sizeof piece ? count - done : sizeof piece;
            if (file->ReadBlock(piece, int64_t(n)) || std::memcmp(piece, font->FontBytes() + done, n) != 0)
                break;
            done += n;
        }
        if (done == count)
        {
            m_pFontData = font->m_pFontData;
            shared = true;
            return 0;
        }
    }
    return file->GetFilePos() != start ? file->SetFilePos(start) : 0;
}

template <class Key> long gCFont::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    CResourcePool* pool = FontPool();
    if (!pool)
        return 6;
    std::unique_ptr<gCFont> font(new gCFont);
    if (!font)
        return 5;
    if (long r = font->GetFromRes(key, file, index))
        return r;
    if (long r = pool->Add(font.get()))
        return r;
    (void)font.release(); // the pool owns it now
    return 0;
}

long gCFont::LoadFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

long gCFont::LoadFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

template <class Key> long gCFont::Read(const Key& key, gCFile* file, gCResourceIndex* index)
{
    ResetFontData();
    if (long r = LocateFromRes(kResourceType, key, file, index, 6))
        return r;
    int32_t count = 0;
    if (long r = file->ReadInt32(count))
    {
        ReportError(23, gCString(u"Font load size failed."));
        return r;
    }
    // The count is checked against what the file holds before anything is
    // allocated for it.
    if (count < 0 || count > file->Length() - file->GetFilePos())
    {
        ReportError(23, gCString(u"Font load size failed."));
        return 23;
    }
    bool shared = false;
    if (long r = ShareBytes(file, static_cast<unsigned long>(count), shared))
    {
        ReportError(23, gCString(u"Font failed to load from resources."));
        return r;
    }
    if (shared)
        return 0;
    auto bytes = std::make_shared<CMemBlockT<unsigned char>>();
    if (!bytes->Resize(static_cast<unsigned long>(count), 0))
    {
        ReportError(5, gCString(u"Not enough memory to load font"));
        return 5;
    }
    if (count > 0)
        if (long r = file->ReadBlock(bytes->m_pData, count))
        {
            ReportError(23, gCString(u"Font failed to load from resources."));
            return r;
        }
    m_pFontData = std::move(bytes);
    return 0;
}

long gCFont::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Read(id, file, index);
}

long gCFont::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Read(name, file, index);
}

long gCFont::Resize(double height)
{
    // Sizes come from stored texts and resources: one that is not a number
    // or beyond any page would give the font service nothing it can draw.
    constexpr double kMostHeight = 100000.0;
    if (!(std::fabs(height) <= kMostHeight))
        return 6;
    if (!m_pFontRef)
        return 24;
    std::unique_ptr<CTextFont> resized = m_pFontRef->Copy(kRefScale * height);
    if (!resized)
        return 24;
    m_pFontRef = std::move(resized);
    return 0;
}

long gCFont::SetFontPointHeight(double points, double aspect)
{
    if (points == m_rPointHeight && aspect == m_rAspect)
    {
        m_nPixelHeight = -1;
        return 0;
    }
    if (long r = Resize(points))
        return r;
    m_rPointHeight = points;
    m_rAspect = aspect;
    m_nPixelHeight = -1;
    CalcFontLineHeight();
    return 0;
}

long gCFont::SetFontPixelHeight(long pixels, double aspect)
{
    if (pixels == m_nPixelHeight && aspect == m_rAspect)
    {
        m_rPointHeight = -1.0;
        return 0;
    }
    if (long r = Resize(double(pixels)))
        return r;
    m_nPixelHeight = pixels;
    m_rAspect = aspect;
    m_rPointHeight = -1.0;
    CalcFontLineHeight();
    return 0;
}

void gCFont::CalcFontLineHeight()
{
    // The lines are drawn at the size asked for, one line height of that
    // font apart; measured at the larger platform font, every text would be
    // sized a fifth taller than it is drawn.
    const CTextFont* drawing = DrawingFont();
    m_rLineHeight = drawing ? drawing->Ascent() + drawing->Descent() + drawing->Leading() : 0;
}

const CTextFont* gCFont::DrawingFont()
{
    if (!m_pFontRef)
        return nullptr;
    const double size = m_nPixelHeight != -1 ? double(m_nPixelHeight) : m_rPointHeight;
    if (!m_pDrawingFont || m_pDrawingFont->Size() != size)
        m_pDrawingFont = m_pFontRef->Copy(size);
    return m_pDrawingFont.get();
}

void gCFont::ResetFontData()
{
    // A name not yet asked for goes with the platform font it would have
    // been asked of.
    m_fFullNameDue = false;
    m_pDrawingFont.reset();
    m_pFontRef.reset();
    m_pFontData.reset();
    m_nPixelHeight = -1;
    m_rPointHeight = -1.0;
    m_rAspect = 1.0;
    for (long k = 0; k < m_aKerning.GetSize(); ++k)
        delete m_aKerning[k];
    m_aKerning.RemoveAll();
}

long gCFont::CompareKerning(CKerning* const& a, CKerning* const& b, void*)
{
    if (a->m_nFirst != b->m_nFirst)
        return a->m_nFirst < b->m_nFirst ? 1 : -1;
    if (a->m_nSecond != b->m_nSecond)
        return a->m_nSecond < b->m_nSecond ? 1 : -1;
    return 0;
}

void gCFont::SetKerning(long first, long second, long value)
{
    CKerning key;
    key.m_nFirst = int32_t(first);
    key.m_nSecond = int32_t(second);
    CKerning* probe = &key;
    const long at = m_aKerning.GetIndexOfElement(probe);
    if (at >= 0)
    {
        m_aKerning[at]->m_nValue = int32_t(value);
        return;
    }
    CKerning* pair = new (std::nothrow) CKerning(key);
    if (!pair)
        return;
    pair->m_nValue = int32_t(value);
    if (m_aKerning.AddKey(pair) != 0)
        delete pair;
}

long gCFont::GetCustomKerning(long first, long second, long& value) const
{
    CKerning key;
    key.m_nFirst = int32_t(first);
    key.m_nSecond = int32_t(second);
    CKerning* probe = &key;
    const long at = m_aKerning.GetIndexOfElement(probe);
    if (at < 0)
        return 1;
    value = long((int64_t(m_aKerning[at]->m_nValue) + 32) & ~int64_t(63));
    return 0;
}

gCString gCFont::ResourceFaceName(int32_t fontID, const char16_t* fallback)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return gCString(fallback);
    auto pooled = [&] { return dynamic_cast<gCFont*>(app->FindResourceByID(eResourcePoolFonts, uint32_t(fontID))); };
    gCFont* font = pooled();
    if (!font && app->GetResourceFile())
    {
        const gCResourceIndex* index = app->GetResourceIndex();
        const bool listed = !index || index->GetEntryCount() == 0 || index->GetLocation(fontID) != -1;
        if (listed && LoadFromRes(fontID, nullptr, nullptr) == 0)
            font = pooled();
    }
    return font && !font->GetName().IsEmpty() ? font->GetName() : gCString(fallback);
}
