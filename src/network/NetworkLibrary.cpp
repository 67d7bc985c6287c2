#include "NetworkLibrary.h"

#include <new>

#include "CTCPAppSocket.h"

// The update client and the news pane.
#include "CQKUTransferManager.h"
#include "CVTLBackbone.h"

void RegisterNetworkLibrary()
{
    CTCPAppSocketFace::m_pMaker = []() -> CTCPAppSocketFace* { return new CTCPAppSocket; };
    CTCPAppSocketFace::m_pInitialiseProc = [] { (void)CTCPSocket::InitialiseNetworking(); };
    // The update client and the news pane.
    CVTLBackbone::m_sMakers.m_pfnTransferManager = []() -> CQKUTransferManagerFace* {
        return new CQKUTransferManager;
    };
}
