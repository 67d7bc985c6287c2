/*
 * Keeps the current fill texture as a decoded image beside a temporary file holding its encoded
 * bytes, and carries both through tagged records. Loading copies an image record to the temporary
 * file, decodes it and rebuilds the pyramid; saving prefers the file's bytes and encodes the image
 * only when they cannot be copied. ProcessData hands the texture out, replaces it or writes it. A
 * temporary file maker has to be installed before an image can be set.
 */
#include "CTextureFillManager.h"

#include <memory>
#include <utility>
#include <vector>

#include "CImNavBase.h"
#include "CImage.h"
#include "CImageDecoder.h"
#include "CImageEncoderFace.h"
#include "CMemBlock.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCMemFile.h"
#include "gCStream.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace texturefillmanager
{
// The four-byte tag and eight-byte size that WriteHeader puts out; a record's size counts its
// payload without these.
constexpr int64_t kHeaderBytes = 12;

// Held in a function so that it is built at first use, whatever the order in which other static
// objects start.
CTextureFillManager::TempFileMaker& Maker()
{
    static CTextureFillManager::TempFileMaker maker;
    return maker;
}

long WriteHeader(gCStream& stream, uint32_t tag, int64_t size)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    return stream.WriteInt64(size);
}
} // namespace texturefillmanager

// An empty maker takes the installed one away: CreateTempFileRef then answers 8 and SetImageFile
// fails with it.
void CTextureFillManager::InstallTempFileMaker(TempFileMaker maker)
{
    texturefillmanager::Maker() = std::move(maker);
}

long CTextureFillManager::CreateTempFileRef(gCFRef& ref, const gCString& base)
{
    return texturefillmanager::Maker() ? texturefillmanager::Maker()(ref, base) : 8;
}

// --- CTexture ---

CTextureFillManager::CTexture::~CTexture()
{
    Reset();
}

// The file is deleted while its reference still exists. An image owned by the pool is only
// forgotten, any other is deleted. Both pointers end null, so a second call does nothing.
void CTextureFillManager::CTexture::DropImageAndFile()
{
    if (m_pTempFile)
    {
        (void)gCFileIO::FileDelete(*m_pTempFile);
        delete m_pTempFile;
        m_pTempFile = nullptr;
    }
    if (m_pImage && !m_pImage->IsPoolOwned())
        delete m_pImage;
    m_pImage = nullptr;
}

// The name is cleared here and not in DropImageAndFile, because SetImageFile calls that one too
// and a name record read before the image must survive it.
void CTextureFillManager::CTexture::Reset()
{
    DropImageAndFile();
    m_csTextureName = u"";
}

// Takes everything from the stream's current position to its end. A null stream just leaves the
// texture without image and file.
long CTextureFillManager::CTexture::SetImageFile(gCStream* stream)
{
    DropImageAndFile();
    if (!stream)
        return 0;
    m_pTempFile = new gCFRef();
    if (!m_pTempFile)
        return 24;
    if (long r = CreateTempFileRef(*m_pTempFile, gCString(u"QKTx")))
        return r;
    gCFile file;
    if (long r = file.Open(m_pTempFile, 2))
        return r;
    // Copying to the file moves the stream on, so the start is kept and the same bytes are read
    // again for the decoder.
    const int64_t position = stream->GetFilePos();
    long result = file.WriteStream(stream, 0, UINT64_MAX);
    // Closed even after a failed copy; its code counts only when the copy succeeded, so the first
    // failure is the one reported.
    const long closed = file.Close();
    if (!result)
        result = closed;
    if (result)
        return result;
    m_pImage = new CImage();
    if (!m_pImage)
        return 24;
    if (long r = stream->SetFilePos(position))
        return r;
    // The decoder wants the encoded bytes in one piece.
    const int64_t size = stream->Length() - position;
    if (size <= 0)
        return 16;
    CMemBlock bytes;
    if (!bytes.Resize((unsigned long)size, 0))
        return 5;
    if (long r = stream->ReadBlock(bytes.m_pData, size))
        return r;
    return CImageDecoder::Decode(bytes.m_pData, uint64_t(size), *m_pImage);
}

// The name record is written even when the name is empty; without an image no image record
// follows.
long CTextureFillManager::CTexture::SaveTexture(gCStream& stream)
{
    if (m_csTextureName.IsEmpty())
    {
        if (long r = texturefillmanager::WriteHeader(stream, kNameTag, 0))
            return r;
    }
    else
    {
        // A name of five characters announces 2 * 5 + 6 = 16 bytes. This must agree with what
        // WriteString puts out, since the loader steps to the next record by it.
        if (long r = texturefillmanager::WriteHeader(stream, kNameTag, 2 * int64_t(m_csTextureName.GetLength()) + 6))
            return r;
        if (long r = stream.WriteString(m_csTextureName, 1))
            return r;
    }
    if (!m_pImage)
        return 0;

    const int64_t position = stream.GetFilePos();
    if (m_pTempFile)
    {
        gCFile file;
        if (file.Open(m_pTempFile, 1) == 0)
        {
            const int64_t length = file.GetFileLength();
            // The end position is checked as well as the codes, to catch a short copy: from
            // position 100, a file of 5000 bytes must end at 100 + 12 + 5000 = 5112.
            const bool written = length > 0 && texturefillmanager::WriteHeader(stream, kImageTag, length) == 0 &&
                                 stream.WriteStream(&file, 0, uint64_t(length)) == 0 &&
                                 stream.GetFilePos() == position + texturefillmanager::kHeaderBytes + length;
            (void)file.Close();
            if (written)
                return 0;
        }
        // Back to where the image record began, so that the encoded image takes the place of the
        // failed copy.
        if (long r = stream.SetFilePos(position))
            return r;
    }
    // No copy of the user's file to hand: the decoded image, as PNG.
    gCMemFile encoded;
    if (long r = CImageEncoderFace::Write(encoded, m_pImage, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams))
        return r;
    const int64_t length = encoded.Length();
    if (long r = texturefillmanager::WriteHeader(stream, kImageTag, length))
        return r;
    return stream.WriteStream(&encoded, 0, uint64_t(length));
}

long CTextureFillManager::CTexture::LoadTexture(gCStream& stream, int64_t size)
{
    const int64_t start = stream.GetFilePos();
    const int64_t available = stream.Length() - start;
    // A negative size would pass the length test and never be consumed.
    if (size < 0 || available < size)
        return 16;
    // Done after the size check, so a block with an impossible size leaves the present texture
    // alone.
    Reset();
    int64_t consumed = 0;
    // In a block of 60 bytes, a name record of 16 brings consumed to 28, and the next payload may
    // hold at most 60 - 28 - 12 = 20. A larger one ends the loop, keeping what was read so far.
    while (consumed < size)
    {
        uint32_t tag = 0;
        int64_t recordSize = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(recordSize))
            return r;
        // A record reaching past the block is damage, not data.
        if (recordSize < 0 || recordSize > size - consumed - texturefillmanager::kHeaderBytes)
            break;
        (void)ParseLoadBlock(stream, tag, recordSize);
        // The step follows the record's header, not what the parser read, so an unknown tag or a
        // record that failed is passed over and the next starts in the right place.
        consumed += recordSize + texturefillmanager::kHeaderBytes;
        if (long r = stream.SetFilePos(start + consumed))
            return r;
    }
    return stream.SetFilePos(start + size);
}

long CTextureFillManager::CTexture::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    if (tag == kImageTag)
    {
        // SetImageFile reads to the end of its stream, so the payload gets a stream of its own;
        // otherwise the records behind it would be taken as image data.
        gCMemFile bytes;
        if (long r = bytes.GrowBy(size))
            return r;
        if (size > 0)
        {
            CMemBlock* block = bytes.GetBlock();
            if (!block || !block->m_pData)
                return 5;
            if (long r = stream.ReadBlock(block->m_pData, size))
                return r;
        }
        if (long r = bytes.SetFilePos(0))
            return r;
        return SetImageFile(&bytes);
    }
    if (tag == kNameTag)
    {
        m_csTextureName = u"";
        if (size == 0)
            return 0;
        // UTF-16 up to the first NUL, read within the record only.
        std::vector<unsigned char> raw(static_cast<size_t>(size));
        if (long r = stream.ReadBlock(raw.data(), size))
            return r;
        std::u16string name;
        for (size_t k = 0; k + 1 < raw.size(); k += 2)
        {
            // Low byte first: 0x41 0x00 gives the letter A. The loop's bound leaves out an odd
            // last byte.
            const char16_t unit = char16_t(raw[k] | raw[k + 1] << 8);
            if (unit == 0)
                break;
            name += unit;
        }
        m_csTextureName = name.c_str();
        m_csTextureName.Trim(gCString(u"\t \n\r"));
        return 0;
    }
    return 0;
}

long CTextureFillManager::CTexture::RenderProxy(CImNavBase& nav, int32_t)
{
    if (!nav.m_pImage || !nav.m_pImage->HasPixels() || nav.m_pImage->IsCompressed())
        return 8;
    return 0;
}

// --- CTextureFillManager ---

long CTextureFillManager::SaveCurrentTexture(gCStream& stream)
{
    // Collected in memory first, because the header in front of the records needs their total
    // length. A failure while collecting them leaves the target stream untouched.
    gCMemFile records;
    if (long r = m_CurrentTexture.SaveTexture(records))
        return r;
    const int64_t length = records.Length();
    if (long r = texturefillmanager::WriteHeader(stream, kTextureTag, length))
        return r;
    return stream.WriteStream(&records, 0, uint64_t(length));
}

long CTextureFillManager::LoadCurrentTexture(gCStream& stream, int64_t size)
{
    if (long r = m_CurrentTexture.LoadTexture(stream, size))
        return r;
    // Also run with a null image when the block held none, as the texture was reset before
    // reading.
    return m_Pyramid.BuildPyramid(m_CurrentTexture.m_pImage);
}

long CTextureFillManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    (void)data;
    if (id == msgWritePersistentData)
    {
        gCStream* stream = reinterpret_cast<gCStream*>(value);
        return stream ? SaveCurrentTexture(*stream) : 6;
    }
    if (id != msgFillTexture)
        return 0;
    if (value == 0)
        return 6;
    // The value is the address of a texture pointer: with flag 0 it receives the manager's own
    // texture, which stays owned here; otherwise it names the texture to take over.
    CTexture** variable = reinterpret_cast<CTexture**>(value);
    if (!flag)
    {
        *variable = &m_CurrentTexture;
        return 0;
    }
    CTexture* source = *variable;
    if (!source)
        return 6;
    // Kept for its address only, as Reset may delete the image.
    const CImage* previous = m_CurrentTexture.m_pImage;
    // Setting the texture a get handed out would reset it and lose it: it
    // stays as it is.
    if (source != &m_CurrentTexture)
    {
        m_CurrentTexture.Reset();
        // Image and file change owner: the source is left with null pointers, so its destructor
        // cannot delete what is now in use here. The name is merely copied.
        m_CurrentTexture.m_pImage = std::exchange(source->m_pImage, nullptr);
        m_CurrentTexture.m_pTempFile = std::exchange(source->m_pTempFile, nullptr);
        m_CurrentTexture.m_csTextureName = source->m_csTextureName;
    }
    // Setting the current texture to itself keeps the same image and skips the rebuild; a null
    // image always goes through.
    if (m_CurrentTexture.m_pImage != previous || !m_CurrentTexture.m_pImage)
    {
        if (long r = m_Pyramid.BuildPyramid(m_CurrentTexture.m_pImage))
            return r;
    }
    (void)SetBackboneData(msgFillTextureChanged, this, reinterpret_cast<int64_t>(&m_CurrentTexture));
    // Comes after the takeover, so the script records the texture now in force. Its code becomes
    // the request's answer, while that of the announcement is dropped.
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == CScriptManagerFace::kRecording)
        return script->ScriptFillTexture(m_CurrentTexture);
    return 0;
}
