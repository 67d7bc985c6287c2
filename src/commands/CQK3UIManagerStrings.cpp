#include "CAppBase.h"
#include "CQK3UIManager.h"
#include "CVTLApp.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFRelative.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace strings
{
gCString AppText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCStringTable::ErrorText();
}

bool IsMissing(const gCString& text)
{
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
}

// A file name read from a data file names a file directly inside its folder:
// no separator of either form (':' is one in relative names), no "..", no
// NUL.
bool StaysInFolder(const gCString& name)
{
    return !name.IsEmpty() && gCFileIO::IsLegalPath(name) && name.Find(gCString(u":")) < 0 &&
           name.Find(gCString(u"..")) < 0;
}
} // namespace strings

long CQK3UIManager::SetupFailure(uint32_t text, long code)
{
    ReportError(24, strings::AppText(text));
    return code;
}

long CQK3UIManager::SetupCommandIDStrings()
{
    if (long r = LoadCommandNames())
        return r;
    return OpenMenuFile();
}

long CQK3UIManager::LoadCommandNames()
{
    const gCString name = strings::AppText(kCommandNamesFileText);
    if (strings::IsMissing(name) || !strings::StaysInFolder(name))
        return SetupFailure(kCommandNamesFailedText, 6);
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    gCFolderRef folder;
    if (!app || app->GetCurrentPigmoraLanguageFolder(&folder))
        return SetupFailure(kCommandNamesFailedText, 24);
    gCFRef ref;
    gCFile file;
    if (folder.GetFileRef(name, ref) || !ref.Exists() || file.Open(&ref, 1))
        return SetupFailure(kCommandNamesFailedText, 16);
    std::unique_ptr<gCStringTable> table(gCStringTable::CreateFromRes(&file, 0));
    (void)file.Close(); // read only: nothing to lose
    if (!table)
        return SetupFailure(kCommandNamesFailedText, 24);
    m_pCommandStrings = std::move(table);
    return 0;
}

long CQK3UIManager::OpenMenuFile()
{
    const gCString name = strings::AppText(kMenuFileText);
    if (strings::IsMissing(name) || !strings::StaysInFolder(name))
        return SetupFailure(kMenusFailedText, 6);
    gCString path(u"Resources:");
    path += name;
    gCFRelative ref(path, 0);
    if (m_fileMenus.Open(&ref, 1))
        return SetupFailure(kMenusFailedText, 16);
    // The menus are found by scanning without an index.
    m_pMenuIndex = std::make_unique<gCResourceIndex>();
    if (m_pMenuIndex->SetupIndex(&m_fileMenus))
        m_pMenuIndex.reset();
    return 0;
}

gCString CQK3UIManager::GetLocalisedStringForCommandID(long id)
{
    if (!m_pCommandStrings)
        return gCString();
    const gCString text = m_pCommandStrings->GetString(uint32_t(id), 0);
    return strings::IsMissing(text) ? gCString() : text;
}
