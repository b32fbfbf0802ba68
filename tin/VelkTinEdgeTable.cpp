#include "tin/VelkTinEdgeTable.h"

#include "tin/VelkSurfaceTinImp.h"

VelkTinEdgeTable::VelkTinEdgeTable(VelkSurfaceTinImp* tin, Layout layout)
    : m_tin(tin), m_flat(layout == Layout::kFlat), m_entries(m_flat ? 0 : 8)
{
    if (!m_flat) m_entries.max_load_factor(1.0f);
}

VelkTinEdgeTable::~VelkTinEdgeTable()
{
    for (auto& [key, entry] : m_entries) delete entry;
}

VelkTinEdgeTable::Map::const_iterator VelkTinEdgeTable::lookupStandard(std::uint32_t p, std::uint32_t q) const
{
    // Entries of one key sit together; those whose q differs above the low 16 bits are passed over.
    auto [first, last] = m_entries.equal_range(keyOf(p, q));
    for (auto it = first; it != last; ++it)
        if (it->second->p == p && it->second->q == q) return it;
    return m_entries.end();
}

VelkTinEdgeTable::Entry* VelkTinEdgeTable::lookup(std::uint32_t p, std::uint32_t q) const
{
    if (m_flat) return m_flatEntries.find((std::uint64_t{p} << 32) | q, [](const Entry&) { return true; });
    const auto it = lookupStandard(p, q);
    return it == m_entries.end() ? nullptr : it->second;
}

bool VelkTinEdgeTable::insert(std::uint32_t tri, std::uint32_t edge)
{
    Entry entry{tri, edge, kNoIndex, kNoIndex};
    m_tin->endPointsOfEdge(tri, edge, entry.p, entry.q);
    if (m_flat)
        m_flatEntries.insert(entry);
    else
        m_entries.emplace(keyOf(entry.p, entry.q), new Entry(entry));
    return true;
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
    if (m_flat) {
        entry = lookup(p, q);
    } else if (it = lookupStandard(p, q); it != m_entries.end()) {
        entry = it->second;
    }
    if (tri) *tri = entry ? entry->triangle : kNoIndex;
    if (edge) *edge = entry ? entry->edge : 3;
    if (!entry) return false;
    if (m_flat) {
        m_flatEntries.erase(entry);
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
    std::uint32_t p, q, t2, e2;
    m_tin->endPointsOfEdge(tri, edge, p, q);
    if (take(q, p, &t2, &e2)) {
        m_tin->setNeighbor(tri, edge, t2);
        m_tin->setNeighbor(t2, e2, tri);
        return true;
    }
    insert(tri, edge);
    return false;
}

void VelkTinEdgeTable::relocate(std::vector<std::uint32_t>& unresolved)
{
    const auto relocateEntry = [&](Entry& entry) {
        std::uint32_t tri;
        VelkSurfaceTinImp::Edge edge;
        if (m_tin->findConnectingEdge(entry.p, entry.q, &tri, &edge)) {
            entry.triangle = tri;
            entry.edge = edge;
        } else {
            unresolved.push_back(entry.p);
            unresolved.push_back(entry.q);
        }
    };
    if (m_flat) {
        for (Entry& entry : m_flatEntries.slots())
            if (!FlatTraits::isEmpty(entry)) relocateEntry(entry);
        return;
    }
    for (auto& [key, entry] : m_entries) relocateEntry(*entry);
}

bool VelkTinEdgeTable::Iterator::next(std::uint32_t* p, std::uint32_t* q)
{
    const Entry* entry = nullptr;
    if (m_table->m_flat) {
        const auto& slots = m_table->m_flatEntries.slots();
        while (m_slot < slots.size() && FlatTraits::isEmpty(slots[m_slot])) ++m_slot;
        if (m_slot == slots.size()) return false;
        entry = &slots[m_slot++];
    } else {
        if (m_at == m_table->m_entries.end()) return false;
        entry = (m_at++)->second;
    }
    if (p) *p = entry->p;
    if (q) *q = entry->q;
    return true;
}
