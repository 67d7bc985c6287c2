#include "NetworkLibrary.h"

#include <new>

#include "CTCPAppSocket.h"

// The update client and the news pane.
#include "CQKUTransferManager.h"
#include "CVTLBackbone.h"
#include "CQK3PrefAutoUpdateEntry.h"
#include "CQK3PreferencesPane.h"
// The sharing modules.
#include "CQK3SharingManager.h"
#include "CQK3UIManager.h"

void RegisterNetworkLibrary()
{
    CTCPAppSocketFace::m_pMaker = []() -> CTCPAppSocketFace* { return new CTCPAppSocket; };
    CTCPAppSocketFace::m_pInitialiseProc = [] { (void)CTCPSocket::InitialiseNetworking(); };
    // The update client and the news pane.
    CVTLBackbone::m_sMakers.m_pfnTransferManager = []() -> CQKUTransferManagerFace* {
        return new CQKUTransferManager;
    };
    CQK3PreferencesPane::m_pfnUpdatePageMaker = []() -> CQK3PreferenceEntry* { return new CQK3PrefAutoUpdateEntry; };
    // The sharing modules.
    CQK3UIManager::m_pfnSharingManagerMaker = []() -> CQK3SharingManagerFace* { return new CQK3SharingManager; };
}
