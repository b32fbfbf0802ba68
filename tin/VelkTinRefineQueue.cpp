#include "tin/VelkTinRefineQueue.h"

#include <utility>

namespace {

constexpr double kKeyTolerance = 0.0001;

} // namespace

void VelkTinRefineQueue::push(std::unique_ptr<VelkTinRefineCandidate> candidate, bool nextPass)
{
    // Keys are negated priorities, so that the ordered map hands out the highest priority first.
    const double key = -candidate->priority;
    m_keys.try_emplace(candidate->triangle, key);
    (nextPass ? m_next : m_current).emplace(key, std::move(candidate));
}

std::unique_ptr<VelkTinRefineCandidate> VelkTinRefineQueue::pop()
{
    if (m_current.empty()) return nullptr;
    auto first = m_current.begin();
    std::unique_ptr<VelkTinRefineCandidate> candidate = std::move(first->second);
    m_current.erase(first);
    m_keys.erase(candidate->triangle);
    return candidate;
}

void VelkTinRefineQueue::remove(std::uint32_t triangle, bool* wasInNextPass)
{
    // The flag is always written: a caller that re-evaluates the triangle reads it.
    if (wasInNextPass) *wasInNextPass = false;
    const auto entry = m_keys.find(triangle);
    if (entry == m_keys.end()) return;
    const double key = entry->second;
    m_keys.erase(entry);
    if (eraseFrom(m_next, triangle, key)) {
        if (wasInNextPass) *wasInNextPass = true;
        return;
    }
    eraseFrom(m_current, triangle, key);
}

bool VelkTinRefineQueue::eraseFrom(Pass& pass, std::uint32_t triangle, double key)
{
    const auto [exactBegin, exactEnd] = pass.equal_range(key);
    for (auto it = exactBegin; it != exactEnd; ++it) {
        if (it->second->triangle != triangle) continue;
        pass.erase(it);
        return true;
    }
    const auto nearEnd = pass.upper_bound(key + kKeyTolerance);
    for (auto it = pass.lower_bound(key - kKeyTolerance); it != nearEnd; ++it) {
        if (it->second->triangle != triangle) continue;
        pass.erase(it);
        return true;
    }
    return false;
}
