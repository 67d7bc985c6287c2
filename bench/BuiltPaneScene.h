#pragma once
// The setting a pane bench builds a shipped pane in: the application with
// the resources and English texts built beside the program, a UI manager
// with its panel states and menus, and a 1000 × 700 window whose backdrop
// holds the parent the pane goes into. `m_fReady` says whether all of it
// came up.
#include <memory>
#include <string>

#include "CBackdrop.h"
#include "CFakeMenuManager.h"
#include "CFakeUIManager.h"
#include "CNativePath.h"
#include "CQK3PanelStateManager.h"
#include "CQtImageCodecService.h"
#include "CScopedService.h"
#include "CVTLApp.h"
#include "CWidgetConstructor.h"
#include "CWindowDouble.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

namespace benchpane
{
// The application with the built resources and texts.
class CBenchApp : public CVTLApp
{
public:
    void Use(gCFile* file, gCResourceIndex* index, gCStringTable* strings)
    {
        m_pfileResource = file;
        m_pResourceIndex = index;
        m_pStringTable = strings;
    }
    ~CBenchApp() override { Use(nullptr, nullptr, nullptr); }
};

inline bool Open(const std::string& path, gCFile& file)
{
    gCString text;
    if (!CNativePath::ToString(path.data(), path.size(), text))
        return false;
    gCFRef ref(text);
    return file.Open(&ref, 1) == 0;
}

struct SBuiltPaneScene
{
    SBuiltPaneScene()
    {
        if (CWidgetConstructor::RegisterWidgetKinds() || textwidgets::RegisterWidgetKinds())
            return;
        const std::string built = PIGMORA_BUILT_RESOURCES;
        gCFile strings;
        if (!Open(built + "/system.grf", file) || index.SetupIndex(&file) ||
            !Open(built + "/Languages/EN/Pigmora.gsf", strings) || table.GetFromRes(&strings))
            return;
        (void)strings.Close();
        app.Use(&file, &index, &table);
        app.m_pUIManager = &ui;
        ui.m_pMenuManager = &menus;
        ui.AdoptManager(CQK3PanelStateManager::kManagerKey, std::make_unique<CQK3PanelStateManager>());
        window = new CWindowDouble;
        window->m_rcClientArea = gCRect(0, 0, 1000, 700);
        backdrop = new CBackdrop;
        window->AttachBackdrop(backdrop, 0);
        CAppBase::m_pMainWnd = window;
        (void)backdrop->SetSize(1000, 700, 0);
        backdrop->CreationComplete();
        parent = new CWidget;
        (void)parent->SetVisibility(1, 0);
        (void)parent->SetSize(1000, 700, 0);
        (void)backdrop->AddChild(parent, 0);
        m_fReady = true;
    }
    // The scene that built a pane lets it go first.
    ~SBuiltPaneScene()
    {
        ui.DeleteRemovedPanels();
        CAppBase::m_pMainWnd = nullptr;
        delete window;
        (void)file.Close();
    }

    // A pane of the given class made in the window and shown as a click on
    // its menu item would show it; none when either step fails.
    template <class TPane>
    std::unique_ptr<TPane> BuildShown(gCCmdTarget* owner)
    {
        auto pane = std::make_unique<TPane>();
        if (pane->SetupRoot(owner, parent, 0) || pane->PrepareForShow(0, 0, 0))
            return nullptr;
        return pane;
    }

    CQtImageCodecService codecs;
    CScopedService<CImageCodecService> installCodecs{&codecs};
    CBenchApp app;
    CFakeUIManager ui;
    CScopedUIModule module{&ui};
    CFakeMenuManager menus;
    gCFile file;
    gCResourceIndex index;
    gCStringTable table;
    CWindowDouble* window = nullptr;
    CBackdrop* backdrop = nullptr;
    CWidget* parent = nullptr;
    bool m_fReady = false;
};
} // namespace benchpane
