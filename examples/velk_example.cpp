// A small host program: builds a surface and queries it.
#include <cstdio>

#include "platform/geometry/KoGeMatrix3d.h"

int main()
{
    KoGePoint3d p(1.0, 2.0, 3.0);
    p.transformBy(KoGeMatrix3d::translation({1.0, 1.0, 1.0}));
    std::printf("%.1f %.1f %.1f\n", p.x, p.y, p.z);
    return 0;
}
