#include "CQK4ToolboxObject.h"

#include "CQK4Toolbox.h"
#include "ToolboxRecords.h"
#include "ToolboxSupport.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
CQK4Toolbox* ApplicationToolbox()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    return ui ? dynamic_cast<CQK4Toolbox*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
}
} // namespace

CQK4ToolboxObject::CQK4ToolboxObject() : m_nUID(m_nNextUserObjectUID++)
{
}

gCString CQK4ToolboxObject::ObjectName()
{
    return m_csName.IsEmpty() ? LocalObjectName() : m_csName;
}

bool CQK4ToolboxObject::Matches(CQK4ToolboxObject* other)
{
    return other && other->m_nType == m_nType && LocalMatches(other);
}

long CQK4ToolboxObject::PinToPinboard()
{
    CQK4Toolbox* box = ApplicationToolbox();
    return box && m_nPinboardSlot < 0 ? box->PinToBoard(this, -1) : 0;
}

long CQK4ToolboxObject::RemoveFromPinboard()
{
    CQK4Toolbox* box = ApplicationToolbox();
    return box && m_nPinboardSlot >= 0 ? box->UnpinObject(this) : 0;
}

long CQK4ToolboxObject::WritePersistencyData(gCStream* stream, long)
{
    if (!stream)
        return 6;
    gCMemFile data;
    if (!m_csName.IsEmpty())
        if (const long r = gCPersistencyUtils::WritePersistencyData(&data, kTagName, m_csName))
            return r;
    if (const long r = gCPersistencyUtils::WritePersistencyData(&data, kTagSlot, m_nPinboardSlot))
        return r;
    if (const long r = LocalWritePersistencyData(&data))
        return r;
    return toolboxrecords::WriteBody(stream, kTagData, data);
}

long CQK4ToolboxObject::ReadPersistencyData(gCStream* stream)
{
    if (!stream)
        return 6;
    while (!stream->FileEnd())
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(stream, tag, size))
            return 2;
        const int64_t end = stream->GetFilePos() + size;
        long r = 0;
        if (tag == kTagSlot)
        {
            int32_t slot = -1;
            r = size < 4 ? 2 : stream->ReadInt32(slot);
            if (!r)
                m_nPinboardSlot = slot < 0 ? -1 : slot;
        }
        else if (tag == kTagName)
            r = toolboxrecords::ReadText(stream, size, m_csName);
        else
            r = LocalParsePersistencyBlock(tag, size, stream);
        if (r)
            return r;
        if (const long moved = stream->SetFilePos(end))
            return moved;
    }
    return 0;
}
