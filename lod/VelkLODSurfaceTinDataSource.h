#pragma once

#include "platform/lod/VelkLODDataSource.h"

class VelkSurfaceTin;

// The level-of-detail data of one TIN's triangles. It reads the TIN it was made for, which owns
// (through its manager) this source and so outlives it; the TIN is not owned here.
class VelkLODSurfaceTinDataSource : public VelkLODDataSource {
public:
    explicit VelkLODSurfaceTinDataSource(VelkSurfaceTin* tin) : m_tin(tin) {}
    VelkSurfaceTin* surface() const { return m_tin; }

private:
    VelkSurfaceTin* m_tin;
};
