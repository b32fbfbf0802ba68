#pragma once

#include "VelkSurfaceExport.h"

class VelkLODManager;

// Base of the level-of-detail data sources: what a manager asks of the surface data it clusters.
// The manager that is handed a data source owns it and deletes it through this destructor.
class VELK_EXPORT VelkLODDataSource {
public:
    VelkLODDataSource() = default;
    virtual ~VelkLODDataSource() = default;
    VelkLODDataSource(const VelkLODDataSource&) = delete;
    VelkLODDataSource& operator=(const VelkLODDataSource&) = delete;

    // Brings the manager's leaf clusters in step with edits of the surface: false when nothing
    // was updated, as for a source that has built no clusters.
    virtual bool updateLeafClusters(VelkLODManager* manager);
};
