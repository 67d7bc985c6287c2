#pragma once
#include <cstdint>

// What the application's networking registry tells about one connection: its
// id and the peer's address word, as the socket holds it.
struct CNetInfo
{
    int32_t m_nID = 0;
    uint32_t m_nAddress = 0;
};
