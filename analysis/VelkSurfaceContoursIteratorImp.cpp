/*
 * Walks the contours of a manager that answer a query. The constructor copies the matching keys
 * and indices into a selection of its own, so contours added later do not show up. The position
 * starts at the end: until begin() is called, isDone() is true and the getters give their empty
 * answers.
 */
#include "analysis/VelkSurfaceContoursIteratorImp.h"

namespace {

const VelkSurfaceContourKey& emptyKey()
{
    static const VelkSurfaceContourKey kEmpty;
    return kEmpty;
}

} // namespace

VelkSurfaceContoursIterator::~VelkSurfaceContoursIterator() = default;

std::unique_ptr<VelkSurfaceContoursIterator> VelkSurfaceContoursIterator::create(
    const VelkSurfaceContoursManager* manager, const VelkSurfaceContourQueryType& query)
{
    return std::make_unique<VelkSurfaceContoursIteratorImp>(manager, query);
}

VelkSurfaceContoursIteratorImp::VelkSurfaceContoursIteratorImp(const VelkSurfaceContoursManager* manager,
                                                               VelkSurfaceContourQueryType query)
    : m_query(query), m_manager(dynamic_cast<const VelkSurfaceContoursManagerImp*>(manager))
{
    m_position = m_selected.end();
    if (!m_manager) return;
    for (const auto& [key, index] : m_manager->keys())
        if (matches(m_manager->contours()[index], m_query)) {
            // The source map is walked in key order, so each entry belongs at the end: the hint
            // makes the insert cheap and keeps equal keys in their order.
            m_selected.emplace_hint(m_selected.end(), key, index);
            ++m_count;
        }
    m_position = m_selected.end();
}

bool VelkSurfaceContoursIteratorImp::matches(const VelkSurfaceContour& contour, std::uint32_t query)
{
    // The flags form a union: minor with outside takes minor contours and outside ones, even
    // major. A query of 0 takes none.
    return ((query & kContourQueryMinor) && !contour.major) || ((query & kContourQueryMajor) && contour.major) ||
           ((query & kContourQuerySpecific) && contour.specific) ||
           ((query & kContourQueryNotOutside) && !contour.outside) || ((query & kContourQueryOutside) && contour.outside);
}

void VelkSurfaceContoursIteratorImp::begin()
{
    m_position = m_selected.begin();
    m_started = true;
}

void VelkSurfaceContoursIteratorImp::next()
{
    if (m_started && m_position != m_selected.end()) ++m_position;
}

bool VelkSurfaceContoursIteratorImp::isDone() const
{
    return !m_manager || !m_started || m_position == m_selected.end();
}

const VelkSurfaceContourKey& VelkSurfaceContoursIteratorImp::getKey() const
{
    return isDone() ? emptyKey() : m_position->first;
}

std::uint32_t VelkSurfaceContoursIteratorImp::getIndex() const
{
    // This value fails the manager's bounds check, so its getContour answers with an empty
    // contour.
    return isDone() ? 0xFFFFFFFFu : m_position->second;
}
