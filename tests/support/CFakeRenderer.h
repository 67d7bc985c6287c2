#pragma once
#include "CQK3RendererFace.h"

// A renderer that does nothing; later doubles record what they are asked.
class CFakeRenderer : public CQK3RendererFace
{
};
