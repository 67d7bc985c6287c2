#pragma once
// What the painting file's writer, reader and savers share: request values,
// the flag a painting-file operation holds, and the byte budget of a stream.
#include <cstdint>

#include "CAppBase.h"
#include "CImage.h"
#include "CQK3ProjectIO.h"
#include "gCStringTable.h"
#include "gCCmdTarget.h"
#include "gCImageIO.h"
#include "gCMemFile.h"
#include "gCStream.h"

namespace ProjectIO
{
// The sides of a painting the reader makes.
constexpr int32_t kMinDocumentSide = 50;
constexpr int32_t kMaxDocumentSide = 32000;

// The 64-bit value of a request that carries an address.
template <class T> int64_t At(T* address)
{
    return int64_t(reinterpret_cast<intptr_t>(address));
}

// Requests to the registered backbone and interface modules; 0 when none
// is registered.
inline long SetBackboneDataStatic(uint32_t id, const void* data, int64_t value)
{
    return gCCmdTarget::SetBackboneDataStatic(id, data, value);
}
inline long GetBackboneDataStatic(uint32_t id, const void* data, int64_t value)
{
    return gCCmdTarget::GetBackboneDataStatic(id, data, value);
}
inline long SetUIDataStatic(uint32_t id, const void* data, int64_t value)
{
    return gCCmdTarget::SetUIDataStatic(id, data, value);
}

// A request to the backbone or the interface, whichever module is there.
inline long ToBackbone(uint32_t id, const void* data, int64_t value, long set)
{
    return set ? gCCmdTarget::SetBackboneDataStatic(id, data, value)
               : gCCmdTarget::GetBackboneDataStatic(id, data, value);
}
inline long ToInterface(uint32_t id, const void* data, int64_t value, long set)
{
    return set ? gCCmdTarget::SetUIDataStatic(id, data, value) : gCCmdTarget::GetUIDataStatic(id, data, value);
}

// A text of the application's string table; empty when there is none.
inline gCString TableText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, 0);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString();
}

// Bytes from the position to the stream's end; never negative.
inline int64_t Remaining(gCStream& stream)
{
    const int64_t left = stream.Length() - stream.GetFilePos();
    return left > 0 ? left : 0;
}

// A picture block's body of `length` bytes, copied out of the stream and
// decoded from the copy into the image: 0 or the read's or decode's code.
inline long ReadPictureBlock(gCStream& stream, uint64_t length, CImage& image,
                             gCImageIO::CParamsForReadImage* params = nullptr)
{
    gCMemFile body;
    if (long r = body.SetLength(length))
        return r;
    if (long r = stream.ReadBlock(body.GetBlock()->m_pData, int64_t(length)))
        return r;
    (void)body.Rewind(); // a memory file always rewinds
    return gCImageIO::ReadImage(body, image, params);
}

// Sets CQK3ProjectIO::m_fProjectFileIOActive for a scope and gives back the
// value it had however the scope ends.
class CActiveScope
{
public:
    CActiveScope() : m_fPrevious(CQK3ProjectIO::m_fProjectFileIOActive) { CQK3ProjectIO::m_fProjectFileIOActive = 1; }
    ~CActiveScope() { CQK3ProjectIO::m_fProjectFileIOActive = m_fPrevious; }
    CActiveScope(const CActiveScope&) = delete;
    CActiveScope& operator=(const CActiveScope&) = delete;

private:
    int32_t m_fPrevious;
};
} // namespace ProjectIO
