#ifndef REDEZE_DESIGN_CBOX_TREE_H
#define REDEZE_DESIGN_CBOX_TREE_H

#include <cstddef>
#include <vector>

// Boxes on the floor (mm) of a chain of items in their order (the pieces of
// a centre line, the segments of a wall), gathered two by two into a
// balanced tree of the boxes around each run of neighbours: a query near
// one place looks at the runs near it and passes the others by whole.
// Neighbours along a track lie near each other, so a run's box is small
// and a query costs about log n boxes and the few items near it.
//
// The tree answers nothing itself: the caller's functions say what a box
// is worth and do the exact work on the items, so that an answer through
// the tree is bit for bit the answer of a walk over every item (the boxes
// are built a little larger than their items, by the caller's margin,
// so that rounding never lets an item escape its box).
class Cbox_tree
{
public:
    struct box
    {
        double min_x, min_z, max_x, max_z;  // mm
    };

    Cbox_tree() = default;
    // One box per item, in the items' order.
    explicit Cbox_tree(const std::vector<box>& items);

    std::size_t size() const { return count; }

    // The distance from (x, z) to the box, 0 inside it, mm.
    static double distance(const box& b, double x, double z);

    // Nearest first: calls item(i) for every item whose box's bound(box) is
    // at most best, runs nearer by their bound first; item may lower best
    // (the caller's variable) as it goes. bound must never exceed the exact
    // answer of any item in the box.
    template <class Bound, class Item>
    void nearest(const Bound& bound, const Item& item, const double& best) const
    {
        if (count > 0)
            nearest_in(1, 0, count, bound, item, best);
    }

    // What walk() does with a run of items, decided on its box and its
    // first and last item's index.
    enum class choice
    {
        skip,     // none of them matters
        whole,    // the caller takes the run at once (its own call, run(lo, hi))
        descend,  // look at its halves
    };

    // Depth first in the items' order: decide(box, lo, hi) for the run of
    // items lo .. hi - 1; run(lo, hi) for the runs taken whole; item(i) for
    // single items that were not skipped.
    template <class Decide, class Run, class Item>
    void walk(const Decide& decide, const Run& run, const Item& item) const
    {
        if (count > 0)
            walk_in(1, 0, count, decide, run, item);
    }

private:
    void build(std::size_t node, std::size_t lo, std::size_t hi, const std::vector<box>& items);

    template <class Bound, class Item>
    void nearest_in(std::size_t node, std::size_t lo, std::size_t hi, const Bound& bound, const Item& item,
                    const double& best) const
    {
        if (hi - lo == 1)
        {
            item(lo);
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        const double left = bound(boxes[2 * node]), right = bound(boxes[2 * node + 1]);
        if (left <= right)
        {
            if (left <= best)
                nearest_in(2 * node, lo, mid, bound, item, best);
            if (right <= best)
                nearest_in(2 * node + 1, mid, hi, bound, item, best);
        }
        else
        {
            if (right <= best)
                nearest_in(2 * node + 1, mid, hi, bound, item, best);
            if (left <= best)
                nearest_in(2 * node, lo, mid, bound, item, best);
        }
    }

    template <class Decide, class Run, class Item>
    void walk_in(std::size_t node, std::size_t lo, std::size_t hi, const Decide& decide, const Run& run,
                 const Item& item) const
    {
        const choice c = decide(boxes[node], lo, hi);
        if (c == choice::skip)
            return;
        if (c == choice::whole)
        {
            run(lo, hi);
            return;
        }
        if (hi - lo == 1)
        {
            item(lo);
            return;
        }
        const std::size_t mid = lo + (hi - lo) / 2;
        walk_in(2 * node, lo, mid, decide, run, item);
        walk_in(2 * node + 1, mid, hi, decide, run, item);
    }

    std::size_t count = 0;
    // Node 1 holds every item; node k's halves are nodes 2k and 2k + 1.
    std::vector<box> boxes;
};

#endif
