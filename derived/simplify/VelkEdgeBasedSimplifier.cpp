/*
 * Hands out the cost range as kept, so minimum exceeds maximum while it is empty.
 */
#include "derived/simplify/VelkEdgeBasedSimplifier.h"

void VelkEdgeBasedSimplifier::getErrorRange(double& minimum, double& maximum) const
{
    minimum = m_errorMin;
    maximum = m_errorMax;
}
