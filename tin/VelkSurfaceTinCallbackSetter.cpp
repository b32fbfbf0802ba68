/*
 * Replaces a surface's triangulation callbacks for the lifetime of an object and puts the saved
 * ones back in its destructor. Each setter changes one function and its data in the working set
 * and then installs the whole set. The surface must therefore outlive the setter.
 */
#include "VelkSurfaceTinCallbackSetter.h"

VelkSurfaceTinCallbackSetter::VelkSurfaceTinCallbackSetter(VelkSurfaceTin* tin, bool keepCurrent)
    : VelkSurfaceCallbackSetter(tin, keepCurrent), m_tin(tin)
{
    m_tin->getTriangulateCallbacks(m_saved);
    // With keepCurrent the working set starts as a copy of the saved one, so setting one callback
    // leaves the others in force. Otherwise the surface's own callbacks are taken out at once.
    if (keepCurrent)
        m_working = m_saved;
    else
        m_tin->setTriangulateCallbacks(nullptr);
}

VelkSurfaceTinCallbackSetter::~VelkSurfaceTinCallbackSetter()
{
    m_tin->setTriangulateCallbacks(&m_saved);
}

void VelkSurfaceTinCallbackSetter::install()
{
    m_tin->setTriangulateCallbacks(&m_working);
}

void VelkSurfaceTinCallbackSetter::setDrawCallback(decltype(Callbacks::draw) callback, void* data)
{
    m_working.draw = callback;
    m_working.drawData = data;
    install();
}

void VelkSurfaceTinCallbackSetter::setPercentCompleteCallback(decltype(Callbacks::percentComplete) callback, void* data)
{
    m_working.percentComplete = callback;
    m_working.percentCompleteData = data;
    install();
}

void VelkSurfaceTinCallbackSetter::setBreaklineCrossesBreaklineCallback(
    decltype(Callbacks::breaklineCrossesBreakline) callback, void* data)
{
    m_working.breaklineCrossesBreakline = callback;
    m_working.breaklineCrossesBreaklineData = data;
    install();
}

void VelkSurfaceTinCallbackSetter::setBreaklineCrossesPointCallback(decltype(Callbacks::breaklineCrossesPoint) callback,
                                                                    void* data)
{
    m_working.breaklineCrossesPoint = callback;
    m_working.breaklineCrossesPointData = data;
    install();
}
