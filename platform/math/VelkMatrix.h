#pragma once

#include <cstdint>
#include <vector>

#include "VelkSurfaceExport.h"
#include "platform/geometry/KoGeVector3d.h"

// A dense matrix of doubles, row-major: element (r, c) at r * columns + c. Operations between
// matrices of unfitting sizes leave the target unchanged (products give an empty matrix).
class VELK_EXPORT VelkMatrix {
public:
    VelkMatrix() = default;
    VelkMatrix(std::int32_t rows, std::int32_t columns); // zeros; negative sizes give an empty matrix

    std::int32_t rows() const { return m_rows; }
    std::int32_t columns() const { return m_columns; }
    double operator()(std::int32_t row, std::int32_t column) const { return m_values[index(row, column)]; }
    double& operator()(std::int32_t row, std::int32_t column) { return m_values[index(row, column)]; }
    const double* data() const { return m_values.data(); }

    static VelkMatrix identity(std::int32_t size);

    // By LU decomposition with partial pivoting; 0 for a singular or non-square matrix.
    double determinant() const;
    // False, result untouched, when the matrix is not square or is singular: a pivot below 1e-14
    // of the largest entry.
    [[nodiscard]] bool inverse(VelkMatrix& result) const;
    // In place; false and unchanged when inverse fails.
    bool invert();

    VelkMatrix operator*(const VelkMatrix& m) const;
    // The product with a column vector of columns() values; empty when the length does not fit.
    std::vector<double> operator*(const std::vector<double>& v) const;
    // The upper-left 3 x 3 block times v; zero when the matrix is smaller than 3 x 3.
    KoGeVector3d operator*(const KoGeVector3d& v) const;
    VelkMatrix& operator*=(double s);
    VelkMatrix& operator+=(const VelkMatrix& m);
    VelkMatrix& operator-=(const VelkMatrix& m);

private:
    std::size_t index(std::int32_t row, std::int32_t column) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + static_cast<std::size_t>(column);
    }
    // Decomposes a copy in place: false when singular. perm receives the row order, sign its parity.
    bool decompose(std::vector<double>& lu, std::vector<std::int32_t>& perm, double& sign) const;

    std::int32_t m_rows = 0;
    std::int32_t m_columns = 0;
    std::vector<double> m_values;
};
