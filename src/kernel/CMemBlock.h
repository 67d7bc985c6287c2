#pragma once
#include "CMemBlockT.h"

// A block of bytes: the storage of memory files and the buffer of encoded
// images, sounds and clipboard data.
class CMemBlock : public CMemBlockT<unsigned char>
{
public:
    CMemBlock() = default;
    ~CMemBlock() override;
};
