/*
 * Copy-constructs the TIN, then reserves its point and triangle arrays at the capacity computed
 * for one record more than they hold; the source stays untouched.
 */
#include "bench/support/VelkTinBenchCopies.h"

#include "foundation/VelkManagedRecordArray.h"
#include "tin/VelkSurfaceTinImp.h"

std::unique_ptr<VelkSurfaceTinImp> editableCopy(const VelkSurfaceTinImp& tin)
{
    auto copy = std::make_unique<VelkSurfaceTinImp>(tin);
    for (VelkManagedRecordArray* records : {&copy->records().pointArray(), &copy->records().triangleArray()})
        records->reserve(VelkManagedRecordArray::grownCapacity(records->capacity(), records->count() + 1));
    return copy;
}
