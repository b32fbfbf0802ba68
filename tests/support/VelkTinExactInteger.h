#pragma once

#include <cstdint>

#include "platform/geometry/KoGePoint3d.h"

// A two's-complement integer of Limbs 32-bit limbs: the exact oracle for predicates on
// integer-scaled doubles. Products wrap modulo 2^(32 Limbs), so callers keep their true values
// below half of that in magnitude.
template <int Limbs>
class VelkTinExactIntegerN {
public:
    VelkTinExactIntegerN() = default;
    VelkTinExactIntegerN(std::int64_t value)
    {
        const auto bits = static_cast<std::uint64_t>(value);
        m_limbs[0] = static_cast<std::uint32_t>(bits);
        m_limbs[1] = static_cast<std::uint32_t>(bits >> 32);
        const std::uint32_t fill = value < 0 ? 0xFFFFFFFFu : 0u;
        for (int k = 2; k < Limbs; ++k) m_limbs[k] = fill;
    }
    VelkTinExactIntegerN operator+(const VelkTinExactIntegerN& o) const
    {
        VelkTinExactIntegerN r;
        std::uint64_t carry = 0;
        for (int k = 0; k < Limbs; ++k) {
            const std::uint64_t s = std::uint64_t{m_limbs[k]} + o.m_limbs[k] + carry;
            r.m_limbs[k] = static_cast<std::uint32_t>(s);
            carry = s >> 32;
        }
        return r;
    }
    VelkTinExactIntegerN operator-(const VelkTinExactIntegerN& o) const
    {
        VelkTinExactIntegerN negated;
        for (int k = 0; k < Limbs; ++k) negated.m_limbs[k] = ~o.m_limbs[k];
        return *this + negated + VelkTinExactIntegerN(1);
    }
    VelkTinExactIntegerN operator*(const VelkTinExactIntegerN& o) const
    {
        std::uint64_t acc[Limbs] = {};
        for (int i = 0; i < Limbs; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; i + j < Limbs; ++j) {
                const std::uint64_t t = std::uint64_t{m_limbs[i]} * o.m_limbs[j] + acc[i + j] + carry;
                acc[i + j] = t & 0xFFFFFFFFu;
                carry = t >> 32;
            }
        }
        VelkTinExactIntegerN r;
        for (int k = 0; k < Limbs; ++k) r.m_limbs[k] = static_cast<std::uint32_t>(acc[k]);
        return r;
    }
    // Multiplied by 2^bits (bits >= 0).
    VelkTinExactIntegerN shiftedLeft(int bits) const
    {
        VelkTinExactIntegerN r;
        const int words = bits / 32, rest = bits % 32;
        for (int k = Limbs - 1; k >= words; --k) {
            std::uint64_t v = std::uint64_t{m_limbs[k - words]} << rest;
            if (rest && k - words - 1 >= 0) v |= std::uint64_t{m_limbs[k - words - 1]} >> (32 - rest);
            r.m_limbs[k] = static_cast<std::uint32_t>(v);
        }
        return r;
    }
    int sign() const
    {
        if (m_limbs[Limbs - 1] & 0x80000000u) return -1;
        for (int k = 0; k < Limbs; ++k)
            if (m_limbs[k] != 0) return 1;
        return 0;
    }

private:
    std::uint32_t m_limbs[Limbs] = {};
};

using VelkTinExactInteger = VelkTinExactIntegerN<8>;

// Sign of the in-circle determinant of four points given in integer grid units.
int velkTinExactInCircleSign(const std::int64_t a[2], const std::int64_t b[2], const std::int64_t c[2],
                             const std::int64_t d[2]);
// The same for plan points with any finite coordinates whose binary exponents lie within 100 of
// each other (zero aside): every double is an integer times a power of two, so all eight are scaled
// to integers at the smallest exponent and the determinant is taken in 512-bit integers (1024-bit when
// the exponents spread over more than 70).
int velkTinExactInCircleSign(const KoGePoint3d& a, const KoGePoint3d& b, const KoGePoint3d& c, const KoGePoint3d& d);
