#pragma once

#include <memory>

#include "VelkSurfaceExport.h"

class VelkLODDataSource;

// Keeps the cluster tree of one data source. The manager owns the data source from construction on.
class VELK_EXPORT VelkLODManager {
public:
    explicit VelkLODManager(VelkLODDataSource* dataSource);
    virtual ~VelkLODManager();
    VelkLODManager(const VelkLODManager&) = delete;
    VelkLODManager& operator=(const VelkLODManager&) = delete;

    VelkLODDataSource* dataSource() const { return m_dataSource.get(); }

    // The surface changed: the clusters no longer match it and are rebuilt on next use.
    void setOutOfDate() { m_outOfDate = true; }
    bool isOutOfDate() const { return m_outOfDate; }

    bool useLODVisibilityCheck() const { return m_visibilityCheck; }
    void setLODVisibilityCheck(bool on) { m_visibilityCheck = on; }

    // Recomputes the bounds of the clusters after their payload moved.
    virtual void updateBoundOfClusters();
    // The data source's update of the leaf clusters after edits; false without a data source.
    bool updateLeafClusters();

private:
    std::unique_ptr<VelkLODDataSource> m_dataSource;
    bool m_outOfDate = false;
    bool m_visibilityCheck = false;
};
