/*
 * Pairs the half-edges of neighbouring triangles. linkOrInsert looks for the opposite half-edge:
 * if it is waiting, it is taken out and the two triangles are linked through the TIN, else the new
 * half-edge is stored to wait. The layout chosen at construction decides where entries live,
 * either as heap objects in a hash multimap or as array slots chained by start point, and lookups,
 * removal and iteration branch on it. Slots freed by take are reused by later insertions, so a
 * slot number does not name an edge for long.
 */
#include "tin/VelkTinEdgeTable.h"

#include <algorithm>

#include "tin/VelkSurfaceTinImp.h"

VelkTinEdgeTable::VelkTinEdgeTable(VelkSurfaceTinImp* tin, Layout layout)
    : m_tin(tin), m_byPoint(layout == Layout::kByStartPoint), m_entries(m_byPoint ? 0 : 8)
{
    // The bucket count and load factor shape the order in which the map is walked, and callers'
    // results follow that order, so changing either can change their seams.
    if (!m_byPoint) m_entries.max_load_factor(1.0f);
}

VelkTinEdgeTable::~VelkTinEdgeTable()
{
    // The map holds raw pointers that the table owns; chained entries lie by value in their vector
    // and need no such step.
    for (auto& [key, entry] : m_entries) delete entry;
}

void VelkTinEdgeTable::reserve(std::size_t points, std::size_t edges)
{
    if (!m_byPoint) return;
    if (points > m_chainHeads.size()) m_chainHeads.resize(points, kNoLink);
    m_chained.reserve(edges);
}

VelkTinEdgeTable::Map::const_iterator VelkTinEdgeTable::lookupStandard(std::uint32_t p, std::uint32_t q) const
{
    // Entries of one key sit together; those whose q differs above the low 16 bits are passed over.
    auto [first, last] = m_entries.equal_range(keyOf(p, q));
    // An equal key is not yet a match: with the same p, q = 5 and q = 65541 share their low 16
    // bits.
    for (auto it = first; it != last; ++it)
        if (it->second->p == p && it->second->q == q) return it;
    return m_entries.end();
}

// Returns the address of the link, not the entry, so take can unlink without searching for the
// predecessor. If p's chain runs through slots 7, 4, 2 and the edge is in slot 2, the result is
// the address of slot 4's next. An insertion may move either vector and leave it dangling.
std::uint32_t* VelkTinEdgeTable::chainLinkTo(std::uint32_t p, std::uint32_t q)
{
    if (p >= m_chainHeads.size()) return nullptr;
    for (std::uint32_t* link = &m_chainHeads[p]; *link != kNoLink; link = &m_chained[*link].next)
        if (m_chained[*link].entry.q == q) return link;
    return nullptr;
}

VelkTinEdgeTable::Entry* VelkTinEdgeTable::lookup(std::uint32_t p, std::uint32_t q) const
{
    if (m_byPoint) {
        const std::uint32_t* link = const_cast<VelkTinEdgeTable*>(this)->chainLinkTo(p, q);
        return link ? const_cast<Entry*>(&m_chained[*link].entry) : nullptr;
    }
    const auto it = lookupStandard(p, q);
    return it == m_entries.end() ? nullptr : it->second;
}

void VelkTinEdgeTable::insertChained(const Entry& entry)
{
    // At least doubling keeps rising point numbers from causing a resize each time: with 100
    // heads, point 100 grows them to 200 and point 500 to 501.
    if (entry.p >= m_chainHeads.size())
        m_chainHeads.resize(std::max<std::size_t>(std::size_t{entry.p} + 1, 2 * m_chainHeads.size()), kNoLink);
    std::uint32_t at = m_freeChained;
    if (at == kNoLink) {
        at = static_cast<std::uint32_t>(m_chained.size());
        m_chained.push_back({});
    } else {
        // The rest of the free list hangs on this slot's next, so it must be read before the slot
        // is overwritten below.
        m_freeChained = m_chained[at].next;
    }
    // The new entry goes in front of the chain, so of two entries for the same p -> q the later
    // one is found first.
    m_chained[at] = {entry, m_chainHeads[entry.p]};
    m_chainHeads[entry.p] = at;
    ++m_chainedCount;
}

bool VelkTinEdgeTable::insert(std::uint32_t tri, std::uint32_t edge)
{
    Entry entry{tri, edge, kNoIndex, kNoIndex};
    m_tin->endPointsOfEdge(tri, edge, entry.p, entry.q);
    add(entry);
    return true;
}

void VelkTinEdgeTable::add(const Entry& entry)
{
    if (m_byPoint)
        insertChained(entry);
    else
        m_entries.emplace(keyOf(entry.p, entry.q), new Entry(entry));
}

bool VelkTinEdgeTable::find(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge) const
{
    const Entry* entry = lookup(p, q);
    if (!entry) return false;
    if (tri) *tri = entry->triangle;
    if (edge) *edge = entry->edge;
    return true;
}

bool VelkTinEdgeTable::take(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge)
{
    Entry* entry = nullptr;
    Map::const_iterator it;
    std::uint32_t* link = nullptr;
    if (m_byPoint) {
        if ((link = chainLinkTo(p, q))) entry = &m_chained[*link].entry;
    } else if (it = lookupStandard(p, q); it != m_entries.end()) {
        entry = it->second;
    }
    // Copied out before the removal below, which deletes the entry or marks its slot free.
    if (tri) *tri = entry ? entry->triangle : kNoIndex;
    if (edge) *edge = entry ? entry->edge : 3;
    if (!entry) return false;
    if (m_byPoint) {
        // The slot number is saved because the next step overwrites the link it came from. That
        // step must also come before next is reused for the free list, or the rest of the chain
        // would be lost.
        const std::uint32_t at = *link;
        *link = m_chained[at].next;
        // This mark is what makes the iterator and relocate pass over the freed slot.
        m_chained[at].entry.edge = kNoEdge;
        m_chained[at].next = m_freeChained;
        m_freeChained = at;
        --m_chainedCount;
    } else {
        delete entry;
        m_entries.erase(it);
    }
    return true;
}

void VelkTinEdgeTable::update(std::uint32_t p, std::uint32_t q, std::uint32_t tri, std::uint32_t edge)
{
    Entry* entry = lookup(p, q);
    if (!entry) return;
    entry->triangle = tri;
    entry->edge = edge;
}

bool VelkTinEdgeTable::linkOrInsert(std::uint32_t tri, std::uint32_t edge)
{
    std::uint32_t p, q;
    m_tin->endPointsOfEdge(tri, edge, p, q);
    return linkOrInsert(tri, edge, p, q);
}

bool VelkTinEdgeTable::linkOrInsert(std::uint32_t tri, std::uint32_t edge, std::uint32_t p, std::uint32_t q)
{
    std::uint32_t t2, e2;
    // Neighbours run along their shared edge in opposite directions, so the partner is stored as q
    // -> p. If triangle 5 waits with 1 -> 2 and triangle 8 brings 2 -> 1, the entry is removed and
    // each is set as the other's neighbour.
    if (take(q, p, &t2, &e2)) {
        m_tin->setNeighbor(tri, edge, t2);
        m_tin->setNeighbor(t2, e2, tri);
        return true;
    }
    add({tri, edge, p, q});
    return false;
}

void VelkTinEdgeTable::prefetchNewestTriangle(std::uint32_t p) const
{
    if (!m_byPoint || p >= m_chainHeads.size() || m_chainHeads[p] == kNoLink) return;
    // The 1 asks for the record for writing, since linking will set a neighbour in it.
    __builtin_prefetch(m_tin->triangleRecord(m_chained[m_chainHeads[p]].entry.triangle), 1);
}

void VelkTinEdgeTable::relocate(std::vector<std::uint32_t>& unresolved)
{
    const auto relocateEntry = [&](Entry& entry) {
        std::uint32_t tri;
        VelkSurfaceTinImp::Edge edge;
        // Only the triangle and edge change; p and q, which place the entry in its store, must
        // still be valid point numbers. An entry not found keeps its old values and stays in the
        // table.
        if (m_tin->findConnectingEdge(entry.p, entry.q, &tri, &edge)) {
            entry.triangle = tri;
            entry.edge = edge;
        } else {
            unresolved.push_back(entry.p);
            unresolved.push_back(entry.q);
        }
    };
    if (m_byPoint) {
        for (Chained& chained : m_chained)
            if (chained.entry.edge != kNoEdge) relocateEntry(chained.entry);
        return;
    }
    for (auto& [key, entry] : m_entries) relocateEntry(*entry);
}

bool VelkTinEdgeTable::Iterator::next(std::uint32_t* p, std::uint32_t* q)
{
    const Entry* entry = nullptr;
    if (m_table->m_byPoint) {
        const auto& chained = m_table->m_chained;
        while (m_slot < chained.size() && chained[m_slot].entry.edge == kNoEdge) ++m_slot;
        if (m_slot == chained.size()) return false;
        // The position moves on before the entry is handed out, here and in the map branch, so the
        // caller may take that edge without upsetting the walk.
        entry = &chained[m_slot++].entry;
    } else {
        if (m_at == m_table->m_entries.end()) return false;
        entry = (m_at++)->second;
    }
    if (p) *p = entry->p;
    if (q) *q = entry->q;
    return true;
}
