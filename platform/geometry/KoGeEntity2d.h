#pragma once

#include "VelkSurfaceExport.h"

// Base of the planar curve classes; type() tells the concrete class.
class VELK_EXPORT KoGeEntity2d {
public:
    enum Type { kCircArc2d = 10, kLine2d = 21, kLineSeg2d = 22 };

    virtual ~KoGeEntity2d() = default;
    virtual Type type() const = 0;
    bool isKindOf(Type t) const { return type() == t; }

protected:
    KoGeEntity2d() = default;
    KoGeEntity2d(const KoGeEntity2d&) = default;
    KoGeEntity2d& operator=(const KoGeEntity2d&) = default;
};
