#pragma once

#include <cstdint>

// A 256-bit two's-complement integer: the exact oracle for predicates on integer-scaled doubles.
// Products wrap modulo 2^256, so callers keep their true values below 2^255 in magnitude.
class VelkTinExactInteger {
public:
    VelkTinExactInteger() = default;
    VelkTinExactInteger(std::int64_t value);

    VelkTinExactInteger operator+(const VelkTinExactInteger& o) const;
    VelkTinExactInteger operator-(const VelkTinExactInteger& o) const;
    VelkTinExactInteger operator*(const VelkTinExactInteger& o) const;
    int sign() const;

private:
    static constexpr int kLimbs = 8;
    std::uint32_t m_limbs[kLimbs] = {};
};

// Sign of the in-circle determinant of four points given in integer grid units.
int velkTinExactInCircleSign(const std::int64_t a[2], const std::int64_t b[2], const std::int64_t c[2],
                             const std::int64_t d[2]);
