/*
 * Replaces a surface's build callbacks for the lifetime of one object and puts the earlier ones
 * back when it is destroyed. Each setter changes one callback and its data pointer in a working
 * set, then installs the entire set, so callbacks set before stay in force. The surface must
 * outlive the object, and objects nested on one surface must be destroyed in reverse order, or an
 * outer set comes back too early.
 */
#include "VelkSurfaceCallbackSetter.h"

#include <cassert>

VelkSurfaceCallbackSetter::VelkSurfaceCallbackSetter(VelkSurface* surface, bool keepCurrent) : m_surface(surface)
{
    m_surface->getSurfaceBuildCallbacks(m_saved);
    // Starting from the saved set lets a later setter replace one callback while the others go on
    // working.
    if (keepCurrent)
        m_working = m_saved;
    else
        m_surface->setSurfaceBuildCallbacks(nullptr);
}

VelkSurfaceCallbackSetter::~VelkSurfaceCallbackSetter()
{
    if (m_surface) m_surface->setSurfaceBuildCallbacks(&m_saved);
}

void VelkSurfaceCallbackSetter::install()
{
    assert(m_surface && "a callback setter without a surface");
    m_surface->setSurfaceBuildCallbacks(&m_working);
}

void VelkSurfaceCallbackSetter::setInterruptCallback(bool (*callback)(void*), void* data)
{
    m_working.interrupt = callback;
    m_working.interruptData = data;
    install();
}

void VelkSurfaceCallbackSetter::setDuplicatePointCallback(void (*callback)(double, double, double, double, void*),
                                                          void* data)
{
    m_working.duplicatePoint = callback;
    m_working.duplicatePointData = data;
    install();
}

void VelkSurfaceCallbackSetter::setPointExcludedTooHighCallback(void (*callback)(double, double, double, void*),
                                                                void* data)
{
    m_working.pointExcludedTooHigh = callback;
    m_working.pointExcludedTooHighData = data;
    install();
}

void VelkSurfaceCallbackSetter::setPointExcludedTooLowCallback(void (*callback)(double, double, double, void*),
                                                               void* data)
{
    m_working.pointExcludedTooLow = callback;
    m_working.pointExcludedTooLowData = data;
    install();
}

void VelkSurfaceCallbackSetter::setPointExcludedNoZCallback(void (*callback)(double, double, void*), void* data)
{
    m_working.pointExcludedNoZ = callback;
    m_working.pointExcludedNoZData = data;
    install();
}
