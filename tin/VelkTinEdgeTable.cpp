#include "tin/VelkTinEdgeTable.h"

#include "tin/VelkSurfaceTinImp.h"

VelkTinEdgeTable::VelkTinEdgeTable(VelkSurfaceTinImp* tin) : m_tin(tin), m_entries(8)
{
    m_entries.max_load_factor(1.0f);
}

VelkTinEdgeTable::~VelkTinEdgeTable()
{
    for (auto& [key, entry] : m_entries) delete entry;
}

VelkTinEdgeTable::Map::const_iterator VelkTinEdgeTable::lookup(std::uint32_t p, std::uint32_t q) const
{
    // Entries of one key sit together; those whose q differs above the low 16 bits are passed over.
    auto [first, last] = m_entries.equal_range(keyOf(p, q));
    for (auto it = first; it != last; ++it)
        if (it->second->p == p && it->second->q == q) return it;
    return m_entries.end();
}

bool VelkTinEdgeTable::insert(std::uint32_t tri, std::uint32_t edge)
{
    auto* entry = new Entry{tri, edge, kNoIndex, kNoIndex};
    m_tin->endPointsOfEdge(tri, edge, entry->p, entry->q);
    m_entries.emplace(keyOf(entry->p, entry->q), entry);
    return true;
}

bool VelkTinEdgeTable::find(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge) const
{
    const auto it = lookup(p, q);
    if (it == m_entries.end()) return false;
    if (tri) *tri = it->second->triangle;
    if (edge) *edge = it->second->edge;
    return true;
}

bool VelkTinEdgeTable::take(std::uint32_t p, std::uint32_t q, std::uint32_t* tri, std::uint32_t* edge)
{
    const auto it = lookup(p, q);
    if (it == m_entries.end()) {
        if (tri) *tri = kNoIndex;
        if (edge) *edge = 3;
        return false;
    }
    if (tri) *tri = it->second->triangle;
    if (edge) *edge = it->second->edge;
    delete it->second;
    m_entries.erase(it);
    return true;
}

void VelkTinEdgeTable::update(std::uint32_t p, std::uint32_t q, std::uint32_t tri, std::uint32_t edge)
{
    const auto it = lookup(p, q);
    if (it == m_entries.end()) return;
    it->second->triangle = tri;
    it->second->edge = edge;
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
    for (auto& [key, entry] : m_entries) {
        std::uint32_t tri;
        VelkSurfaceTinImp::Edge edge;
        if (m_tin->findConnectingEdge(entry->p, entry->q, &tri, &edge)) {
            entry->triangle = tri;
            entry->edge = edge;
        } else {
            unresolved.push_back(entry->p);
            unresolved.push_back(entry->q);
        }
    }
}

bool VelkTinEdgeTable::Iterator::next(std::uint32_t* p, std::uint32_t* q)
{
    if (m_at == m_table->m_entries.end()) return false;
    if (p) *p = m_at->second->p;
    if (q) *q = m_at->second->q;
    ++m_at;
    return true;
}
