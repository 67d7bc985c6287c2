/*
 * Fills static maker slots and registers a panel and a command, so that other code can create
 * these objects through their face types. Nothing is created during registration; each lambda does
 * its work when it is called. Objects come from plain new and are handed to the caller.
 */
#include "NetworkLibrary.h"

#include <new>

#include "CTCPAppSocket.h"

// The update client and the news pane.
#include "CQKUTransferManager.h"
#include "CVTLBackbone.h"
#include "CQK3PrefAutoUpdateEntry.h"
#include "CQK3PreferencesPane.h"
#include "CQK3News.h"
#include "CQK3UIManagerFace.h"
// The sharing modules.
#include "CQK3SharingManager.h"
#include "CQK3UIManager.h"

void RegisterNetworkLibrary()
{
    CTCPAppSocketFace::m_pMaker = []() -> CTCPAppSocketFace* { return new CTCPAppSocket; };
    // The result of the preparation is dropped, so a failure is not reported through this slot.
    CTCPAppSocketFace::m_pInitialiseProc = [] { (void)CTCPSocket::InitialiseNetworking(); };
    // The update client and the news pane.
    CVTLBackbone::m_sMakers.m_pfnTransferManager = []() -> CQKUTransferManagerFace* {
        return new CQKUTransferManager;
    };
    CQK3PreferencesPane::m_pfnUpdatePageMaker = []() -> CQK3PreferenceEntry* { return new CQK3PrefAutoUpdateEntry; };
    CQK3UIManagerFace::RegisterPanelMaker(CQK3News::kPanelID, []() -> CQK3PaneFace* { return new CQK3News; });
    CQK3UIManagerFace::RegisterCommandHandler(
        CQK3News::kShowNewsCommand, [](CQK3UIManagerFace& ui, int64_t, gCCmdTarget* target, long) -> long {
            // A command without a target uses the interface manager itself.
            return ui.ShowPanel(CQK3News::kPanelID, 0, target ? target : &ui, 0, 1, nullptr);
        });
    // The sharing modules.
    CQK3UIManager::m_pfnSharingManagerMaker = []() -> CQK3SharingManagerFace* { return new CQK3SharingManager; };
}
