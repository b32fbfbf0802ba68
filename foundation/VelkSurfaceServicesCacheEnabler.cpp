/*
 * Switches services on for one or more surfaces when built from them and switches the same
 * services off again when destroyed. It holds plain pointers that the destructor still calls
 * through, so the surfaces have to outlive the object.
 */
#include "VelkSurfaceServicesCacheEnabler.h"

#include "VelkSurface.h"

// A null surface is accepted: it goes into the set like any other pointer, and enableServices
// passes over it.
VelkSurfaceServicesCacheEnabler::VelkSurfaceServicesCacheEnabler(const VelkSurface* surface, int services)
    : m_surfaces{surface}, m_services(services)
{
    enableServices(true);
}

VelkSurfaceServicesCacheEnabler::VelkSurfaceServicesCacheEnabler(const std::set<const VelkSurface*>& surfaces,
                                                                 int services)
    : m_surfaces(surfaces), m_services(services)
{
    enableServices(true);
}

VelkSurfaceServicesCacheEnabler::VelkSurfaceServicesCacheEnabler(const VelkSurfaceServicesCacheEnabler& other) =
    default;

VelkSurfaceServicesCacheEnabler&
VelkSurfaceServicesCacheEnabler::operator=(const VelkSurfaceServicesCacheEnabler& other)
{
    if (this != &other) m_surfaces = other.m_surfaces;
    m_services = other.m_services;
    return *this;
}

VelkSurfaceServicesCacheEnabler::~VelkSurfaceServicesCacheEnabler()
{
    enableServices(false);
}

void VelkSurfaceServicesCacheEnabler::enableServices(bool on)
{
    // A surface that does not serve the value refuses it; there is nothing to undo then.
    for (const VelkSurface* surface : m_surfaces)
        if (surface) surface->enableServices(on, m_services);
}
