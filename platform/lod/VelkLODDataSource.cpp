#include "platform/lod/VelkLODDataSource.h"

// The stand-in's sources build no clusters, so there is never a leaf to update.
bool VelkLODDataSource::updateLeafClusters(VelkLODManager*)
{
    return false;
}
