#include "VelkTinExactInteger.h"

VelkTinExactInteger::VelkTinExactInteger(std::int64_t value)
{
    const auto bits = static_cast<std::uint64_t>(value);
    m_limbs[0] = static_cast<std::uint32_t>(bits);
    m_limbs[1] = static_cast<std::uint32_t>(bits >> 32);
    const std::uint32_t fill = value < 0 ? 0xFFFFFFFFu : 0u;
    for (int k = 2; k < kLimbs; ++k) m_limbs[k] = fill;
}

VelkTinExactInteger VelkTinExactInteger::operator+(const VelkTinExactInteger& o) const
{
    VelkTinExactInteger r;
    std::uint64_t carry = 0;
    for (int k = 0; k < kLimbs; ++k) {
        const std::uint64_t s = std::uint64_t{m_limbs[k]} + o.m_limbs[k] + carry;
        r.m_limbs[k] = static_cast<std::uint32_t>(s);
        carry = s >> 32;
    }
    return r;
}

VelkTinExactInteger VelkTinExactInteger::operator-(const VelkTinExactInteger& o) const
{
    VelkTinExactInteger negated;
    for (int k = 0; k < kLimbs; ++k) negated.m_limbs[k] = ~o.m_limbs[k];
    return *this + negated + VelkTinExactInteger(1);
}

VelkTinExactInteger VelkTinExactInteger::operator*(const VelkTinExactInteger& o) const
{
    std::uint64_t acc[kLimbs] = {};
    for (int i = 0; i < kLimbs; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; i + j < kLimbs; ++j) {
            const std::uint64_t t = std::uint64_t{m_limbs[i]} * o.m_limbs[j] + acc[i + j] + carry;
            acc[i + j] = t & 0xFFFFFFFFu;
            carry = t >> 32;
        }
    }
    VelkTinExactInteger r;
    for (int k = 0; k < kLimbs; ++k) r.m_limbs[k] = static_cast<std::uint32_t>(acc[k]);
    return r;
}

int VelkTinExactInteger::sign() const
{
    if (m_limbs[kLimbs - 1] & 0x80000000u) return -1;
    for (int k = 0; k < kLimbs; ++k)
        if (m_limbs[k] != 0) return 1;
    return 0;
}

int velkTinExactInCircleSign(const std::int64_t a[2], const std::int64_t b[2], const std::int64_t c[2],
                             const std::int64_t d[2])
{
    using X = VelkTinExactInteger;
    const X adx = X(a[0]) - X(d[0]), ady = X(a[1]) - X(d[1]);
    const X bdx = X(b[0]) - X(d[0]), bdy = X(b[1]) - X(d[1]);
    const X cdx = X(c[0]) - X(d[0]), cdy = X(c[1]) - X(d[1]);
    const X det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                  (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) + (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det.sign();
}
