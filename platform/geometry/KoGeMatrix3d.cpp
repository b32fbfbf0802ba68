/*
 * Builds translation, rotation and scaling matrices, multiplies them and applies them to points
 * and vectors. The builders start from the identity that the constructor writes and fill in just
 * the entries that differ. Points take the translation column and a division by w, vectors
 * neither, and the transformBy members of both types go through the matching apply overload.
 */
#include "platform/geometry/KoGeMatrix3d.h"

#include <cmath>

// Set by a constructor that runs code, so static initialisers in other source files must not count
// on it being ready.
const KoGeMatrix3d KoGeMatrix3d::kIdentity{};

KoGeMatrix3d::KoGeMatrix3d()
{
    setToIdentity();
}

KoGeMatrix3d& KoGeMatrix3d::setToIdentity()
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) entry[row][col] = row == col ? 1.0 : 0.0;
    return *this;
}

KoGeMatrix3d KoGeMatrix3d::translation(const KoGeVector3d& v)
{
    KoGeMatrix3d m;
    m.entry[0][3] = v.x;
    m.entry[1][3] = v.y;
    m.entry[2][3] = v.z;
    return m;
}

KoGeMatrix3d KoGeMatrix3d::rotation(double angleRad, const KoGeVector3d& axis, const KoGePoint3d& center)
{
    // Rodrigues' formula about a unit axis, conjugated by the translation to the centre.
    const KoGeVector3d u = axis.normal();
    const double c = std::cos(angleRad);
    const double s = std::sin(angleRad);
    const double t = 1.0 - c;
    KoGeMatrix3d r;
    // A quarter turn about z has c = 0 and s = 1, so entry[0][1] is -1 and entry[1][0] is 1:
    // (1,0,0) goes to (0,1,0).
    r.entry[0][0] = t * u.x * u.x + c;
    r.entry[0][1] = t * u.x * u.y - s * u.z;
    r.entry[0][2] = t * u.x * u.z + s * u.y;
    r.entry[1][0] = t * u.x * u.y + s * u.z;
    r.entry[1][1] = t * u.y * u.y + c;
    r.entry[1][2] = t * u.y * u.z - s * u.x;
    r.entry[2][0] = t * u.x * u.z - s * u.y;
    r.entry[2][1] = t * u.y * u.z + s * u.x;
    r.entry[2][2] = t * u.z * u.z + c;
    // The rightmost factor acts first: the centre moves to the origin, the rotation runs, and the
    // last translation moves it back. Swapping the outer two would turn about the wrong point.
    return translation(center.asVector()) * r * translation(-center.asVector());
}

KoGeMatrix3d KoGeMatrix3d::scaling(double scale, const KoGePoint3d& center)
{
    KoGeMatrix3d m;
    for (int k = 0; k < 3; ++k) m.entry[k][k] = scale;
    // The shift keeps the centre fixed, since scale * c + (1 - scale) * c = c. With scale 2 and
    // centre (1,0,0) the shift is -1 in x, so x = 3 goes to 5, twice as far from the centre.
    const KoGeVector3d shift = center.asVector() * (1.0 - scale);
    m.entry[0][3] = shift.x;
    m.entry[1][3] = shift.y;
    m.entry[2][3] = shift.z;
    return m;
}

KoGeMatrix3d KoGeMatrix3d::operator*(const KoGeMatrix3d& m) const
{
    // Summing into a separate matrix leaves both operands intact, so a matrix may be multiplied by
    // itself or assigned its own product.
    KoGeMatrix3d product;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += entry[row][k] * m.entry[k][col];
            product.entry[row][col] = sum;
        }
    return product;
}

KoGePoint3d KoGeMatrix3d::apply(const KoGePoint3d& p) const
{
    const double w = entry[3][0] * p.x + entry[3][1] * p.y + entry[3][2] * p.z + entry[3][3];
    // With a bottom row of 0, 0, 0, 1 w is 1 and changes nothing; a w of zero skips the division
    // instead of producing infinities.
    const double inv = w != 0.0 ? 1.0 / w : 1.0;
    return {(entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2] * p.z + entry[0][3]) * inv,
            (entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2] * p.z + entry[1][3]) * inv,
            (entry[2][0] * p.x + entry[2][1] * p.y + entry[2][2] * p.z + entry[2][3]) * inv};
}

KoGeVector3d KoGeMatrix3d::apply(const KoGeVector3d& v) const
{
    return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
            entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
            entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
}

bool KoGeMatrix3d::isEqualTo(const KoGeMatrix3d& m, const KoGeTol& tol) const
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (std::fabs(entry[row][col] - m.entry[row][col]) > tol.equalVector()) return false;
    return true;
}

KoGePoint3d& KoGePoint3d::transformBy(const KoGeMatrix3d& m)
{
    // apply computes all three coordinates before the assignment, so y and z are still worked out
    // from the old x.
    return *this = m.apply(*this);
}

KoGeVector3d& KoGeVector3d::transformBy(const KoGeMatrix3d& m)
{
    return *this = m.apply(*this);
}
