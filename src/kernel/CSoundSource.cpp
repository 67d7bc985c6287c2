/*
 * Defines the virtual destructor, through which a derived sound is destroyed correctly.
 */
#include "CSoundSource.h"

CSoundSource::~CSoundSource() = default;
