#include "CTextFont.h"

CTextFont::~CTextFont() = default;
