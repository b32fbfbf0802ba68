/*
 * Stores a matrix in one flat array and solves, inverts and multiplies it from there. decompose
 * does the numerical work for determinant and inverse: it leaves both triangular factors in one
 * array, with the row order and the swap sign beside it, and both callers stop when it reports
 * failure. invert is inverse aimed at the object itself. The products build new objects, while the
 * compound operators change the target in place.
 */
#include "platform/math/VelkMatrix.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// Relative to the largest entry, so that scaling a whole matrix does not change the verdict: with
// a largest entry of 500, a pivot must exceed 5e-12.
constexpr double kRelativePivot = 1e-14;
}

VelkMatrix::VelkMatrix(std::int32_t rows, std::int32_t columns)
{
    // One size that is not positive leaves both counts at zero, so that rows, columns and storage
    // stay in agreement.
    if (rows <= 0 || columns <= 0) return;
    m_rows = rows;
    m_columns = columns;
    // Widened before multiplying, since 70000 x 70000 does not fit in 32 bits.
    m_values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0);
}

VelkMatrix VelkMatrix::identity(std::int32_t size)
{
    VelkMatrix m(size, size);
    for (std::int32_t k = 0; k < m.m_rows; ++k) m(k, k) = 1.0;
    return m;
}

// Factors below the diagonal belong to L, whose unit diagonal is not stored; the rest is U. For
// rows (1, 2) and (4, 6) the rows swap, the factor is 0.25 and the last pivot 2 - 0.25 * 6 = 0.5,
// with sign -1.
bool VelkMatrix::decompose(std::vector<double>& lu, std::vector<std::int32_t>& perm, double& sign) const
{
    if (m_rows != m_columns || m_rows == 0) return false;
    const std::int32_t n = m_rows;
    lu = m_values;
    perm.resize(static_cast<std::size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    sign = 1.0;
    double largest = 0.0;
    for (const double v : m_values) largest = std::max(largest, std::fabs(v));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    const auto at = [&](std::int32_t r, std::int32_t c) -> double& { return lu[index(r, c)]; };
    for (std::int32_t col = 0; col < n; ++col) {
        std::int32_t pivot = col;
        for (std::int32_t r = col + 1; r < n; ++r)
            if (std::fabs(at(r, col)) > std::fabs(at(pivot, col))) pivot = r;
        // Negated so that a NaN pivot fails too. Passing also makes the division by the pivot
        // below possible.
        if (!(std::fabs(at(pivot, col)) > kRelativePivot * largest)) return false;
        if (pivot != col) {
            // Whole rows are swapped, the factors already stored on the left included, so that L
            // keeps matching perm.
            for (std::int32_t c = 0; c < n; ++c) std::swap(at(pivot, c), at(col, c));
            std::swap(perm[static_cast<std::size_t>(pivot)], perm[static_cast<std::size_t>(col)]);
            sign = -sign;
        }
        for (std::int32_t r = col + 1; r < n; ++r) {
            const double factor = at(r, col) / at(col, col);
            at(r, col) = factor;
            for (std::int32_t c = col + 1; c < n; ++c) at(r, c) -= factor * at(col, c);
        }
    }
    return true;
}

double VelkMatrix::determinant() const
{
    std::vector<double> lu;
    std::vector<std::int32_t> perm;
    double det = 0.0;
    if (!decompose(lu, perm, det)) return 0.0;
    // det already holds the swap sign from decompose. The example there gives -1 * 4 * 0.5 = -2.
    for (std::int32_t k = 0; k < m_rows; ++k) det *= lu[index(k, k)];
    return det;
}

bool VelkMatrix::inverse(VelkMatrix& result) const
{
    std::vector<double> lu;
    std::vector<std::int32_t> perm;
    double sign = 1.0;
    if (!decompose(lu, perm, sign)) return false;
    const std::int32_t n = m_rows;
    VelkMatrix inv(n, n);
    std::vector<double> column(static_cast<std::size_t>(n));
    for (std::int32_t c = 0; c < n; ++c) {
        // Solve L U x = P e_c by forward and back substitution.
        for (std::int32_t r = 0; r < n; ++r)
            column[static_cast<std::size_t>(r)] = perm[static_cast<std::size_t>(r)] == c;
        // No division in this pass, because L has ones on its diagonal.
        for (std::int32_t r = 0; r < n; ++r)
            for (std::int32_t k = 0; k < r; ++k)
                column[static_cast<std::size_t>(r)] -= lu[index(r, k)] * column[static_cast<std::size_t>(k)];
        for (std::int32_t r = n - 1; r >= 0; --r) {
            for (std::int32_t k = r + 1; k < n; ++k)
                column[static_cast<std::size_t>(r)] -= lu[index(r, k)] * column[static_cast<std::size_t>(k)];
            column[static_cast<std::size_t>(r)] /= lu[index(r, r)];
        }
        for (std::int32_t r = 0; r < n; ++r) inv(r, c) = column[static_cast<std::size_t>(r)];
    }
    // Assigned only once everything is computed, so result may be this very matrix, which invert
    // relies on.
    result = std::move(inv);
    return true;
}

bool VelkMatrix::invert()
{
    return inverse(*this);
}

VelkMatrix VelkMatrix::operator*(const VelkMatrix& m) const
{
    if (m_columns != m.m_rows) return {};
    VelkMatrix product(m_rows, m.m_columns);
    // With k in the middle loop, the inner loop runs along a row of m and a row of product, both
    // contiguous in memory.
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t k = 0; k < m_columns; ++k) {
            const double left = (*this)(r, k);
            for (std::int32_t c = 0; c < m.m_columns; ++c) product(r, c) += left * m(k, c);
        }
    return product;
}

std::vector<double> VelkMatrix::operator*(const std::vector<double>& v) const
{
    if (v.size() != static_cast<std::size_t>(m_columns) || m_rows == 0) return {};
    std::vector<double> result(static_cast<std::size_t>(m_rows), 0.0);
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t c = 0; c < m_columns; ++c)
            result[static_cast<std::size_t>(r)] += (*this)(r, c) * v[static_cast<std::size_t>(c)];
    return result;
}

KoGeVector3d VelkMatrix::operator*(const KoGeVector3d& v) const
{
    // A larger matrix is accepted, but only its first three rows and columns count: the fourth
    // column of a 4 x 4 adds nothing.
    if (m_rows < 3 || m_columns < 3) return {};
    const auto row = [&](std::int32_t r) { return (*this)(r, 0) * v.x + (*this)(r, 1) * v.y + (*this)(r, 2) * v.z; };
    return {row(0), row(1), row(2)};
}

VelkMatrix& VelkMatrix::operator*=(double s)
{
    for (double& v : m_values) v *= s;
    return *this;
}

VelkMatrix& VelkMatrix::operator+=(const VelkMatrix& m)
{
    // Both counts must agree: a 2 x 3 and a 3 x 2 hold six values each but do not correspond.
    if (m.m_rows == m_rows && m.m_columns == m_columns)
        for (std::size_t k = 0; k < m_values.size(); ++k) m_values[k] += m.m_values[k];
    return *this;
}

VelkMatrix& VelkMatrix::operator-=(const VelkMatrix& m)
{
    if (m.m_rows == m_rows && m.m_columns == m_columns)
        for (std::size_t k = 0; k < m_values.size(); ++k) m_values[k] -= m.m_values[k];
    return *this;
}
