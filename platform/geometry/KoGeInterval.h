/*
 * Carries a curve's parameter range from getInterval to callers such as the end-point queries,
 * which check that a bound is finite before evaluating there.
 */
#pragma once

#include <cmath>

// A closed parameter range [lower, upper]; values within the tolerance of it count as inside.
class KoGeInterval {
public:
    KoGeInterval() = default;
    KoGeInterval(double lower, double upper, double tol = 1e-12) : m_lower(lower), m_upper(upper), m_tol(tol) {}

    // The tolerance stays as it was and the bounds are not put in order; with lower above upper by
    // more than twice the tolerance, contains accepts nothing.
    KoGeInterval& set(double lower, double upper)
    {
        m_lower = lower;
        m_upper = upper;
        return *this;
    }
    double lowerBound() const { return m_lower; }
    double upperBound() const { return m_upper; }
    double length() const { return m_upper - m_lower; }
    double tolerance() const { return m_tol; }
    void setTolerance(double tol) { m_tol = tol; }
    bool contains(double value) const { return value >= m_lower - m_tol && value <= m_upper + m_tol; }
    bool isBoundedBelow() const { return std::isfinite(m_lower); }
    bool isBoundedAbove() const { return std::isfinite(m_upper); }

private:
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_tol = 1e-12;
};
