/*
 * Holds refinement candidates in a pool of slots, with one four-way heap per pass whose entries
 * refer to slots by number. A push fills a slot, links it into its triangle's chain and sifts an
 * entry up; a pop takes entries off the front until one still matches its slot. Removal by
 * triangle goes through the chain instead and leaves the heap entry behind. Both ways out end in
 * release, which frees the slot and has the heap swept once too many dead entries have gathered.
 */
#include "tin/VelkTinRefineQueue.h"

#include <algorithm>
#include <utility>

namespace {

// In the units of the priority, and inclusive at both ends where findIn applies it.
constexpr double kKeyTolerance = 0.0001;
// A pass is swept of its skipped entries once they outnumber its candidates by this much.
constexpr std::size_t kStaleSlack = 1024;

// (key, push order) is unique, so the heap's shape never decides which candidate comes first.
template <class Entry>
bool comesBefore(const Entry& a, const Entry& b)
{
    return a.key < b.key || (a.key == b.key && a.order < b.order);
}

// Four children a node: half the levels of a binary heap, and the children of a node share
// cache lines, which on heaps of millions of entries is what a pop pays for.
constexpr std::size_t kArity = 4;

// Moves parents down into the gap and writes the travelling entry once, at the end. Entry 7 has
// parent (7 - 1) / 4 = 1.
template <class Entry>
void siftUp(std::vector<Entry>& heap, std::size_t at)
{
    const Entry moving = heap[at];
    while (at > 0) {
        const std::size_t parent = (at - 1) / kArity;
        if (!comesBefore(moving, heap[parent])) break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = moving;
}

// Needs a valid position whose subtrees are already in heap order.
template <class Entry>
void siftDown(std::vector<Entry>& heap, std::size_t at)
{
    const std::size_t size = heap.size();
    const Entry moving = heap[at];
    for (;;) {
        const std::size_t first = at * kArity + 1;
        if (first >= size) break;
        std::size_t best = first;
        // The last parent may have fewer than four children: with 7 entries, node 1 has only 5 and
        // 6.
        const std::size_t end = std::min(first + kArity, size);
        for (std::size_t child = first + 1; child < end; ++child)
            if (comesBefore(heap[child], heap[best])) best = child;
        if (!comesBefore(heap[best], moving)) break;
        heap[at] = heap[best];
        at = best;
    }
    heap[at] = moving;
}

} // namespace

// Grows at least twofold, so that rising triangle numbers do not resize each time. The reference
// holds only until the next growth.
VelkTinRefineQueue::IndexEntry& VelkTinRefineQueue::indexOf(std::uint32_t triangle)
{
    if (triangle >= m_index.size()) m_index.resize(std::max<std::size_t>(triangle + 1, m_index.size() * 2));
    return m_index[triangle];
}

void VelkTinRefineQueue::push(const VelkTinRefineCandidate& candidate, bool nextPass)
{
    // Keys are negated priorities, so that the heap hands out the highest priority first.
    const double key = -candidate.priority;
    IndexEntry& entry = indexOf(candidate.triangle);
    // With several candidates queued for one triangle, the key of the first stays the one that
    // remove searches by.
    if (!entry.hasKey) entry.key = key, entry.hasKey = true;
    std::uint32_t slot;
    // A dead heap entry may still name the slot taken here; the new push order set below tells the
    // two apart.
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m_slots.size());
        m_slots.emplace_back();
    }
    const std::uint8_t pass = nextPass ? m_currentPass ^ 1 : m_currentPass;
    Slot& s = m_slots[slot];
    s.candidate = candidate;
    s.key = key;
    s.order = m_pushes++;
    s.pass = pass;
    s.live = true;
    s.nextOfTriangle = entry.firstSlot;
    entry.firstSlot = slot;
    Pass& p = m_passes[pass];
    p.heap.push_back(HeapEntry{key, s.order, slot});
    siftUp(p.heap, p.heap.size() - 1);
    ++p.live;
}

// The live flag alone is not enough: a slot freed and filled again is live, but under another push
// order.
bool VelkTinRefineQueue::isCurrent(const HeapEntry& entry) const
{
    const Slot& s = m_slots[entry.slot];
    return s.live && s.order == entry.order;
}

std::optional<VelkTinRefineCandidate> VelkTinRefineQueue::pop()
{
    Pass& p = m_passes[m_currentPass];
    while (!p.heap.empty()) {
        const HeapEntry top = p.heap.front();
        // With a single entry this assigns it to itself, and the heap is then empty, with nothing
        // to sift.
        p.heap.front() = p.heap.back();
        p.heap.pop_back();
        if (!p.heap.empty()) siftDown(p.heap, 0);
        if (!isCurrent(top)) continue;
        const VelkTinRefineCandidate candidate = m_slots[top.slot].candidate;
        const std::uint32_t triangle = candidate.triangle;
        release(triangle, top.slot);
        m_index[triangle].hasKey = false;
        return candidate;
    }
    return std::nullopt;
}

void VelkTinRefineQueue::remove(std::uint32_t triangle, bool* wasInNextPass)
{
    // The flag is always written: a caller that re-evaluates the triangle reads it.
    if (wasInNextPass) *wasInNextPass = false;
    if (triangle >= m_index.size() || !m_index[triangle].hasKey) return;
    IndexEntry& entry = m_index[triangle];
    const double key = entry.key;
    entry.hasKey = false;
    // The next pass is searched first, and at most one candidate goes per call.
    if (const std::uint32_t slot = findIn(m_currentPass ^ 1, entry, key); slot != kNone) {
        release(triangle, slot);
        if (wasInNextPass) *wasInNextPass = true;
        return;
    }
    if (const std::uint32_t slot = findIn(m_currentPass, entry, key); slot != kNone) release(triangle, slot);
}

// For key 5.0 and slots keyed 4.99995 and 5.0, the second is returned: an exact match beats a
// nearer place in the order.
std::uint32_t VelkTinRefineQueue::findIn(std::uint8_t pass, const IndexEntry& entry, double key) const
{
    std::uint32_t exact = kNone, near = kNone;
    const double lo = key - kKeyTolerance, hi = key + kKeyTolerance;
    for (std::uint32_t slot = entry.firstSlot; slot != kNone; slot = m_slots[slot].nextOfTriangle) {
        const Slot& s = m_slots[slot];
        if (s.pass != pass) continue;
        if (s.key == key && (exact == kNone || s.order < m_slots[exact].order)) exact = slot;
        if (s.key >= lo && s.key <= hi &&
            (near == kNone || comesBefore(s, m_slots[near])))
            near = slot;
    }
    return exact != kNone ? exact : near;
}

// The slot must be in this triangle's chain, as the search for its link has no other end.
void VelkTinRefineQueue::release(std::uint32_t triangle, std::uint32_t slot)
{
    Slot& s = m_slots[slot];
    std::uint32_t* link = &m_index[triangle].firstSlot;
    while (*link != slot) link = &m_slots[*link].nextOfTriangle;
    *link = s.nextOfTriangle;
    s.live = false;
    s.nextOfTriangle = kNone;
    m_freeSlots.push_back(slot);
    Pass& p = m_passes[s.pass];
    --p.live;
    // With 100 live candidates the sweep starts at 1225 entries.
    if (p.heap.size() > 2 * p.live + kStaleSlack) compact(p);
}

void VelkTinRefineQueue::compact(Pass& pass)
{
    std::erase_if(pass.heap, [this](const HeapEntry& entry) { return !isCurrent(entry); });
    // Erasing breaks the heap order, so it is rebuilt from the last parent up to the root: 10
    // entries start at node 2. The size test covers a heap left empty.
    for (std::size_t at = pass.heap.size() / kArity + 1; at-- > 0;)
        if (at < pass.heap.size()) siftDown(pass.heap, at);
}
