/*
 * Holds one registered maker function, through which a picker is created without naming the class
 * that implements it.
 */
#include "CQK4CanvasControlsFace.h"

namespace
{
CQK4CanvasControlsFace::Maker& LocalMaker()
{
    static CQK4CanvasControlsFace::Maker maker = nullptr;
    return maker;
}
} // namespace

CQK4CanvasControlsFace* CQK4CanvasControlsFace::MakeLocal()
{
    Maker maker = LocalMaker();
    return maker ? maker() : nullptr;
}

void CQK4CanvasControlsFace::RegisterLocalMaker(Maker maker)
{
    LocalMaker() = maker;
}
