/*
 * Supplies what the toolbox object kinds share: a number for the run, the choice between the
 * user's name and the kind's, matching, pinning and the object record. Pinning is passed to the
 * application's toolbox, and the record's kind-specific part goes through the virtual hooks by way
 * of lambdas.
 */
#include "CQK4ToolboxObject.h"

#include "CQK4Toolbox.h"
#include "ToolboxFile.h"
#include "ToolboxSupport.h"

namespace
{
CQK4Toolbox* ApplicationToolbox()
{
    CQK3UIManagerFace* ui = toolbox::UI();
    // Null when there is no manager under the key or it is of another class; pinning and unpinning
    // then answer 0.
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
    // The slot is tested but not set here: changing it is left to the toolbox.
    return box && m_nPinboardSlot < 0 ? box->PinToBoard(this, -1) : 0;
}

long CQK4ToolboxObject::RemoveFromPinboard()
{
    CQK4Toolbox* box = ApplicationToolbox();
    return box && m_nPinboardSlot >= 0 ? box->UnpinObject(this) : 0;
}

long CQK4ToolboxObject::WritePersistencyData(gCStream* stream, long)
{
    return toolboxfile::WriteObjectData(stream, m_csName, m_nPinboardSlot,
                                        [this](gCStream* data) { return LocalWritePersistencyData(data); });
}

long CQK4ToolboxObject::ReadPersistencyData(gCStream* stream)
{
    return toolboxfile::ReadObjectData(stream, m_csName, m_nPinboardSlot,
                                       [this](long tag, int64_t size, gCStream* data)
                                       { return LocalParsePersistencyBlock(tag, size, data); });
}
