#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

// A bad triangle and the point it asks for; z is filled only when the point goes in.
struct VelkTinRefineCandidate {
    std::uint32_t triangle;
    double priority;
    double x, y, z;
};

// The bad triangles of a refinement in two passes, the highest priority first (equal priorities
// in the order pushed). The index from triangle to key finds a triangle's candidate without a scan.
class VelkTinRefineQueue {
public:
    // The index keeps an entry the triangle already has.
    void push(std::unique_ptr<VelkTinRefineCandidate> candidate, bool nextPass);
    // Drops the triangle's candidate from whichever pass holds it; wasInNextPass (optional) tells
    // which, false when there was none.
    void remove(std::uint32_t triangle, bool* wasInNextPass);
    // The first candidate of the current pass, out of the queue; empty when the pass is empty.
    std::unique_ptr<VelkTinRefineCandidate> pop();
    // The next pass becomes the current one (the current one, empty, the next).
    void exchangePasses() { m_current.swap(m_next); }
    bool currentPassEmpty() const { return m_current.empty(); }
    std::size_t currentPassSize() const { return m_current.size(); }
    std::size_t nextPassSize() const { return m_next.size(); }
    int passCounter() const { return m_passCounter; }
    void incrementPassCounter() { ++m_passCounter; }

private:
    using Pass = std::multimap<double, std::unique_ptr<VelkTinRefineCandidate>>;
    // Keys of one triangle may drift by rounding between push and remove: near keys count too.
    static bool eraseFrom(Pass& pass, std::uint32_t triangle, double key);

    std::unordered_map<std::uint32_t, double> m_keys;
    Pass m_current;
    Pass m_next;
    int m_passCounter = 0;
};
