/*
 * Loads one text from a resource. LocateFromRes finds it by id or name, then SetFromResData reads
 * one string there. The static creators do this on a new object, which goes to the caller or is
 * deleted on failure.
 */
#include "CText.h"

#include "gCErrors.h"
#include "gCFile.h"

namespace
{
template <class Key> CText* Create(const Key& key, gCFile* file, gCResourceIndex* index)
{
    CText* text = new CText;
    if (text && text->GetFromRes(key, file, index) != 0)
    {
        delete text;
        return nullptr;
    }
    return text;
}
} // namespace

CText::CText() : gCResourceObject(kResourceType) {}

CText::~CText() = default;

long CText::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    if (long r = LocateFromRes(kResourceType, id, file, index, 6))
        return r;
    return SetFromResData(file);
}

long CText::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    if (long r = LocateFromRes(kResourceType, name, file, index, 6))
        return r;
    return SetFromResData(file);
}

long CText::SetFromResData(gCFile* file)
{
    gCString text;
    // A null file counts as a read error, 17, and is reported like one.
    const long r = file ? file->ReadString(text) : 17;
    if (r)
    {
        ReportError(23, gCString(u"Error reading CText string."));
        return r;
    }
    // Replaced only after a good read, so a failure keeps the old text.
    m_csText = std::move(text);
    return 0;
}

CText* CText::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Create(id, file, index);
}

CText* CText::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Create(name, file, index);
}
