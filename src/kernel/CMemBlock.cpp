/*
 * Defines the block's destructor out of line; the base class frees the bytes.
 */
#include "CMemBlock.h"

CMemBlock::~CMemBlock() = default;
