#pragma once
#include "CVTLBackboneFace.h"

// The backbone the application makes and registers at start-up until the
// document side is built.
// INCOMPLETE: InitBackbone does nothing: no script, gradient or texture
// managers, no canvas, renderer, stickers, auto-painter, fonts, tools or
// update client; there is no document, so every manager is null and
// requests are not handled (0).
class CStartupBackbone : public CVTLBackboneFace
{
public:
    CCanvasFace* CurrentCanvas() override { return nullptr; }
    CQK3RendererFace* CurrentRenderer() override { return nullptr; }
    CUndoRecorder* UndoManager() override { return nullptr; }
    CXFormOverlayManagerFace* XFormOverlayManager() override { return nullptr; }
    CPaintSymmetryManagerFace* SymmetryManager() override { return nullptr; }
    CScriptManagerFace* ScriptManager() override { return nullptr; }
    CToolBaseFace* CurrentTool() override { return nullptr; }
    CWidget* CanvasOverlayWidget() override { return nullptr; }
    CPixel CurrentColour() override { return m_pxColour; }
    void SetCurrentColour(CPixel colour) override { m_pxColour = colour; }
    float CurrentMetallicity() override { return m_rMetallicity; }
    void SetCurrentMetallicity(float metallicity) override { m_rMetallicity = metallicity; }

    virtual long InitBackbone() { return 0; }
    virtual long Heartbeat() { return 0; }
    // The stylus in use (the address of its 64-bit id) and its finger wheel.
    virtual void StylusIDChanged(const uint64_t*) {}
    virtual void StylusFingerWheelChanged(float wheel) { m_rFingerWheel = wheel; }
    float LastFingerWheel() const { return m_rFingerWheel; }

private:
    CPixel m_pxColour;
    float m_rMetallicity = 0;
    float m_rFingerWheel = 0;
};
