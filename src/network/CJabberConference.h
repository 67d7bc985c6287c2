#pragma once
#include "CJabberEntity.h"

// A conference service.
class CJabberConference : public CJabberEntity
{
};
