#pragma once

#include "VelkSurfaceExport.h"

// Base of the level-of-detail data sources: what a manager asks of the surface data it clusters.
// The manager that is handed a data source owns it and deletes it through this destructor.
class VELK_EXPORT VelkLODDataSource {
public:
    VelkLODDataSource() = default;
    virtual ~VelkLODDataSource() = default;
    VelkLODDataSource(const VelkLODDataSource&) = delete;
    VelkLODDataSource& operator=(const VelkLODDataSource&) = delete;
};
