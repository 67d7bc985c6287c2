#include "CQK3CanvasPreset.h"

#include <new>
#include <string>
#include <vector>

#include "CAppBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3CanvasPresetManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCStringTable.h"

namespace
{
const gCString kBlanks(u" \t\r\n");

// A copy of the source at the depth of T, or null when there is nothing to
// copy or the copy fails.
template <class T> std::unique_ptr<T> CopyOf(const CImageBase* source)
{
    if (!source || !source->HasPixels() || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return nullptr;
    std::unique_ptr<T> copy(new T);
    if (!copy || copy->SetSize(source->GetWidth(), source->GetHeight()) != 0 || !copy->HasPixels())
        return nullptr;
    if (CStretcher::Blit(copy.get(), const_cast<CImageBase*>(source)) != 0)
        return nullptr;
    return copy;
}

// Decodes the picture at the stream's position, but only one whose header
// tells a size the readers take: a picture is never decoded to learn how
// big it is. 0, or 24.
long ReadCheckedPicture(gCStream& stream, CImageBase& image)
{
    if (!gCImageIO::IsImage(stream))
        return 24;
    int32_t width = 0, height = 0;
    if (gCImageIO::GetImageSize(stream, width, height) != 0 || !gCImageIO::WithinSizeLimit(width, height))
        return 24;
    if (gCImageIO::ReadImage(stream, &image) != 0 || !image.HasPixels() || image.GetWidth() <= 0)
        return 24;
    return 0;
}

template <class T> long ReadPictureFile(const gCFRef* file, std::unique_ptr<T>& read)
{
    read.reset();
    if (!file)
        return 6;
    gCFRef ref(*file);
    if (!ref.Exists())
        return 6;
    gCFile stream;
    if (stream.Open(&ref, 1) != 0)
        return 24;
    std::unique_ptr<T> image(new T);
    if (!image || ReadCheckedPicture(stream, *image) != 0)
        return 24;
    read = std::move(image);
    return 0;
}

// A text payload: UTF-16 units up to a NUL, trimmed of blanks and line ends.
long ReadTextPayload(gCStream& stream, int64_t length, gCString& text)
{
    std::u16string units;
    try
    {
        units.resize(size_t(length / 2));
    }
    catch (const std::exception&)
    {
        return 24;
    }
    if (!units.empty())
        if (long r = stream.ReadBlock(units.data(), int64_t(units.size() * 2)))
            return r;
    text = gCString(units.c_str());
    text.Trim(kBlanks);
    return 0;
}

// Names that could reach outside the grain folders.
bool IsPlainName(const gCString& name)
{
    if (name.IsEmpty() || name.Find(gCString(u"..")) >= 0)
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == u'/' || name[k] == u'\\' || name[k] == u':' || name[k] == 0)
            return false;
    return true;
}

CQK3CanvasPresetManagerFace* PresetManager()
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    return ui ? dynamic_cast<CQK3CanvasPresetManagerFace*>(ui->Manager(CQK3CanvasPresetManagerFace::kManagerKey))
              : nullptr;
}
} // namespace

CQK3CanvasPreset::CQK3CanvasPreset() = default;

CQK3CanvasPreset::CQK3CanvasPreset(const CQK3CanvasPreset& other)
    : m_nVersion(other.m_nVersion), m_ciCanvasInfo(other.m_ciCanvasInfo),
      m_cpColouredPaper(other.m_cpColouredPaper), m_pGrain(CopyOf<CImage8>(other.m_pGrain.get())),
      m_pPattern(CopyOf<CImage>(other.m_pPattern.get()))
{
    PointAtImages();
}

CQK3CanvasPreset& CQK3CanvasPreset::operator=(const CQK3CanvasPreset& other)
{
    if (this == &other)
        return *this;
    m_nVersion = other.m_nVersion;
    m_ciCanvasInfo = other.m_ciCanvasInfo;
    m_cpColouredPaper = other.m_cpColouredPaper;
    m_pGrain = CopyOf<CImage8>(other.m_pGrain.get());
    m_pPattern = CopyOf<CImage>(other.m_pPattern.get());
    PointAtImages();
    return *this;
}

CQK3CanvasPreset::~CQK3CanvasPreset() = default;

void CQK3CanvasPreset::PointAtImages()
{
    m_ciCanvasInfo.m_imPaperTexture = m_pGrain.get();
    m_cpColouredPaper.m_imImage = m_pPattern.get();
    // Only a copy handed on points at a coloured paper, and then at this
    // preset's own: a pointer kept here would outlive the record it named.
    m_ciCanvasInfo.m_pColouredPaper = nullptr;
}

void CQK3CanvasPreset::DropGrain()
{
    m_ciCanvasInfo.m_imPaperTexture = nullptr;
    m_pGrain.reset();
}

void CQK3CanvasPreset::DropPattern()
{
    m_cpColouredPaper.m_imImage = nullptr;
    m_pPattern.reset();
}

CCanvasInfo& CQK3CanvasPreset::CanvasInfo()
{
    m_ciCanvasInfo.m_imPaperTexture = m_pGrain.get();
    return m_ciCanvasInfo;
}

CColouredPaperInfo& CQK3CanvasPreset::ColouredPaperInfo()
{
    m_cpColouredPaper.m_imImage = m_pPattern.get();
    return m_cpColouredPaper;
}

CCanvasInfo CQK3CanvasPreset::AttachedCanvasInfo()
{
    CCanvasInfo info = CanvasInfo();
    info.m_pColouredPaper = &ColouredPaperInfo();
    return info;
}

gCString CQK3CanvasPreset::HeaderText()
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(kHeaderTextID, 0);
            if (!(text.GetLength() > 0 && text[0] == u'%'))
                return text;
        }
    return gCString();
}

// --- Filling ---

long CQK3CanvasPreset::InitialiseFromPreset(const CQK3CanvasPreset* preset)
{
    if (!preset)
        return 6;
    if (preset != this)
        *this = *preset;
    return 0;
}

long CQK3CanvasPreset::InitialiseFromCanvasInfo(const CCanvasInfo* info, const CColouredPaperInfo* paper)
{
    if (!info)
        return 6;
    // The copies come first: the records given may be this preset's own.
    std::unique_ptr<CImage8> grain = CopyOf<CImage8>(info->m_imPaperTexture);
    const CColouredPaperInfo& given = paper ? *paper : CColouredPaperInfo::m_cpDefaultColouredPaper;
    std::unique_ptr<CImage> pattern = CopyOf<CImage>(given.m_imImage);
    m_ciCanvasInfo = *info;
    m_cpColouredPaper = given;
    m_pGrain = std::move(grain);
    m_pPattern = std::move(pattern);
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::InitialiseFromPresetFile(const gCFRef* file)
{
    if (!file)
        return 6;
    gCFRef ref(*file);
    if (!ref.Exists())
        return 6;
    gCFile stream;
    if (stream.Open(&ref, 1) != 0)
        return 16;
    return InitialiseFromPresetFile(&stream, ref.Reference());
}

long CQK3CanvasPreset::InitialiseFromPresetFile(gCStream* stream, const gCString& name)
{
    if (!stream)
        return 6;
    if (!FileIsCanvasPreset(stream))
        return 16;
    m_ciCanvasInfo = CCanvasInfo();
    m_cpColouredPaper = CColouredPaperInfo::m_cpDefaultColouredPaper;
    // A pattern of an earlier read never survives into this one.
    DropGrain();
    DropPattern();
    if (long r = ReadPersistencyData(stream))
        return r;
    if (!name.IsEmpty())
        m_ciCanvasInfo.m_csPresetName = name;
    return 0;
}

long CQK3CanvasPreset::LoadPreset(gCStream* stream)
{
    DropGrain();
    DropPattern();
    return ReadPersistencyData(stream);
}

// --- Reading ---

bool CQK3CanvasPreset::FileIsCanvasPreset(gCStream* stream)
{
    if (!stream)
        return false;
    const gCString header = HeaderText();
    if (stream->Rewind() != 0)
        return false;
    gCString read;
    const long r = stream->ReadString(read);
    (void)stream->Rewind(); // the caller reads from the start again
    if (r != 0 || header.IsEmpty())
        return false;
    read.Trim(kBlanks);
    return read == header;
}

long CQK3CanvasPreset::ReadPersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    m_ciCanvasInfo = CCanvasInfo();
    DropGrain();
    PointAtImages();
    if (long r = stream->Rewind())
        return r;
    gCString read;
    if (long r = stream->ReadString(read))
        return r;
    read.Trim(kBlanks);
    const gCString header = HeaderText();
    if (header.IsEmpty() || read != header)
        return 6;
    m_fGrainAsked = false;
    const long r = ReadRecords(*stream);
    PointAtImages();
    if (r)
        return r;
    // No grain is a plain paper; a grain that was asked for and could not
    // be had is a damaged preset.
    return m_fGrainAsked && !m_pGrain ? 24 : 0;
}

long CQK3CanvasPreset::ReadRecords(gCStream& stream)
{
    const int64_t end = stream.Length();
    while (stream.GetFilePos() < end)
    {
        const int64_t at = stream.GetFilePos();
        int32_t tag = 0;
        int64_t length = 0;
        if (long r = stream.ReadInt32(tag))
            return r;
        if (long r = stream.ReadInt64(length))
            return r;
        if (length <= 0 || length > end - (at + 12))
            return 17;
        if (long r = ParseBlock(&stream, tag, length))
            return r;
        // Whatever the payload's reader took, the next record starts here.
        if (long r = stream.SetFilePos(at + 12 + length))
            return r;
    }
    return 0;
}

long CQK3CanvasPreset::ParseBlock(gCStream* stream, int32_t tag, int64_t length)
{
    if (!stream)
        return 6;
    switch (tag)
    {
    case tagGrainImage:
    case tagPatternImage:
        return ParseImageBlock(*stream, tag, length);
    case tagName:
    case tagGrainName:
    case tagPresetReference:
    {
        gCString text;
        if (long r = ReadTextPayload(*stream, length, text))
            return r;
        if (tag == tagPresetReference)
            m_ciCanvasInfo.m_csPresetName = text;
        else if (tag == tagGrainName)
        {
            m_fGrainAsked = true;
            return InitialiseGrainImageByName(text);
        }
        return 0;
    }
    default:
        break;
    }
    if (tag < tagVersion || tag > tagPresetReference)
        return 0;
    // A number too short for its value is left alone.
    if (length < 4)
        return 0;
    int32_t whole = 0;
    float real = 0;
    switch (tag)
    {
    case tagVersion:
        if (long r = stream->ReadInt32(whole))
            return r;
        m_nVersion = whole;
        return 0;
    case tagPaperColour:
    {
        uint32_t colour = 0;
        if (long r = stream->ReadUint32(colour))
            return r;
        m_ciCanvasInfo.m_pxPaperColour = CPixel(colour);
        return 0;
    }
    case tagPaperOpacity:
        if (long r = stream->ReadInt32(whole))
            return r;
        m_ciCanvasInfo.m_nPaperOpacity = whole;
        return 0;
    case tagRelief:
        if (long r = stream->ReadFlag(whole))
            return r;
        m_ciCanvasInfo.m_fRenderRelief = whole;
        return 0;
    default:
        break;
    }
    if (long r = stream->ReadReal(real))
        return r;
    switch (tag)
    {
    case tagGrainScale:
        m_ciCanvasInfo.m_rPaperTextureScale = real;
        break;
    case tagGrainDepth:
        m_ciCanvasInfo.m_rPaperTextureDepth = real;
        break;
    case tagShine:
        m_ciCanvasInfo.m_rPaperShine = real;
        break;
    case tagReflect:
        m_ciCanvasInfo.m_rPaperReflect = real;
        break;
    case tagPatternScale:
        m_cpColouredPaper.m_rScale = real;
        break;
    case tagPatternOpacity:
        m_cpColouredPaper.m_rOpacity = real;
        break;
    default: // record 6 is read as a real and goes nowhere
        break;
    }
    return 0;
}

long CQK3CanvasPreset::ParseImageBlock(gCStream& stream, int32_t tag, int64_t length)
{
    const bool grain = tag == tagGrainImage;
    if (grain)
        m_fGrainAsked = true;
    const int64_t at = stream.GetFilePos();
    if (length < 0 || at < 0 || length > stream.Length() - at)
        return 16;
    if (length > INT32_MAX)
        return 24;
    gCMemFile bytes;
    {
        std::vector<unsigned char> buffer;
        try
        {
            buffer.resize(size_t(length));
        }
        catch (const std::exception&)
        {
            return 24;
        }
        if (stream.ReadBlock(buffer.data(), length) != 0)
            return 24;
        if (bytes.WriteBlock(buffer.data(), length) != 0 || bytes.Rewind() != 0)
            return 24;
    }
    // The old image goes whatever happens: a damaged record leaves none.
    if (grain)
    {
        DropGrain();
        std::unique_ptr<CImage8> image(new CImage8);
        if (!image || ReadCheckedPicture(bytes, *image) != 0)
            return 24;
        m_pGrain = std::move(image);
    }
    else
    {
        DropPattern();
        std::unique_ptr<CImage> image(new CImage);
        if (!image || ReadCheckedPicture(bytes, *image) != 0)
            return 24;
        m_pPattern = std::move(image);
    }
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::InitialiseGrainImageByName(const gCString& name)
{
    if (m_pGrain)
        return 0;
    if (!IsPlainName(name))
        return 0;
    if (CAppBase::m_pApp && CAppBase::m_pApp->GetResourceFile())
        if (std::unique_ptr<CImage8> found{CImage8::CreateFromRes(name, nullptr, nullptr)})
        {
            m_pGrain = std::move(found);
            PointAtImages();
            return 0;
        }
    CQK3CanvasPresetManagerFace* presets = PresetManager();
    gCFRef file;
    if (!presets || presets->FindGrainFile(name, file) != 0)
        return 0;
    std::unique_ptr<CImage8> read;
    const long r = ReadPictureFile(&file, read);
    m_pGrain = std::move(read);
    PointAtImages();
    return r ? 24 : 0;
}

// --- Images ---

long CQK3CanvasPreset::SetGrainImage(gCStream* stream)
{
    DropGrain();
    if (!stream)
        return 24;
    std::unique_ptr<CImage8> image(new CImage8);
    if (!image || ReadCheckedPicture(*stream, *image) != 0)
        return 24;
    m_pGrain = std::move(image);
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::SetGrainImage(const gCFRef* file)
{
    if (!file || !gCFRef(*file).Exists())
        return 6;
    std::unique_ptr<CImage8> read;
    if (long r = ReadPictureFile(file, read))
        return r;
    m_pGrain = std::move(read);
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::SetGrainImage(const CImage8* image)
{
    if (!image)
        return 0;
    std::unique_ptr<CImage8> copy = CopyOf<CImage8>(image);
    m_pGrain = std::move(copy);
    PointAtImages();
    return m_pGrain ? 0 : 24;
}

long CQK3CanvasPreset::SetPatternImage(gCStream* stream)
{
    DropPattern();
    if (!stream)
        return 24;
    std::unique_ptr<CImage> image(new CImage);
    if (!image || ReadCheckedPicture(*stream, *image) != 0)
        return 24;
    m_pPattern = std::move(image);
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::SetPatternImage(const gCFRef* file)
{
    if (!file || !gCFRef(*file).Exists())
        return 6;
    std::unique_ptr<CImage> read;
    if (long r = ReadPictureFile(file, read))
        return r;
    m_pPattern = std::move(read);
    PointAtImages();
    return 0;
}

long CQK3CanvasPreset::SetPatternImage(const CImage8* image)
{
    if (!image)
        return 0;
    m_pPattern = CopyOf<CImage>(image);
    PointAtImages();
    return m_pPattern ? 0 : 24;
}

long CQK3CanvasPreset::SetPatternImage(const CImage* image)
{
    if (!image)
        return 0;
    m_pPattern = CopyOf<CImage>(image);
    PointAtImages();
    return m_pPattern ? 0 : 24;
}

// --- Writing ---

namespace
{
// The image as PNG into a record of its own; an image that does not encode
// is left out.
long WriteImageRecord(gCStream* stream, int32_t tag, CImageBase* image)
{
    gCMemFile png;
    if (gCImageIO::WriteImage(png, image, gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams) != 0 ||
        png.Length() <= 0 || !png.GetBlock() || !png.GetBlock()->m_pData)
        return 0;
    return gCPersistencyUtils::WritePersistencyBlock(stream, tag, png.GetBlock()->m_pData, png.Length());
}
} // namespace

long CQK3CanvasPreset::WritePersistencyData(gCStream* stream, const CCanvasInfo* info,
                                            const CColouredPaperInfo* paper)
{
    if (!stream || !info || !paper)
        return 6;
    if (long r = stream->Rewind())
        return r;
    const gCString header = HeaderText();
    if (header.IsEmpty())
        return 24;
    if (long r = stream->WriteString(header, 1))
        return r;
    using U = gCPersistencyUtils;
    if (long r = U::WritePersistencyData(stream, tagVersion, int32_t(kVersion)))
        return r;
    if (long r = U::WritePersistencyData(stream, tagPaperColour, uint32_t(info->m_pxPaperColour)))
        return r;
    if (long r = U::WritePersistencyData(stream, tagPaperOpacity, int32_t(info->m_nPaperOpacity)))
        return r;
    if (long r = U::WritePersistencyData(stream, tagGrainScale, info->m_rPaperTextureScale))
        return r;
    if (long r = U::WritePersistencyData(stream, tagUnused, int32_t(0)))
        return r;
    if (long r = U::WritePersistencyData(stream, tagGrainDepth, info->m_rPaperTextureDepth))
        return r;
    if (long r = U::WritePersistencyData(stream, tagShine, info->m_rPaperShine))
        return r;
    if (long r = U::WritePersistencyData(stream, tagReflect, info->m_rPaperReflect))
        return r;
    if (info->m_imPaperTexture)
        if (long r = WriteImageRecord(stream, tagGrainImage, info->m_imPaperTexture))
            return r;
    if (paper->m_imImage)
        if (long r = WriteImageRecord(stream, tagPatternImage, paper->m_imImage))
            return r;
    if (long r = U::WritePersistencyData(stream, tagPatternScale, paper->m_rScale))
        return r;
    if (long r = U::WritePersistencyData(stream, tagPatternOpacity, paper->m_rOpacity))
        return r;
    if (long r = U::WritePersistencyData(stream, tagRelief, int32_t(info->m_fRenderRelief)))
        return r;
    return U::WritePersistencyData(stream, tagPresetReference, info->m_csPresetName);
}

long CQK3CanvasPreset::CreatePreset(const gCFRef& file)
{
    gCFRef ref(file);
    gCFile stream;
    if (long r = stream.OpenToReplace(&ref, 2))
        return r;
    const long r = WritePersistencyData(&stream, &CanvasInfo(), &ColouredPaperInfo());
    if (r)
    {
        (void)stream.Discard(); // the old file stays as it was
        return r;
    }
    return stream.Close();
}
