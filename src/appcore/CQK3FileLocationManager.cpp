/*
 * Sets up and tears down the manager, looks up its texts and makes the product's private folders.
 * SetupManager turns the constant format table into the type records that the dialogs later list
 * by index, then restores the remembered folders and save types, so it has to run before a dialog
 * is opened. ProcessData hands those memories to the stream that a write message carries. The text
 * and folder functions are static and use no manager state; the texts come through the global
 * application object.
 */
#include "CQK3FileLocationManager.h"

#include "CAppBase.h"
#include "CQK3FileExportType.h"
#include "CQK3FileLocation.h"
#include "MessageIds.h"
#include "eFileType.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCStream.h"
#include "gCStringTable.h"

namespace
{
// The kinds' own file formats, in record order: the type number, the texts
// of the display name and of the extension list, and the Mac type code.
struct SFileType
{
    int32_t nType;
    uint32_t nNameText;
    uint32_t nExtensionText;
    // Four characters and the literal's closing NUL.
    char sMacType[5];
};

// The dialogs pick rows by position, not by type number, so a row moved or inserted here shifts
// what they offer. Gradients, for example, take two rows from index 12, types 39 and 40, and start
// on 40.
constexpr SFileType kFileTypes[CQK3FileLocationManager::kFileTypeCount] = {
    {27, 0xB2D0600Au, 210, "VTPJ"},    {28, 0xB2D0600Bu, 211, "VTSW"},
    {30, 0xB2D0600Du, 213, "VTCP"},    {33, 0xB2D06011u, 283, "VTSC"},
    {29, 0xB2D0600Cu, 212, "VTSK"},    {31, 0xB2D0600Eu, 214, "VTSP"},
    {32, 0xB2D0600Fu, 218, "VTSC"},    {34, 0xB2D0602Du, 287, "8BBR"},
    {35, 0xB2D0602Eu, 289, "QK3P"},    {36, 0xB2D0602Fu, 290, "TEXT"},
    {37, 0xB2D06030u, 291, "QKPT"},    {38, 0xB2D0605Cu, 292, "QK3S"},
    {39, 0xB2D060A2u, 150154, "QKGR"}, {40, 0xB2D060A3u, 150155, "QKGR"},
    {41, 0xB2D060B6u, 150160, "????"}, {42, 0xB2D060F9u, 150168, "QKST"},
};

// A private folder as found (empty without a home), made when missing.
long MadePrivate(gCFolderRef& found, gCFolderRef& folder)
{
    if (found.Reference().IsEmpty())
        return 24;
    if (!CQK3FileLocationManager::IsExistingFolder(found) && gCFileIO::MakeFolder(found) != 0)
        return 24;
    // Assigned only on success, so a failed call leaves the caller's folder as it was.
    folder = found;
    return 0;
}
} // namespace

CQK3FileLocationManager::CQK3FileLocationManager() = default;

CQK3FileLocationManager::~CQK3FileLocationManager()
{
    // The arrays hold plain pointers, so the records are deleted before the arrays are emptied.
    for (long k = 0; k < m_aFileLocations.GetSize(); ++k)
        delete m_aFileLocations[k];
    m_aFileLocations.RemoveAll();
    for (long k = 0; k < m_aExportTypes.GetSize(); ++k)
        delete m_aExportTypes[k];
    m_aExportTypes.RemoveAll();
}

gCString CQK3FileLocationManager::Text(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCStringTable::ErrorText();
}

bool CQK3FileLocationManager::IsNoText(const gCString& text)
{
    // The length is tested first, so a text of one "%" is never indexed past its end and counts as
    // a text.
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

long CQK3FileLocationManager::SetupManager()
{
    for (int k = 0; k < kFileTypeCount; ++k)
    {
        const SFileType& type = kFileTypes[k];
        gCFTypeList::sCustomFileType& record = m_aFileTypes[k];
        record.m_nID = type.nType;
        record.m_csName = Text(type.nNameText, 0);
        record.m_csPCType = Text(type.nExtensionText, 0);
        record.m_csMime = gCString();
        record.m_nMacType = MakeMacType(type.sMacType);
        record.m_fWritable = 1;
    }
    // The type records are already filled here, so they stay usable when this returns 24.
    return ReadPersistencyData() ? 24 : 0;
}

long CQK3FileLocationManager::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    // Another object's failure to write must not stop the others: the
    // broadcast goes on whatever happens here.
    if (id == msgWritePersistentData && value)
        (void)WritePersistencyData(reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)));
    return 0;
}

long CQK3FileLocationManager::GetPigmoraPrefsFolder(gCFolderRef& folder)
{
    gCFolderRef found;
    (void)gCFileIO::GetOSUserPrefsFolder(&found); // always 0
    // With no failure code to go by, the empty path tested in MadePrivate is what reveals a
    // missing home.
    return MadePrivate(found, folder);
}

long CQK3FileLocationManager::GetPigmoraPrefsFolder(gCFolderRef* folder)
{
    return folder ? GetPigmoraPrefsFolder(*folder) : 6;
}

long CQK3FileLocationManager::GetPigmoraAppDataFolder(gCFolderRef& folder)
{
    gCFolderRef found;
    if (gCFileIO::GetOSUserApplicationSupportFolder(&found))
        return 24;
    return MadePrivate(found, folder);
}

long CQK3FileLocationManager::GetPigmoraAppDataFolder(gCFolderRef* folder)
{
    return folder ? GetPigmoraAppDataFolder(*folder) : 6;
}
