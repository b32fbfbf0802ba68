#include "platform/lod/VelkLODManager.h"

#include "platform/lod/VelkLODDataSource.h"

VelkLODManager::VelkLODManager(VelkLODDataSource* dataSource) : m_dataSource(dataSource) {}

VelkLODManager::~VelkLODManager() = default;

// The stand-in keeps no clusters yet, so there is no bound to recompute.
void VelkLODManager::updateBoundOfClusters() {}

bool VelkLODManager::updateLeafClusters()
{
    return m_dataSource && m_dataSource->updateLeafClusters(this);
}
