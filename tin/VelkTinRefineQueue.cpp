#include "tin/VelkTinRefineQueue.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kKeyTolerance = 0.0001;
// A pass is swept of its skipped entries once they outnumber its candidates by this much.
constexpr std::size_t kStaleSlack = 1024;

struct LaterFirst {
    template <class Entry>
    bool operator()(const Entry& a, const Entry& b) const
    {
        return a.key > b.key || (a.key == b.key && a.order > b.order);
    }
};

} // namespace

VelkTinRefineQueue::IndexEntry& VelkTinRefineQueue::indexOf(std::uint32_t triangle)
{
    if (triangle >= m_index.size()) m_index.resize(std::max<std::size_t>(triangle + 1, m_index.size() * 2));
    return m_index[triangle];
}

void VelkTinRefineQueue::push(std::unique_ptr<VelkTinRefineCandidate> candidate, bool nextPass)
{
    // Keys are negated priorities, so that the heap hands out the highest priority first.
    const double key = -candidate->priority;
    IndexEntry& entry = indexOf(candidate->triangle);
    if (!entry.hasKey) entry.key = key, entry.hasKey = true;
    std::uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    const std::uint8_t pass = nextPass ? m_currentPass ^ 1 : m_currentPass;
    Slot& s = m_slots[slot];
    s.candidate = std::move(candidate);
    s.key = key;
    s.order = m_pushes++;
    s.pass = pass;
    s.live = true;
    s.nextOfTriangle = entry.firstSlot;
    entry.firstSlot = slot;
    Pass& p = m_passes[pass];
    p.heap.push_back(HeapEntry{key, s.order, slot});
    std::push_heap(p.heap.begin(), p.heap.end(), LaterFirst{});
    ++p.live;
}

bool VelkTinRefineQueue::isCurrent(const HeapEntry& entry) const
{
    const Slot& s = m_slots[entry.slot];
    return s.live && s.order == entry.order;
}

std::unique_ptr<VelkTinRefineCandidate> VelkTinRefineQueue::pop()
{
    Pass& p = m_passes[m_currentPass];
    while (!p.heap.empty()) {
        std::pop_heap(p.heap.begin(), p.heap.end(), LaterFirst{});
        const HeapEntry top = p.heap.back();
        p.heap.pop_back();
        if (!isCurrent(top)) continue;
        std::unique_ptr<VelkTinRefineCandidate> candidate = std::move(m_slots[top.slot].candidate);
        const std::uint32_t triangle = candidate->triangle;
        release(triangle, top.slot);
        m_index[triangle].hasKey = false;
        return candidate;
    }
    return nullptr;
}

void VelkTinRefineQueue::remove(std::uint32_t triangle, bool* wasInNextPass)
{
    // The flag is always written: a caller that re-evaluates the triangle reads it.
    if (wasInNextPass) *wasInNextPass = false;
    if (triangle >= m_index.size() || !m_index[triangle].hasKey) return;
    IndexEntry& entry = m_index[triangle];
    const double key = entry.key;
    entry.hasKey = false;
    if (const std::uint32_t slot = findIn(m_currentPass ^ 1, entry, key); slot != kNone) {
        release(triangle, slot);
        if (wasInNextPass) *wasInNextPass = true;
        return;
    }
    if (const std::uint32_t slot = findIn(m_currentPass, entry, key); slot != kNone) release(triangle, slot);
}

std::uint32_t VelkTinRefineQueue::findIn(std::uint8_t pass, const IndexEntry& entry, double key) const
{
    std::uint32_t exact = kNone, near = kNone;
    const double lo = key - kKeyTolerance, hi = key + kKeyTolerance;
    for (std::uint32_t slot = entry.firstSlot; slot != kNone; slot = m_slots[slot].nextOfTriangle) {
        const Slot& s = m_slots[slot];
        if (s.pass != pass) continue;
        if (s.key == key && (exact == kNone || s.order < m_slots[exact].order)) exact = slot;
        if (s.key >= lo && s.key <= hi &&
            (near == kNone || LaterFirst{}(HeapEntry{m_slots[near].key, m_slots[near].order, near},
                                           HeapEntry{s.key, s.order, slot})))
            near = slot;
    }
    return exact != kNone ? exact : near;
}

void VelkTinRefineQueue::release(std::uint32_t triangle, std::uint32_t slot)
{
    Slot& s = m_slots[slot];
    std::uint32_t* link = &m_index[triangle].firstSlot;
    while (*link != slot) link = &m_slots[*link].nextOfTriangle;
    *link = s.nextOfTriangle;
    s.candidate.reset();
    s.live = false;
    s.nextOfTriangle = kNone;
    m_freeSlots.push_back(slot);
    Pass& p = m_passes[s.pass];
    --p.live;
    if (p.heap.size() > 2 * p.live + kStaleSlack) compact(p);
}

void VelkTinRefineQueue::compact(Pass& pass)
{
    std::erase_if(pass.heap, [this](const HeapEntry& entry) { return !isCurrent(entry); });
    std::make_heap(pass.heap.begin(), pass.heap.end(), LaterFirst{});
}
