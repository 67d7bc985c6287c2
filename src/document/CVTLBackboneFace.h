#pragma once
#include "gCCmdTarget.h"
#include "gCFolderRef.h"

class CCanvasFace;
class CPaintSymmetryManagerFace;
class CQK3RendererFace;
class CUndoRecorder;
class CXFormOverlayManagerFace;

// The backbone module as the document and its history call it: the current
// canvas and renderer, the document's undo manager, the transform overlay,
// the symmetry manager and the scratch folder chosen in the preferences. The application core's
// CVTLBackbone derives from it and is registered as gCCmdTarget's backbone
// module.
class CVTLBackboneFace : public gCCmdTarget
{
public:
    ~CVTLBackboneFace() override = default;

    // Null before a project exists.
    virtual CCanvasFace* CurrentCanvas() = 0;
    virtual CQK3RendererFace* CurrentRenderer() = 0;
    // Null when the backbone has none.
    virtual CUndoRecorder* UndoManager() = 0;
    // The transform overlay; null when the backbone has none.
    virtual CXFormOverlayManagerFace* XFormOverlayManager() = 0;
    // The symmetry manager; null when the backbone has none.
    virtual CPaintSymmetryManagerFace* SymmetryManager() = 0;

    // The registered backbone module when it is one; null otherwise.
    static CVTLBackboneFace* Current();

    // The scratch folder (msgScratchFolder): an empty reference when none is
    // chosen. Read directly; changed only through the message, on the
    // interface thread.
    gCFolderRef m_ScratchDirectory;
};
