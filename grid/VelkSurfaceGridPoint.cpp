#include "grid/VelkSurfaceGridPoint.h"

// A handle built from indices alone resolves through its grid; the grid implementation supplies
// that lookup, so until a grid owns the handle only the known record pointers resolve.
VelkSurfaceGridPointRecord* VelkSurfaceGridPointDataEx::getRecord() const
{
    if (record) return record;
    return secondRecord;
}

double VelkSurfaceGridPointDataEx::getZ() const
{
    const VelkSurfaceGridPointRecord* rec = getRecord();
    return rec ? rec->z : 0.0;
}
