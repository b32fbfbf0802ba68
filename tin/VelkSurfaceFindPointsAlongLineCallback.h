#pragma once

#include <cstdint>

class VelkSurfaceTinTriangleLoc;

// What a line walk asks its caller while it runs. The base accepts every snap and never stops;
// callers derive from it on their stack.
class VelkSurfaceFindPointsAlongLineCallback {
public:
    VelkSurfaceFindPointsAlongLineCallback() = default;
    virtual ~VelkSurfaceFindPointsAlongLineCallback() = default;
    // May a crossing within the snap distance of this existing vertex be taken at the vertex?
    // endVertex: the vertex ends the edge being crossed (false: it starts it).
    virtual bool acceptPoint(std::uint32_t point, bool endVertex);
    // True ends the walk after this record (kInterrupted, the records so far kept).
    virtual bool stopToSearch(const VelkSurfaceTinTriangleLoc& record);

protected:
    VelkSurfaceFindPointsAlongLineCallback(const VelkSurfaceFindPointsAlongLineCallback&) = default;
    VelkSurfaceFindPointsAlongLineCallback& operator=(const VelkSurfaceFindPointsAlongLineCallback&) = default;
};
