#pragma once
#include <cstdint>

// The state of the painting file reader that the document's readers consult
// while a painting loads. The reader itself lives in a higher library and
// derives from this, so the names stay its own. Touched only on the
// interface thread, which is the one thread that reads or writes paintings.
class CQK3ProjectIOFace
{
public:
    // Set while a painting file is read or written: the layers then leave
    // their group fields alone, because the reader rebuilds them at the end.
    inline static int32_t m_fProjectFileIOActive = 0;
    // 1 except while a script loads a painting at another size; every reader
    // of offsets and paper scales applies it.
    inline static float m_rScriptLoadScale = 1.0f;
    // The index of the layer the reader is filling.
    inline static int32_t m_nLoadingLayer = 0;
    // The format version of the painting being read.
    inline static int32_t m_nUnpersistFileVersion = 0;

protected:
    CQK3ProjectIOFace() = default;
    ~CQK3ProjectIOFace() = default;
};
