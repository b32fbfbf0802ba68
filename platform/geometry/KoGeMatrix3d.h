/*
 * Declares the transformation that points and vectors are passed through. The static builders
 * return new matrices, the setTo members overwrite the current one with such a result, and the
 * multiply members chain transformations in place. Since the matrix acts from the left, the factor
 * nearest the point takes effect first.
 */
#pragma once

#include "platform/geometry/KoGePoint3d.h"
#include "platform/geometry/KoGeVector3d.h"

// A 4 x 4 affine transformation acting on column vectors: p' = M p.
class VELK_EXPORT KoGeMatrix3d {
public:
    // Indexed by row, then column; the translation sits in column 3 of rows 0 to 2. The array is
    // public, so callers can write entries that break the affine form.
    double entry[4][4];

    KoGeMatrix3d(); // identity

    static const KoGeMatrix3d kIdentity;

    static KoGeMatrix3d translation(const KoGeVector3d& v);
    // Rotation by angleRad (right-handed) about the axis through center.
    static KoGeMatrix3d rotation(double angleRad, const KoGeVector3d& axis,
                                 const KoGePoint3d& center = KoGePoint3d::kOrigin);
    static KoGeMatrix3d scaling(double scale, const KoGePoint3d& center = KoGePoint3d::kOrigin);

    KoGeMatrix3d& setToIdentity();
    // Like the other setTo members, this discards the previous contents rather than adding to
    // them.
    KoGeMatrix3d& setToTranslation(const KoGeVector3d& v) { return *this = translation(v); }
    KoGeMatrix3d& setToRotation(double angleRad, const KoGeVector3d& axis,
                                const KoGePoint3d& center = KoGePoint3d::kOrigin)
    {
        return *this = rotation(angleRad, axis, center);
    }
    KoGeMatrix3d& setToScaling(double scale, const KoGePoint3d& center = KoGePoint3d::kOrigin)
    {
        return *this = scaling(scale, center);
    }

    KoGeMatrix3d operator*(const KoGeMatrix3d& m) const;
    // left takes effect after the present transformation, whereas the argument of postMultBy takes
    // effect before it. For a translation by (1,0,0) and a scaling by 2, preMultBy sends the
    // origin to (2,0,0) and postMultBy to (1,0,0).
    KoGeMatrix3d& preMultBy(const KoGeMatrix3d& left) { return *this = left * *this; }
    KoGeMatrix3d& postMultBy(const KoGeMatrix3d& right) { return *this = *this * right; }

    KoGePoint3d apply(const KoGePoint3d& p) const;
    KoGeVector3d apply(const KoGeVector3d& v) const;
    KoGeVector3d translationPart() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
    double operator()(int row, int col) const { return entry[row][col]; }
    // Gives write access to the entry itself; neither index is checked, so both must be 0 to 3.
    double& operator()(int row, int col) { return entry[row][col]; }
    bool isEqualTo(const KoGeMatrix3d& m, const KoGeTol& tol = KoGeContext::gTol) const;
};
