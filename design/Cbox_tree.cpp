#include "design/Cbox_tree.h"

#include <algorithm>
#include <cmath>

Cbox_tree::Cbox_tree(const std::vector<box>& items) : count(items.size())
{
    if (count == 0)
        return;
    boxes.resize(4 * count);
    build(1, 0, count, items);
}

void Cbox_tree::build(std::size_t node, std::size_t lo, std::size_t hi, const std::vector<box>& items)
{
    if (hi - lo == 1)
    {
        boxes[node] = items[lo];
        return;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    build(2 * node, lo, mid, items);
    build(2 * node + 1, mid, hi, items);
    const box& a = boxes[2 * node];
    const box& b = boxes[2 * node + 1];
    boxes[node] = {std::min(a.min_x, b.min_x), std::min(a.min_z, b.min_z), std::max(a.max_x, b.max_x),
                   std::max(a.max_z, b.max_z)};
}

double Cbox_tree::distance(const box& b, double x, double z)
{
    const double dx = std::max({b.min_x - x, 0.0, x - b.max_x});
    const double dz = std::max({b.min_z - z, 0.0, z - b.max_z});
    return std::hypot(dx, dz);
}
