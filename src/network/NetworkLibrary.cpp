#include "NetworkLibrary.h"

#include "CTCPAppSocket.h"

void RegisterNetworkLibrary()
{
    CTCPAppSocketFace::m_pMaker = []() -> CTCPAppSocketFace* { return new CTCPAppSocket; };
    CTCPAppSocketFace::m_pInitialiseProc = [] { (void)CTCPSocket::InitialiseNetworking(); };
}
